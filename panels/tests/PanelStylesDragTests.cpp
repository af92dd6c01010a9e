// Styles dragged out of the styles list: the stream a row puts on the drag
// pasteboard, read back by the page view as a drop or paste reads it.

#include "view/tests/EditingTestSupport.h"

#include "panels/PanelStyles.h"
#include "panels/PanelTabs.h"

#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/DraggingSource.h"
#include "appkit/Event.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "core/Unarchiver.h"
#include "foundation/PboardTypes.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "view/PageClipboardCommands.h"

namespace {

// What the stream holds, as a reader takes it apart.
struct ReadStream {
    // The first int of the stream, read before anything else; a row's paragraph stream is expected
    // to carry 41, and copyStyle writes whatever attribute its caller passes.
    int attribute = 0;
    int owner = 0;
    // Starts at -1, a value no case expects, so a field the reader never fills cannot pass on its
    // default; the trailer is expected to be 0 and the index the dragged row.
    int trailer = -1;
    int index = -1;
    std::unique_ptr<StyleParagraph> style;
};

// Takes a paragraph stream apart in the order it is written: the attribute int, two ints read only
// to step past them, the owner int, the root object, a trailer int and the row index. The order
// must match the writer's: one field out of place shifts every later read, and the end check
// catches a stream longer than this layout.
ReadStream readParagraphStream(const std::string& data)
{
    ReadStream out;
    kit::Unarchiver unarchiver(data);
    int process = 0, serial = 0;
    unarchiver.decodeValuesOfObjCTypes("i", &out.attribute);
    unarchiver.decodeValuesOfObjCTypes("ii", &process, &serial);
    unarchiver.decodeValuesOfObjCTypes("i", &out.owner);
    kit::Object* root = unarchiver.decodeObject();
    // The root is claimed only when it is a StyleParagraph, so an object of another class leaves
    // style null and the caller's ASSERT_NE fails instead of a bad cast.
    if (dynamic_cast<StyleParagraph*>(root))
        out.style = unarchiver.claim<StyleParagraph>(root);
    unarchiver.decodeValuesOfObjCTypes("i", &out.trailer);
    unarchiver.decodeValuesOfObjCTypes("i", &out.index);
    EXPECT_TRUE(unarchiver.isAtEnd());
    return out;
}

// Fixture: a set-up document with two typed paragraphs, a named style Body with left indent 12, a
// substyle of Body with indent 30 (quote_), and the paragraph styles panel with its list rebuilt
// to show both.
class PanelStylesDragTest : public EditingTest {
public:
    void SetUp() override
    {
        EditingTest::SetUp();
        document_->setup();
        PanelTabs::initialize();
        PanelStyles::initialize();
        // Two paragraphs, so the paste tests have a paragraph 0 that must stay untouched beside
        // the paragraph 1 that receives the style.
        type(flow_, "one\ntwo");
        sheet_ = document_->styleInfo();
        ASSERT_NE(sheet_, nullptr);
        body_ = addNamed("Body", 12);
        ASSERT_NE(body_, nullptr);
        // A style based on Body.
        std::unique_ptr<StyleParagraphNamed> sub = body_->newSubstyle();
        sub->setIndentLeft(30);
        // The raw pointer is taken before the substyle is moved into the sheet, which owns it from
        // then on; the assertion treats a null return from addStyle as success.
        quote_ = sub.get();
        ASSERT_EQ(sheet_->addStyle(std::move(sub), sheet_->paragraphStyles()), nullptr);
        panel_ = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(true));
        ASSERT_NE(panel_, nullptr);
        panel_->setEditPanel(nullptr);
        // Rebuilt after both styles are added, so the list's rows line up with the sheet's
        // paragraph styles that rowOf indexes.
        panel_->reloadMatrix(-1);
    }

    // Adds a fresh style to the paragraph list, renames it and sets its left indent. Returns null
    // when the new entry is not a StyleParagraphNamed or the rename is Refused; in the second case
    // the unnamed entry stays in the sheet.
    StyleParagraphNamed* addNamed(const char* name, float indent)
    {
        auto* made = dynamic_cast<StyleParagraphNamed*>(sheet_->addNewStyleInStyles(sheet_->paragraphStyles()));
        if (!made || sheet_->renameStyle(made, std::string(name), sheet_->paragraphStyles()) ==
                         StyleInfo::RenameResult::Refused)
            return nullptr;
        made->setIndentLeft(indent);
        return made;
    }
    // A style's position in the sheet's paragraph list, taken as its row in the panel's list.
    int rowOf(const StyleSheetEntry* style) const
    {
        return int(sheet_->indexOfObject(style, sheet_->paragraphStyles()));
    }

    StyleInfo* sheet_ = nullptr;
    StyleParagraphNamed* body_ = nullptr;
    StyleParagraphNamed* quote_ = nullptr;
    PanelStyles* panel_ = nullptr;
};

TEST_F(PanelStylesDragTest, ARowsStreamReadsBackAsItsStyleAndAppliesToTheParagraph)
{
    // row is the list row dragged; basedOn and indent are what paragraph 1 must show after the
    // paste. Row 0 carries no named style, so the paragraph ends up based on nothing with indent
    // 0.
    struct Case {
        const char* name;
        int row;
        const StyleParagraphNamed* basedOn; // what the paragraph ends up on
        float indent;
    };
    // Built inside the test, after SetUp, so rowOf reads the rows of the filled sheet.
    const Case cases[] = {
        {"the unnamed first row", 0, nullptr, 0},
        {"a named style", rowOf(body_), body_, 12},
        {"a style based on another", rowOf(quote_), quote_, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.row, 0);
        // The sheet's own entry at that row; the decoded copy must carry its name.
        const StyleSheetEntry* listed = (*sheet_->paragraphStyles())[std::size_t(c.row)].get();
        kit::Pasteboard* pboard = panel_->getPasteboardForIndex(c.row);
        ASSERT_NE(pboard, nullptr);
        // A row's pasteboard is the drag pasteboard, declared with the paragraph type alone.
        EXPECT_EQ(pboard->name(), kit::DragPboard);
        ASSERT_EQ(pboard->types(), std::vector<std::string>{GxParagraphPboardType});
        const std::optional<std::string> data = pboard->dataForType(GxParagraphPboardType);
        ASSERT_TRUE(data.has_value());

        const ReadStream read = readParagraphStream(*data);
        // 41 is the attribute a row's paragraph stream carries, the owner is the paragraph styles
        // panel, and the index field echoes the dragged row.
        EXPECT_EQ(read.attribute, 41);
        EXPECT_EQ(read.owner, ItemClipboard::PasteOwnerParagraphStylesPanel);
        EXPECT_EQ(read.trailer, 0);
        EXPECT_EQ(read.index, c.row);
        ASSERT_NE(read.style, nullptr);
        EXPECT_EQ(read.style->styleName(), listed->styleName());
        EXPECT_FLOAT_EQ(read.style->indentLeft(), c.indent);

        // The page view's paste of a style takes it onto the caret's paragraph.
        view_->endEditingIfNeeded();
        for (const auto& paragraph : flow_->paragraphList()) {
            paragraph->setBasedOnStyle(nullptr);
            paragraph->paragraphStyle()->setIndentLeft(5);
        }
        first_->beginEditing(nullptr, view_);
        // Puts the caret in paragraph 1, the paragraph checked below.
        caretAt(1, 0, 0);
        view_->clipboardCommands().paste(*pboard, false);
        const StyleParagraph* applied = flow_->paragraphAtIndex(1)->paragraphStyle();
        EXPECT_EQ(applied->basedOnStyle(), c.basedOn);
        EXPECT_FLOAT_EQ(applied->indentLeft(), c.indent);
        // Paragraph 0 keeps its 5: the paste touches only the caret's paragraph.
        EXPECT_FLOAT_EQ(flow_->paragraphAtIndex(0)->paragraphStyle()->indentLeft(), 5);
    }
    // The chain stays as it was in the sheet.
    EXPECT_EQ(quote_->superstyle(), body_);
}

TEST_F(PanelStylesDragTest, ACallersAttributeReplacesTheTypesOwn)
{
    std::string stream;
    // copyStyle returns the panel when it writes; of its last two arguments, 48 is the attribute
    // that comes back first in the stream, in place of the 41 a row's paragraph stream carries.
    EXPECT_EQ(panel_->copyStyle(body_, stream, 4, 48), panel_);
    // Read by hand because this stream ends after the trailer, where readParagraphStream would
    // expect a row index.
    const ReadStream read = [&] {
        // A ruler stream carries no row.
        ReadStream out;
        kit::Unarchiver unarchiver(stream);
        int ignored = 0;
        unarchiver.decodeValuesOfObjCTypes("i", &out.attribute);
        unarchiver.decodeValuesOfObjCTypes("ii", &ignored, &ignored);
        unarchiver.decodeValuesOfObjCTypes("i", &out.owner);
        kit::Object* root = unarchiver.decodeObject();
        out.style = unarchiver.claim<StyleParagraph>(root);
        unarchiver.decodeValuesOfObjCTypes("i", &out.trailer);
        EXPECT_TRUE(unarchiver.isAtEnd());
        return out;
    }();
    EXPECT_EQ(read.attribute, 48);
    ASSERT_NE(read.style, nullptr);
    EXPECT_EQ(read.style->styleName(), body_->styleName());
}

// Rows with no style: nothing is written, and the drag pasteboard keeps what
// it held rather than taking an empty stream no reader could read.
TEST_F(PanelStylesDragTest, ARowWithoutAStyleGivesNoPasteboard)
{
    // The drag pasteboard is loaded with a string first, so any write by the panel would show as a
    // change to it.
    kit::Pasteboard& drag = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
    drag.declareTypes({kit::StringPboardType}, nullptr);
    drag.setData("kept", kit::StringPboardType);
    const int rows = int(sheet_->paragraphStyles()->size());
    // One row before the list, one just past its end and one well past it.
    for (int row : {-1, rows, rows + 5}) {
        SCOPED_TRACE(row);
        std::string stream;
        // copyStyleToStream returns the panel even when the row has no style and the stream stays
        // empty.
        EXPECT_EQ(panel_->copyStyleToStream(stream, row), panel_);
        EXPECT_TRUE(stream.empty());
        EXPECT_EQ(panel_->getPasteboardForIndex(row), nullptr);
        EXPECT_EQ(drag.dataForType(kit::StringPboardType), std::optional<std::string>("kept"));
    }
    std::string stream;
    // With no style at all, copyStyle returns null instead of the panel.
    EXPECT_EQ(panel_->copyStyle(nullptr, stream, 0, 0), nullptr);
}

// The user's route: a mouse-down in the panel's window reaches the list;
// the drag is handed to the page view's window as the desktop hands it.
class PanelStylesMatrixTest : public PanelStylesDragTest {
public:
    // Registers the page view's window and replaces the desktop's drag loop with one run inside
    // the press: it counts the drag, offers the pasteboard to window_ at dropAt_ with the source's
    // local operation mask, records in offered_ the operation moveTo returns, and returns the
    // drop's result.
    void SetUp() override
    {
        PanelStylesDragTest::SetUp();
        view_->registerWindow();
        kit::setDragRunner([this](const kit::DragRequest& request) {
            ++drags_;
            kit::DragHandover handover(*request.pasteboard,
                                       request.source->draggingSourceOperationMaskForLocal(true));
            offered_ = handover.moveTo(*window_, dropAt_);
            return handover.drop();
        });
    }
    void TearDown() override
    {
        // The runner captures this fixture, so it is cleared before the fixture goes.
        kit::setDragRunner(nullptr);
        PanelStylesDragTest::TearDown();
    }
    // The middle of the paragraph's left part, in the document window.
    kit::Point overParagraph(int index) const
    {
        // A point 5 in from the paragraph's left border and halfway down it: the item's frame
        // origin plus the border's origin within the item, taken from page to view coordinates and
        // then to the window's.
        TextParagraph* paragraph = flow_->paragraphAtIndex(index);
        const kit::Rect border = paragraph->borderInItem(first_);
        kit::Point p = kit::makePoint(first_->frame().origin.x + border.origin.x + 5,
                                      first_->frame().origin.y + border.origin.y + border.size.height / 2);
        pages_[0]->convertToView(&p);
        return view_->convertPointToView(p, nullptr);
    }
    // A point of a row of the list in the panel's window: on its icon or on
    // its name.
    kit::Point onRow(int row, bool icon) const
    {
        // With icon, the point is the centre of the cell's image; otherwise it is 40 past the
        // image's right edge at the row's vertical middle, on the name. Both are converted from
        // the matrix to window coordinates, as a mouse event carries them.
        kit::CellMatrix* matrix = panel_->styleMatrix();
        const kit::Rect frame = matrix->cellFrameAtRow(row, 0);
        auto* cell = dynamic_cast<kit::ButtonCell*>(matrix->cellAtRow(row, 0));
        const kit::Rect picture = cell->imageRectForBounds(frame);
        const kit::Point p = icon ? kit::makePoint(picture.origin.x + picture.size.width / 2,
                                                   picture.origin.y + picture.size.height / 2)
                                  : kit::makePoint(picture.origin.x + picture.size.width + 40,
                                                   frame.origin.y + frame.size.height / 2);
        return matrix->convertPointToView(p, nullptr);
    }
    void press(kit::Point at)
    {
        // Each event is built for the panel's window at the given window point, with a click count
        // of 1.
        const auto mouse = [&](kit::EventType type) {
            return kit::Event::mouseEventWithType(type, at, 0, kit::Clock::now(), panel_->windowNumber(), 1, 1.0f);
        };
        // A press that is no drag ends where it began.
        app_->postEvent(mouse(kit::EventType::LeftMouseUp), false);
        panel_->sendEvent(mouse(kit::EventType::LeftMouseDown));
    }

    // drags_ counts runs of the drag runner; offered_ stays -1 until a drag reaches the window.
    int drags_ = 0;
    int offered_ = -1;
    // Where the drag runner drops; set before each press that may drag.
    kit::Point dropAt_{};
};

TEST_F(PanelStylesMatrixTest, AStyleDraggedByItsIconOntoAParagraphStylesItAndANameClickOnlySelects)
{
    const int row = rowOf(quote_);
    // The icon press below needs a picture in the row to hit.
    ASSERT_NE(dynamic_cast<kit::ButtonCell*>(panel_->styleMatrix()->cellAtRow(row, 0))->image(), nullptr)
        << "the rows show their picture";
    ASSERT_EQ(panel_->styleMatrix()->className(), "PanelStylesMatrix");

    // On the name: the row is selected, nothing is dragged.
    dropAt_ = overParagraph(1);
    press(onRow(row, false));
    EXPECT_EQ(panel_->styleMatrix()->selectedRow(), row);
    EXPECT_EQ(drags_, 0);
    EXPECT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->basedOnStyle(), nullptr);

    // On the icon: the style goes to the paragraph under the drop.
    panel_->selectCellAtRow(-1, -1);
    press(onRow(row, true));
    EXPECT_EQ(drags_, 1);
    EXPECT_EQ(panel_->styleMatrix()->selectedRow(), row);
    // The operation moveTo returned when the drag reached the page view's window.
    EXPECT_EQ(offered_, kit::DragOperationGeneric);
    EXPECT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->basedOnStyle(), quote_);
    EXPECT_FLOAT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->indentLeft(), 30);
    // Paragraph 0 was not under the drop and stays unbased.
    EXPECT_EQ(flow_->paragraphAtIndex(0)->paragraphStyle()->basedOnStyle(), nullptr);

    // Another row onto the first paragraph.
    dropAt_ = overParagraph(0);
    press(onRow(rowOf(body_), true));
    EXPECT_EQ(drags_, 2);
    EXPECT_EQ(flow_->paragraphAtIndex(0)->paragraphStyle()->basedOnStyle(), body_);
    EXPECT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->basedOnStyle(), quote_);
}

// The graphic styles list's file: the same list of the other kind, whose
// rows travel as graphics streams that give the selected items the style.
TEST_F(PanelStylesDragTest, TheGraphicStylesListDragsItsStylesOntoItems)
{
    // A graphic style with a red fill is added to the graphics list; its panel must be a second
    // panel, not the paragraph one.
    StyleList* graphics = sheet_->graphicStyles();
    auto* framed = dynamic_cast<StyleGraphic*>(sheet_->addNewStyleInStyles(graphics));
    ASSERT_NE(framed, nullptr);
    framed->setFillColor(kit::Color::redColor());
    auto* list = dynamic_cast<PanelStyles*>(delegate_->graphicStylesPanel(true));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, panel_);
    EXPECT_EQ(list->styleType(), StyleInfo::GraphicStyleType);
    EXPECT_EQ(list->panelName(), "PanelStyleGraphics");
    EXPECT_EQ(list->title(), "Graphics");
    EXPECT_FALSE(list->isFloatingPanel());
    EXPECT_EQ(list->editPanel(), nullptr);
    // Rebuilt after the new style was added, so its row count equals the graphics list's size.
    list->reloadMatrix(-1);
    ASSERT_EQ(list->styleMatrix()->numberOfRows(), int(graphics->size()));

    const int row = int(sheet_->indexOfObject(framed, graphics));
    kit::Pasteboard* pboard = list->getPasteboardForIndex(row);
    ASSERT_NE(pboard, nullptr);
    ASSERT_EQ(pboard->types(), std::vector<std::string>{GxGraphicsPboardType});
    {
        // The same layout as a paragraph stream without the row index, carrying attribute 60 and
        // the graphic styles panel as owner.
        const std::optional<std::string> data = pboard->dataForType(GxGraphicsPboardType);
        ASSERT_TRUE(data.has_value());
        kit::Unarchiver unarchiver(*data);
        int attribute = 0, process = 0, serial = 0, owner = 0, trailer = -1;
        unarchiver.decodeValuesOfObjCTypes("i", &attribute);
        unarchiver.decodeValuesOfObjCTypes("ii", &process, &serial);
        unarchiver.decodeValuesOfObjCTypes("i", &owner);
        kit::Object* root = unarchiver.decodeObject();
        std::unique_ptr<StyleGraphic> style = unarchiver.claim<StyleGraphic>(root);
        unarchiver.decodeValuesOfObjCTypes("i", &trailer);
        EXPECT_TRUE(unarchiver.isAtEnd());
        EXPECT_EQ(attribute, 60);
        EXPECT_EQ(owner, ItemClipboard::PasteOwnerGraphicStylesPanel);
        EXPECT_EQ(trailer, 0);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->styleName(), framed->styleName());
    }
    // Editing ends and the item first_ is selected, since a graphics paste styles the selected
    // items; the item must end up with the sheet's own style by pointer, not with the decoded
    // copy.
    view_->endEditingIfNeeded();
    document_->selection().setSelection({first_}, view_);
    view_->clipboardCommands().paste(*pboard, false);
    EXPECT_EQ(first_->graphicStyle(), framed);
}

} // namespace
