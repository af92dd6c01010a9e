// Items copied and pasted between layout documents with their graphic
// styles, the attribute pastes, pictures pasted as placed graphics, the
// repeated-paste offset, and damaged pasteboard data that pastes nothing.

#include "ItemLoopTestSupport.h"

#include "appkit/MenuItem.h"
#include "core/Archiver.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "foundation/PboardTypes.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/BitmapImageRep.h"
#include "items/ItemArray.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"

#include <cmath>
#include "view/PageClipboardCommands.h"
#include "view/PageItemCommands.h"

namespace {

// Blue marks the member style, apart from the red and yellow Accent fills.
kit::ColorRef blue() { return kit::Color::colorWithDeviceRed(0, 0, 1); }
// Yellow marks the other document's own Accent, so a red fill after pasting shows which fill the
// pasted box keeps.
kit::ColorRef yellow() { return kit::Color::colorWithDeviceRed(1, 1, 0); }

// Builds an RGB TIFF without alpha, at three bytes per pixel. Only byte 1 of each pixel, the green
// sample, is set to 255, so a 20 by 10 image writes 200 samples at offsets 1, 4, … 598.
std::string greenTIFF(int w, int h)
{
    kit::BitmapImageRep rep(w, h, kit::BitmapImageRep::ColorModel::RGB, false);
    for (int i = 0; i < w * h; ++i)
        rep.bitmapData()[std::size_t(i) * 3 + 1] = 255;
    return rep.TIFFRepresentation();
}

// An application built on the layout framework, as the word processor is:
// any subclass of the framework's delegate.
class LayoutSubclassDelegate : public Layvane {
};

// A second layout document of one Letter page in a window of its own.
struct OtherDocument {
    std::unique_ptr<LayoutDocument> document;
    std::unique_ptr<kit::Window> window;
    // Points into the window's content view, which the window owns after setContentView; it is
    // valid only while the window lives.
    PageView* view = nullptr;

    // Pages are laid out before the view takes its frame from canvasSize. The view is then
    // registered with the display, and page 0 is made active, so clipboard commands on this view
    // act on this document.
    explicit OtherDocument(Services* services)
    {
        document = std::make_unique<LayoutDocument>(services);
        document->pageList().setPageSize(kit::makeSize(612, 792));
        document->setup();
        document->pageList().calcPageRectsFor(1);
        window = std::make_unique<kit::Window>(kit::makeRect(0, 0, 700, 900));
        auto owned = std::make_unique<PageView>(kit::makeRect(0, 0, 0, 0));
        view = owned.get();
        view->setFrameSize(document->canvas().canvasSize());
        view->setDocument(document.get());
        window->setContentView(std::move(owned));
        document->display().addView(view);
        document->pageList().setActivePage(document->pageList().pageAt(0));
    }
    // Detaches the view first, so the display holds no view that the window is about to destroy;
    // then the window goes, and last the document.
    ~OtherDocument()
    {
        document->display().detachView(view);
        window.reset();
        document.reset();
    }
    Page* page() const { return document->pageList().pageAt(0); }
};

// Adds a graphic style, names it and gives it a fill. EXPECT is used because gtest's ASSERT can
// only return from a void function.
StyleGraphicNamed* addNamedStyle(LayoutDocument& document, const std::string& name, const kit::ColorRef& fill)
{
    StyleInfo* sheet = document.styleInfo();
    auto* style = dynamic_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    EXPECT_NE(style, nullptr);
    EXPECT_EQ(sheet->renameStyle(style, name, sheet->graphicStyles()), StyleInfo::RenameResult::Renamed);
    style->setHasFill(true);
    style->setFillColor(fill);
    return style;
}

class ItemPasteboardTest : public ItemLoopTest {
protected:
    // Declaring no types empties the general pasteboard, so no test pastes data left by an earlier
    // one.
    void SetUp() override
    {
        ItemLoopTest::SetUp();
        kit::Pasteboard::generalPasteboard().declareTypes({}, nullptr);
    }

    // Raw pointers in page order, comparable with a selection vector.
    std::vector<Item*> itemsOf(const Page* page) const
    {
        std::vector<Item*> list;
        for (const auto& item : page->pageItems())
            list.push_back(item.get());
        return list;
    }

    // Empty when the general pasteboard holds no data of that type.
    std::optional<std::string> general(const char* type)
    {
        return kit::Pasteboard::generalPasteboard().dataForType(type);
    }

    // Declares one type only, replacing whatever the pasteboard held.
    void putOnGeneral(const std::string& data, const char* type)
    {
        kit::Pasteboard& pboard = kit::Pasteboard::generalPasteboard();
        pboard.declareTypes({type}, nullptr);
        pboard.setData(data, type);
    }
};

// A group holding a styled box and a placed picture, and a second box whose
// style has a name the other document uses differently: copied, pasted
// under each answer to the style question.
TEST_F(ItemPasteboardTest, ItemsPasteIntoAnotherDocumentWithTheirStylesMappedByTheUsersChoice)
{
    // In the source, Accent (red) goes on the loose box and Member (blue) on the box that goes
    // into the group.
    StyleGraphicNamed* red = addNamedStyle(*document_, "Accent", kit::Color::redColor());
    StyleGraphicNamed* memberStyle = addNamedStyle(*document_, "Member", blue());
    ItemBox* member = addBox(0, kit::makeRect(100, 100, 40, 40));
    member->setGraphicStyle(memberStyle);
    std::shared_ptr<PlacedItem> picture = PlacedItem::initFromStream(greenTIFF(20, 10));
    ASSERT_NE(picture, nullptr);
    picture->setFrameOrigin(kit::makePoint(150, 100));
    pages_[0]->addItems(picture);
    document_->selection().setSelection({member, picture.get()}, view_);
    // Grouping replaces the two selected items with one group, which becomes the selection.
    view_->itemCommands().group(nullptr);
    ASSERT_EQ(document_->selection().selected().size(), 1u);
    Item* group = document_->selection().selected().front();
    ItemBox* accent = addBox(0, kit::makeRect(300, 300, 50, 60));
    accent->setGraphicStyle(red);
    document_->selection().setSelection({group, accent}, view_);
    view_->clipboardCommands().copy(nullptr);
    ASSERT_TRUE(general(LayvanePboardType));
    // Taken before any paste, so the pasted group can be checked for the same place.
    const kit::Rect groupFrame = group->frame();

    struct Case {
        int answer;
        bool pasted;
        bool existing; // the sheet's own style, else a renamed new one
    };
    // Answer 1 keeps the sheet's own Accent, 0 makes a renamed copy, and -1 cancels the whole
    // paste.
    for (const Case& c : {Case{1, true, true}, Case{0, true, false}, Case{-1, false, false}}) {
        SCOPED_TRACE(c.answer);
        // Each case gets a fresh document, so styles installed by an earlier case cannot satisfy a
        // later one.
        OtherDocument other(delegate_.get());
        // Its own Accent has a different fill, which raises the question; Member is absent here
        // and goes in without one.
        addNamedStyle(*other.document, "Accent", yellow());
        alerts_->reset();
        alerts_->pushAnswer(c.answer);
        other.view->clipboardCommands().paste(nullptr);
        // One question for the whole paste, asked only for the style that differs.
        ASSERT_EQ(alerts_->shown().size(), 1u);
        EXPECT_EQ(alerts_->shown()[0].title, "Paste Styles");
        const std::vector<Item*> pasted = itemsOf(other.page());
        if (!c.pasted) {
            EXPECT_TRUE(pasted.empty());
            EXPECT_EQ(other.document->undoInfo()->count(), 0);
            continue;
        }
        ASSERT_EQ(pasted.size(), 2u);
        // Pasted items follow the copied selection: the group first, then the box.
        auto* pastedGroup = dynamic_cast<ItemGroup*>(pasted[0]);
        ASSERT_NE(pastedGroup, nullptr);
        // Another document: the items keep their places.
        EXPECT_TRUE(near(pastedGroup->frame(), groupFrame));
        ASSERT_EQ(pastedGroup->items().size(), 2u);
        EXPECT_NE(dynamic_cast<PlacedItem*>(pastedGroup->items()[1].get()), nullptr);
        // The member's style came with it into the sheet.
        StyleInfo* sheet = other.document->styleInfo();
        auto* memberHere = dynamic_cast<StyleGraphicNamed*>(sheet->styleWithName("Member", sheet->graphicStyles()));
        ASSERT_NE(memberHere, nullptr);
        EXPECT_EQ(pastedGroup->items()[0]->graphicStyle()->rootStyle(), memberHere);
        // The conflicting one: the sheet's own (keeping its look as a
        // substyle), or a renamed copy.
        StyleGraphic* accentStyle = pasted[1]->graphicStyle();
        ASSERT_NE(accentStyle, nullptr);
        StyleGraphic* root = accentStyle->rootStyle();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root == sheet->styleWithName("Accent", sheet->graphicStyles()), c.existing);
        // Whatever the answer, the root style can be found in the sheet under its own name.
        EXPECT_EQ(root, sheet->styleWithName(root->styleName(), sheet->graphicStyles()));
        EXPECT_TRUE(accentStyle->fillColor()->isEqual(*kit::Color::redColor()));
        // One record; undo takes both away.
        ASSERT_EQ(other.document->undoInfo()->count(), 1);
        EXPECT_EQ(other.document->selection().selected(), pasted);
        // One undo removes both pasted items.
        ASSERT_TRUE(other.document->undoInfo()->undo());
        EXPECT_TRUE(itemsOf(other.page()).empty());
    }
}

// Documents are told apart by serial number, not by where they live: a
// document made where a closed one was is another document all the same.
TEST_F(ItemPasteboardTest, ADocumentMadeWhereAClosedOneLivedIsAnotherDocument)
{
    std::uint32_t serial = 0;
    {
        OtherDocument first(delegate_.get());
        StyleGraphicNamed* style = addNamedStyle(*first.document, "Accent", kit::Color::redColor());
        auto box = std::make_shared<ItemBox>();
        box->setFrame(kit::makeRect(10, 10, 20, 20), false);
        box->setGraphicStyle(style);
        first.page()->addItems(box);
        first.document->selection().setSelection({box.get()}, first.view);
        first.view->clipboardCommands().copy(nullptr);
        // The serial is kept after the first document is destroyed.
        serial = first.document->pasteSerial();
    }
    OtherDocument second(delegate_.get());
    // The new document's serial differs, even if it was allocated where the old one was.
    EXPECT_NE(second.document->pasteSerial(), serial);
    addNamedStyle(*second.document, "Accent", yellow());
    alerts_->reset();
    alerts_->pushAnswer(1);
    second.view->clipboardCommands().paste(nullptr);
    // Asked: a paste from the same document would never ask.
    EXPECT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(itemsOf(second.page()).size(), 1u);
}

TEST_F(ItemPasteboardTest, PastesOnTheSamePageStepAndRepeatTheUsersMove)
{
    ItemBox* box = addBox(0, kit::makeRect(100, 100, 40, 40));
    document_->selection().setSelection({box}, view_);
    view_->clipboardCommands().copy(nullptr);
    // A first paste on the same page is offset by 10, 10, so 100, 100 becomes 110, 110.
    view_->clipboardCommands().paste(nullptr);
    ASSERT_EQ(document_->selection().selected().size(), 1u);
    Item* first = document_->selection().selected().front();
    EXPECT_TRUE(near(first->frame(), kit::makeRect(110, 110, 40, 40)));
    // Moved by the user, then pasted again: the move is repeated, 10 further.
    view_->doNudge(30, 0);
    // After the nudge, the copy sits at 140, 110, an offset of 40, 10 from the source, and the
    // next paste lands at 110 + 40, 110 + 10.
    view_->clipboardCommands().paste(nullptr);
    Item* second = document_->selection().selected().front();
    EXPECT_TRUE(near(second->frame(), kit::makeRect(150, 120, 40, 40))) << kit::stringFromRect(second->frame());
    // The remembered items deleted: the next paste steps by 10 again, from
    // the copy's origin.
    view_->delete_(nullptr);
    view_->clipboardCommands().paste(nullptr);
    EXPECT_TRUE(near(document_->selection().selected().front()->frame(), kit::makeRect(110, 110, 40, 40)));
    // Pasted on another page, the copy keeps its place.
    document_->pageList().setActivePage(pages_[1]);
    // On another page there is no offset.
    view_->clipboardCommands().paste(nullptr);
    EXPECT_TRUE(near(document_->selection().selected().front()->frame(), kit::makeRect(100, 100, 40, 40)));
}

TEST_F(ItemPasteboardTest, ALinkedTextFrameArrivesEmptyAndUnlinked)
{
    TextItem* a = addColumn(0, kit::makeRect(72, 72, 200, 100));
    TextItem* b = addColumn(1, kit::makeRect(72, 72, 200, 100));
    // Two columns on different pages are joined into one chain, then given text.
    a->joinColumn(b);
    setFont(a->flow());
    type(a->flow(), "some words here");
    // The second column of the chain: its text lives in the chain.
    document_->selection().setSelection({b}, view_);
    view_->clipboardCommands().copy(nullptr);
    OtherDocument other(delegate_.get());
    other.view->clipboardCommands().paste(nullptr);
    ASSERT_EQ(itemsOf(other.page()).size(), 1u);
    auto* column = dynamic_cast<TextItem*>(itemsOf(other.page())[0]);
    ASSERT_NE(column, nullptr);
    // The pasted column has no links and has its own flow, which is empty.
    EXPECT_EQ(column->nextColumn(), nullptr);
    EXPECT_EQ(column->prevColumn(), nullptr);
    ASSERT_NE(column->flow(), nullptr);
    EXPECT_EQ(text(column->flow()), "");
    // The source chain is untouched.
    EXPECT_EQ(a->nextColumn(), b);
}

TEST_F(ItemPasteboardTest, AnApplicationBuiltOnTheFrameworkPastesCopiedItemsAsOnePicture)
{
    ItemBox* box = addBox(0, kit::makeRect(100, 100, 40, 30));
    document_->selection().setSelection({box}, view_);
    view_->clipboardCommands().copy(nullptr);
    // What the copy promised is made when asked for.
    const std::optional<std::string> eps = general(kit::PostScriptPboardType);
    ASSERT_TRUE(eps);
    EXPECT_EQ(eps->compare(0, 4, "%!PS"), 0);

    // Torn down in order (view, window, document, then delegate), so nothing still refers to the
    // old delegate when it is replaced.
    document_->display().detachView(view_);
    window_.reset();
    document_.reset();
    delegate_.reset();
    delegate_ = std::make_unique<LayoutSubclassDelegate>();
    OtherDocument other(delegate_.get());
    other.view->clipboardCommands().paste(nullptr);
    ASSERT_EQ(itemsOf(other.page()).size(), 1u);
    auto* picture = dynamic_cast<PlacedItem*>(itemsOf(other.page())[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isEPSFile());
    // The picture of the box and its line, centred where the view looks.
    EXPECT_NEAR(picture->frame().size.width, 42, 2);
    EXPECT_NEAR(picture->frame().size.height, 32, 2);
}

TEST_F(ItemPasteboardTest, APastedPictureFitsThePageAndUndecodableBytesPasteNothing)
{
    // A 1224 by 396 pixel picture, wider than the page.
    putOnGeneral(greenTIFF(1224, 396), kit::TIFFPboardType);
    const kit::Point origin = pages_[0]->pageRect().origin;
    // The point is in canvas coordinates: the page origin plus 306, 396, the middle of a 612 by
    // 792 page.
    view_->clipboardCommands().paste(kit::Pasteboard::generalPasteboard(), false,
                                     kit::makePoint(origin.x + 306, origin.y + 396));
    ASSERT_EQ(itemsOf(pages_[0]).size(), 1u);
    const kit::Rect frame = itemsOf(pages_[0])[0]->frame();
    // Into the page less 5 points a side, proportionally, centred on the point.
    EXPECT_NEAR(frame.size.width, 602, 0.5);
    EXPECT_NEAR(frame.size.height, 602.0 * 396 / 1224, 0.5);
    // Item frames are page-relative, so the centre reads 306.
    EXPECT_NEAR(frame.origin.x + frame.size.width / 2, 306, 1);

    // For both picture types, bytes that decode to no picture add no item and raise one Paste
    // Error.
    for (const char* type : {kit::TIFFPboardType, kit::PostScriptPboardType}) {
        alerts_->reset();
        putOnGeneral("II*\0garbage that is no picture", type);
        view_->clipboardCommands().paste(nullptr);
        EXPECT_EQ(itemsOf(pages_[0]).size(), 1u) << type;
        ASSERT_EQ(alerts_->shown().size(), 1u) << type;
        EXPECT_EQ(alerts_->shown()[0].title, "Paste Error");
    }
}

TEST_F(ItemPasteboardTest, DimensionsAndGraphicsPasteOntoTheSelectionWithUndo)
{
    ItemBox* source = addBox(0, kit::makeRect(100, 100, 80, 30));
    source->setFillColor(kit::Color::redColor());
    ItemBox* target = addBox(0, kit::makeRect(300, 300, 20, 20));
    document_->selection().setSelection({source}, view_);
    // The sender carries the undo code and the title; Copy Width copies only the width.
    MenuItemSender width(Undo::FrameWidthSet, "Copy Width");
    view_->clipboardCommands().copyDimensions(&width);
    MenuItemSender fill(Undo::FillColorSet, "Copy Colour");
    document_->selection().setSelection({target}, view_);
    // Only the width changes, so the target becomes 300, 300, 80, 20.
    view_->clipboardCommands().paste(nullptr);
    EXPECT_TRUE(near(target->frame(), kit::makeRect(300, 300, 80, 20)));
    document_->selection().setSelection({source}, view_);
    view_->clipboardCommands().copyGraphics(&fill);
    document_->selection().setSelection({target}, view_);
    view_->clipboardCommands().paste(nullptr);
    EXPECT_TRUE(target->graphicStyle()->fillColor()->isEqual(*kit::Color::redColor()));
    // Two undos reverse the graphics paste and then the width paste, newest first.
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_TRUE(target->graphicStyle()->fillColor()->isEqual(*kit::Color::whiteColor()));
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_TRUE(near(target->frame(), kit::makeRect(300, 300, 20, 20)));

    // Copying the fill colour of a selection that has only a line copies
    // the line's colour.
    source->setHasFill(false);
    source->setLineColor(blue());
    document_->selection().setSelection({source}, view_);
    view_->clipboardCommands().copyGraphics(&fill);
    const std::optional<std::string> stream = general(GxGraphicsPboardType);
    ASSERT_TRUE(stream);
    kit::Unarchiver reader(*stream);
    int code = 0;
    // The first int of the graphics stream is the operation code.
    reader.decodeValuesOfObjCTypes("i", &code);
    EXPECT_EQ(code, Undo::LineColorSet);
    document_->selection().setSelection({target}, view_);
    view_->clipboardCommands().paste(nullptr);
    EXPECT_TRUE(target->graphicStyle()->lineColor()->isEqual(*blue()));
    // A paste with a link asked for is refused.
    const int beeps = alerts_->beeps();
    // The double counts the beep that refuses the paste.
    view_->clipboardCommands().pasteAndLink(nullptr);
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
}

// Pasteboard data from another program: values that would break the
// document are refused whole, with an alert, and nothing changes.
TEST_F(ItemPasteboardTest, DamagedPasteboardDataPastesNothing)
{
    ItemBox* box = addBox(0, kit::makeRect(100, 100, 40, 40));
    document_->selection().setSelection({box}, view_);
    view_->clipboardCommands().copy(nullptr);
    const std::string items = *general(LayvanePboardType);
    // The source page's width (612, the first such float of the stream)
    // made not a number.
    std::string nanItems = items;
    const float width = 612, notANumber = NAN;
    const std::string widthBytes(reinterpret_cast<const char*>(&width), sizeof width);
    const std::size_t at = nanItems.find(widthBytes);
    ASSERT_NE(at, std::string::npos);
    nanItems.replace(at, sizeof width, std::string(reinterpret_cast<const char*>(&notANumber), sizeof notANumber));
    // Encodes a code, a rect, an angle and two scales, in that order, as the dimensions stream.
    const auto dimensions = [](int code, kit::Rect rect, float angle, float sx, float sy) {
        kit::Archiver a;
        a.encodeValuesOfObjCTypes("i", code);
        a.encodeRect(rect);
        a.encodeValuesOfObjCTypes("fff", angle, sx, sy);
        return a.data();
    };
    struct Case {
        const char* what;
        std::string data;
        const char* type;
    };
    // Each row carries one bad value. The last row puts a dimensions stream under the graphics
    // type, so it carries no style.
    const Case cases[] = {
        {"item stream cut short", items.substr(0, items.size() / 2), LayvanePboardType},
        {"page size NaN", nanItems, LayvanePboardType},
        {"not an archive", "garbage", LayvanePboardType},
        {"width infinite", dimensions(Undo::FrameWidthSet, kit::makeRect(0, 0, INFINITY, 5), 0, 1, 1),
         GxDimensionsPboardType},
        {"negative size", dimensions(Undo::FrameSet, kit::makeRect(0, 0, -5, 5), 0, 1, 1), GxDimensionsPboardType},
        {"zero scale", dimensions(Undo::ScaledTo, kit::makeRect(0, 0, 5, 5), 0, 0, 1), GxDimensionsPboardType},
        {"angle NaN", dimensions(Undo::RotatedTo, kit::makeRect(0, 0, 5, 5), NAN, 1, 1), GxDimensionsPboardType},
        {"graphics without a style", dimensions(Undo::FillColorSet, kit::makeRect(0, 0, 5, 5), 0, 1, 1),
         GxGraphicsPboardType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_->reset();
        // The box is reselected and the undo count kept, so the checks below can show that no
        // record was added.
        document_->selection().setSelection({box}, view_);
        const int records = document_->undoInfo()->count();
        putOnGeneral(c.data, c.type);
        view_->clipboardCommands().paste(nullptr);
        // One item remains, the box is unchanged, there is no new undo record, and there is
        // exactly one Paste Error.
        EXPECT_EQ(itemsOf(pages_[0]).size(), 1u);
        EXPECT_TRUE(near(box->frame(), kit::makeRect(100, 100, 40, 40)));
        EXPECT_EQ(document_->undoInfo()->count(), records);
        ASSERT_EQ(alerts_->shown().size(), 1u);
        EXPECT_EQ(alerts_->shown()[0].title, "Paste Error");
    }
}

// The paragraph stream as the styles panel writes it; the index it names
// is used only while it still names the same style.
TEST_F(ItemPasteboardTest, AParagraphStyleStreamAppliesToTheSelectedTextFrames)
{
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 200, 100));
    setFont(column->flow());
    type(column->flow(), "words");
    StyleInfo* sheet = document_->styleInfo();
    auto* heading = dynamic_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
    ASSERT_NE(heading, nullptr);
    heading->setIndentLeft(36);
    // The position of heading among the paragraph styles.
    const int index = int(sheet->indexOfObject(heading, sheet->paragraphStyles()));
    struct Case {
        int index;
        float expected;
    };
    // The right index, one out of range, and one naming another style.
    for (const Case& c : {Case{index, 36}, Case{999, 36}, Case{0, 36}}) {
        SCOPED_TRACE(c.index);
        // The indent goes back to 0, so 36 shows that this iteration's paste took effect.
        column->flow()->firstParagraph()->paragraphStyle()->setIndentLeft(0);
        const std::string stream =
            ItemClipboard::copyParagraphStyleToStream(heading, 41, document_.get(), ItemClipboard::PasteOwnerPageView,
                                                      c.index);
        // Paragraph styles go on their own named pasteboard, not the general one.
        kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(GxParagraphPboardType);
        pboard.declareTypes({GxParagraphPboardType}, nullptr);
        pboard.setData(stream, GxParagraphPboardType);
        document_->selection().setSelection({column}, view_);
        view_->clipboardCommands().pasteParagraphStyle(nullptr);
        EXPECT_FLOAT_EQ(column->flow()->firstParagraph()->paragraphStyle()->indentLeft(), c.expected);
    }
}

// A named paragraph style from another document whose name this document
// uses for a different style arrives renamed, and the user is told.
TEST_F(ItemPasteboardTest, AParagraphStyleFromAnotherDocumentThatDiffersArrivesRenamed)
{
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 200, 100));
    setFont(column->flow());
    type(column->flow(), "words");
    const auto namedStyle = [](LayoutDocument& document, float indent) {
        StyleInfo* sheet = document.styleInfo();
        auto* style = dynamic_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
        EXPECT_NE(style, nullptr);
        EXPECT_EQ(sheet->renameStyle(style, std::string("Heading"), sheet->paragraphStyles()),
                  StyleInfo::RenameResult::Renamed);
        style->setIndentLeft(indent);
        return style;
    };
    // Both documents use the name "Heading", here with indent 30 and there with indent 10.
    StyleParagraphNamed* here = namedStyle(*document_, 30);
    OtherDocument other(delegate_.get());
    StyleParagraphNamed* there = namedStyle(*other.document, 10);
    const std::string stream =
        ItemClipboard::copyParagraphStyleToStream(there, 41, other.document.get(),
                                                  ItemClipboard::PasteOwnerPageView, 1);
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(GxParagraphPboardType);
    pboard.declareTypes({GxParagraphPboardType}, nullptr);
    pboard.setData(stream, GxParagraphPboardType);
    document_->selection().setSelection({column}, view_);
    alerts_->reset();
    view_->clipboardCommands().pasteParagraphStyle(nullptr);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, "Paste Styles");
    const StyleParagraph* applied = column->flow()->firstParagraph()->paragraphStyle();
    // The applied style keeps the source's indent of 10, and is based on a new sheet style with
    // another name that the alert message quotes.
    EXPECT_FLOAT_EQ(applied->indentLeft(), 10);
    ASSERT_NE(applied->basedOnStyle(), nullptr);
    EXPECT_NE(applied->basedOnStyle(), here);
    EXPECT_NE(applied->basedOnStyle()->styleName(), here->styleName());
    EXPECT_NE(alerts_->shown()[0].message.find(applied->basedOnStyle()->styleName().value_or("?")), std::string::npos);
    EXPECT_FLOAT_EQ(here->indentLeft(), 30);
}

TEST_F(ItemPasteboardTest, CopyDeclaresWhatItIsAskedForAndCopyRulerAlwaysCopiesTheRuler)
{
    ItemBox* box = addBox(0, kit::makeRect(100, 100, 40, 40));
    document_->selection().setSelection({box}, view_);
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    const std::vector<std::string> onlyText{kit::StringPboardType};
    // When only plain text is asked for, the copy still declares the item type and offers no
    // string type.
    view_->clipboardCommands().copyToPasteboard(pboard, &onlyText);
    EXPECT_EQ(pboard.types(), std::vector<std::string>{LayvanePboardType});
    // With no list, the types are declared as items, PostScript and TIFF, in that order.
    view_->clipboardCommands().copyToPasteboard(pboard, nullptr);
    EXPECT_EQ(pboard.types(),
              (std::vector<std::string>{LayvanePboardType, kit::PostScriptPboardType, kit::TIFFPboardType}));
    // Nothing selected: no pasteboard is touched.
    const int count = pboard.changeCount();
    document_->selection().setSelection({}, view_);
    view_->clipboardCommands().copyToPasteboard(pboard, nullptr);
    EXPECT_EQ(pboard.changeCount(), count);
    // Frees the uniquely named pasteboard.
    pboard.releaseGlobally();

    TextItem* column = addColumn(0, kit::makeRect(72, 300, 200, 100));
    setFont(column->flow());
    type(column->flow(), "words");
    document_->selection().setSelection({column}, view_);
    kit::MenuItem item;
    item.setTag(0);
    // The item's tag goes from 0 to 48, and 48 is also the first int of the stream.
    view_->clipboardCommands().copyRuler(&item);
    EXPECT_EQ(item.tag(), 48);
    const std::optional<std::string> stream =
        kit::Pasteboard::pasteboardWithName(GxParagraphPboardType).dataForType(GxParagraphPboardType);
    ASSERT_TRUE(stream);
    kit::Unarchiver reader(*stream);
    int code = 0;
    reader.decodeValuesOfObjCTypes("i", &code);
    EXPECT_EQ(code, 48);
    // A first item without a paragraph style beeps.
    document_->selection().setSelection({box}, view_);
    const int beeps = alerts_->beeps();
    // A box has no paragraph style, so the copy beeps.
    view_->clipboardCommands().copyParagraphStyle(&item);
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
}

} // namespace

// Pasted text takes the same path as a pasted style stream: the named
// styles its paragraphs refer to become this sheet's, installed when
// missing and renamed (the user told) when a different one has the name.
TEST_F(ItemPasteboardTest, PastedParagraphsBringTheirNamedStylesIntoTheSheet)
{
    // Adds a named paragraph style with the given left indent to a document's sheet.
    const auto named = [](LayoutDocument& document, const char* name, float indent) {
        StyleInfo* sheet = document.styleInfo();
        auto* style = dynamic_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
        EXPECT_NE(style, nullptr);
        EXPECT_EQ(sheet->renameStyle(style, std::string(name), sheet->paragraphStyles()),
                  StyleInfo::RenameResult::Renamed);
        style->setIndentLeft(indent);
        return style;
    };
    StyleInfo* sheet = document_->styleInfo();
    // Here, Body has the same indent as the other document's Body, and Heading has a different
    // one.
    StyleParagraphNamed* equal = named(*document_, "Body", 12);
    StyleParagraphNamed* different = named(*document_, "Heading", 30);
    OtherDocument other(delegate_.get());
    struct Case {
        const char* name;
        float indent;
        StyleParagraphNamed* expectedHere; // nil: a new style of the sheet
        const char* expectedName;
        std::size_t alerts;
    };
    // Quote is absent here and is installed as it is; Body is equal, so the sheet's own is reused;
    // Heading differs and arrives as Heading1, with one alert that names it.
    const Case cases[] = {
        {"Quote", 5, nullptr, "Quote", 0},
        {"Body", 12, equal, "Body", 0},
        {"Heading", 10, nullptr, "Heading1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyleParagraphNamed* there = named(*other.document, c.name, c.indent);
        // Each source style also gets a "Next" style that this sheet lacks, so that one is always
        // installed.
        StyleParagraphNamed* follow = named(*other.document, (std::string(c.name) + "Next").c_str(), 1);
        StyleParagraph pasted;
        pasted.setBasedOnStyle(there);
        pasted.setNextParagraphStyle(follow);
        const std::size_t before = sheet->paragraphStyles()->size();
        alerts_->reset();
        // Returns a new style whose based-on and next styles belong to this sheet; the local
        // pasted is only read.
        std::unique_ptr<StyleParagraph> mapped = view_->checkPastedParaStyleFor(&pasted, other.document.get());
        ASSERT_NE(mapped, nullptr);
        StyleParagraphNamed* based = mapped->basedOnStyle();
        ASSERT_NE(based, nullptr);
        EXPECT_NE(sheet->indexOfObject(based, sheet->paragraphStyles()), StyleInfo::NotFound);
        if (c.expectedHere) {
            EXPECT_EQ(based, c.expectedHere);
        }
        EXPECT_EQ(based->styleName().value_or(""), c.expectedName);
        EXPECT_FLOAT_EQ(based->indentLeft(), c.indent);
        // The next style is the sheet's too, never the pasted data's.
        ASSERT_NE(mapped->nextParagraphStyle(), nullptr);
        EXPECT_NE(sheet->indexOfObject(mapped->nextParagraphStyle(), sheet->paragraphStyles()), StyleInfo::NotFound);
        // The sheet grows by 1 when only the next style is new, and by 2 when both are new.
        EXPECT_EQ(sheet->paragraphStyles()->size(), before + (c.expectedHere ? 1 : 2));
        ASSERT_EQ(alerts_->shown().size(), c.alerts);
        if (c.alerts) {
            EXPECT_NE(alerts_->shown()[0].message.find(c.expectedName), std::string::npos) << alerts_->shown()[0].message;
        }
    }
    EXPECT_FLOAT_EQ(different->indentLeft(), 30);
    EXPECT_EQ(different->styleName().value_or(""), "Heading");

    // Another paragraph of the same conflicting style (pasted text brings
    // one per paragraph) takes the copy made for the first: no second copy,
    // no second alert.
    StyleParagraphNamed* heading = nullptr;
    // Finds the other document's Heading; if more than one matches, the last is kept.
    for (const auto& entry : *other.document->styleInfo()->paragraphStyles())
        if (auto* style = dynamic_cast<StyleParagraphNamed*>(entry.get()); style && style->styleName() == "Heading")
            heading = style;
    ASSERT_NE(heading, nullptr);
    StyleParagraph second;
    second.setBasedOnStyle(heading);
    const std::size_t before = sheet->paragraphStyles()->size();
    alerts_->reset();
    std::unique_ptr<StyleParagraph> mapped = view_->checkPastedParaStyleFor(&second, other.document.get());
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(mapped->basedOnStyle(), nullptr);
    // The same source maps to the existing Heading1: the sheet does not grow and no alert is
    // shown.
    EXPECT_EQ(mapped->basedOnStyle()->styleName().value_or(""), "Heading1");
    EXPECT_EQ(sheet->paragraphStyles()->size(), before);
    EXPECT_TRUE(alerts_->shown().empty());
}
