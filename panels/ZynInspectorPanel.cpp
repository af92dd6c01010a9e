/*
 * Builds and runs the floating inspector window: a pop-up with one item per inspector pane, a
 * sizable swap view that shows the chosen pane, and OK and Revert buttons that are enabled only
 * while a pane holds edits not yet applied. buildInspectorWindow makes the window in code when
 * "ZynInspector.nib" is loaded. awakeFromNib places it and loads the "Inspectors" group, and each
 * inspector's pane registers a pop-up item during that load. runPanelFor points the items at their
 * panes, then performClick sends the selected item's action, which swaps that pane in or shows a
 * message. isLoading_ keeps the window from coming forward while it loads or re-inspects.
 */
#include "panels/ZynInspectorPanel.h"

#include "appkit/Button.h"
#include "appkit/Control.h"
#include "appkit/Event.h"
#include "appkit/FieldEditor.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "core/Alert.h"
#include "core/EventState.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "panels/ZynInspectorSwapPanel.h"
#include "view/PageView.h"
#include "view/ZynSizableSwapView.h"

#include <algorithm>
#include <cmath>

namespace {

// Sizes in points. The pop-up strip at the top and the button strip at the bottom frame the swap
// view, which gets 514 − 44 − 40 = 430 points of height.
constexpr float PanelWidth = 272;
constexpr float PanelHeight = 514;
constexpr float ButtonsHeight = 44;
constexpr float PopupHeight = 40;

// The pane's title split at its first comma: the item's title and key.
struct PaneName {
    std::string name;
    std::string key;
    bool hasKey = false;
};

// Example: "Text,t" gives name "Text" and key "t"; "Text" gives no key; "Text," gives an empty key
// with hasKey true.
PaneName paneName(const kit::Window* panel)
{
    const std::string& title = panel->title();
    const auto comma = title.find(',');
    if (comma == std::string::npos)
        return {title, {}, false};
    return {title.substr(0, comma), title.substr(comma + 1), true};
}

std::unique_ptr<kit::Button> button(const kit::Rect& frame, const std::string& title, kit::Receiver* target,
                                    const char* action)
{
    auto made = std::make_unique<kit::Button>(frame, title);
    made->setTarget(target);
    made->setAction(action);
    return made;
}

bool buildInspectorWindow(kit::NibLoad& load)
{
    auto* host = load.ownerAs<PanelHost>();
    const PanelTexts text(host);
    auto window = std::make_unique<ZynInspectorPanel>(text.strings());
    ZynInspectorPanel* panel = window.get();
    kit::View* content = panel->contentView();
    content->setAutoresizesSubviews(true);

    // y = 514 − 40 + 8 = 482, so the 24-point pop-up ends at 506, 8 points below the top of the
    // window.
    auto popup = std::make_unique<kit::PopUpButton>(
        kit::makeRect(12, PanelHeight - PopupHeight + 8, PanelWidth - 24, 24));
    auto swap = std::make_unique<ZynSizableSwapView>(
        kit::makeRect(0, ButtonsHeight, PanelWidth, PanelHeight - ButtonsHeight - PopupHeight));
    swap->setAutoresizingMask(kit::ViewWidthSizable | kit::ViewHeightSizable);
    // A pane of another size resizes the window: the popup stays at its top,
    // the buttons at its bottom right.
    popup->setAutoresizingMask(kit::ViewWidthSizable | kit::ViewMinYMargin);
    swap->setResizeWidth(1);
    swap->setResizeHeight(1);
    // Revert runs the selected pop-up item again through performClick, which swaps its pane in
    // again and clears the edited state.
    auto revert = button(kit::makeRect(PanelWidth - 180, 10, 80, 24), text("Revert"), panel, "performClick:");
    auto ok = button(kit::makeRect(PanelWidth - 92, 10, 80, 24), text("OK"), panel, "ok:");
    revert->setAutoresizingMask(kit::ViewMinXMargin);
    ok->setAutoresizingMask(kit::ViewMinXMargin);
    // connect takes the raw pointers before the unique_ptrs move into the content view, which owns
    // the controls from then on.
    panel->connect(popup.get(), swap.get(), ok.get(), revert.get());
    content->addSubview(std::move(popup));
    content->addSubview(std::move(swap));
    content->addSubview(std::move(revert));
    content->addSubview(std::move(ok));
    // The host and owner are set before the window goes to the loader; awakeFromNib uses owner_ to
    // find the group loader.
    panel->setPanelHost(host);
    panel->setOwner(load.owner());

    load.addTopLevelObject(std::move(window));
    // The result is whether the owner took the "inspectorPanel" outlet.
    return load.connectOutlet("inspectorPanel", panel);
}

} // namespace

void ZynInspectorPanel::initialize()
{
    kit::NibLoader::registerNib("ZynInspector.nib", buildInspectorWindow);
}

ZynInspectorPanel* ZynInspectorPanel::sharedPanel()
{
    return dynamic_cast<ZynInspectorPanel*>(DocumentPanels::shared().inspectorPanel());
}

ZynInspectorPanel::ZynInspectorPanel(const Strings* strings)
    : kit::Panel(kit::makeRect(0, 0, PanelWidth, PanelHeight), kit::TitledWindowMask | kit::ClosableWindowMask)
{
    setTitle(stringFor(strings, "Inspector"));
    setFloatingPanel(true);
    setAction("inspect:", [this](kit::Object* sender) { return inspect(sender); });
    setAction("performClick:", [this](kit::Object* sender) -> kit::Object* {
        performClick(sender);
        return this;
    });
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
    setAction("orderFront:", [this](kit::Object* sender) -> kit::Object* {
        orderFront(sender);
        return this;
    });
    setAction("inspectorNotAvailable:", [this](kit::Object* sender) -> kit::Object* {
        inspectorNotAvailable(sender);
        return this;
    });
    // An item no pane took over keeps the window as its target.
    setAction("swapIn:", [this](kit::Object* sender) -> kit::Object* {
        inspectorNotAvailable(sender);
        return this;
    });
    setAction("windowDidBecomeKey:", [this](kit::Object* notification) -> kit::Object* {
        windowDidBecomeKey(notification);
        return this;
    });
    // Closing is allowed when the answer is the panel and refused when it is null.
    setAction("windowShouldClose:",
              [this](kit::Object* window) -> kit::Object* { return windowShouldClose(window) ? this : nullptr; });
}

ZynInspectorPanel::~ZynInspectorPanel() = default;

void ZynInspectorPanel::connect(kit::PopUpButton* popup, ZynSizableSwapView* swap, kit::Button* ok,
                                kit::Button* revert)
{
    popupButton_ = popup;
    swapView_ = swap;
    okButton_ = ok;
    revertButton_ = revert;
    if (swap)
        swap->setSwapDelegate(this);
    // OK and Revert start disabled.
    setDocumentEdited(false);
}

void ZynInspectorPanel::awakeFromNib()
{
    setDelegate(this);
    setBecomesKeyOnlyIfNeeded(true);
    // At first beside the document windows, at the top right of the screen.
    const kit::Rect screen = kit::Window::mainScreenFrame();
    const kit::Rect own = frame();
    // 20 points in from the screen's right edge and 40 down from its top; a frame saved under
    // "InspectorPanel" can then replace this.
    setFrameOrigin({kit::maxX(screen) - kit::width(own) - 20, kit::maxY(screen) - kit::height(own) - 40});
    // A stored frame that is not finite or lies off every screen is not
    // taken.
    (void)setFrameUsingName("InspectorPanel");
    setFrameAutosaveName("InspectorPanel");
    // While this flag is set, orderFront is ignored, so panes that register during group loading
    // do not bring the window forward.
    isLoading_ = true;
    // Only an owner that is a GroupLoader loads inspectors; otherwise the pop-up stays empty and
    // performClick shows the not-available message.
    if (auto* loader = dynamic_cast<GroupLoader*>(owner_))
        loader->loadClasses("Inspectors", this);
    isLoading_ = false;
}

kit::PopUpButton* ZynInspectorPanel::popupButton() const { return popupButton_.get(); }

kit::Button* ZynInspectorPanel::okButton() const { return okButton_.get(); }

kit::Button* ZynInspectorPanel::revertButton() const { return revertButton_.get(); }

ZynSizableSwapView* ZynInspectorPanel::swapView() const
{
    return dynamic_cast<ZynSizableSwapView*>(swapView_.get());
}

// Inspectors that have gone are skipped, so the list can be shorter than the number registered.
std::vector<ZynInspector*> ZynInspectorPanel::inspectorList() const
{
    std::vector<ZynInspector*> list;
    for (const auto& inspector : inspectorList_)
        if (ZynInspector* alive = inspector.get())
            list.push_back(alive);
    return list;
}

kit::MenuItem* ZynInspectorPanel::itemForPanel(const ZynInspectorSwapPanel* panel) const
{
    kit::PopUpButton* popup = popupButton();
    if (!popup || !panel)
        return nullptr;
    // Items match on the name part of the title only, so two panes with the same name share one
    // item.
    return popup->itemWithTitle(paneName(panel).name);
}

void ZynInspectorPanel::registerSwapPanel(ZynInspectorSwapPanel* panel)
{
    if (!panel)
        return;
    const PaneName name = paneName(panel);
    // A name already listed adds no second item. A new item has no target, which performClick
    // treats as the window's own, so it shows the empty message until addSwapPanel points it at
    // its pane.
    if (kit::PopUpButton* popup = popupButton(); popup && !popup->itemWithTitle(name.name)) {
        kit::MenuItem* item = popup->addItemWithTitle(name.name);
        item->setAction("inspectorNotAvailable:");
        item->setTarget(nullptr);
        if (name.hasKey)
            item->setKeyEquivalent(name.key);
    }
    // The pane stays its inspector's; the window only shows it.
    panel->setSwapView(swapView());
    ZynInspector* inspector = panel->inspector();
    // Each inspector is recorded once.
    if (inspector && std::none_of(inspectorList_.begin(), inspectorList_.end(),
                                  [&](const auto& i) { return i.get() == inspector; }))
        inspectorList_.emplace_back(inspector);
}

void ZynInspectorPanel::addSwapPanel(ZynInspectorSwapPanel* panel)
{
    if (!panel)
        return;
    kit::MenuItem* item = itemForPanel(panel);
    // A pane not yet registered is registered first to get its item; without a pop-up there is
    // still no item and nothing happens.
    if (!item) {
        registerSwapPanel(panel);
        item = itemForPanel(panel);
    }
    if (!item)
        return;
    item->setTarget(panel);
    item->setAction("swapIn:");
    if (const PaneName name = paneName(panel); name.hasKey)
        item->setKeyEquivalent(name.key);
}

void ZynInspectorPanel::runPanelFor(kit::Object* sender)
{
    (void)sender;
    // Every item is first reset to swapIn: on the window, which the window answers with
    // inspectorNotAvailable. Items whose inspector has gone therefore show the message, while
    // addSwapPanel then points live panes' items at their panes.
    if (kit::PopUpButton* popup = popupButton())
        for (int i = popup->numberOfItems() - 1; i >= 0; --i) {
            kit::MenuItem* item = popup->itemAtIndex(i);
            item->setTarget(this);
            item->setAction("swapIn:");
        }
    for (ZynInspector* inspector : inspectorList())
        addSwapPanel(dynamic_cast<ZynInspectorSwapPanel*>(inspector->inspectorView()));
    // Shows the item selected now, or the first one when none is selected.
    performClick(nullptr);
}

void ZynInspectorPanel::performClick(kit::Object* sender)
{
    (void)sender;
    kit::PopUpButton* popup = popupButton();
    if (popup && popup->numberOfItems() > 0) {
        int index = popup->indexOfSelectedItem();
        // A selection outside the items falls back to the first item.
        if (index < 0 || index >= popup->numberOfItems())
            index = 0;
        popup->selectItemAtIndex(index);
        kit::MenuItem* item = popup->itemAtIndex(index);
        // An item without a target is the window's own (it may not be key,
        // so the responder chain would not find it).
        kit::Receiver* target = item->target() ? item->target() : this;
        // The pop-up is the sender. An action the target does not answer is not sent, and the swap
        // view keeps what it showed.
        if (!item->action().empty() && target->respondsToSelector(item->action()))
            target->performSelector(item->action(), popup);
    } else {
        // No inspector was built: the pane area says so.
        inspectorNotAvailable(nullptr);
    }
    // Any swap through here clears the edited state.
    setDocumentEdited(false);
}

void ZynInspectorPanel::forceSwapPanel(kit::Window* swapPanel)
{
    kit::PopUpButton* popup = popupButton();
    if (!popup || !swapPanel)
        return;
    // Only items that addSwapPanel pointed at a pane carry it as their target, so a pane never
    // added is not found and nothing happens.
    for (int i = popup->numberOfItems() - 1; i >= 0; --i)
        if (popup->itemAtIndex(i)->target() == swapPanel) {
            popup->selectItemAtIndex(i);
            performClick(nullptr);
            orderFront(nullptr);
            return;
        }
}

kit::Object* ZynInspectorPanel::inspect(kit::Object* sender)
{
    (void)sender;
    // Restoring the earlier flag instead of clearing it keeps an inspect during awakeFromNib from
    // ending the loading state early.
    const bool was = isLoading_;
    isLoading_ = true;
    performClick(nullptr);
    isLoading_ = was;
    return this;
}

void ZynInspectorPanel::inspect(const std::vector<Item*>& selection)
{
    (void)selection; // the chosen pane reads the main document's selection itself
    // The cast picks the sender overload, so this call does not recurse.
    inspect(static_cast<kit::Object*>(nullptr));
}

void ZynInspectorPanel::setEmptyMessage(const char* key)
{
    if (ZynSizableSwapView* swap = swapView())
        swap->setEmptyMessage(PanelTexts(host_)(key));
}

void ZynInspectorPanel::inspectorNotAvailable(kit::Object* sender)
{
    (void)sender;
    // "NoSelection" only when there is no main document; an empty selection still counts as a
    // selection and gives "NoInspector".
    setEmptyMessage(selected() ? "NoInspector" : "NoSelection");
    if (ZynSizableSwapView* swap = swapView())
        swap->swapIn(nullptr);
}

void ZynInspectorPanel::setDocumentEdited(bool flag)
{
    if (kit::Button* ok = okButton())
        ok->setEnabled(flag);
    if (kit::Button* revert = revertButton())
        revert->setEnabled(flag);
    // The panel's own edited marker follows the buttons.
    kit::Panel::setDocumentEdited(flag);
}

ZynInspectorSwapPanel* ZynInspectorPanel::currentSwapPanel() const
{
    ZynSizableSwapView* swap = swapView();
    return swap ? dynamic_cast<ZynInspectorSwapPanel*>(swap->currentSwapPanel()) : nullptr;
}

void ZynInspectorPanel::ok(kit::Object* sender)
{
    // Only the pane on show applies its edits.
    if (ZynInspectorSwapPanel* pane = currentSwapPanel())
        pane->ok(sender);
    setDocumentEdited(false);
}

void ZynInspectorPanel::orderFront(kit::Object* sender)
{
    if (!isLoading_)
        kit::Panel::orderFront(sender);
}

void ZynInspectorPanel::keyDown(const kit::Event& event)
{
    const std::u16string& characters = event.characters();
    const char16_t key = characters.empty() ? 0 : characters.front();
    // Arrow keys go to the main page view rather than to the panel's fields, and they are dropped
    // when there is no page view. Other keys reach the panel only with the command key held; plain
    // keys beep.
    if (key >= kit::UpArrowFunctionKey && key <= kit::RightArrowFunctionKey) {
        if (PageView* view = host_ ? host_->mainPageView() : nullptr)
            view->keyDown(event);
        return;
    }
    if (event.modifierFlags() & kit::CommandKeyMask)
        kit::Panel::keyDown(event);
    else
        kit::beep();
}

bool ZynInspectorPanel::makeFirstResponder(kit::Responder* responder)
{
    (void)kit::Panel::makeFirstResponder(responder);
    if (ZynInspectorSwapPanel* pane = currentSwapPanel())
        if (ZynInspector* inspector = pane->inspector())
            inspector->notifyFirstResponderChanged(responder);
    return true;
}

kit::FieldEditor* ZynInspectorPanel::fieldEditorForObject(kit::Window* window, bool create, kit::Object* object)
{
    (void)window;
    (void)object;
    // One field editor serves every field in the panel. It is made on the first request that
    // allows creating it and kept for the panel's life; before that, a request without create gets
    // null.
    if (!fieldEditor_ && create) {
        fieldEditor_ = std::make_unique<kit::FieldEditor>();
        fieldEditor_->setUsesFontPanel(true);
    }
    return fieldEditor_.get();
}

void ZynInspectorPanel::windowDidBecomeKey(kit::Object* notification)
{
    (void)notification;
    kit::Responder* first = firstResponder();
    // The pane's first text field is selected only when nothing else has focus, so an existing
    // focus is kept.
    if (first && first != this)
        return;
    if (ZynInspectorSwapPanel* pane = currentSwapPanel())
        if (auto* field = dynamic_cast<kit::Control*>(pane->firstText()))
            field->selectText(nullptr);
}

bool ZynInspectorPanel::windowShouldClose(kit::Object* window)
{
    (void)window;
    if (ZynInspectorSwapPanel* pane = currentSwapPanel())
        if (ZynInspector* inspector = pane->inspector())
            inspector->swapOut(this);
    // Closing is never refused; the shown pane's inspector gets swapOut first.
    return true;
}

std::unique_ptr<std::vector<Item*>> ZynInspectorPanel::selected() const
{
    PageView* view = host_ ? host_->mainPageView() : nullptr;
    LayoutDocument* document = view ? view->document() : nullptr;
    if (!document)
        return nullptr;
    return std::make_unique<std::vector<Item*>>(document->selection().selected());
}

bool ZynInspectorPanel::viewWillSwap(kit::Window* panel)
{
    // The top is recorded before the swap so that viewDidSwap can put the window back under it.
    topBeforeSwap_ = kit::maxY(frame());
    // Emptying the pane area tells the pane that leaves it, as a pane that
    // takes its place would.
    if (!panel)
        if (ZynInspectorSwapPanel* leaving = currentSwapPanel(); leaving && leaving->isVisible())
            leaving->swapOut(swapView());
    return true;
}

void ZynInspectorPanel::viewDidSwap(kit::Window* panel)
{
    (void)panel;
    // A pane of another height resizes the window from its origin; the user
    // placed its top, which stays where it was (the popup with it) as long as
    // the window still fits below it.
    const kit::Rect placed = frame();
    const kit::Rect screen = kit::Window::mainScreenFrame();
    // Example: top 800, new height 600, screen bottom 0 gives origin y 200, so the top stays at
    // 800. A new height of 900 gives 800 − 900 < 0, and the frame stays where the resize left it.
    if (std::isfinite(topBeforeSwap_) && kit::maxY(placed) != topBeforeSwap_ &&
        topBeforeSwap_ - kit::height(placed) >= kit::minY(screen))
        setFrameOrigin(kit::makePoint(kit::minX(placed), topBeforeSwap_ - kit::height(placed)));
    // A pane chosen in the popup drops edits not applied, as Revert does.
    setDocumentEdited(false);
}
