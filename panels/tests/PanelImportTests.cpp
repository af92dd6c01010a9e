// The import options panel (its scale kept in bounds, its modal run, and
// the placing alert's Options button that opens it) and the information
// panel's hidden actions.

#include "view/tests/EditingTestSupport.h"

#include "panels/PanelImport.h"
#include "panels/PanelInfo.h"

#include "appkit/Button.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "core/Bundle.h"
#include "core/EventState.h"
#include "core/FileManager.h"
#include "graphics/RecordingContext.h"
#include "items/PlacedItem.h"

#include <optional>
#include <cmath>
#include <fstream>
#include <set>
#include "view/PageClipboardCommands.h"

namespace {

class PanelImportTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        PanelImport::initialize();
        PanelInfo::initialize();
        // Created here through the delegate; the check below finds the same panel through the
        // shared registry without creating one.
        panel_ = dynamic_cast<PanelImport*>(delegate_->importPanel(true));
        ASSERT_NE(panel_, nullptr);
        ASSERT_EQ(DocumentPanels::shared().importPanel(false), panel_);
    }

    // The work, from a timer of the panel's modal loop.
    static void whileModal(std::function<void()> work)
    {
        // Registered only in the modal-panel mode, so the work runs after runModal has started the
        // panel's loop rather than before it.
        auto timer = kit::Timer::timerWithTimeInterval(0.2, [work](kit::Timer&) { work(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(timer, kit::ModalPanelRunLoopMode);
    }

    PanelImport* panel_ = nullptr;
};

TEST_F(PanelImportTest, TheScaleIsKeptFromOneToAThousandPerCent)
{
    // Each case gives the text typed into the field, the scale it must read as, and the text the
    // field must show after the read.
    struct Case {
        const char* typed;
        float scale;
        const char* shown; // afterwards
    };
    // In-range values keep their text as typed, even " 42 " with its spaces. Out-of-range values
    // are clamped and written back: "0.5" becomes 1 and "5000" becomes 1000. Text that is not a
    // number, such as "nan", "", "12abc" or "1,5", falls back to 100.
    const Case cases[] = {
        {"100", 100, "100"},    {"250.5", 250.5f, "250.5"}, {" 42 ", 42, " 42 "},  {"1", 1, "1"},
        {"1000", 1000, "1000"}, {"0", 1, "1"},              {"-5", 1, "1"},        {"0.5", 1, "1"},
        {"5000", 1000, "1000"}, {"1e40", 1000, "1000"},     {"inf", 1000, "1000"}, {"-inf", 1, "1"},
        {"nan", 100, "100"},    {"NaN", 100, "100"},        {"abc", 100, "100"},   {"", 100, "100"},
        {"12abc", 100, "100"},  {"1,5", 100, "100"},
    };
    for (const Case& c : cases) {
        panel_->scaleField()->setStringValue(c.typed);
        const float scale = panel_->importScale();
        // Checked apart from the equality below, so that a NaN result is reported as a NaN.
        EXPECT_FALSE(std::isnan(scale)) << c.typed;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.typed;
        EXPECT_EQ(panel_->scaleField()->stringValue(), c.shown) << c.typed;
        // Read again: the same, and nothing more is written.
        EXPECT_FLOAT_EQ(panel_->importScale(), c.scale) << c.typed;
        EXPECT_EQ(panel_->scaleField()->stringValue(), c.shown) << c.typed;
    }
}

TEST_F(PanelImportTest, OKAnswersOneAndCancelZeroAndThePanelGoes)
{
    struct Case {
        bool ok;
        int code;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        bool shown = false;
        whileModal([&] {
            // Recorded inside the timer, which shows the panel was on screen while its modal loop
            // ran.
            shown = panel_->isVisible();
            panel_->lockSwitch()->performClick();
            (c.ok ? panel_->okButton() : panel_->cancelButton())->performClick();
        });
        // OK must end the run with 1 and Cancel with 0; each case's work clicks the lock switch
        // once.
        EXPECT_EQ(panel_->runModal(), c.code);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(panel_->isVisible());
    }
    // Two clicks on the switch: off again.
    EXPECT_FALSE(panel_->importLock());
    // The above and centre options are not touched by these runs and keep these values.
    EXPECT_FALSE(panel_->importAbove());
    EXPECT_TRUE(panel_->importCenter());
}

// The alert about a PostScript file of several pages: Options opens the
// panel, and what OK takes there places the pages.
TEST_F(PanelImportTest, ThePlacingAlertsOptionsButtonOpensThePanel)
{
    // Two pages with a 200-point-wide bounding box, so a picture at 100 per cent is 200 wide.
    const std::string path = folder_ + "/two.ps";
    std::ofstream(path) << "%!PS-Adobe-3.0\n%%Pages: 2\n%%BoundingBox: 0 0 200 100\n%%EndComments\n%%EndProlog\n"
                           "%%Page: 1 1\n0 0 moveto 200 100 lineto stroke\nshowpage\n"
                           "%%Page: 2 2\n0 100 moveto 200 0 lineto stroke\nshowpage\n%%Trailer\n%%EOF\n";
    struct Case {
        const char* scale;
        bool ok;
        float width; // of each page's picture
        bool locked;
    };
    // Each case builds on the options left by the one before. 50 per cent gives 200 × 0.5 = 100
    // wide, and the first switch click locks. "nan" reads as 100 per cent, so 200 wide, and the
    // second click unlocks. Cancel drops its 5000 and its third click, keeping 200 wide and
    // unlocked.
    const Case cases[] = {
        {"50", true, 100, true},
        {"nan", true, 200, false}, // the lock switch clicked off again
        {"5000", false, 200, false}, // cancelled: the options before
    };
    // Pictures already counted, so each case looks only at what its own import placed.
    std::set<const Item*> seen;
    // The pictures placed on the page since the last look.
    const auto newPictures = [&](Page* page) {
        std::vector<PlacedItem*> found;
        for (const auto& item : page->pageItems())
            if (auto* picture = dynamic_cast<PlacedItem*>(item.get()); picture && seen.insert(picture).second)
                found.push_back(picture);
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Answers are taken in order: the first alert gets Options, which runs the panel, and the
        // alert shown again gets Import. That is why exactly two alerts are expected.
        alerts_->pushAnswer(kit::AlertAlternateReturn); // Options...
        alerts_->pushAnswer(kit::AlertDefaultReturn);   // Import
        bool ran = false;
        whileModal([&] {
            ran = true;
            panel_->scaleField()->setStringValue(c.scale);
            panel_->lockSwitch()->performClick();
            (c.ok ? panel_->okButton() : panel_->cancelButton())->performClick();
        });
        const std::size_t alertsBefore = alerts_->shown().size();
        ASSERT_TRUE(view_->clipboardCommands()._importFiles({path}, false, pages_[0], nullptr, false, {}));
        EXPECT_TRUE(ran);
        EXPECT_EQ(alerts_->shown().size(), alertsBefore + 2);
        for (int page = 0; page < 2; ++page) {
            const std::vector<PlacedItem*> pictures = newPictures(pages_[std::size_t(page)]);
            ASSERT_EQ(pictures.size(), 1u) << page;
            // Allows half a point of rounding in the scaled frame.
            EXPECT_NEAR(pictures[0]->frame().size.width, c.width, 0.5) << page;
            EXPECT_EQ(pictures[0]->isLocked(), c.locked) << page;
        }
    }
}

TEST_F(PanelImportTest, TheInformationPanelsHiddenActionsNeedAlternate)
{
    auto* info = dynamic_cast<PanelInfo*>(delegate_->infoPanel(true));
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->versionText(), nullptr);
    // Whatever the panel sends is captured here as recorded operations instead of being drawn.
    kit::RecordingContext context;
    kit::DrawContext::setCurrent(&context);
    // None of the files ships: with or without Alternate nothing is sent.
    for (unsigned flags : {0u, unsigned(kit::AlternateKeyMask)}) {
        kit::setCurrentEventModifierFlags(flags);
        info->hackDock(nullptr);
        info->hackMelt(nullptr);
        info->hackFling(nullptr);
    }
    EXPECT_TRUE(context.ops().empty());

    // A file of the resources goes unchanged, up to 1 MiB.
    const std::string resources = folder_ + "/resources";
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(resources));
    // The suites after this one in the same process find the real resources
    // again, whichever way this one ends.
    struct RestoredResources {
        std::optional<std::string> before;
        RestoredResources()
        {
            if (const char* value = std::getenv("SCRIVLY_RESOURCES"))
                before = value;
        }
        ~RestoredResources()
        {
            if (before)
                setenv("SCRIVLY_RESOURCES", before->c_str(), 1);
            else
                unsetenv("SCRIVLY_RESOURCES");
        }
    } restoredResources;
    setenv("SCRIVLY_RESOURCES", resources.c_str(), 1);
    // The bundle's resource path follows the variable, so the panel now reads from the temporary
    // folder.
    ASSERT_EQ(kit::Bundle::resourcePath(), resources);
    struct Case {
        const char* name;
        std::size_t size; // 0: not written
        bool sent;
    };
    // A file of exactly MaxHackSize bytes is sent, and one byte more is refused. A missing file, a
    // name climbing out with "../", and an empty name send nothing.
    const Case cases[] = {
        {"hack-small-test.eps", 64, true},
        {"hack-limit-test.eps", PanelInfo::MaxHackSize, true},
        {"hack-large-test.eps", PanelInfo::MaxHackSize + 1, false},
        {"hack-missing-test.eps", 0, false},
        {"../outside.eps", 0, false},
        {"", 0, false},
    };
    // The file outside the resources exists, so the "../" case is refused for leaving the folder,
    // not for being absent.
    std::ofstream(folder_ + "/outside.eps") << "%!PS\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = resources + "/" + c.name;
        std::string bytes;
        if (c.size) {
            // The contents are size bytes of '%' ending in a newline; a sent file must come
            // through byte for byte.
            bytes.assign(c.size, '%');
            bytes[c.size - 1] = '\n';
            std::ofstream(path, std::ios::binary) << bytes;
        }
        // Cleared per case so that the count of one operation belongs to this name alone.
        context.clear();
        EXPECT_EQ(info->sendHackToServer(c.name), c.sent);
        if (c.sent) {
            ASSERT_EQ(context.ops().size(), 1u);
            EXPECT_EQ(context.ops()[0].text, bytes);
        } else {
            EXPECT_TRUE(context.ops().empty());
        }
        if (c.size)
            std::remove(path.c_str());
    }
    // Resets the global context and modifier flags that later tests would otherwise inherit.
    kit::DrawContext::setCurrent(nullptr);
    kit::setCurrentEventModifierFlags(0);
}

} // namespace
