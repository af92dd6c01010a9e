// A linked picture follows its file: read again when its date changes and
// the application becomes active, shown missing while it is gone, pointed
// at another file or taken into the document; and the orders of the
// document's links list.

#include "ItemTestSupport.h"
#include "PictureTestSupport.h"

#include "core/Alert.h"
#include "core/FileManager.h"
#include "document/LinksInfo.h"
#include "graphics/RecordingContext.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"
#include "view/PageView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using pictures::TempDir;

// A square picture of another colour and other proportions.
std::string greenSquareEPS()
{
    // The 60 x 60 box gives the ratio of 1.0 and the 60 x 60 size checked after a reread.
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 60 60\n%%EndComments\n"
           "0 1 0 setrgbcolor 0 0 60 60 rectfill\n";
}

// Sets only the modification time: UTIME_OMIT leaves the access time alone, and seconds is split
// into whole seconds and nanoseconds, so 12.25 becomes 12 s and 250000000 ns. The ASSERT fails the
// test and leaves the helper if utimensat fails.
void setModificationTime(const std::string& path, double seconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(std::floor(seconds));
    times[1].tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

double modificationTime(const std::string& path)
{
    // Dereferences the attributes, so the file must exist.
    return kit::FileManager::fileAttributesAtPath(path)->modificationDate;
}

// A page view that records each update notification it receives; a null list is recorded as an
// empty one.
class CountingView : public PageView {
public:
    void notifyUpdateForItems(const std::vector<kit::Object*>* items) override
    {
        updates.push_back(items ? *items : std::vector<kit::Object*>{});
    }
    std::vector<std::vector<kit::Object*>> updates;
};

// Fixture: a set-up document with a counting view, and a picture linked to linked.eps placed at
// 72, 72 on page 0; updates are cleared at the end of SetUp so each test counts only its own.
class PlacedLinks : public ::testing::Test {
protected:
    // Item classes are set up once for the whole suite.
    static void SetUpTestSuite() { setUpItemClasses(); }
    void SetUp() override
    {
        document_.setup();
        view_.setFrameSize(document_.canvas().canvasSize());
        document_.display().addView(&view_);
        path_ = dir_.file("linked.eps");
        pictures::writeFile(path_, pictures::ourEPS());
        item_ = PlacedItem::initWithContentsOfFile(path_, true);
        ASSERT_TRUE(item_);
        item_->setFrameOrigin({72, 72});
        document_.pageList().pageAt(0)->addItems(item_);
        view_.updates.clear();
    }
    void TearDown() override
    {
        // The view is detached from the document's display before the fixture's members go, and
        // settle must report true.
        document_.display().detachView(&view_);
        EXPECT_TRUE(pictures::settle());
    }

    TempDir dir_;
    LayoutDocument document_;
    CountingView view_;
    std::string path_;
    std::shared_ptr<PlacedItem> item_;
};

TEST_F(PlacedLinks, AFileChangedOnDiskIsReadAgainOnceTheApplicationIsActiveAgain)
{
    auto held = PlacedItem::initFromStream(pictures::ourEPS());
    document_.pageList().pageAt(0)->addItems(held);
    // The held picture and the linked one both count as links.
    EXPECT_EQ(document_.links().linksInfo().count(), 2u);
    const double before = modificationTime(path_);
    pictures::writeFile(path_, greenSquareEPS());
    // The date moves 10 seconds on, since the date alone marks a change.
    setModificationTime(path_, before + 10);
    // Nothing looks at the disk meanwhile.
    EXPECT_EQ(item_->sourceImage()->data(), pictures::ourEPS());

    // The check happens here, when the application becomes active.
    document_.links().notifyAppDidBecomeActive();
    EXPECT_EQ(item_->sourceImage()->data(), greenSquareEPS());
    // lastModifyTime takes the file's new date.
    EXPECT_EQ(item_->lastModifyTime(), modificationTime(path_));
    EXPECT_EQ(item_->filesize(), std::int32_t(greenSquareEPS().size()));
    EXPECT_FALSE(item_->needsChecking());
    EXPECT_FALSE(held->needsChecking()); // held in the document: nothing to follow
    // Shown at its natural proportions, it takes the new ones.
    EXPECT_FLOAT_EQ(item_->naturalRatio(), 1.0f);
    EXPECT_FLOAT_EQ(item_->currentRatio(), 1.0f);
    EXPECT_EQ(item_->bestRepresentationForDevice()->size(), (kit::Size{60, 60}));
    // Exactly one update, naming only the reread item.
    ASSERT_EQ(view_.updates.size(), 1u);
    EXPECT_EQ(view_.updates[0], std::vector<kit::Object*>{item_.get()});
}

// A new size with the old date is not reread, while a date moved back is, so any change of date
// counts, not only a later one.
TEST_F(PlacedLinks, TheDateAloneSaysWhetherTheFileChanged)
{
    const double before = modificationTime(path_);
    const struct {
        const char* what;
        std::string content;
        double date;
        bool reread;
    } cases[] = {
        {"size changed, same date", greenSquareEPS(), before, false},
        {"date moved back", greenSquareEPS(), before - 100, true},
        {"date touched", greenSquareEPS(), before + 5, true},
    };
    for (const auto& c : cases) {
        const std::string path = dir_.file(std::string(c.what) + ".eps");
        pictures::writeFile(path, pictures::ourEPS());
        // Each file starts at the fixture file's date, so the cases differ only in what is written
        // afterwards.
        setModificationTime(path, before);
        auto item = PlacedItem::initWithContentsOfFile(path, true);
        ASSERT_TRUE(item);
        document_.pageList().pageAt(0)->addItems(item);
        pictures::writeFile(path, c.content);
        setModificationTime(path, c.date);
        view_.updates.clear();
        document_.links().notifyAppDidBecomeActive();
        EXPECT_EQ(item->sourceImage()->data() == c.content, c.reread) << c.what;
        EXPECT_EQ(view_.updates.size(), c.reread ? 1u : 0u) << c.what;
        if (c.reread) {
            EXPECT_EQ(item->lastModifyTime(), c.date) << c.what;
        }
        // Taken off the page so the following cases' checks do not see it.
        document_.pageList().pageAt(0)->removeItems({item.get()});
    }
}

TEST_F(PlacedLinks, ARemovedFileIsShownMissingAndReadAgainWhenItComesBack)
{
    std::filesystem::remove(path_);
    document_.links().notifyAppDidBecomeActive();
    EXPECT_TRUE(item_->cantFind());
    EXPECT_EQ(document_.links().linksInfo().missingLinks(), 1u);
    // With the file gone, no resolved name is expected.
    EXPECT_FALSE(item_->resolvedname());
    kit::RecordingContext screen;
    screen.setDrawingToScreen(true);
    PlacedPaint paint{screen};
    item_->renderInView(paint, kit::makeRect(0, 0, 612, 792), false);
    // Drawn to the screen while missing: no image, and one "show" for the frame's name.
    EXPECT_EQ(screen.count("compositeImage"), 0u);
    EXPECT_EQ(screen.count("show"), 1u); // the empty frame with its name

    // Written back with no date set by the test; becoming active again clears the missing state
    // and reads the new bytes.
    pictures::writeFile(path_, greenSquareEPS());
    document_.links().notifyAppDidBecomeActive();
    EXPECT_FALSE(item_->cantFind());
    EXPECT_EQ(document_.links().linksInfo().missingLinks(), 0u);
    EXPECT_EQ(item_->sourceImage()->data(), greenSquareEPS());
    // A file that comes back not holding a picture is as good as missing.
    pictures::writeFile(path_, "not a picture");
    // The date moves on so the new content is noticed; content that is not a picture leaves the
    // item shown missing.
    setModificationTime(path_, modificationTime(path_) + 10);
    document_.links().notifyAppDidBecomeActive();
    EXPECT_TRUE(item_->cantFind());
}

TEST_F(PlacedLinks, AStretchedPictureKeepsItsFrameWhenItsFileChangesProportions)
{
    // Stretched to 200 x 50, away from the picture's own proportions.
    item_->setFrameSize({200, 50});
    pictures::writeFile(path_, greenSquareEPS());
    setModificationTime(path_, modificationTime(path_) + 10);
    document_.links().notifyAppDidBecomeActive();
    // The frame stays 200 x 50 while the natural ratio becomes the square's 1.0.
    EXPECT_EQ(item_->frame().size, (kit::Size{200, 50}));
    EXPECT_FLOAT_EQ(item_->naturalRatio(), 1.0f);
}

TEST_F(PlacedLinks, AForcedCheckRedrawsTheLinksPanelRowOfTheItemsOwnDocument)
{
    // Records the links list and row of each LinksChanged notice that names a row.
    struct RowListener : DocumentClient {
        std::vector<std::pair<const LinksInfo*, int>> rows;
        void documentDidChange(LayoutDocument&, const DocumentNews& news) override
        {
            if (news.notice == DocumentNotice::LinksChanged && news.row >= 0)
                rows.emplace_back(news.links, news.row);
        }
    } listener;
    document_.clients().add(&listener);
    const auto& rows = listener.rows;
    // A held picture, added after the linked one.
    auto before = PlacedItem::initFromStream(pictures::ourEPS());
    document_.pageList().pageAt(0)->addItems(before);
    // A forced check returns true; an unforced one right after returns false with the file
    // unchanged. Only the forced one sends a notice, for row 0 of this document's links list.
    EXPECT_TRUE(item_->checkFileInfoWithForce(true));
    EXPECT_FALSE(item_->checkFileInfoWithForce(false));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, &document_.links().linksInfo());
    EXPECT_EQ(rows[0].second, 0);
    // Held in the document: answers the force, changes nothing.
    const auto data = before->sourceImage()->data();
    // A held picture returns true to a forced check but keeps its data and sends no notice.
    EXPECT_TRUE(before->checkFileInfoWithForce(true));
    EXPECT_EQ(before->sourceImage()->data(), data);
    EXPECT_EQ(rows.size(), 1u);
    document_.clients().remove(&listener);
}

TEST_F(PlacedLinks, RepointingAndBreakingTheLink)
{
    const std::string other = dir_.file("other.eps");
    pictures::writeFile(other, greenSquareEPS());
    const kit::Rect frame = item_->frame();
    // Repointing reads the new file: the item stays linked and keeps its frame while the ratio
    // follows the square.
    item_->replaceFilenameWith(other);
    EXPECT_TRUE(item_->isLinked());
    EXPECT_EQ(item_->filename(), other);
    EXPECT_EQ(item_->sourceImage()->data(), greenSquareEPS());
    EXPECT_FLOAT_EQ(item_->naturalRatio(), 1.0f);
    EXPECT_EQ(item_->frame(), frame);

    document_.setEdited(false);
    // Breaking the link returns the item, marks the document edited and names the picture after
    // the file without its directory.
    ASSERT_EQ(item_->breakInDocument(document_.textDocument()), item_.get());
    EXPECT_FALSE(item_->isLinked());
    EXPECT_TRUE(document_.isEdited());
    EXPECT_EQ(item_->filename()->rfind("other", 0), 0u);
    EXPECT_EQ(item_->filename()->find('/'), std::string::npos);
    EXPECT_EQ(item_->filesize(), std::int32_t(greenSquareEPS().size()));
    // The bytes were copied: the file cut short or gone changes nothing.
    std::filesystem::resize_file(other, 10);
    std::filesystem::remove(other);
    kit::RecordingContext paper;
    PlacedPaint print{paper};
    print.screen = false;
    item_->renderInView(print, kit::makeRect(0, 0, 612, 792), false);
    ASSERT_EQ(paper.count("includeEPS"), 1u);
    for (const auto& op : paper.ops())
        if (op.name == "includeEPS") {
            EXPECT_EQ(op.data, greenSquareEPS());
        }
    // A second break finds no link and returns nullptr.
    EXPECT_EQ(item_->breakInDocument(document_.textDocument()), nullptr);
}

// ---- The links list.

TEST(LinksList, SortOrdersAreStrictWeakOrders)
{
    setUpItemClasses();
    LayoutDocument document;
    document.setup();
    // Adds the page that pageAt(1) refers to below.
    document.pageList().addPages(1, 1);
    TempDir dir;
    std::vector<std::shared_ptr<PlacedItem>> items;
    // A page of -1 leaves the item on no page; a missing link points at a path ending ".gone"
    // where no file is written.
    auto add = [&](std::optional<std::string> name, int page, bool linked, bool missing) {
        auto item = PlacedItem::initFromStream(pictures::ourEPS());
        item->setFilename(name);
        if (linked) {
            const std::string path = dir.file(name.value_or("x") + (missing ? ".gone" : ""));
            if (!missing)
                pictures::writeFile(path, pictures::ourEPS());
            item->replaceFilenameWith(path);
        }
        if (page >= 0)
            document.pageList().pageAt(page)->addItems(item);
        items.push_back(item);
    };
    add(std::nullopt, 0, false, false);
    add(std::nullopt, 1, false, false);
    add("b.tiff", 0, false, false);
    add("a.eps", 1, true, false);
    add("c.eps", 1, true, true);
    add("a.tiff", -1, false, false);
    add("d.eps", 0, true, false);
    using Order = int (GraphicLink::*)(const GraphicLink&) const;
    // Each order is a member comparison returning a negative, zero or positive int, called through
    // a pointer to member.
    for (Order order : {&GraphicLink::compareName, &GraphicLink::comparePage, &GraphicLink::compareStatus,
                        &GraphicLink::compareType}) {
        for (const auto& a : items) {
            // Checked over every pair and triple of the seven items: each compares equal to
            // itself, swapping the sides negates the result, and a before b with b before c puts a
            // before c.
            EXPECT_EQ(((*a).*order)(*a), 0);
            for (const auto& b : items) {
                const int ab = ((*a).*order)(*b), ba = ((*b).*order)(*a);
                EXPECT_EQ(ab, -ba);
                for (const auto& c : items)
                    if (ab < 0 && ((*b).*order)(*c) < 0) {
                        EXPECT_LT(((*a).*order)(*c), 0);
                    }
            }
        }
        std::vector<GraphicLink*> list;
        for (const auto& item : items)
            list.push_back(item.get());
        // The fixed seed 7 makes the shuffle the same on every run; sorting with the order must
        // then leave no neighbours out of order.
        std::shuffle(list.begin(), list.end(), std::mt19937(7));
        std::sort(list.begin(), list.end(), [&](auto* x, auto* y) { return (x->*order)(*y) < 0; });
        for (std::size_t i = 0; i + 1 < list.size(); ++i)
            EXPECT_LE((list[i]->*order)(*list[i + 1]), 0);
    }
    // The nameless first, then by name; on pages in their order.
    EXPECT_LT(items[0]->compareName(*items[2]), 0);
    // "a.eps" sorts before "b.tiff".
    EXPECT_LT(items[3]->compareName(*items[2]), 0);
    EXPECT_LT(items[2]->comparePage(*items[3]), 0);    // page 0 before page 1
    EXPECT_LT(items[6]->comparePage(*items[3]), 0);    // d on page 0 before a on page 1
    EXPECT_LT(items[3]->comparePage(*items[5]), 0);    // no page: after every page
    EXPECT_LT(items[2]->compareStatus(*items[3]), 0);  // held before linked
    EXPECT_LT(items[3]->compareStatus(*items[4]), 0);  // linked before missing
    EXPECT_LT(items[3]->compareType(*items[2]), 0);    // eps before tiff
    EXPECT_LT(items[5]->compareType(*items[2]), 0);    // same extension: by name
}

TEST(LinksList, AnEntryThatGoesLeavesTheList)
{
    setUpItemClasses();
    LinksInfo links;
    auto item = PlacedItem::initFromStream(pictures::ourEPS());
    links.addLink(item.get());
    ItemBox box;
    // An ItemBox is no graphic link, so the list does not take it.
    links.addLink(&box); // no graphic link
    EXPECT_EQ(links.count(), 1u);
    EXPECT_EQ(links.linkAtIndex(0), item.get());
    // Destroying the item must take it out of the list; indexes out of range, such as 0 on the
    // empty list or -1, give nullptr.
    item.reset();
    EXPECT_EQ(links.count(), 0u);
    EXPECT_EQ(links.linkAtIndex(0), nullptr);
    EXPECT_EQ(links.linkAtIndex(-1), nullptr);
}

} // namespace
