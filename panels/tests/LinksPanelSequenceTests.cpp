// Seeded random runs of the links panel's commands among edits of the
// document: after every step the rows mirror the document's list, and no
// held picture loses its data, also across a save and a reopening.

#include "app/tests/WordProcessorFixture.h"

#include "appkit/CellMatrix.h"
#include "appkit/PopUpButton.h"
#include "core/Bundle.h"
#include "document/LinksInfo.h"
#include "document/Page.h"
#include "items/PlacedItem.h"
#include "panels/LinkCell.h"
#include "panels/LinksInspector.h"
#include "panels/LinksPanel.h"
#include "text/GraphicLink.h"
#include "view/PageView.h"

#include <random>

namespace {

// One document with two added pages and the links panel shown stay in place for all seeds; good_
// holds the bundled "Linked" picture's bytes, from which every picture file of a run is written.
class LinksPanelSequence : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        LinksPanel::initialize();
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        // Two pages are asked for at index numPages(), the end of the list, so placements can pick
        // among several pages.
        ASSERT_TRUE(document_->pageList().addPages(2, document_->pageList().numPages()));
        panel_ = dynamic_cast<LinksPanel*>(delegate_->linksPanel(true));
        ASSERT_NE(panel_, nullptr);
        inspector_ = panel_->inspector();
        panel_->orderFront(nullptr);
        good_ = kit::FileManager::contentsAtPath(kit::Bundle::pathForResource("Linked", "tiff")).value_or("");
        // An absent resource would give empty bytes; failing here keeps the runs from writing
        // empty pictures.
        ASSERT_FALSE(good_.empty());
    }

    // Writes the bytes atomically under the fixture's folder and returns the full path; EXPECT
    // rather than ASSERT lets it sit inside expressions.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string file = path(name);
        EXPECT_TRUE(kit::FileManager::writeFileAtomically(file, bytes));
        return file;
    }

    // The rows are the list, in its order, each showing its link's state.
    void expectMirrors(const std::string& step)
    {
        const std::vector<GraphicLink*> links = document_->links().linksInfo().links();
        ASSERT_EQ(inspector_->matrix()->numberOfRows(), int(links.size())) << step;
        for (int row = 0; row < int(links.size()); ++row) {
            GraphicLink* link = links[std::size_t(row)];
            ASSERT_EQ(inspector_->linkAtRow(row), link) << step << " row " << row;
            LinkCell* cell = inspector_->cellAt(row);
            // A missing file shows Missing whether or not the picture is linked; otherwise a
            // linked one shows Linked and a held one Anchor.
            const char* status = link->cantFind() ? "Missing" : link->isLinked() ? "Linked" : "Anchor";
            EXPECT_EQ(cell->image(), inspector_->statusImage(status).get()) << step << " row " << row;
            // A held link must be a PlacedItem that still carries its image data.
            if (!link->isLinked()) {
                auto* picture = dynamic_cast<PlacedItem*>(link->linkItem());
                ASSERT_NE(picture, nullptr) << step;
                EXPECT_NE(picture->sourceImage(), nullptr) << step << ": a held picture lost its data";
            }
        }
    }

    // Links that are not PlacedItems, such as in-line graphics, are left out.
    std::vector<PlacedItem*> pictures() const
    {
        std::vector<PlacedItem*> all;
        for (GraphicLink* link : document_->links().linksInfo().links())
            if (auto* picture = dynamic_cast<PlacedItem*>(link))
                all.push_back(picture);
        return all;
    }

    ScrivlyDocument* document_ = nullptr;
    LinksPanel* panel_ = nullptr;
    LinksInspector* inspector_ = nullptr;
    std::string good_;
};

TEST_F(LinksPanelSequence, RandomRunsKeepTheRowsTrueAndHeldPicturesWhole)
{
    // Each seed has its own generator, so a failing run repeats from its seed; the document
    // carries its pictures over from one seed to the next.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        // pick(n) gives a number from 0 to n-1 and needs n of at least 1.
        auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        // made numbers the files written in a seed, so no two files in that seed share a name.
        int made = 0;
        for (int step = 0; step < 40; ++step) {
            const std::string label = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            const std::vector<PlacedItem*> all = pictures();
            const int rows = inspector_->matrix()->numberOfRows();
            // With no pictures only a placement can run, as the other steps choose from all or
            // from the rows; rows equals the list's length by the last step's check, so it is at
            // least all.size(). Otherwise 0 to 7 is drawn, 7 taking the default branch.
            switch (all.empty() ? 0 : pick(8)) {
            case 0: { // place a linked or a held picture
                const int page = int(pick(std::size_t(document_->pageList().numPages())));
                std::shared_ptr<PlacedItem> item =
                    pick(2) ? PlacedItem::initWithContentsOfFile(write("p" + std::to_string(made++) + ".tiff", good_),
                                                                 true)
                            : PlacedItem::initFromStream(good_);
                ASSERT_TRUE(item) << label;
                document_->pageList().pageAt(page)->addItems(item);
                break;
            }
            case 1: // delete a picture
                // One random picture is picked for page 0 and one more for each further page; a
                // picture may be picked twice or sit on another page.
                document_->pageList().pageAt(0)->removeItems({all[pick(all.size())]});
                for (int p = 1; p < document_->pageList().numPages(); ++p)
                    document_->pageList().pageAt(p)->removeItems({all[pick(all.size())]});
                break;
            case 2: { // Replace with a good, a broken or a text file, or cancel
                const int row = int(pick(std::size_t(rows)));
                inspector_->matrix()->selectCellAtRow(row, 0);
                inspector_->showSelection(nullptr);
                GraphicLink* link = inspector_->linkAtRow(row);
                const std::optional<std::string> before = link->filename();
                const bool wasLinked = link->isLinked();
                // Kinds 0 to 2 answer the file panel with a good picture, its first 30 bytes or a
                // text file; kind 3 pushes no answer, which cancels.
                const std::size_t kind = pick(4);
                if (kind < 3) {
                    const std::string bytes = kind == 0 ? good_ : kind == 1 ? good_.substr(0, 30) : "text";
                    const char* extension = kind == 2 ? ".txt" : ".tiff";
                    panels_->pushAnswer({1, {write("r" + std::to_string(made++) + extension, bytes)}, nullptr});
                }
                inspector_->replaceFile(nullptr);
                // Alerts from a refused file are dropped so they do not pile up across steps.
                alerts_->reset();
                // Only a file that reads as a picture changes the link.
                if (kind != 0) {
                    EXPECT_EQ(link->filename(), before) << label;
                    EXPECT_EQ(link->isLinked(), wasLinked) << label;
                } else {
                    EXPECT_TRUE(link->isLinked() && !link->cantFind()) << label;
                }
                break;
            }
            case 3: { // Break one or several rows, confirmed or not, a file maybe gone
                inspector_->matrix()->deselectAllCells();
                inspector_->matrix()->selectCellAtRow(int(pick(std::size_t(rows))), 0);
                // A second row is added as a Shift-click would; it may be the row already chosen.
                inspector_->matrix()->cellAtRow(int(pick(std::size_t(rows))), 0)->setState(1);
                inspector_->showSelection(nullptr);
                // One time in three a linked picture's file is deleted first, so Break meets a
                // file gone since it was listed.
                if (pick(3) == 0)
                    if (auto* gone = all[pick(all.size())]; gone->isLinked() && gone->filename())
                        kit::FileManager::removeFileAtPath(*gone->filename());
                // Two times in three Break is confirmed with the default button, else cancelled.
                alerts_->pushAnswer(pick(3) ? kit::AlertDefaultReturn : kit::AlertAlternateReturn);
                inspector_->break_(nullptr);
                alerts_->reset();
                break;
            }
            case 4: // sort
                // One of the four sort orders is chosen and applied.
                inspector_->sortPopup()->selectItemAtIndex(int(pick(4)));
                inspector_->sort(inspector_->sortPopup());
                break;
            case 5: { // the document's selection
                std::vector<Item*> chosen;
                // Each picture is chosen one time in three, so the selection may be empty.
                for (PlacedItem* picture : all)
                    if (pick(3) == 0)
                        chosen.push_back(picture);
                document_->selection().setSelection(chosen, nullptr);
                break;
            }
            case 6: // OK
                inspector_->matrix()->selectCellAtRow(int(pick(std::size_t(rows))), 0);
                inspector_->ok(nullptr);
                break;
            default: // a click in the list
                inspector_->matrix()->selectCellAtRow(int(pick(std::size_t(rows))), 0);
                inspector_->singleAction(inspector_->matrix());
                break;
            }
            // The panel is brought up to date with the document before the rows are checked.
            inspector_->inspect(nullptr);
            expectMirrors(label);
            // An ASSERT failure in expectMirrors ends the run, as later steps pick rows assuming
            // they match the list.
            if (HasFatalFailure())
                return;
        }
        // Saved and read again: every held picture comes back whole.
        int held = 0;
        // Held pictures are counted before saving, to compare with the reopened copy.
        for (PlacedItem* picture : pictures())
            held += picture->isLinked() ? 0 : 1;
        const std::string saved = path("run" + std::to_string(seed) + ".syb");
        ASSERT_TRUE(document_->saveFile(saved, false));
        // Read from a copy: the saved file itself would answer this document.
        const std::string copy = write("copy" + std::to_string(seed) + ".syb",
                                       kit::FileManager::contentsAtPath(saved).value_or(""));
        // Opening the copy gives a second document, checked below to differ from document_.
        LayoutDocument* reopened = delegate_->openFile(copy, false);
        ASSERT_NE(reopened, nullptr);
        ASSERT_NE(reopened, document_);
        int heldBack = 0;
        for (GraphicLink* link : reopened->links().linksInfo().links())
            if (auto* picture = dynamic_cast<PlacedItem*>(link); picture && !picture->isLinked()) {
                ++heldBack;
                EXPECT_NE(picture->sourceImage(), nullptr) << "seed " << seed;
            }
        EXPECT_EQ(heldBack, held) << "seed " << seed;
        // Marked unedited so that closing it asks nothing.
        reopened->setEdited(false);
        reopened->close(nullptr);
        // Opening the copy made its view the main one; the delegate is pointed back at document_'s
        // view for the next seed.
        delegate_->setMainPageView(dynamic_cast<PageView*>(document_->display().mainView()));
    }
}

} // namespace
