#include "PageViewSession.h"

#include "core/Pasteboard.h"

#include "app/Layvane.h"
#include "app/Scrivly.h"
#include "appkit/TextField.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/Window.h"
#include "core/EventState.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoComposite.h"
#include "document/UndoInfo.h"
#include "document/UndoParagraphs.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "panels/GraphicsInspector.h"
#include "panels/PanelFind.h"
#include "panels/ScrivlyPageLayoutAccessory.h"
#include "appkit/Button.h"
#include "appkit/PageLayout.h"
#include "appkit/RunLoop.h"
#include "panels/ParagraphInspector.h"
#include "document/DocumentMasters.h"
#include "document/DocumentPanels.h"
#include "text/TextWordSpecial.h"
#include "graphics/PrintInfo.h"
#include "panels/PanelStyles.h"
#include "appkit/CellMatrix.h"
#include "foundation/StyleInfo.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

#include <algorithm>
#include <functional>

namespace viewsequence {

namespace {

// A menu item sending a command: its tag.
class TaggedSender : public kit::Object, public CommandSender {
public:
    explicit TaggedSender(int tag) : tag_(tag) {}
    std::string className() const override { return "NSMenuItem"; }
    int tag() const override { return tag_; }
    std::string title() const override { return {}; }

private:
    int tag_;
};

kit::Font* textFont() { return kit::Font::fontWithName("Times-Roman", 12); }

void giveFont(TextFlow* flow)
{
    kit::Font* font = textFont();
    if (!flow || !font)
        return;
    for (const auto& paragraph : flow->paragraphList())
        paragraph->paragraphStyle()->setFont(font);
    auto typing = std::make_unique<StyleChar>();
    typing->setFont(font);
    flow->setCharStyle(std::move(typing));
}

// The first text the document holds: a few paragraphs, so that there is
// something to edit and lay out around items.
// The Graphics pane's host: the session's document and view.
class PaneHost : public PanelHost {
public:
    PaneHost(LayoutDocument& document, PageView& view) : document_(document), view_(view) {}
    LayoutDocument* mainDocument() const override { return &document_; }
    PageView* mainPageView() const override { return &view_; }
    StyleInfo* styleInfo() const override { return document_.styleInfo(); }
    bool prefersEmbeddedTabRulers() const override { return false; }

private:
    LayoutDocument& document_;
    PageView& view_;
};

constexpr const char* FirstText =
    "The first paragraph holds some words.\rA second one is longer and goes on for a while, long enough to "
    "wrap.\rThird.";

} // namespace

Session::Session(bool wordProcessor, const std::string& folder)
    : wordProcessor_(wordProcessor)
{
    (void)folder;
    kit::Application::sharedApplication().resetForTesting();
    kit::setCurrentEventModifierFlags(0);
    // Each sequence starts with an empty clipboard: what an earlier one left
    // there made a sequence's outcome depend on the seeds run before it.
    kit::Pasteboard::generalPasteboard().declareTypes({}, nullptr);
    delegate_ = wordProcessor ? std::make_unique<Scrivly>() : std::make_unique<Layvane>();
    delegate_->setFont(textFont());
    Preferences* preferences = delegate_->preferences();
    preferences->setNewSmartPunctuation(false);
    // Small, so that each redraw costs little; at this zoom two pages and
    // more show at once.
    preferences->setWindowFrame(kit::makeRect(0, 0, 400, 520));
    preferences->setZoom(0.25f);
    document_ = delegate_->new_(false);
    view_ =
        document_->display().views().empty() ? nullptr : dynamic_cast<PageView*>(document_->display().views().front());
    delegate_->setMainPageView(view_);
    document_->setShowGuides(true);
    if (!wordProcessor) {
        // A chain of two columns on the first two pages of three.
        document_->pageList().addPages(2, 1);
        auto first = std::make_shared<TextItem>();
        auto second = std::make_shared<TextItem>();
        first->setFrame(kit::makeRect(72, 72, 300, 120), false);
        second->setFrame(kit::makeRect(72, 72, 300, 120), false);
        document_->pageList().pageAt(0)->addItems(first, false);
        document_->pageList().pageAt(1)->addItems(second, false);
        first->joinColumn(second.get());
        TextFlow* flow = first->flow();
        while (flow->paragraphCount() > 1)
            flow->removeParagraph(flow->lastParagraph());
        flow->setCurrentParagraph(flow->firstParagraph());
        mainFlow_ = first->sharedFlow();
    } else if (TextItem* column = document_->mainTextItemForPage(document_->pageList().pageAt(0))) {
        mainFlow_ = column->sharedFlow();
    }
    if (TextFlow* flow = mainFlow()) {
        giveFont(flow);
        for (const char* c = FirstText; *c; ++c)
            flow->currentParagraph()->addByte(static_cast<unsigned char>(*c));
        flow->recomputeAll();
    }
    document_->pageList().calcPageRectsFor(1);
    document_->notifyDocumentDidChangeSize();
    view_->endEditingIfNeeded();
    completeLayout();
    if (UndoInfo* undo = document_->undoInfo())
        undo->empty();
    document_->setEdited(false);
    for (const auto& page : document_->pageList().pages())
        for (const auto& item : page->pageItems())
            firstItems_.emplace_back(item.get());
    for (const auto& item : document_->masters().masterItems())
        firstItems_.emplace_back(item.get());
    menu_ = delegate_->makeMainMenu();
    bringToFront();
    show(document_->pageList().pageAt(0));
    window().displayIfNeeded();
}

Session::~Session()
{
    pane_.reset();
    menu_.reset();
    kit::Application& app = kit::Application::sharedApplication();
    if (app.delegate() == delegate_.get())
        app.setDelegate(nullptr);
    delegate_.reset();
    kit::Application::sharedApplication().resetForTesting();
}

kit::Window& Session::window() const { return *view_->window(); }

bool Session::chooseMenuRow(const std::string& action, int tag)
{
    std::function<kit::MenuItem*(kit::Menu&)> find = [&](kit::Menu& menu) -> kit::MenuItem* {
        for (kit::MenuItem* item : menu.itemArray()) {
            if (kit::Menu* submenu = item->submenu()) {
                if (kit::MenuItem* found = find(*submenu))
                    return found;
            } else if (item->action() == action && (tag == AnyTag || item->tag() == tag)) {
                return item;
            }
        }
        return nullptr;
    };
    kit::MenuItem* row = menu_ ? find(*menu_) : nullptr;
    const bool chosen = row && row->menu()->performActionForItem(row);
    window().displayIfNeeded();
    return chosen;
}

void Session::bringToFront()
{
    // The document commands (Save, Page Layout…) are the delegate's.
    kit::Application::sharedApplication().setDelegate(delegate_.get());
    delegate_->setMainPageView(view_);
    if (!window().isKeyWindow())
        window().makeKeyAndOrderFront();
    window().makeFirstResponder(view_);
}

TextItem* Session::mainColumn() const
{
    const TextFlow* flow = mainFlow();
    if (!flow)
        return nullptr;
    std::function<TextItem*(Item*)> find = [&](Item* item) -> TextItem* {
        if (auto* column = dynamic_cast<TextItem*>(item); column && column->flow() == flow)
            return column;
        if (auto* group = dynamic_cast<ItemGroup*>(item))
            for (const auto& member : group->items())
                if (TextItem* found = find(member.get()))
                    return found;
        return nullptr;
    };
    for (const auto& page : document_->pageList().pages())
        for (const auto& item : page->pageItems())
            if (TextItem* found = find(item.get()))
                return found;
    return nullptr;
}

void Session::show(Page* page)
{
    if (page)
        view_->scrollRectToVisible(view_->scrollRectForPage(page));
}

kit::Point Session::inWindow(const Page* page, kit::Point point) const
{
    if (page)
        page->convertToView(&point);
    return view_->convertPointToView(point, nullptr);
}

kit::Event Session::mouse(int type, kit::Point at, unsigned flags, int clicks) const
{
    return kit::Event::mouseEventWithType(static_cast<kit::EventType>(type), at, flags, kit::Clock::now(),
                                          window().windowNumber(), clicks);
}

void Session::press(At down, const std::vector<At>& path, unsigned flags, int clicks)
{
    kit::Application& app = kit::Application::sharedApplication();
    kit::Point last = inWindow(down.page, down.point);
    for (const At& at : path) {
        last = inWindow(at.page, at.point);
        app.postEvent(mouse(int(kit::EventType::LeftMouseDragged), last, flags, clicks), false);
    }
    app.postEvent(mouse(int(kit::EventType::LeftMouseUp), last, flags, clicks), false);
    kit::setCurrentEventModifierFlags(flags);
    view_->mouseDown(mouse(int(kit::EventType::LeftMouseDown), inWindow(down.page, down.point), flags, clicks));
    kit::setCurrentEventModifierFlags(0);
    app.discardEventsMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask | kit::MouseMovedMask, nullptr);
    window().displayIfNeeded();
}

void Session::key(std::u16string characters, unsigned flags)
{
    const kit::Event down = kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, flags, kit::Clock::now(),
                                                         window().windowNumber(), characters, characters, false);
    kit::setCurrentEventModifierFlags(flags);
    view_->keyDown(down);
    kit::setCurrentEventModifierFlags(0);
    kit::Application::sharedApplication().discardEventsMatchingMask(kit::KeyDownMask | kit::KeyUpMask, nullptr);
}

void Session::endEditing()
{
    view_->endEditingIfNeeded();
    window().displayIfNeeded();
}

const Undo* replacementIn(const Undo* step)
{
    if (const auto* replaced = dynamic_cast<const UndoParagraphs*>(step))
        return replaced;
    if (const auto* composite = dynamic_cast<const UndoComposite*>(step))
        for (const auto& record : composite->undoList())
            if (const Undo* found = replacementIn(record.get()))
                return found;
    return nullptr;
}

void noteReplay(const UndoInfo& stack, bool undo, std::vector<TextEdit>& edits)
{
    const int at = undo ? stack.undoCount() - 1 : stack.undoCount();
    if (at < 0 || at >= int(stack.list().size()))
        return;
    const auto* record = dynamic_cast<const UndoParagraphs*>(replacementIn(stack.list()[std::size_t(at)].get()));
    // A record whose paragraphs were edited since changes nothing.
    if (!record || !record->canReplay())
        return;
    // The latest edit of that record: an address may be used again.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        if (edit->record == record) {
            edit->reverted = undo;
            return;
        }
}

GraphicsInspector& Session::graphicsPane()
{
    if (!pane_) {
        GraphicsInspector::initialize();
        paneHost_ = std::make_unique<PaneHost>(*document_, *view_);
        pane_ = std::make_unique<GraphicsInspector>();
        pane_->setPanelHost(paneHost_.get());
        pane_->init(nullptr);
    }
    return *pane_;
}

bool Session::margins(int choice)
{
    auto* accessory = dynamic_cast<ScrivlyPageLayoutAccessory*>(DocumentPanels::shared().pageLayoutAccessory(true));
    kit::PageLayout* panel = kit::PageLayout::pageLayout();
    if (!accessory || !panel)
        return false;
    kit::TextField* const fields[] = {accessory->leftMarginField(),    accessory->rightMarginField(),
                                      accessory->topMarginField(),     accessory->bottomMarginField(),
                                      accessory->headersMarginField(), accessory->headersHeightField(),
                                      accessory->footersMarginField(), accessory->footersHeightField()};
    static const float steps[] = {0.5f, -0.5f, 1.0f, -0.25f};
    kit::TextField* field = fields[choice % 8];
    const float step = steps[choice / 8 % 4];
    kit::Application& app = kit::Application::sharedApplication();
    bool typed = false;
    // The panel runs modally: the field is retyped and OK clicked once it
    // is up.
    auto answer = kit::Timer::timerWithTimeInterval(
        0.05,
        [&](kit::Timer&) {
            if (typed || app.modalWindow() != panel || !field || !panel->okButton())
                return;
            typed = true;
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", double(field->floatValue() + step));
            field->setStringValue(text);
            panel->okButton()->performClick(nullptr);
        },
        true);
    kit::RunLoop::currentRunLoop().addTimer(answer, kit::ModalPanelRunLoopMode);
    auto guard = kit::Timer::timerWithTimeInterval(30.0, [&app](kit::Timer&) { app.abortModal(); }, false);
    kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
    const bool chosen = chooseMenuRow("runPageLayout:");
    answer->invalidate();
    guard->invalidate();
    return chosen && typed;
}

// Format > Page Layout as the user leaves the panel: the paper turned or
// changed, or the first page number, then OK.
void Session::pageLayout(int choice)
{
    if (choice >= MarginChoice) {
        (void)margins(choice - MarginChoice);
        return;
    }
    PageLayoutAccessory* accessory = DocumentPanels::shared().pageLayoutAccessory(true);
    bool follows = false;
    document_->setupPageLayout(nullptr, accessory, &follows);
    kit::PrintInfo& info = *kit::PrintInfo::sharedPrintInfo();
    switch (choice % 4) {
    case 0:
        info.setPaperSize(kit::makeSize(595, 842));
        info.setOrientation(kit::PrintInfo::Orientation::Portrait);
        break;
    case 1:
        info.setPaperSize(kit::makeSize(612, 792));
        info.setOrientation(kit::PrintInfo::Orientation::Landscape);
        break;
    case 2:
        info.setPaperSize(kit::makeSize(612, 792));
        info.setOrientation(kit::PrintInfo::Orientation::Portrait);
        break;
    default:
        if (accessory)
            accessory->setPageNumber(1 + choice / 4 % 5);
        break;
    }
    document_->processPageLayout(accessory, follows);
    window().displayIfNeeded();
}

// One change through the paragraph inspector, to the paragraphs being
// edited: an alignment, or a step of space before, left indent or leading.
bool Session::paragraphFormat(int choice)
{
    // Windows > Inspector: the pane shows the paragraph before it changes it.
    delegate_->performSelector("inspect:", nullptr);
    auto* inspector = dynamic_cast<ParagraphInspector*>(delegate_->outlet("paragraphInspector"));
    if (!inspector)
        return false;
    const int sign = choice / 4 % 2 ? -1 : 1;
    switch (choice % 4) {
    case 0:
        if (!inspector->alignmentMatrix() || !inspector->alignmentMatrix()->selectCellWithTag(choice / 8 % 4))
            return false;
        inspector->changeAlignment(nullptr);
        break;
    case 1: inspector->step(6, sign, nullptr); break;
    case 2: inspector->step(3, sign, nullptr); break;
    default: inspector->step(0, sign, nullptr); break;
    }
    return true;
}

bool Session::edit(const TextEdit& edit)
{
    if (edit.kind == TextEdit::PageLayout) {
        if (edit.tag >= MarginChoice)
            return margins(edit.tag - MarginChoice);
        pageLayout(edit.tag);
        return true;
    }
    if (edit.kind == TextEdit::MarkerText)
        return editMarkerText(edit);
    if (edit.kind == TextEdit::Runaround) {
        // The item picked and the pane's switch set as it was.
        Item* item = edit.which < int(firstItems_.size()) ? firstItems_[std::size_t(edit.which)].get() : nullptr;
        if (!item || !item->page())
            return false;
        view_->endEditingIfNeeded();
        document_->selection().setSelection({item}, view_);
        graphicsPane().setRunaround(edit.flag, edit.standoffs[0], edit.standoffs[1], edit.standoffs[2],
                                    edit.standoffs[3], edit.flowSide);
        document_->selection().setSelection({}, view_);
        return true;
    }
    TextItem* column = mainColumn();
    if (!column)
        return false;
    TextFlow* flow = mainFlow();
    if (!(view_->isEditing() && document_->selection().activeTextFlow() == flow)) {
        // A click into the text: the word processor edits where it is
        // clicked, the page-layout document on a double click. An item
        // over the text may take the click: the column is opened then.
        if (Page* page = column->page()) {
            show(page);
            const kit::Rect frame = column->frame();
            const kit::Point middle = kit::makePoint(kit::midX(frame), kit::midY(frame));
            press({page, middle}, {}, 0, wordProcessor_ ? 1 : 2);
        }
        if (!(view_->isEditing() && document_->selection().activeTextFlow() == flow)) {
            view_->endEditingIfNeeded();
            column->beginEditing(nullptr, view_);
        }
        if (!(view_->isEditing() && document_->selection().activeTextFlow() == flow))
            return false;
    }
    TextItem* edited = document_->selection().activeTextItem();
    // The same fault for the menu's commands: the text goes on in the column
    // that holds the caret, which is not open for editing; the user clicks
    // back into the text.
    if (edited && !edited->isEditing()) {
        view_->beginEditingItem(edited);
        edited = document_->selection().activeTextItem();
        if (!edited || !edited->isEditing())
            return false;
    }
    if (TextPointCmp(&edit.from, &edit.to) == 0) {
        // The caret alone, as a click leaves it: what is typed next takes
        // the look of the text before it.
        flow->removeSelectionInViews(view_);
        flow->setCurrentPoint(&edit.from);
        flow->updateFontPanelFromPoint(&edit.from, edited);
    } else {
        // As a drag from one point to the other leaves it: the caret at the
        // drag's end, the inspector showing that paragraph. Otherwise the
        // inspector's steps start from wherever earlier steps left the
        // caret, which a fresh document given the same edits cannot know.
        flow->drawAndSetSelectionType(SelectionChar, &edit.from, &edit.to, false, view_, 0);
        textPoint end = edit.to;
        flow->setCurrentPoint(&end);
        flow->updateFontPanelFromPoint(&end, edited);
    }
    switch (edit.kind) {
    case TextEdit::Keys:
        for (char16_t c : edit.keys) {
            // A key that took the caret's page away may end the editing
            // (a known fault of its own): the user clicks back into the
            // text, and the caret stays where it was.
            if (!(view_->isEditing() && document_->selection().activeTextFlow() == flow))
                if (TextItem* again = mainColumn())
                    view_->beginEditingItem(again);
            key(std::u16string(1, c));
        }
        break;
    case TextEdit::Header:
    case TextEdit::Footer:
        // Format > Insert > Header (Footer) of the row for the pages named.
        if (!chooseMenuRow(edit.kind == TextEdit::Header ? "insertHeader:" : "insertFooter:", edit.tag))
            return false;
        break;
    case TextEdit::PageBreak:
        edited->insertPageBreak(nullptr, view_);
        break;
    case TextEdit::ReplaceAll: {
        // Find > Replace All over the text the caret is in.
        auto* find = dynamic_cast<PanelFind*>(delegate_->findPanel(true));
        if (!find || !find->findField() || !find->replaceField())
            return false;
        find->findField()->setStringValue(edit.find);
        find->replaceField()->setStringValue(edit.replacement);
        find->replaceAll(nullptr);
        break;
    }
    case TextEdit::NewStyle: {
        // A style of the sheet's defaults, as the list's New makes it
        // before its editor opens; no record of the stack holds it.
        StyleInfo* sheet = document_->styleInfo();
        if (!sheet || !sheet->addNewStyleInStyles(sheet->paragraphStyles()))
            return false;
        break;
    }
    case TextEdit::ParagraphFormat:
        if (!paragraphFormat(edit.tag))
            return false;
        break;
    case TextEdit::PageLayout:
    case TextEdit::Runaround:
    case TextEdit::MarkerText: break;
    case TextEdit::ApplyStyle:
    case TextEdit::DeleteStyle: {
        // The style's row chosen in the styles list, then Apply or Delete
        // (its alert answered Delete).
        auto* panel = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(true));
        StyleInfo* sheet = document_->styleInfo();
        StyleSheetEntry* style = sheet ? sheet->styleWithName(edit.find, sheet->paragraphStyles()) : nullptr;
        if (!panel || !panel->styleMatrix() || !style || !style->isNamedStyle())
            return false;
        panel->fillMatrix();
        panel->styleMatrix()->deselectAllCells();
        panel->selectCellAtRow(int(sheet->indexOfObject(style, sheet->paragraphStyles())), 0);
        if (edit.kind == TextEdit::ApplyStyle)
            panel->apply(nullptr);
        else
            panel->deleteStyles(nullptr);
        break;
    }
    }
    window().displayIfNeeded();
    return true;
}

bool Session::editMarkerText(const TextEdit& edit)
{
    const DocumentMasters& masters = document_->masters();
    const std::vector<TextWordSpecial*>& markers = edit.tag ? masters.footers() : masters.headers();
    if (edit.which < 0 || edit.which >= int(markers.size()))
        return false;
    auto* column = dynamic_cast<TextItem*>(markers[std::size_t(edit.which)]->objectReference());
    TextFlow* flow = column ? column->flow() : nullptr;
    if (!flow)
        return false;
    const auto editing = [&] { return view_->isEditing() && document_->selection().activeTextFlow() == flow; };
    if (!editing()) {
        // A click in the middle of the column, on the first page it shows on.
        Page* on = nullptr;
        for (int n = 1; n <= document_->pageList().numPages() && !on; ++n)
            if ((edit.tag ? masters.footerItemForPageNumber(n) : masters.headerItemForPageNumber(n)) == column)
                on = document_->pageList().pageAt(n - 1);
        if (!on)
            return false;
        view_->endEditingIfNeeded();
        show(on);
        const kit::Rect frame = column->frame();
        press({on, kit::makePoint(kit::midX(frame), kit::midY(frame))}, {});
        if (!editing())
            return false;
    }
    textPoint from = edit.from;
    flow->removeSelectionInViews(view_);
    flow->setCurrentPoint(&from);
    flow->updateFontPanelFromPoint(&from, document_->selection().activeTextItem());
    if (edit.keys.empty())
        return chooseMenuRow("insertPageNumber:");
    for (char16_t c : edit.keys)
        key(std::u16string(1, c));
    window().displayIfNeeded();
    return true;
}

void Session::completeLayout()
{
    // A flow's layout may add or take pages, and with them columns and
    // flows: again until nothing waits.
    for (int round = 0; round < 8; ++round) {
        bool pending = false;
        for (TextFlow* flow : document_->flows())
            if (flow->hasPendingLayout()) {
                flow->completeLayout();
                pending = true;
            }
        if (!pending)
            break;
    }
    window().displayIfNeeded();
}

} // namespace viewsequence
