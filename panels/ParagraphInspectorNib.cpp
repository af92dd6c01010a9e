// The interface file "ParagraphInspector": the pane with a page selector
// above a strip of two pages of controls, the strip moved sideways to show
// one page or the other.

#include "panels/ParagraphInspector.h"

#include "app/PanelHost.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/ColorWell.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Object.h"
#include "foundation/Services.h"
#include "foundation/Units.h"
#include "panels/ZynInspectorSwapPanel.h"

namespace {

// Width of one page, and the distance the strip moves to bring the second page into view; page
// two's controls start at this x.
constexpr float kPage = ParagraphInspector::PageShift;
// Height of the page area. Rows are counted down from it, and the page selector sits just above
// it.
constexpr float kHeight = 400.0f;

// Places controls row by row from the top of one page of the strip.
class PageBuilder {
public:
    // left is 0 for page one and kPage for page two, so every control lands at strip coordinates
    // inside its own page.
    PageBuilder(kit::View* strip, ParagraphInspector* owner, float left) : strip_(strip), owner_(owner), left_(left) {}

    // The y of the current row's bottom edge: each row takes 28 units below kHeight, so row 0 is
    // at 372 and row 3 is at 288.
    float rowY() const { return kHeight - 28.0f * float(row_ + 1); }
    void nextRow() { ++row_; }

    // The strip takes ownership of the view; the returned pointer is the one later cast to the
    // concrete control type.
    kit::View* add(std::unique_ptr<kit::View> view) { return strip_->addSubview(std::move(view)); }

    void label(float x, float width, const std::string& title, int tag = 0)
    {
        auto field = kit::TextField::makeLabel(kit::makeRect(left_ + x, rowY(), width, 20), title);
        field->setTag(tag);
        add(std::move(field));
    }

    // Wires the field to the owner's action and records it under the outlet name. The field does
    // not advance the row.
    kit::TextField* field(const char* outlet, float x, float width, const char* action)
    {
        auto made = std::make_unique<kit::TextField>(kit::makeRect(left_ + x, rowY(), width, 22));
        made->setTarget(owner_);
        made->setAction(action);
        auto* raw = static_cast<kit::TextField*>(add(std::move(made)));
        owner_->setOutlet(outlet, raw);
        return raw;
    }

    kit::Button* button(float x, float width, const std::string& title, const char* action)
    {
        auto made = std::make_unique<kit::Button>(kit::makeRect(left_ + x, rowY(), width, 22), title);
        made->setTarget(owner_);
        made->setAction(action);
        return static_cast<kit::Button*>(add(std::move(made)));
    }

    // A switch-style button that, unlike plain buttons, is also registered as an outlet.
    kit::Button* toggle(const char* outlet, float x, float width, const std::string& title, const char* action)
    {
        kit::Button* made = button(x, width, title, action);
        made->setButtonType(kit::ButtonType::Switch);
        owner_->setOutlet(outlet, made);
        return made;
    }

    // A measured field with its caption, its unit (tag 1000 when a length)
    // and its two steppers.
    kit::TextField* measure(const char* outlet, const std::string& caption, const char* action, const char* steps,
                            bool length)
    {
        label(0, 78, caption);
        kit::TextField* made = field(outlet, 80, 58, action);
        // A length gets the points unit abbreviation, taken from the host's services. Otherwise an
        // empty label with tag 0 still fills the slot, so the steppers stay at the same x.
        label(140, 22, length ? UnitsAbbreviationText(UNITS_POINTS, servicesOf(owner_->panelHost())) : std::string(),
              length ? UNITS_LABEL_TAG : 0);
        if (steps) {
            // Stepper actions are built from the step name, e.g. "Tracking" gives
            // "decreaseTracking:" and "increaseTracking:".
            button(164, 22, "-", (std::string("decrease") + steps + ":").c_str());
            button(188, 22, "+", (std::string("increase") + steps + ":").c_str());
        }
        // Unlike the other helpers, a measured row finishes its own row.
        nextRow();
        return made;
    }

    // Radio cells, `columns` to a row; words longer than a letter need two
    // rows to show whole beside their buttons.
    kit::CellMatrix* matrix(const char* outlet, const std::vector<std::pair<int, std::string>>& cells,
                            const char* action, int columns = 0)
    {
        auto prototype = std::make_unique<kit::ButtonCell>();
        prototype->setButtonType(kit::ButtonType::Radio);
        const int count = int(cells.size());
        // Zero, negative or too many columns means a single row holding every cell.
        if (columns <= 0 || columns > count)
            columns = count;
        const int rows = (count + columns - 1) / columns;
        // Advances to the matrix's last row so that its frame, rows*28-6 high, reaches back up to
        // the starting row. With 4 cells in 2 columns, rows is 2 and the frame is 50 high.
        row_ += rows - 1;
        auto made = std::make_unique<kit::CellMatrix>(kit::makeRect(left_ + 4, rowY(), 206, 28.0f * float(rows) - 6),
                                                      kit::MatrixMode::Radio, std::move(prototype), rows, columns);
        // Cells share the 206-unit width: 51.5 each for four columns, 103 each for two.
        made->setCellSize({206.0f / float(columns), 22});
        made->setIntercellSpacing({0, 6});
        for (int i = 0; i < count; ++i) {
            kit::Cell* cell = made->cellAtRow(i / columns, i % columns);
            // The tag, not the cell's position, identifies the choice, so cells can be listed in
            // display order with any tag values.
            cell->setTag(cells[std::size_t(i)].first);
            cell->setTitle(cells[std::size_t(i)].second);
        }
        made->setTarget(owner_);
        made->setAction(action);
        auto* raw = static_cast<kit::CellMatrix*>(add(std::move(made)));
        owner_->setOutlet(outlet, raw);
        nextRow();
        return raw;
    }

private:
    kit::View* strip_;
    ParagraphInspector* owner_;
    float left_;
    int row_ = 0;
};

bool build(kit::NibLoad& load)
{
    auto* owner = load.ownerAs<ParagraphInspector>();
    // Loading fails when the nib's owner is not a ParagraphInspector.
    if (!owner)
        return false;
    const PanelTexts text(owner->panelHost());
    // The extra 30 units above kHeight hold the page selector row at kHeight+4.
    auto pane = std::make_unique<ZynInspectorSwapPanel>(kit::makeRect(0, 0, kPage, kHeight + 30));
    // The inspector window's popup item and its key.
    pane->setTitle(text("ParagraphPane", "Paragraph") + ",1");
    kit::View* content = pane->contentView();

    // The page selector above the strip.
    auto prototype = std::make_unique<kit::ButtonCell>();
    // The two cells toggle in a radio matrix, so exactly one page button shows as pressed.
    prototype->setButtonType(kit::ButtonType::PushOnPushOff);
    auto pages = std::make_unique<kit::CellMatrix>(kit::makeRect(4, kHeight + 4, 206, 22), kit::MatrixMode::Radio,
                                                   std::move(prototype), 1, 2);
    pages->setCellSize({103, 22});
    pages->cellAtRow(0, 0)->setTag(1);
    pages->cellAtRow(0, 0)->setTitle(text("ParagraphPageFormat", "Format"));
    pages->cellAtRow(0, 1)->setTag(2);
    pages->cellAtRow(0, 1)->setTitle(text("ParagraphPageSpacing", "Spacing"));
    // Page 1 is selected to match the strip's starting offset of 0, which shows the first page.
    pages->selectCellWithTag(1);
    pages->setTarget(owner);
    // Switching pages asks the owner to move the strip through the "scrollView" outlet.
    pages->setAction("scrollToOtherView:");
    content->addSubview(std::move(pages));

    // The two pages side by side, seen one at a time through a page-wide
    // window (the inspector may be wider than a page).
    auto page = std::make_unique<kit::View>(kit::makeRect(0, 0, kPage, kHeight));
    kit::View* pageWindow = content->addSubview(std::move(page));
    auto strip = std::make_unique<kit::View>(kit::makeRect(0, 0, 2 * kPage, kHeight));
    kit::View* scroll = pageWindow->addSubview(std::move(strip));
    // The outlet is the strip itself, the view that gets moved, not the page-wide window around
    // it.
    owner->setOutlet("scrollView", scroll);

    // Page 1: styles, alignment, font, colour, switches, widows, bullet.
    PageBuilder one(scroll, owner, 0);
    one.label(0, 60, text("Style", "Style:"));
    {
        auto popup = std::make_unique<kit::PopUpButton>(kit::makeRect(62, one.rowY(), 148, 22));
        popup->setTarget(owner);
        popup->setAction("setStyle:");
        owner->setOutlet("stylePopupButton", one.add(std::move(popup)));
    }
    one.nextRow();
    one.label(0, 60, text("StyleAfter", "Next:"));
    {
        auto popup = std::make_unique<kit::PopUpButton>(kit::makeRect(62, one.rowY(), 148, 22));
        popup->setTarget(owner);
        popup->setAction("setStyleAfter:");
        owner->setOutlet("styleAfterPopupButton", one.add(std::move(popup)));
    }
    one.nextRow();
    // One cell per letter, so all four fit in a single row.
    one.matrix("alignment", {{0, "L"}, {2, "C"}, {1, "R"}, {3, "J"}}, "changeAlignment:");
    kit::TextField* font = one.field("fontField", 4, 150, "runFontPanel:");
    // The font name is display-only; both the field and the Set button open the font panel.
    font->setEditable(false);
    one.button(158, 52, text("Set", "Set…"), "runFontPanel:");
    one.nextRow();
    one.label(0, 60, text("Color", "Color:"));
    {
        auto well = std::make_unique<kit::ColorWell>(kit::makeRect(62, one.rowY(), 44, 22));
        well->setTarget(owner);
        well->setAction("changeColor:");
        owner->setOutlet("textColor", one.add(std::move(well)));
    }
    one.nextRow();
    one.toggle("ligatures", 4, 100, text("Ligatures", "Ligatures"), "changeLigatures:");
    one.toggle("autoKern", 108, 100, text("AutoKern", "Kerning"), "changeAutoKern:");
    one.nextRow();
    one.toggle("hungPunctuation", 4, 100, text("HungPunctuation", "Hang punct."), "changeHangPunct:");
    one.toggle("hyphenate", 108, 100, text("Hyphenate", "Hyphenate"), "changeHyphenate:");
    one.nextRow();
    // Starts at row 7, so the two-row matrix takes rows 7 and 8 (y 148, height 50), and the bullet
    // row lands on row 9.
    one.matrix("widowControl", {{-2, "Next"}, {-1, "Keep"}, {0, "None"}, {1, "Widow"}}, "changeWidowControl:", 2);
    one.label(0, 60, text("Bullet", "Bullet:"));
    kit::TextField* bullet = one.field("bulletText", 62, 40, "changeBullet:");
    one.button(106, 24, "0", "bulletZero:");
    one.button(132, 18, "<", "bulletLeft:");
    one.button(152, 18, ">", "bulletRight:");
    one.button(172, 18, "^", "bulletUp:");
    one.button(192, 18, "v", "bulletDown:");
    one.nextRow();
    // The bullet field is the first text field on page one; "otherFirstText" plays the same role
    // on page two.
    owner->setOutlet("firstText", bullet);

    // Page 2: spacing, leading, indents, spaces, column start, level.
    PageBuilder two(scroll, owner, kPage);
    kit::TextField* first = two.measure("wordSpace", text("WordSpace", "Word space"), "changeWordSpacing:",
                                        "WordSpace", false);
    two.measure("tracking", text("Tracking", "Tracking"), "changeTracking:", "Tracking", false);
    two.measure("leading", text("Leading", "Leading"), "changeLineSpacing:", "Leading", false);
    // Placed at x 80 under the leading field. A toggle does not advance the row, so the next line
    // does.
    two.toggle("autoLeading", 80, 130, text("AutoLeading", "Automatic"), "setAutoleading:");
    two.nextRow();
    // Shares the leading action but has no steppers, because the step name is null.
    two.measure("lineSpacing", text("LineSpacing", "Spacing"), "changeLineSpacing:", nullptr, false);
    // The three indents share one action, as do the three paragraph spaces below, so the receiver
    // must tell the fields apart by sender.
    two.measure("indentLeft", text("IndentLeft", "Left"), "changeIndents:", "IndentLeft", true);
    two.measure("indentRight", text("IndentRight", "Right"), "changeIndents:", "IndentRight", true);
    two.measure("indentDeltaFirst", text("IndentFirst", "First"), "changeIndents:", "IndentDeltaFirst", true);
    two.measure("spaceBefore", text("SpaceBefore", "Before"), "changeParagraphSpacing:", "SpaceBefore", true);
    two.measure("spaceAfter", text("SpaceAfter", "After"), "changeParagraphSpacing:", "SpaceAfter", true);
    two.measure("spaceBetween", text("SpaceBetween", "Between"), "changeParagraphSpacing:", "SpaceBetween", true);
    two.toggle("startColumnTop", 4, 200, text("StartColumnTop", "Start at top of column"), "changeColumnStart:");
    two.nextRow();
    two.measure("autonumberLevel", text("AutonumberLevel", "Level"), "changeAutonumberLevel:", nullptr, false);
    owner->setOutlet("otherFirstText", first);

    pane->setFirstText(bullet);
    // The load takes ownership of the pane and hands back the window, which the owner reaches
    // through "inspectorView".
    kit::Window* made = load.addTopLevelObject(std::move(pane));
    owner->setOutlet("inspectorView", made);
    // Awakened last, once every outlet and target above is in place.
    load.awaken(owner);
    return true;
}

} // namespace

void ParagraphInspector::initialize()
{
    kit::registerClass<ParagraphInspector>("ParagraphInspector");
    // Registered under the same name as the class, so loading "ParagraphInspector" runs build with
    // an owner of this type.
    kit::NibLoader::registerNib("ParagraphInspector", build);
}
