/*
 * Runs the tabs panel, which edits a ruler's indents and tab stops. These are kept in one working
 * state that every panel instance shares. Rulers read that state through tabs(), indents() and
 * numTabs(). updateFromParagraphStyle loads it from a paragraph's style, the add and remove calls
 * change its stops, and apply writes it back into each selected paragraph of the main document's
 * active text flow, stepping autonumber levels when asked. redisplayRuler records what it last
 * drew, which lets a caret move that changes nothing skip a redraw. The ruler is either the
 * panel's own or one embedded in a document window, and the destructor tells it to forget the
 * panel.
 */
#include "panels/PanelTabs.h"

#include "app/Layvane.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Alert.h"
#include "core/Color.h"
#include "core/NumberFormatter.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "foundation/StyleInfo.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPrefetch.h"
#include "text/TextSelection.h"
#include "view/PageView.h"
#include "view/RulerViewInset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

// One working copy for every tabs panel: the style editor's panel and the
// main one edit the same records, as the ruler's pointers expect.
struct WorkingState {
    // Stops measured on the ruler, kept sorted by location after each add; a location already
    // present is not added again.
    std::vector<StyleTabStop> tabs;
    // Read by index elsewhere: 0 left indent, 1 right indent, 2 first line, 3 left margin, 4 right
    // margin.
    StyleTabStop indents[PanelTabs::NumIndents] = {
        {0, PanelTabs::LeftIndent, 0},   {0, PanelTabs::RightIndent, 0}, {0, PanelTabs::FirstLineIndent, 0},
        {0, PanelTabs::LeftMargin, 0},   {0, PanelTabs::RightMargin, 0},
    };
    short newTabType = 0;
    char newTabLeader = 0;
    bool absoluteTabs = false;
};

WorkingState& working()
{
    // Built on first use; resetWorkingState replaces it as a whole.
    static WorkingState state;
    return state;
}

// What a ruler draws of the state: the indents, then the stops.
std::vector<StyleTabStop> stopsShown(const WorkingState& state)
{
    // The indent records come first, then the stops in their stored order.
    std::vector<StyleTabStop> stops(std::begin(state.indents), std::end(state.indents));
    stops.insert(stops.end(), state.tabs.begin(), state.tabs.end());
    return stops;
}

bool sameStops(const std::vector<StyleTabStop>& a, const std::vector<StyleTabStop>& b)
{
    // Compares only location, type and leader, and fails when the lengths differ, so a stop added
    // or removed counts as a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StyleTabStop& x, const StyleTabStop& y) {
        return x.location == y.location && x.type == y.type && x.leader == y.leader;
    });
}

} // namespace

bool PanelTabs::editingText() const
{
    // Both apply and inspection need a page view that is editing text; without one, apply beeps.
    PageView* view = mainPageView();
    return view && view->isEditing();
}

void PanelTabs::initialize()
{
    kit::NibLoader::registerNib("PanelTabs.nib", [](kit::NibLoad& load) {
        const Strings* strings = servicesOf(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<PanelTabs>();
        kit::View* content = panel->contentView();
        content->setAutoresizesSubviews(true);
        // The panel's own tab ruler, across the top; it widens with the panel.
        auto ownRuler = std::make_unique<RulerViewInset>(kit::makeRect(0, 50, MinimumWidth, 30));
        ownRuler->setAutoresizingMask(kit::ViewWidthSizable | kit::ViewMinYMargin);
        auto position = std::make_unique<kit::TextField>(kit::makeRect(10, 10, 70, 22));
        auto numbers = std::make_shared<kit::NumberFormatter>();
        // An empty field is allowed; a value that is no number later makes addTab add nothing.
        numbers->setAllowsEmpty(true);
        position->setFormatter(numbers);
        auto units = kit::TextField::makeLabel(kit::makeRect(82, 10, 26, 22), std::string());
        units->setTag(UNITS_LABEL_TAG);
        auto prototype = std::make_unique<kit::ButtonCell>();
        prototype->setButtonType(kit::ButtonType::Radio);
        auto types = std::make_unique<kit::CellMatrix>(kit::makeRect(116, 10, 236, 22), kit::MatrixMode::Radio,
                                                       std::move(prototype), 1, 4);
        types->setCellSize({58, 22});
        types->setIntercellSpacing({1, 0});
        const char* titles[] = {"Left", "Center", "Right", "Decimal"};
        for (int type = 0; type < 4; ++type) {
            kit::Cell* cell = types->cellAtRow(0, type);
            cell->setTitle(tableString(strings, titles[type]));
            // Tags 0 to 3 are what setTabType copies into the new stop's type.
            cell->setTag(type);
        }
        // Left starts selected, which matches the default new tab type of 0.
        types->selectCellAtRow(0, 0);
        types->setTarget(panel.get());
        types->setAction("setTabType:");
        auto add = std::make_unique<kit::Button>(kit::makeRect(358, 9, 54, 24),
                                                 tableString(strings, "Add"));
        add->setTarget(panel.get());
        add->setAction("addTab:");
        PanelTabs* raw = panel.get();
        // The pointers returned by addSubview are stored, because the unique_ptrs are empty after
        // the move.
        raw->setPositionField(static_cast<kit::TextField*>(content->addSubview(std::move(position))));
        raw->setUnitsLabel(static_cast<kit::TextField*>(content->addSubview(std::move(units))));
        raw->setTabTypeSelector(static_cast<kit::CellMatrix*>(content->addSubview(std::move(types))));
        content->addSubview(std::move(add));
        kit::View* rulerView = content->addSubview(std::move(ownRuler));
        PanelTabs* made = load.addTopLevelObject(std::move(panel));
        // Its own delegate: it bounds its sizes.
        made->setDelegate(made);
        // Passing the panel's own ruler makes it ruler_ and, since it lies in this window,
        // ownRuler_ as well.
        made->init(nullptr, rulerView);
        made->setFloatingPanel(true);
        made->setTitle(stringFor(strings, "Tabs", "Tabs"));
        return load.connectOutlet("tabsPanel", made);
    });
}

void PanelTabs::resetWorkingState() { working() = WorkingState{}; }

PanelTabs::PanelTabs()
    : PanelSubClass(kit::makeRect(0, 0, MinimumWidth, 80),
                    kit::TitledWindowMask | kit::ClosableWindowMask | kit::ResizableWindowMask)
{
    // Actions are registered by name as closures over this; each one returns the panel as its
    // result.
    setAction("addTab:", [this](kit::Object* sender) -> kit::Object* {
        addTab(sender);
        return this;
    });
    setAction("setTabType:", [this](kit::Object* sender) -> kit::Object* {
        setTabType(sender);
        return this;
    });
    // The text frames' indent commands arrive here by name.
    static const struct {
        const char* action;
        void (PanelTabs::*step)(kit::Object*);
    } kSteps[] = {
        {"hangingIndentExpand:", &PanelTabs::hangingIndentExpand},
        {"hangingIndentReduce:", &PanelTabs::hangingIndentReduce},
        {"indentLeftIn:", &PanelTabs::indentLeftIn},
        {"indentLeftOut:", &PanelTabs::indentLeftOut},
        {"indentRightIn:", &PanelTabs::indentRightIn},
        {"indentRightOut:", &PanelTabs::indentRightOut},
        {"alignPanel:", &PanelTabs::alignPanel},
    };
    // The member pointer is copied into each closure; the table is static and shared by all
    // panels.
    for (const auto& entry : kSteps) {
        const auto step = entry.step;
        setAction(entry.action, [this, step](kit::Object* sender) -> kit::Object* {
            (this->*step)(sender);
            return this;
        });
    }
}

PanelTabs::~PanelTabs()
{
    // The rulers outlive this part of the panel (its own goes with the
    // window's views): they must not ask it anything more.
    for (kit::View* view : {ruler_, ownRuler_.get()})
        if (auto* tabRuler = dynamic_cast<RulerViewInset*>(view); tabRuler && tabRuler->tabPanel() == this)
            tabRuler->setTabPanel(nullptr);
}

PanelTabs* PanelTabs::init(kit::Object* sender) { return init(sender, ruler_); }

// The base init runs first. currentUnits_ of -1 makes the next updatePanel relabel the units and
// reformat the position. A view that is no RulerViewInset leaves ruler_ as it was.
PanelTabs* PanelTabs::init(kit::Object* sender, kit::View* ruler)
{
    PanelSubClass::init(sender);
    currentUnits_ = -1;
    if (auto* tabRuler = dynamic_cast<RulerViewInset*>(ruler)) {
        ruler_ = tabRuler;
        if (tabRuler->window() == this)
            ownRuler_ = kit::WeakRef<kit::View>(tabRuler);
    }
    // Configures whichever ruler is now held, whether the new one or the earlier one.
    if (auto* tabRuler = dynamic_cast<RulerViewInset*>(ruler_)) {
        tabRuler->setBorderColor(kit::Color::lightGrayColor()); // the controls' colour
        tabRuler->setTabPanel(this);
        tabRuler->setBordered(false);
        tabRuler->setSide(0);
        if (kit::View* above = tabRuler->superview())
            above->allocateGState();
    }
    // awakeFromNib adds a position field only when there is none yet.
    awakeFromNib();
    return this;
}

void PanelTabs::awakeFromNib()
{
    if (positionField_)
        return;
    auto field = std::make_unique<kit::TextField>(kit::makeRect(10, 10, 70, 22));
    positionField_ = static_cast<kit::TextField*>(contentView()->addSubview(std::move(field)));
}

void PanelTabs::setRuler(kit::View* ruler)
{
    // Any view is stored, even one that is not a tab ruler; only a RulerViewInset is configured.
    // The ruler is drawn again at once.
    ruler_ = ruler;
    if (auto* tabRuler = dynamic_cast<RulerViewInset*>(ruler)) {
        tabRuler->setTicksColor(kit::Color::darkGrayColor());
        tabRuler->setTabPanel(this);
        tabRuler->setBordered(false);
        tabRuler->setSide(0);
    }
    redisplayRuler();
}

kit::Size PanelTabs::windowWillResize(kit::Object* sender, kit::Size proposedFrameSize)
{
    (void)sender;
    // Also a width that is no number comes out at the least one.
    const float width = proposedFrameSize.width > MinimumWidth ? proposedFrameSize.width : MinimumWidth;
    // Only the width can change, and never below MinimumWidth; the height stays the current
    // frame's.
    return {width, frame().size.height};
}

void PanelTabs::setEmbeddedRuler(kit::View* ruler)
{
    ruler_ = ruler;
    // Reloads the state from the main document's selection, so the new ruler shows the current
    // paragraph.
    if (LayoutDocument* document = mainDocument())
        inspect(document->selection().selected());
}

void PanelTabs::rulerWillFree(kit::View* ruler)
{
    // Forgets only the ruler it holds; a notice from any other ruler changes nothing.
    if (ruler_ == ruler)
        ruler_ = nullptr;
}

void PanelTabs::setEmbeddedRuler(RulerViewInset* ruler) { setEmbeddedRuler(static_cast<kit::View*>(ruler)); }

void PanelTabs::rulerWillFree(RulerViewInset* ruler) { rulerWillFree(static_cast<kit::View*>(ruler)); }

void PanelTabs::apply(RulerViewInset* ruler, bool isIndent, bool adjustAutonumber)
{
    // The ruler's flag becomes a step of +1 or 0, so this overload never lowers a level.
    apply(static_cast<kit::Object*>(ruler), isIndent, adjustAutonumber ? 1 : 0);
}

void PanelTabs::redisplayRuler()
{
    // With no ruler, the last snapshot is kept as it was.
    if (!ruler_)
        return;
    ruler_->setNeedsDisplay(true);
    // Snapshots the stops as drawn and the ruler drawn to; updateFromParagraphStyle compares
    // against both.
    shownStops_ = stopsShown(working());
    shownRuler_ = ruler_;
}

// Null when there are no stops. A push_back may reallocate the vector, so a pointer taken before
// an add can dangle.
StyleTabStop* PanelTabs::tabs() { return working().tabs.empty() ? nullptr : working().tabs.data(); }
int PanelTabs::numTabs() const { return static_cast<int>(working().tabs.size()); }
StyleTabStop* PanelTabs::indents() { return working().indents; }
short PanelTabs::newTabType() const { return working().newTabType; }
char PanelTabs::newTabLeader() const { return working().newTabLeader; }
bool PanelTabs::absoluteTabs() const { return working().absoluteTabs; }

UnitsInfo* PanelTabs::unitsInfo() const
{
    if (LayoutDocument* document = mainDocument())
        return document->unitsInfo();
    return Layvane::applicationUnitsInfo();
}

// ---- Tab stops.

void PanelTabs::setPosition(float location)
{
    // position_ keeps the raw location, and the field shows it in the document's units. perUnit is
    // the raw length of one unit, so with a perUnit of 72 a location of 144 shows as 2.
    position_ = location;
    if (!positionField_)
        return;
    float perUnit = 1;
    if (UnitsInfo* units = unitsInfo())
        units->convertFloatValueFromUnits(1.0f, &perUnit);
    positionField_->setFloatValue(perUnit != 0 ? location / perUnit : location);
    // Remembers the shown text, so addTab can tell whether the user has typed over it.
    shownPosition_ = positionField_->stringValue();
}

void PanelTabs::addTab(int type, float location) { addTab(type, location, 0); }

void PanelTabs::addTab(int type, float location, char leader)
{
    // Sets the field and the new stop's type and leader, then takes the same path as the Add
    // button. The selector is not updated to the type.
    setPosition(location);
    working().newTabType = static_cast<short>(type);
    working().newTabLeader = leader;
    addTab(static_cast<kit::Object*>(nullptr));
}

void PanelTabs::addTab(kit::Object* sender)
{
    (void)sender;
    float location = position_;
    // The field is read only when its text differs from what setPosition wrote, so rounding in the
    // shown text never moves a stop.
    if (positionField_ && positionField_->stringValue() != shownPosition_) {
        float perUnit = 1;
        if (UnitsInfo* units = unitsInfo())
            units->convertFloatValueFromUnits(1.0f, &perUnit);
        location = positionField_->floatValue() * perUnit;
    }
    // A typed negative position puts the stop at the ruler's zero; a value
    // that is no number adds nothing.
    if (std::isfinite(location)) {
        location = std::max(location, 0.0f);
        std::vector<StyleTabStop>& tabs = working().tabs;
        // A stop at exactly the same location is not added again, but the sort, the redraw and the
        // apply still run.
        const bool taken = std::any_of(tabs.begin(), tabs.end(),
                                       [&](const StyleTabStop& tab) { return tab.location == location; });
        if (!taken)
            tabs.push_back({location, working().newTabType, working().newTabLeader});
    }
    sortTabs(tabs(), numTabs());
    redisplayRuler();
    // Writes the stops into the selected paragraphs, or beeps when no text is being edited.
    apply(this, false, 0);
}

StyleTabStop* PanelTabs::removeTab(StyleTabStop* record)
{
    std::vector<StyleTabStop>& tabs = working().tabs;
    // Only a record of the array itself can go.
    if (record && !tabs.empty() && record >= tabs.data() && record < tabs.data() + tabs.size()) {
        // An infinite location makes the sort move this record last, where pop_back drops it.
        record->location = std::numeric_limits<float>::infinity();
        sortTabs(tabs.data(), numTabs());
        tabs.pop_back();
    }
    redisplayRuler();
    // Returns the array's start, or null once it is empty.
    return this->tabs();
}

void PanelTabs::setTabType(kit::Object* sender)
{
    if (auto* control = dynamic_cast<kit::Control*>(sender))
        working().newTabType = static_cast<short>(std::max(control->selectedTag(), 0));
}

void PanelTabs::updateTabType(int type)
{
    // A tag with no cell is ignored.
    if (tabTypeSelector_ && tabTypeSelector_->cellWithTag(type))
        tabTypeSelector_->selectCellWithTag(type);
}

// ---- Loading and writing styles.

void PanelTabs::updateFromParagraph(TextParagraph* paragraph)
{
    if (paragraph)
        updateFromParagraphStyle(paragraph->paragraphStyle());
}

void PanelTabs::updateFromParagraphStyle(const StyleParagraph* style)
{
    if (style) {
        WorkingState& state = working();
        const bool unchangedSinceShown =
            ruler_ && ruler_ == shownRuler_ && sameStops(stopsShown(state), shownStops_);
        LayoutDocument* document = mainDocument();
        kit::Rect frame{};
        if (TextItem* item = document ? document->selection().activeTextItem() : nullptr)
            frame = item->frame();
        else if (document)
            frame.size = document->pageList().pageSize();
        state.absoluteTabs = style->absoluteTabs();
        // Without embedded rulers, the left margin is 0 whatever the frame.
        const float left = host_ && host_->prefersEmbeddedTabRulers() ? frame.origin.x : 0.0f;
        state.indents[3].location = left;
        state.indents[4].location = left + frame.size.width;
        state.indents[0].location = style->indentLeft() + left;
        state.indents[1].location = state.indents[4].location - style->indentRight();
        state.indents[2].location = style->indentDeltaFirst() + state.indents[0].location;
        state.tabs.clear();
        for (const StyleTabStop& tab : style->tabs())
            state.tabs.push_back({state.absoluteTabs ? tab.location : tab.location + left, tab.type, tab.leader});
        // The caret moves with every key typed: a ruler drawn with these
        // very stops, which nothing (a drag, another panel) changed since,
        // is not drawn again.
        if (unchangedSinceShown && sameStops(stopsShown(state), shownStops_))
            return;
    }
    // A null style still causes a redraw.
    redisplayRuler();
}

void PanelTabs::updateTabsForParagraphStyle(StyleParagraph* style, bool isIndent) const
{
    if (!style)
        return;
    const WorkingState& state = working();
    if (isIndent) {
        style->setIndentLeft(state.indents[0].location - state.indents[3].location);
        style->setIndentRight(state.indents[4].location - state.indents[1].location);
        style->setIndentDeltaFirst(state.indents[2].location - state.indents[0].location);
        return;
    }
    // The style keeps its stops from the left margin unless they are
    // absolute; the working array itself stays as it is.
    std::vector<StyleTabStop> stored = state.tabs;
    if (!state.absoluteTabs)
        for (StyleTabStop& tab : stored)
            tab.location -= state.indents[3].location;
    // An empty list is passed as a null pointer with a count of 0.
    style->setTabs(stored.empty() ? nullptr : stored.data(), static_cast<int>(stored.size()));
}

void PanelTabs::apply(kit::Object* sender, bool isIndent, int adjustAutonumber)
{
    (void)sender;
    if (disableApply_)
        return;
    if (!editingText()) {
        kit::beep();
        return;
    }
    LayoutDocument* document = mainDocument();
    // The writes go into the main document's active text flow; with no flow or no paragraphs
    // nothing is written.
    TextFlow* flow = document ? document->selection().activeTextFlow() : nullptr;
    if (!flow || flow->paragraphCount() == 0)
        return;
    int first = 0, last = 0;
    if (TextSelection* selection = flow->textSelection()) {
        first = selection->start().paragraph;
        last = selection->end().paragraph;
    } else {
        first = last = flow->indexOfParagraph(flow->currentParagraph());
    }
    // Keeps the range inside the flow with last never below first; a reversed selection collapses
    // to its first paragraph.
    first = std::clamp(first, 0, flow->paragraphCount() - 1);
    last = std::clamp(last, first, flow->paragraphCount() - 1);

    bool stepped = false, styled = false;
    const int levels = document->settings().paragraphNumberingCount();
    StyleInfo* sheet = host_ ? host_->styleInfo() : nullptr;
    // The sheet's style of each level, looked up once for the whole
    // selection: the sheet does not change while the paragraphs take it.
    std::unordered_map<short, const StyleParagraph*> styleOfLevel;
    // Searches the paragraph styles from the end, so the last style with the target level wins. A
    // miss is cached as null, so each level is looked up at most once.
    auto styleFor = [&](short target) {
        const auto known = styleOfLevel.find(target);
        if (known != styleOfLevel.end())
            return known->second;
        const StyleParagraph* found = nullptr;
        if (const StyleList* styles = sheet ? sheet->stylesForType(0) : nullptr)
            for (auto it = styles->rbegin(); it != styles->rend() && !found; ++it)
                if (auto* style = dynamic_cast<const StyleParagraph*>(it->get());
                    style && style->autonumberLevel() == target)
                    found = style;
        styleOfLevel.emplace(target, found);
        return found;
    };
    // Walks from last to first. A negative step acts only on levels above 1, and a positive step
    // only on levels below the document's numbering count. A level change takes the sheet's style
    // for the new level when one exists, and otherwise only the level number changes.
    for (int index = last; index >= first; --index) {
        TextParagraph* paragraph = flow->paragraphAtIndex(index);
        if (!paragraph)
            continue;
        textprefetch::ahead(*flow, index, -1, false);
        const short level = paragraph->autonumberLevel();
        if ((adjustAutonumber < 0 && level > 1) || (adjustAutonumber > 0 && level < levels)) {
            const short target = static_cast<short>(level + adjustAutonumber);
            const StyleParagraph* found = styleFor(target);
            if (found) {
                paragraph->setStylePara(found);
                styled = true;
            } else {
                paragraph->setAutonumberLevel(target);
            }
            stepped = true;
        }
        // Every paragraph in the range then gets the working indents or stops, whichever the call
        // is for.
        updateTabsForParagraphStyle(paragraph->paragraphStyle(), isIndent);
        paragraph->setDirty(true);
    }
    if (stepped)
        flow->recomputeAutonumberingFrom(first);
    if (TextParagraph* paragraph = flow->paragraphAtIndex(first)) {
        paragraph->recompute();
        // The font panel is refreshed only when some paragraph took a style from the sheet.
        if (styled)
            flow->updateFontPanel(document->selection().activeTextItem());
    }
    document->display().notifyUpdate(mainPageView(), nullptr);
    document->setEdited(true);
}

// ---- Following the main document.

bool PanelTabs::isVisible() const
{
    if (kit::Window::isVisible())
        return true;
    // An embedded ruler lies in a document window, which shows it.
    return ruler_ && ruler_->window() != this && ruler_->window() != nullptr;
}

void PanelTabs::inspect(const std::vector<Item*>& selection)
{
    updatePanel(mainDocument());
    // Units are refreshed first, so the position field shows the right units before the paragraph
    // is loaded.
    inspectSelection(&selection);
}

void PanelTabs::inspectSelection(const std::vector<Item*>* selection)
{
    // Acts only while text is being edited and when exactly one text item with a flow is selected;
    // several text items leave the state as it is.
    if (!selection || selection->empty() || !editingText())
        return;
    TextItem* only = nullptr;
    int count = 0;
    for (Item* item : *selection)
        if (auto* text = dynamic_cast<TextItem*>(item)) {
            only = text;
            ++count;
        }
    if (count != 1 || !only->flow())
        return;
    if (TextParagraph* paragraph = only->flow()->currentParagraph())
        updateFromParagraph(paragraph);
}

void PanelTabs::updatePanel(LayoutDocument* document)
{
    UnitsInfo* units = document ? document->unitsInfo() : nullptr;
    // Relabels and reformats only when the document's units differ from the ones last shown; the
    // ruler is redrawn either way.
    if (units && units->units() != currentUnits_) {
        currentUnits_ = units->units();
        if (unitsLabel_)
            unitsLabel_->setStringValue(UnitsAbbreviationText(currentUnits_, document->services()));
        setPosition(position_);
    }
    redisplayRuler();
}
