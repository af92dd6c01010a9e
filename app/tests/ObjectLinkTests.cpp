// Object links as a user makes them: items copied in one document, Paste
// and Link in another; the picture is kept with the document, made again
// when the source's file changes, and broken on request.

#include "WordProcessorFixture.h"

#include "core/Pasteboard.h"
#include "document/DataLink.h"
#include "document/DocumentFiles.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "foundation/PboardTypes.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"
#include "view/PageClipboardCommands.h"
#include "view/PageView.h"

#include <algorithm>
#include <functional>

namespace {

// The two ways a linked picture goes away and comes back: Paste and Link
// undone then redone, or the picture deleted then undeleted.
struct TakeAwayRoad {
    const char* what;
    std::function<void(ScrivlyDocument&, PlacedItem*)> takeAway;
    bool redoGivesBack;
};

class ObjectLinkTest : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        source_ = newDocument();
        ASSERT_NE(source_, nullptr);
        auto box = std::make_shared<ItemBox>();
        box->setFrame(kit::makeRect(100, 100, 50, 40), false);
        box->setHasFill(true);
        box->setFillColor(kit::Color::blackColor());
        box_ = box.get();
        source_->pageList().pageAt(0)->addItems(std::move(box));
        source_->selection().setSelection(std::vector<Item*>{box_}, source_->display().mainView());
        ASSERT_TRUE(save(*source_, "source.syb"));
    }

    static PageView* viewOf(LayoutDocument& document) { return dynamic_cast<PageView*>(document.display().mainView()); }

    static std::vector<TakeAwayRoad> takeAwayRoads()
    {
        return {
            {"Paste and Link undone, then Redo",
             [](ScrivlyDocument& document, PlacedItem*) { ASSERT_TRUE(document.undoInfo()->undo()); }, true},
            {"the picture deleted, then Undo",
             [](ScrivlyDocument& document, PlacedItem* picture) {
                 document.selection().setSelection(std::vector<Item*>{picture}, document.display().mainView());
                 viewOf(document)->delete_(nullptr);
             },
             false},
        };
    }

    bool save(LayoutDocument& document, const std::string& name)
    {
        if (!document.saveFile(path(name), false))
            return false;
        document.documentDidSave(document.filename());
        return true;
    }

    // Edit > Copy of the source's selection, then Edit > Paste and Link in
    // a new document: the picture pasted, or nil.
    PlacedItem* copyAndPasteLinked(ScrivlyDocument** made)
    {
        viewOf(*source_)->clipboardCommands().copy(nullptr);
        ScrivlyDocument* destination = newDocument();
        delegate_->setMainDocument(destination);
        *made = destination;
        const std::size_t before = destination->pageList().pageAt(0)->items().size();
        viewOf(*destination)->clipboardCommands().pasteAndLink(nullptr);
        const std::vector<Item*> items = destination->pageList().pageAt(0)->items();
        return items.size() == before + 1 ? dynamic_cast<PlacedItem*>(items.back()) : nullptr;
    }

    static PlacedItem* onlyPicture(LayoutDocument& document)
    {
        PlacedItem* found = nullptr;
        for (Item* item : document.pageList().pageAt(0)->items())
            if (auto* picture = dynamic_cast<PlacedItem*>(item))
                found = picture;
        return found;
    }

    ScrivlyDocument* source_ = nullptr;
    ItemBox* box_ = nullptr;
};

TEST_F(ObjectLinkTest, APictureLinkedToAnotherDocumentsItemsIsKeptAndFollowsTheirFile)
{
    ScrivlyDocument* destination = nullptr;
    PlacedItem* picture = copyAndPasteLinked(&destination);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isObjectLinked());
    EXPECT_TRUE(destination->isEdited());
    ASSERT_EQ(destination->links().destinationLinks().size(), 1u);
    EXPECT_EQ(destination->links().destinationLinks()[0].sourcePath, path("source.syb"));
    // The copied item took a number that its file keeps from the next save;
    // the copy itself is no edit.
    ASSERT_TRUE(box_->itemSerialNumber());
    EXPECT_FALSE(source_->isEdited());
    EXPECT_EQ(destination->links().destinationLinks()[0].sourceSerials, std::vector<int>{*box_->itemSerialNumber()});
    ASSERT_TRUE(save(*source_, "source.syb"));

    // Kept with the document.
    ASSERT_TRUE(save(*destination, "destination.syb"));
    destination->close(nullptr);
    auto* reopened = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(path("destination.syb"), false));
    ASSERT_NE(reopened, nullptr);
    picture = onlyPicture(*reopened);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isObjectLinked());
    EXPECT_FALSE(reopened->isEdited());
    const float narrow = picture->frame().size.width;
    const kit::Point place = picture->frame().origin;

    // The source's item grows and its file is saved: the picture follows,
    // where it was.
    box_->setFrame(kit::makeRect(100, 100, 200, 40), false);
    ASSERT_TRUE(save(*source_, "source.syb"));
    EXPECT_NEAR(picture->frame().size.width - narrow, 150, 2);
    EXPECT_EQ(picture->frame().origin, place);
    EXPECT_TRUE(reopened->isEdited());
    ASSERT_TRUE(save(*reopened, "destination.syb"));

    // Changed while the destination was closed: made again when it opens.
    reopened->close(nullptr);
    box_->setFrame(kit::makeRect(100, 100, 80, 40), false);
    ASSERT_TRUE(save(*source_, "source.syb"));
    reopened = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(path("destination.syb"), false));
    ASSERT_NE(reopened, nullptr);
    picture = onlyPicture(*reopened);
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->frame().size.width - narrow, 30, 2);

    // Broken on request: the picture stays as it is, and stays so.
    EXPECT_TRUE(reopened->breakObjectLink(picture));
    EXPECT_FALSE(picture->isObjectLinked());
    EXPECT_TRUE(reopened->links().destinationLinks().empty());
    const float kept = picture->frame().size.width;
    box_->setFrame(kit::makeRect(100, 100, 300, 40), false);
    ASSERT_TRUE(save(*source_, "source.syb"));
    EXPECT_EQ(picture->frame().size.width, kept);
    ASSERT_TRUE(save(*reopened, "destination.syb"));
    reopened->close(nullptr);
    reopened = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(path("destination.syb"), false));
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->links().destinationLinks().empty());
    ASSERT_NE(onlyPicture(*reopened), nullptr);
    EXPECT_FALSE(onlyPicture(*reopened)->isObjectLinked());
}

// A linked picture taken away by Undo or Delete may come back by Redo or
// Undo: a save meanwhile, which cannot hold the picture, keeps the link in
// the document all the same. Back, the picture follows its source again,
// and the next save keeps the link in the file.
TEST_F(ObjectLinkTest, ALinkWhosePictureIsUndoneAwayOutlivesASave)
{
    int round = 0;
    for (const auto& c : takeAwayRoads()) {
        SCOPED_TRACE(c.what);
        ScrivlyDocument* destination = nullptr;
        PlacedItem* picture = copyAndPasteLinked(&destination);
        ASSERT_NE(picture, nullptr);
        const std::string name = "destination" + std::to_string(round++) + ".syb";
        c.takeAway(*destination, picture);
        ASSERT_EQ(onlyPicture(*destination), nullptr);
        ASSERT_TRUE(save(*destination, name));
        // The file holds no picture, so no link either.
        std::unique_ptr<LayoutDocument> read = readDocumentFile(path(name), destination->services());
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->links().destinationLinks().empty());

        ASSERT_TRUE(c.redoGivesBack ? destination->undoInfo()->redo() : destination->undoInfo()->undo());
        ASSERT_EQ(onlyPicture(*destination), picture);
        EXPECT_TRUE(picture->isObjectLinked());
        // It follows its source.
        const float narrow = picture->frame().size.width;
        box_->setFrame(kit::makeRect(100, 100, 120, 40), false);
        ASSERT_TRUE(save(*source_, "source.syb"));
        EXPECT_NEAR(picture->frame().size.width - narrow, 70, 2);
        box_->setFrame(kit::makeRect(100, 100, 50, 40), false);
        ASSERT_TRUE(save(*source_, "source.syb"));
        // And the file keeps the link.
        ASSERT_TRUE(save(*destination, name));
        read = readDocumentFile(path(name), destination->services());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->links().destinationLinks().size(), 1u);
        for (const DataLink& link : read->links().destinationLinks())
            EXPECT_EQ(link.sourcePath, path("source.syb"));
        destination->close(nullptr);
    }
}

// A linked picture away (Paste and Link undone, or the picture deleted)
// while its source changes and is saved misses that save; back by Redo or
// Undo it shows the change at its place, as the document opened again does,
// and the file keeps it.
TEST_F(ObjectLinkTest, APictureBackByRedoOrUndoShowsWhatItsSourceSavedMeanwhile)
{
    int round = 0;
    for (const auto& c : takeAwayRoads()) {
        SCOPED_TRACE(c.what);
        ScrivlyDocument* destination = nullptr;
        PlacedItem* picture = copyAndPasteLinked(&destination);
        ASSERT_NE(picture, nullptr);
        const float narrow = picture->frame().size.width;
        const kit::Point place = picture->frame().origin;
        c.takeAway(*destination, picture);
        ASSERT_EQ(onlyPicture(*destination), nullptr);
        const kit::Rect was = box_->frame();
        box_->setFrame(kit::makeRect(was.origin.x, was.origin.y, was.size.width + 100, was.size.height), false);
        ASSERT_TRUE(save(*source_, "source.syb"));

        ASSERT_TRUE(c.redoGivesBack ? destination->undoInfo()->redo() : destination->undoInfo()->undo());
        ASSERT_EQ(onlyPicture(*destination), picture);
        EXPECT_TRUE(picture->isObjectLinked());
        EXPECT_NEAR(picture->frame().size.width - narrow, 100, 2);
        EXPECT_EQ(picture->frame().origin, place);
        EXPECT_TRUE(destination->isEdited());
        const std::string name = "followed" + std::to_string(round++) + ".syb";
        ASSERT_TRUE(save(*destination, name));
        std::unique_ptr<LayoutDocument> read = readDocumentFile(path(name), destination->services());
        ASSERT_NE(read, nullptr);
        ASSERT_NE(onlyPicture(*read), nullptr);
        EXPECT_EQ(onlyPicture(*read)->frame().size.width, picture->frame().size.width);
        destination->close(nullptr);
    }
}

// What cannot be linked is refused with a beep, and nothing is pasted: a
// picture from another program, items of a document in no file, items of
// the document itself.
TEST_F(ObjectLinkTest, PasteAndLinkWithoutALinkableSourceBeepsAndPastesNothing)
{
    ScrivlyDocument* untitled = newDocument();
    auto box = std::make_shared<ItemBox>();
    box->setFrame(kit::makeRect(10, 10, 20, 20), false);
    Item* raw = box.get();
    untitled->pageList().pageAt(0)->addItems(std::move(box));
    untitled->selection().setSelection(std::vector<Item*>{raw}, untitled->display().mainView());
    const struct {
        const char* what;
        std::function<void()> copy;
        LayoutDocument* into;
    } cases[] = {
        {"a picture of another program",
         [] {
             kit::Pasteboard& general = kit::Pasteboard::generalPasteboard();
             general.declareTypes({kit::PostScriptPboardType}, nullptr);
             general.setData("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n", kit::PostScriptPboardType);
         },
         newDocument()},
        {"items of an untitled document", [&] { viewOf(*untitled)->clipboardCommands().copy(nullptr); }, newDocument()},
        {"items of the document itself", [&] { viewOf(*source_)->clipboardCommands().copy(nullptr); }, source_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.copy();
        const std::size_t before = c.into->pageList().pageAt(0)->items().size();
        const int beeps = alerts_->beeps();
        viewOf(*c.into)->clipboardCommands().pasteAndLink(nullptr);
        EXPECT_EQ(alerts_->beeps(), beeps + 1);
        EXPECT_EQ(c.into->pageList().pageAt(0)->items().size(), before);
        EXPECT_TRUE(c.into->links().destinationLinks().empty());
    }
}

// Page-layout documents of the page-layout program, whose Paste puts the
// items themselves in (the word processor's puts in their picture).
class PageLayoutLinkTest : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        delegate_.reset();
        layout_ = std::make_unique<Layvane>();
    }
    void TearDown() override
    {
        layout_.reset();
        WordProcessorTest::TearDown();
    }

    static PageView* viewOf(LayoutDocument& document) { return dynamic_cast<PageView*>(document.display().mainView()); }
    static void select(LayoutDocument& document, Item* item)
    {
        document.selection().setSelection(std::vector<Item*>{item}, document.display().mainView());
    }
    static Item* box(LayoutDocument& document, float x)
    {
        auto box = std::make_shared<ItemBox>();
        box->setFrame(kit::makeRect(x, 100, 50, 40), false);
        Item* raw = box.get();
        document.pageList().pageAt(0)->addItems(std::move(box));
        return raw;
    }
    // What a command added to the first page, nil when it added not one.
    static Item* added(LayoutDocument& document, const std::function<void()>& command)
    {
        const std::vector<Item*> before = document.pageList().pageAt(0)->items();
        command();
        const std::vector<Item*> after = document.pageList().pageAt(0)->items();
        return after.size() == before.size() + 1 ? after.back() : nullptr;
    }

    std::unique_ptr<Layvane> layout_;
};

// A copy of an item, pasted from another document, cloned or pasted in its
// own, takes a number of the document it is in: it is never taken for the
// picture Paste and Link numbered there, nor for the item it copies, and
// Break Link on it leaves the picture's link alone.
TEST_F(PageLayoutLinkTest, ACopyTakesANumberOfItsOwnDocument)
{
    LayoutDocument* source = layout_->new_(false);
    ASSERT_NE(source, nullptr);
    Item* first = box(*source, 100);
    Item* second = box(*source, 300);
    ASSERT_TRUE(source->saveFile(path("source.lvb"), false));
    LayoutDocument* destination = layout_->new_(false);
    ASSERT_NE(destination, nullptr);

    // The first box copied (it takes the source's number 1) and pasted
    // plainly; the second copied and pasted linked.
    select(*source, first);
    viewOf(*source)->clipboardCommands().copy(nullptr);
    ASSERT_TRUE(first->itemSerialNumber());
    layout_->setMainDocument(destination);
    Item* copy = added(*destination, [&] { viewOf(*destination)->clipboardCommands().paste(nullptr); });
    ASSERT_NE(dynamic_cast<ItemBox*>(copy), nullptr);
    select(*source, second);
    viewOf(*source)->clipboardCommands().copy(nullptr);
    layout_->setMainDocument(destination);
    Item* picture = added(*destination, [&] { viewOf(*destination)->clipboardCommands().pasteAndLink(nullptr); });
    ASSERT_NE(dynamic_cast<PlacedItem*>(picture), nullptr);
    ASSERT_TRUE(picture->isObjectLinked());

    // The picture cloned, and copied and pasted in its own document.
    select(*destination, picture);
    Item* clone = added(*destination, [&] { viewOf(*destination)->clone(); });
    ASSERT_NE(clone, nullptr);
    select(*destination, picture);
    viewOf(*destination)->clipboardCommands().copy(nullptr);
    Item* pasted = added(*destination, [&] { viewOf(*destination)->clipboardCommands().paste(nullptr); });
    ASSERT_NE(pasted, nullptr);

    const struct {
        const char* what;
        Item* item;
    } copies[] = {{"the copy of another document's box", copy}, {"the clone of the picture", clone},
                  {"the picture pasted again", pasted}};
    std::vector<int> numbers{*picture->itemSerialNumber()};
    for (const auto& c : copies) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.item->isObjectLinked());
        if (c.item->itemSerialNumber()) {
            EXPECT_EQ(std::count(numbers.begin(), numbers.end(), *c.item->itemSerialNumber()), 0);
            EXPECT_EQ(destination->links().itemWithSerialNumber(*c.item->itemSerialNumber()), c.item);
            numbers.push_back(*c.item->itemSerialNumber());
        }
        EXPECT_FALSE(destination->breakObjectLink(c.item));
        EXPECT_TRUE(picture->isObjectLinked());
        EXPECT_EQ(destination->links().destinationLinks().size(), 1u);
    }
    EXPECT_EQ(destination->links().linkedItemAt(picture->createDestinationSelection()), picture);
}

// The link form on the pasteboard reads back, and damaged forms are none.
TEST(DataLink, TheLinkFormOfACopyReadsBackAndDamagedFormsAreRefused)
{
    const std::string data = DataLink::sourceData("/docs/a.syb", {3, 9});
    const std::optional<DataLink> read = DataLink::fromSourceData(data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sourcePath, "/docs/a.syb");
    EXPECT_EQ(read->sourceSerials, (std::vector<int>{3, 9}));
    for (std::size_t cut = 0; cut < data.size(); ++cut)
        EXPECT_FALSE(DataLink::fromSourceData(data.substr(0, cut))) << cut;
    EXPECT_FALSE(DataLink::fromSourceData(DataLink::sourceData("", {1})));
    EXPECT_FALSE(DataLink::fromSourceData(DataLink::sourceData("/a", {})));
    EXPECT_FALSE(DataLink::fromSourceData("nonsense"));
}

} // namespace
