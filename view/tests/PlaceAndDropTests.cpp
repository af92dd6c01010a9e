// Files placed with the Place command or dropped on the canvas, PostScript
// of several pages placed one picture per page, and the canvas as a drop
// target for pictures, colours and paragraph styles.

#include "ItemLoopTestSupport.h"

#include "appkit/DraggingDestination.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/OpenPanel.h"
#include "core/Archiver.h"
#include "core/Pasteboard.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "foundation/FormatRegistry.h"
#include "foundation/PboardTypes.h"
#include "view/PageDropTarget.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/BitmapImageRep.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

#include <fstream>
#include "view/PageClipboardCommands.h"

namespace {

// The file is truncated, so after each call it holds exactly these bytes.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Builds a w × h RGB bitmap without alpha, 3 bytes per pixel. The middle byte of every pixel is
// set to 255, and the result is returned as TIFF data.
std::string greenTIFF(int w, int h)
{
    kit::BitmapImageRep rep(w, h, kit::BitmapImageRep::ColorModel::RGB, false);
    for (int i = 0; i < w * h; ++i)
        rep.bitmapData()[std::size_t(i) * 3 + 1] = 255;
    return rep.TIFFRepresentation();
}

// PostScript of `pages` pages of 200 x 100 points, announcing `announced`.
std::string pagesPS(int pages, int announced)
{
    // The header announces `announced` pages but writes `pages` of them, which lets a test
    // announce more pages than are there. Each page fills the 200 × 100 box and ends with
    // showpage.
    std::string ps = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 200 100\n%%Pages: " + std::to_string(announced) +
                     "\n%%EndComments\n";
    for (int n = 1; n <= pages; ++n)
        ps += "%%Page: " + std::to_string(n) + " " + std::to_string(n) + "\n0 0 200 100 rectfill showpage\n";
    ps += "%%Trailer\n%%EOF\n";
    return ps;
}

// The place panel, as the application's registry answers it.
class PlaceRegistry : public DocumentPanels {
public:
    // Every request gets the shared open panel, whatever the flag.
    kit::OpenPanel* placePanel(bool) override { return kit::OpenPanel::openPanel(); }
};

// Fixture for placing and dropping: each test gets a fresh temporary folder for its files, and
// TearDown removes the folder.
class PlaceAndDropTest : public ItemLoopTest {
protected:
    void SetUp() override
    {
        ItemLoopTest::SetUp();
        files_ = kit::FileManager::uniqueTemporaryPath("place");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(files_));
        view_->registerWindow();
    }
    void TearDown() override
    {
        kit::FileManager::removeFileAtPath(files_);
        ItemLoopTest::TearDown();
    }

    // Writes the bytes into the test's folder and returns the full path.
    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = files_ + "/" + name;
        writeFile(path, bytes);
        return path;
    }

    // Collects the page's items as plain pointers, in the page's order.
    std::vector<Item*> itemsOf(const Page* page) const
    {
        std::vector<Item*> list;
        for (const auto& item : page->pageItems())
            list.push_back(item.get());
        return list;
    }

    // A drag from outside over the page point (nil page: the canvas point).
    int dragOver(kit::Pasteboard& pboard, const Page* page, kit::Point p, int mask = kit::DragOperationAll)
    {
        // The point is page-relative when a page is given, and canvas coordinates otherwise. drag_
        // keeps the dragging info for a later drop(). The result is the operation the target
        // offers.
        drag_ = std::make_unique<kit::PlainDraggingInfo>(pboard, page ? inWindow(page, p) : canvasInWindow(p), mask);
        return view_->dropTarget().draggingEntered(*drag_);
    }
    // Runs the drop in the order a real one takes: prepare, then perform, with both required to
    // succeed, then conclude.
    void drop()
    {
        ASSERT_TRUE(view_->dropTarget().prepareForDragOperation(*drag_));
        ASSERT_TRUE(view_->dropTarget().performDragOperation(*drag_));
        view_->dropTarget().concludeDragOperation(*drag_);
    }
    kit::Pasteboard& dragPasteboard(const std::string& data, const char* type)
    {
        // Declaring the type replaces whatever the drag pasteboard held, so each call offers just
        // this one type.
        kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
        pboard.declareTypes({type}, nullptr);
        pboard.setData(data, type);
        return pboard;
    }

    std::string files_;
    std::unique_ptr<kit::PlainDraggingInfo> drag_;
};

// The import targets the second page of two, after a default answer to the PostScript alert. The
// three pictures land on pages 1, 2 and 3, so two pages are added. Frame 206, 346, 200, 100 puts
// the centre at (306, 396).
TEST_F(PlaceAndDropTest, PostScriptOfThreePagesPlacedOnTheLastPageAddsTwoPagesAndUndoesStepByStep)
{
    const std::string path = file("three.ps", pagesPS(3, 3));
    document_->pageList().setActivePage(pages_[1]);
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    ASSERT_TRUE(view_->clipboardCommands()._importFiles({path}, false, pages_[1], nullptr, false, kit::Point{}));
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, "Import PostScript");
    ASSERT_EQ(document_->pageList().numPages(), 4);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::vector<Item*> items = itemsOf(document_->pageList().pageAt(i));
        ASSERT_EQ(items.size(), 1u);
        auto* picture = dynamic_cast<PlacedItem*>(items[0]);
        ASSERT_NE(picture, nullptr);
        // Centred on its page.
        EXPECT_TRUE(near(picture->frame(), kit::makeRect(206, 346, 200, 100))) << kit::stringFromRect(picture->frame());
    }
    // A record per picture and per page added: 1 picture, then page and
    // picture twice.
    UndoInfo& undo = *document_->undoInfo();
    // The 5 records are 1 + 2 × 2.
    EXPECT_EQ(undo.count(), 5);
    // Undo runs until nothing is left to undo. That restores two pages and an empty second page.
    while (undo.undo()) {
    }
    EXPECT_EQ(document_->pageList().numPages(), 2);
    EXPECT_TRUE(itemsOf(pages_[1]).empty());
}

// Only one answer is queued, yet two alerts appear. The second one reports the shortfall.
TEST_F(PlaceAndDropTest, ASplitThatWritesFewerPagesPlacesThoseAndSaysSo)
{
    // Three pages announced, two there.
    const std::string path = file("short.ps", pagesPS(2, 3));
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    ASSERT_TRUE(view_->clipboardCommands()._importFiles({path}, false, pages_[0], nullptr, false, kit::Point{}));
    ASSERT_EQ(alerts_->shown().size(), 2u);
    EXPECT_EQ(alerts_->shown()[1].title, "Import PostScript");
    EXPECT_NE(alerts_->shown()[1].message.find("2 of the 3"), std::string::npos) << alerts_->shown()[1].message;
    // Placing from the first page, the two pages found fill the document's two existing pages, and
    // no page is added.
    EXPECT_EQ(document_->pageList().numPages(), 2);
    EXPECT_EQ(itemsOf(pages_[0]).size(), 1u);
    EXPECT_EQ(itemsOf(pages_[1]).size(), 1u);
    // Cancel skips the file.
    alerts_->reset();
    // The other-button answer cancels, so _importFiles reports failure and the page keeps its
    // single picture.
    alerts_->pushAnswer(kit::AlertOtherReturn);
    EXPECT_FALSE(view_->clipboardCommands()._importFiles({path}, false, pages_[0], nullptr, false, kit::Point{}));
    EXPECT_EQ(itemsOf(pages_[0]).size(), 1u);
}

// The scripted panel answers with the file and also points the panel to another folder while it
// runs. Afterwards the shared panel is back at files_. The wide picture is fitted to 602 points
// wide and centred at (306, 396), and it ends up selected.
TEST_F(PlaceAndDropTest, ThePlaceCommandFitsALargePictureOnThePageAndKeepsThePanelsFolder)
{
    PlaceRegistry registry;
    DocumentPanels::setShared(&registry);
    auto panels = std::make_shared<kit::ScriptedFilePanelHandler>();
    auto previous = kit::setFilePanelHandler(panels);
    const std::string path = file("wide.tiff", greenTIFF(1224, 396));
    panels->pushAnswer({1, {path}, [](kit::SavePanel& panel) { panel.setDirectory("/tmp/elsewhere"); }});
    kit::OpenPanel::openPanel()->setDirectory(files_);
    view_->clipboardCommands().place(nullptr);
    // The real handler and registry are restored before any expectation, so a failure cannot leave
    // them set for later tests.
    kit::setFilePanelHandler(previous);
    DocumentPanels::setShared(nullptr);
    EXPECT_EQ(kit::OpenPanel::openPanel()->directory(), files_);
    const std::vector<Item*> items = itemsOf(pages_[0]);
    ASSERT_EQ(items.size(), 1u);
    const kit::Rect frame = items[0]->frame();
    EXPECT_NEAR(frame.size.width, 602, 0.5);
    EXPECT_NEAR(frame.origin.x + frame.size.width / 2, 306, 1);
    EXPECT_NEAR(frame.origin.y + frame.size.height / 2, 396, 1);
    EXPECT_EQ(document_->selection().selected(), items);
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_TRUE(itemsOf(pages_[0]).empty());
}

TEST_F(PlaceAndDropTest, TextPlacedWithoutAFrameBeingEditedIsRefused)
{
    const std::string path = file("notes.txt", "plain words\n");
    // With no frame being edited, a text file is refused with a "Place" alert, and the page stays
    // empty.
    EXPECT_FALSE(view_->clipboardCommands()._importFiles({path}, false, pages_[0], nullptr, false, kit::Point{}));
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, "Place");
    EXPECT_TRUE(itemsOf(pages_[0]).empty());
    // A missing file is skipped without a word.
    alerts_->reset();
    EXPECT_FALSE(view_->clipboardCommands()._importFiles({files_ + "/missing.tiff"}, false, pages_[0], nullptr, false,
                                                         kit::Point{}));
    EXPECT_TRUE(alerts_->shown().empty());
}

// The drop point (100, 100) lies inside the column, which spans 72 to 372 across, so the drop
// starts editing and pastes the file's words.
TEST_F(PlaceAndDropTest, ATextFileDroppedOnAFramePastesItsText)
{
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 300, 200));
    setFont(column->flow());
    const std::string path = file("notes.txt", "dropped words\n");
    ASSERT_GT(dragOver(dragPasteboard(kit::filenamesPropertyList({path}), kit::FilenamesPboardType), pages_[0],
                       kit::makePoint(100, 100)),
              0);
    drop();
    EXPECT_TRUE(view_->isEditing());
    EXPECT_NE(text(column->flow()).find("dropped words"), std::string::npos) << text(column->flow());
}

// The interchange reader takes the file by its name, never its raw bytes as
// text.
TEST_F(PlaceAndDropTest, AnInterchangeFileDroppedOnAFrameGoesToItsReaderByName)
{
    // The registered ICF reader only records the type and data it gets, and it claims the "icf"
    // extension. It is removed after the drop so the shared registry does not keep it.
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 300, 200));
    setFont(column->flow());
    const std::string path = file("letter.icf", "\x1B\x1DHNL\x1E");
    std::string type;
    std::string data;
    FormatRegistry* formats = applicationFormats(document_->services());
    ASSERT_NE(formats, nullptr);
    Format icf;
    icf.name = "ICF";
    icf.pboardTypes = {ZynICFPboardType};
    icf.throughFilters = true;
    icf.extensions = {"icf"};
    icf.read = [&](FormatTarget&, const std::string& t, const std::shared_ptr<const std::string>& d, bool*) {
        type = t;
        data = d ? *d : std::string();
        return true;
    };
    formats->addFormat(std::move(icf));
    ASSERT_GT(dragOver(dragPasteboard(kit::filenamesPropertyList({path}), kit::FilenamesPboardType), pages_[0],
                       kit::makePoint(100, 100)),
              0);
    drop();
    formats->removeFormat("ICF");
    EXPECT_EQ(type, "ZYN ICF pasteboard type");
    // The reader is given the file's path as data, not its contents. The check below finds none of
    // the file's first byte in the text.
    EXPECT_EQ(data, path);
    EXPECT_EQ(text(column->flow()).find('\x1B'), std::string::npos);
}

// When the drag allows only Copy, the 40 × 20 picture is centred on (100, 200) and is not linked.
// When all operations are allowed, Link is chosen and the file is linked. Picture data over the
// canvas outside a page is refused. On empty paper, a 4 × 4 picture is centred on the point.
TEST_F(PlaceAndDropTest, ATIFFFileDroppedOnThePageLandsAtThePointAndOffThePagesIsRefused)
{
    const std::string path = file("small.tiff", greenTIFF(40, 20));
    kit::Pasteboard& pboard = dragPasteboard(kit::filenamesPropertyList({path}), kit::FilenamesPboardType);
    ASSERT_EQ(dragOver(pboard, pages_[1], kit::makePoint(100, 200), kit::DragOperationCopy), kit::DragOperationCopy);
    drop();
    const std::vector<Item*> items = itemsOf(pages_[1]);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(near(items[0]->frame(), kit::makeRect(80, 190, 40, 20))) << kit::stringFromRect(items[0]->frame());
    EXPECT_FALSE(dynamic_cast<PlacedItem*>(items[0])->isLinked());
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_TRUE(itemsOf(pages_[1]).empty());

    // The source allows linking: the file is linked.
    ASSERT_EQ(dragOver(pboard, pages_[1], kit::makePoint(100, 200)), kit::DragOperationLink);
    drop();
    ASSERT_EQ(itemsOf(pages_[1]).size(), 1u);
    EXPECT_TRUE(dynamic_cast<PlacedItem*>(itemsOf(pages_[1])[0])->isLinked());

    // A picture dragged over the canvas between pages: refused.
    kit::Pasteboard& picture = dragPasteboard(greenTIFF(4, 4), kit::TIFFPboardType);
    const kit::Rect gap = pages_[0]->pageRect();
    // This point is 3 points left of the first page's rect, in canvas coordinates, since no page
    // is given.
    EXPECT_EQ(dragOver(picture, nullptr, kit::makePoint(gap.origin.x - 3, gap.origin.y + 10)),
              kit::DragOperationNone);
    // A picture dropped on empty paper is pasted at the point.
    ASSERT_GT(dragOver(picture, pages_[0], kit::makePoint(300, 300)), 0);
    drop();
    ASSERT_EQ(itemsOf(pages_[0]).size(), 1u);
    EXPECT_TRUE(near(itemsOf(pages_[0])[0]->frame(), kit::makeRect(298, 298, 4, 4)));
}

// Only the box under the point changes, even though another box is selected. Inside the box the
// colour goes to the fill, on its left edge (x 200) to the line, and a locked box takes no colour.
// One undo brings back the target's black line, so the drop on the locked box added no undo
// record.
TEST_F(PlaceAndDropTest, AColourDroppedOnAnUnselectedBoxColoursOnlyThatBox)
{
    ItemBox* selected = addBox(0, kit::makeRect(50, 50, 60, 60));
    ItemBox* target = addBox(0, kit::makeRect(200, 200, 60, 60));
    ItemBox* locked = addBox(0, kit::makeRect(400, 400, 60, 60));
    locked->lock();
    document_->selection().setSelection({selected}, view_);
    const kit::ColorRef red = kit::Color::redColor();
    kit::Pasteboard& pboard = dragPasteboard(PageViewColorData(red), kit::ColorPboardType);
    // Inside: the fill.
    ASSERT_EQ(dragOver(pboard, pages_[0], kit::makePoint(230, 230)), kit::DragOperationGeneric);
    drop();
    EXPECT_TRUE(target->graphicStyle()->fillColor()->isEqual(*red));
    EXPECT_TRUE(selected->graphicStyle()->fillColor()->isEqual(*kit::Color::whiteColor()));
    // On the border: the line.
    ASSERT_GT(dragOver(pboard, pages_[0], kit::makePoint(200, 230)), 0);
    drop();
    EXPECT_TRUE(target->graphicStyle()->lineColor()->isEqual(*red));
    EXPECT_TRUE(selected->graphicStyle()->lineColor()->isEqual(*kit::Color::blackColor()));
    // A locked box takes no colour.
    ASSERT_GT(dragOver(pboard, pages_[0], kit::makePoint(430, 430)), 0);
    drop();
    EXPECT_TRUE(locked->graphicStyle()->fillColor()->isEqual(*kit::Color::whiteColor()));
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_TRUE(target->graphicStyle()->lineColor()->isEqual(*kit::Color::blackColor()));
}

TEST_F(PlaceAndDropTest, AColourDroppedOnSelectedTextColoursTheText)
{
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 300, 200));
    setFont(column->flow());
    type(column->flow(), "plain red plain");
    view_->beginEditingItem(column);
    TextFlow* flow = column->flow();
    const textPoint from{0, 1, 0}, to{0, 1, 3};
    // The selection spans 0 to 3 within one word, and the colour drop must go to that selected
    // text.
    flow->selectBetween(&from, &to, SelectionChar);
    ASSERT_TRUE(flow->textSelection() && !flow->textSelection()->isEmpty());
    // The middle of the word "red": 6 points a letter, "plain " before it.
    const kit::Point onWord = kit::makePoint(72 + 6 * 6 + 9, 72 + 5);
    const kit::ColorRef red = kit::Color::redColor();
    ASSERT_GT(dragOver(dragPasteboard(PageViewColorData(red), kit::ColorPboardType), pages_[0], onWord), 0);
    drop();
    textPoint inside{0, 1, 1};
    ASSERT_NE(flow->styleCharAt(&inside), nullptr);
    EXPECT_TRUE(flow->styleCharAt(&inside)->color() && flow->styleCharAt(&inside)->color()->isEqual(*red));
    textPoint before{0, 0, 1};
    StyleChar* plain = flow->styleCharAt(&before);
    // A point in the first word, before the selection, must not have turned red.
    EXPECT_FALSE(plain && plain->color() && plain->color()->isEqual(*red));
    // The frame itself keeps its fill.
    EXPECT_FALSE(column->graphicStyle() && column->graphicStyle()->hasFill() &&
                 column->graphicStyle()->fillColor()->isEqual(*red));
}

// A paragraph style with a 24-point left indent travels on the drag pasteboard. Over the second
// paragraph, the target offers Generic and shows a drop rect. A later update keeps the same rect,
// and the drop clears it and indents only that paragraph.
TEST_F(PlaceAndDropTest, AParagraphStyleDroppedOnAParagraphAppliesToItAndShowsWhereItLands)
{
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 300, 200));
    setFont(column->flow());
    type(column->flow(), "first\nsecond");
    StyleInfo* sheet = document_->styleInfo();
    auto* heading = dynamic_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
    ASSERT_NE(heading, nullptr);
    heading->setIndentLeft(24);
    const std::string stream =
        ItemClipboard::copyParagraphStyleToStream(heading, 41, document_.get(), ItemClipboard::PasteOwnerPageView, 0);
    kit::Pasteboard& pboard = dragPasteboard(stream, GxParagraphPboardType);
    // Over the second paragraph: its frame is highlighted.
    TextParagraph* second = column->flow()->paragraphAtIndex(1);
    ASSERT_NE(second, nullptr);
    const kit::Rect border = second->borderInItem(column);
    const kit::Point over = kit::makePoint(72 + border.origin.x + 5, 72 + border.origin.y + border.size.height / 2);
    ASSERT_EQ(dragOver(pboard, pages_[0], over), kit::DragOperationGeneric);
    EXPECT_FALSE(kit::isEmptyRect(view_->dropTarget().dropRect()));
    const kit::Rect shown = view_->dropTarget().dropRect();
    EXPECT_EQ(view_->dropTarget().draggingUpdated(*drag_), kit::DragOperationGeneric);
    EXPECT_TRUE(kit::equalRects(view_->dropTarget().dropRect(), shown));
    drop();
    EXPECT_TRUE(kit::isEmptyRect(view_->dropTarget().dropRect()));
    EXPECT_FLOAT_EQ(column->flow()->paragraphAtIndex(1)->paragraphStyle()->indentLeft(), 24);
    EXPECT_FLOAT_EQ(column->flow()->paragraphAtIndex(0)->paragraphStyle()->indentLeft(), 0);
    // Dropped on a box: a beep, nothing else.
    ItemBox* box = addBox(0, kit::makeRect(400, 400, 50, 50));
    const int beeps = alerts_->beeps();
    // Over a box the style is refused. drop() still completes and the target answers with one
    // beep.
    ASSERT_EQ(dragOver(pboard, pages_[0], kit::makePoint(420, 420)), kit::DragOperationNone);
    drop();
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    (void)box;
}

// With the column being edited and given as the target, the picture becomes one inline graphic
// word in the text, and no page item is added. Given a cropping box as the target, the picture is
// grouped with the box, with the box first. That takes two undo records: one for the group and one
// for the picture.
TEST_F(PlaceAndDropTest, APictureIntoEditedTextIsAnInlineGraphicAndOneOnACroppingBoxIsGroupedWithIt)
{
    const std::string path = file("small.tiff", greenTIFF(40, 20));
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 300, 200));
    setFont(column->flow());
    type(column->flow(), "ab cd");
    view_->beginEditingItem(column);
    ASSERT_TRUE(view_->isEditing());
    ASSERT_TRUE(view_->clipboardCommands()._importFiles({path}, false, pages_[0], column, false, kit::Point{}));
    int graphics = 0;
    for (const auto& paragraph : column->flow()->paragraphList())
        for (const auto& word : paragraph->wordList())
            graphics += word->isSpecialType(101) ? 1 : 0;
    EXPECT_EQ(graphics, 1);
    // The text holds it: no item joined the page.
    EXPECT_EQ(itemsOf(pages_[0]), std::vector<Item*>{column});
    view_->endEditingIfNeeded();

    ItemBox* box = addBox(0, kit::makeRect(300, 400, 100, 100));
    (void)modifyFlag({box}, true, Undo::CropSet, false);
    ASSERT_TRUE(box->doesCrop());
    const int records = document_->undoInfo()->count();
    ASSERT_TRUE(view_->clipboardCommands()._importFiles({path}, false, pages_[0], box, false, kit::Point{}));
    ASSERT_EQ(itemsOf(pages_[0]).size(), 2u);
    auto* group = dynamic_cast<ItemGroup*>(itemsOf(pages_[0])[1]);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->items().size(), 2u);
    EXPECT_EQ(group->items()[0].get(), box);
    EXPECT_NE(dynamic_cast<PlacedItem*>(group->items()[1].get()), nullptr);
    // Undone step by step: the group, then the picture itself.
    EXPECT_EQ(document_->undoInfo()->count(), records + 2);
    ASSERT_TRUE(document_->undoInfo()->undo());
    // Undoing the group leaves three page items: the column, the box and the picture.
    EXPECT_EQ(itemsOf(pages_[0]).size(), 3u);
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_EQ(itemsOf(pages_[0]), (std::vector<Item*>{column, box}));
}

// The paths include a space, a quote, a backslash and an empty string, and they come back
// unchanged. "()" reads as an empty list, and each malformed text reads as nothing.
TEST(FilenamesPropertyList, ReadsWhatItWritesAndRefusesTheRest)
{
    const std::vector<std::string> paths{"/a b/c.tiff", "/q\"uote\\d.ps", ""};
    EXPECT_EQ(kit::filenamesFromPropertyList(kit::filenamesPropertyList(paths)), paths);
    EXPECT_EQ(kit::filenamesFromPropertyList("()"), std::vector<std::string>{});
    for (const char* bad : {"", "(", "(\"a\"", "(\"a\" \"b\")", "(\"a\\", "(\"a\",)", "(\"a\") x", "\"a\""})
        EXPECT_FALSE(kit::filenamesFromPropertyList(bad)) << bad;
}

} // namespace
