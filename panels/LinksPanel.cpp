/*
 * Builds the links panel's window and its links inspector in code, registered under
 * "LinksPanel.nib", and passes the panel's document, selection and host calls on to that
 * inspector. The builder hands every view to the inspector as an outlet before the panel's init
 * runs, because the inspector's init reads the sample row's column frames. From then on the panel
 * owns the inspector. Links-list news from the document either reloads one row or relists
 * everything, depending on whether the listed row still holds the same link.
 */
#include "panels/LinksPanel.h"

#include "app/PanelHost.h"
#include "appkit/Box.h"
#include "appkit/Button.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "document/LinksInfo.h"
#include "panels/LinksInspector.h"

#include <algorithm>

namespace {

constexpr auto& label = kit::TextField::makeLabel;

// Frames below count y from the panel's bottom edge. For example, the sort pop-up at y = 300 - 32
// = 268 with height 24 ends 8 points below the top.
constexpr float PanelWidth = 440;
constexpr float PanelHeight = 300;

} // namespace

void LinksPanel::initialize()
{
    kit::NibLoader::registerNib("LinksPanel.nib", [](kit::NibLoad& load) {
        const PanelTexts text(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<LinksPanel>();
        auto inspector = std::make_unique<LinksInspector>();
        LinksInspector* owner = inspector.get();
        panel->setTitle(text("Links", "Links"));
        kit::View* content = panel->contentView();
        // A flexible bottom margin keeps a view at the same distance from the top as the panel's
        // height changes.
        constexpr unsigned StayTop = kit::ViewMinYMargin;

        auto sort = std::make_unique<kit::PopUpButton>(kit::makeRect(10, PanelHeight - 32, 150, 24));
        const char* orders[][2] = {{"SortName", "By Name"},
                                   {"SortPage", "By Page"},
                                   {"SortStatus", "By Status"},
                                   {"SortType", "By Type"}};
        // Item i gets tag i, so the index, the tag and the inspector's SortBy constants all agree.
        for (int i = 0; i < 4; ++i)
            sort->addItemWithTitle(text(orders[i][0], orders[i][1]))->setTag(i);
        // The list starts sorted by page, index 1.
        sort->selectItemAtIndex(LinksInspector::SortByPage);
        sort->setTarget(owner);
        sort->setAction("sort:");
        sort->setAutoresizingMask(StayTop);

        // The sample row: its views' frames place the columns of every row.
        auto entry = std::make_unique<kit::Box>(kit::makeRect(10, 112, 404, 18), "");
        entry->setTitlePosition(kit::BoxTitlePosition::NoTitle);
        entry->setContentViewMargins({0, 0});
        struct Column {
            const char* outlet;
            kit::Rect frame;
        };
        const Column columns[] = {{"entryButton", kit::makeRect(4, 0, 16, 16)},
                                  {"entryName", kit::makeRect(26, 0, 170, 18)},
                                  {"entryPage", kit::makeRect(200, 0, 34, 18)},
                                  {"entryChange", kit::makeRect(244, 0, 80, 18)},
                                  {"entrySize", kit::makeRect(330, 0, 66, 18)}};
        // Each column view goes into the box's content view and is handed over under its outlet
        // name. Only the frames matter: the inspector's init takes the column places from them and
        // then removes the row.
        for (const Column& column : columns)
            owner->setOutlet(column.outlet,
                             entry->contentView()->addSubview(std::make_unique<kit::View>(column.frame)));

        // Spans the panel's width less 10 points each side (440 - 20 = 420), and runs from y = 104
        // up to 260, just below the sort pop-up.
        auto scroll = std::make_unique<kit::ScrollView>(kit::makeRect(10, 104, PanelWidth - 20, PanelHeight - 144));
        // Only the height follows the panel, which matches windowWillResize keeping the width.
        scroll->setAutoresizingMask(kit::ViewHeightSizable);

        auto icon = std::make_unique<kit::Button>(kit::makeRect(10, 46, 48, 48), "");
        icon->setBordered(false);
        auto name = label(kit::makeRect(66, 72, PanelWidth - 76, 20), "");
        auto pathTitle = label(kit::makeRect(66, 48, 40, 20), text("Path", "Path:"));
        auto path = label(kit::makeRect(108, 48, PanelWidth - 118, 20), "");

        // Every command button sits in the bottom row at y = 10 and sends its action to the
        // inspector.
        auto button = [&](float x, float width, const char* key, const char* fallback, const char* action) {
            auto made = std::make_unique<kit::Button>(kit::makeRect(x, 10, width, 26), text(key, fallback));
            made->setTarget(owner);
            made->setAction(action);
            return made;
        };
        auto open = button(10, 80, "Open", "Open", "openFile:");
        auto replace = button(96, 80, "Replace", "Replace", "replaceFile:");
        auto breakLink = button(182, 80, "Break", "Break", "break:");
        // At x = 440 - 90 = 350, with width 80, the button ends 10 points from the right edge.
        auto ok = button(PanelWidth - 90, 80, "OK", "OK", "ok:");
        ok->setKeyEquivalent("\r");

        owner->setOutlet("sortPopup", content->addSubview(std::move(sort)));
        owner->setOutlet("entryBox", content->addSubview(std::move(entry)));
        owner->setOutlet("scrollView", content->addSubview(std::move(scroll)));
        owner->setOutlet("iconButton", content->addSubview(std::move(icon)));
        owner->setOutlet("fileTitle", content->addSubview(std::move(name)));
        owner->setOutlet("pathTitle", content->addSubview(std::move(pathTitle)));
        owner->setOutlet("pathField", content->addSubview(std::move(path)));
        owner->setOutlet("openButton", content->addSubview(std::move(open)));
        owner->setOutlet("replaceButton", content->addSubview(std::move(replace)));
        owner->setOutlet("breakButton", content->addSubview(std::move(breakLink)));
        // OK gets no outlet; it only needs its target and action.
        content->addSubview(std::move(ok));
        owner->setOutlet("view", content);
        owner->setOutlet("window", panel.get());
        // Both the window outlet and the inspector view outlet are the panel itself.
        owner->setOutlet("inspectorView", panel.get());
        // Moving the unique_ptr does not move the inspector, so owner stays valid after this line.
        panel->setInspector(std::move(inspector));
        LinksPanel* made = load.addTopLevelObject(std::move(panel));
        // Being its own delegate is what makes windowWillResize apply to this panel.
        made->setDelegate(made);
        made->setFloatingPanel(false);
        // This must come after all the outlets above are set, since the inspector's init consumes
        // the sample row.
        made->init(load.owner());
        return load.connectOutlet("linksPanel", made);
    });
}

LinksPanel::LinksPanel()
    : PanelSubClass(kit::makeRect(0, 0, PanelWidth, PanelHeight),
                    kit::TitledWindowMask | kit::ClosableWindowMask | kit::ResizableWindowMask)
{
    // These named actions let controls and menus reach the panel's ok and inspect by selector.
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
    setAction("inspect:", [this](kit::Object* sender) { return inspect(sender); });
}

LinksPanel::~LinksPanel() = default;

void LinksPanel::setInspector(std::unique_ptr<LinksInspector> inspector) { inspector_ = std::move(inspector); }

LinksPanel* LinksPanel::init(kit::Object* owner)
{
    // The base init runs first, so the stored frame is in place before the inspector sets up its
    // list.
    PanelSubClass::init(owner);
    if (inspector_)
        inspector_->init(owner);
    return this;
}

void LinksPanel::documentDidChange(LayoutDocument&, const DocumentNews& news)
{
    // Only links-list news about the list the inspector shows is handled. News about another
    // document's list is ignored.
    if (news.notice != DocumentNotice::LinksChanged || !inspector_ || news.links != inspector_->linksInfo())
        return;
    const LinksInfo& info = *news.links;
    // A negative row means the whole list changed. A hidden panel skips relisting.
    if (news.row < 0) {
        if (isVisible())
            inspector_->inspect(this);
    } else if (info.linkAtIndex(news.row) == inspector_->linkAtRow(news.row)) {
        // The same link is still at that index, so only that row's cell is reloaded, even while
        // the panel is hidden. For example, if a link was inserted at row 3, every later row has
        // shifted, the links differ, and the panel relists instead.
        inspector_->loadCellAt(news.row);
    } else if (isVisible()) {
        // Rows listed before the list changed: list it again.
        inspector_->inspect(this);
    }
}

void LinksPanel::ok(kit::Object* sender)
{
    if (inspector_)
        inspector_->ok(sender);
}

kit::Object* LinksPanel::inspect(kit::Object* sender) { return inspector_ ? inspector_->inspect(sender) : nullptr; }

void LinksPanel::inspect(const std::vector<Item*>& selection)
{
    (void)selection;
    // The selection is not used. The cast picks the sender overload, which relists the whole main
    // document.
    inspect(static_cast<kit::Object*>(this));
}

void LinksPanel::inspectSelection(const std::vector<Item*>* selection)
{
    if (inspector_)
        inspector_->inspectSelection(selection);
}

void LinksPanel::inspectSelectedItems(const std::vector<Item*>* items) { inspectSelection(items); }

void LinksPanel::inspectInlineGraphics(const std::vector<TextWord*>* words)
{
    if (inspector_)
        inspector_->inspectWords(words);
}

void LinksPanel::setPanelHost(PanelHost* host)
{
    if (inspector_)
        inspector_->setPanelHost(host);
}

kit::Size LinksPanel::windowWillResize(kit::Object* sender, kit::Size proposedFrameSize)
{
    (void)sender;
    // The current width is kept, and the height never goes below MinimumHeight. For example, a
    // proposed height of 180 becomes 232.
    return {frame().size.width, std::max(proposedFrameSize.height, MinimumHeight)};
}
