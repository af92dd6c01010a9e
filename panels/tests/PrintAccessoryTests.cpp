// The print panel's accessory: the plates and what they answer, the
// custom colours' list, the views it lends the print panel, and the crop
// marks printing takes from it.

#include "view/tests/EditingTestSupport.h"

#include "panels/PrintAccessory.h"
#include "view/PagePrinting.h"

#include "appkit/Button.h"
#include "appkit/Cell.h"
#include "appkit/CellMatrix.h"
#include "appkit/PrintOperation.h"
#include "appkit/PrintPanel.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "core/Encoding.h"
#include "graphics/PrintInfo.h"

#include <fstream>
#include <sstream>

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search resumes one character past each hit, so overlapping matches count: "aa" in "aaa"
    // counts 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The pages whose clean-up draws crop marks (in registration colour).
int pagesWithCropMarks(const std::string& ps)
{
    int n = 0;
    const std::string begin = "%% BEGIN Layvane page cleanup\n", end = "%% END Layvane page cleanup\n";
    // Each clean-up block runs from a begin marker up to the next end marker. When no end follows,
    // find gives npos and substr takes the rest of the text.
    for (std::size_t at = ps.find(begin); at != std::string::npos; at = ps.find(begin, at + 1)) {
        const std::string cleanup = ps.substr(at, ps.find(end, at) - at);
        if (cleanup.find("\n1 1 1 1 k\n") != std::string::npos)
            ++n;
    }
    return n;
}

// The button of the view with that title.
kit::Button* buttonTitled(kit::View* view, const std::string& title)
{
    // The view itself is checked before its subviews, depth first. A null view fails the cast and
    // stops at the null check, so it gives null.
    if (auto* button = dynamic_cast<kit::Button*>(view); button && button->title() == title)
        return button;
    if (!view)
        return nullptr;
    for (const auto& sub : view->subviews())
        if (kit::Button* found = buttonTitled(sub.get(), title))
            return found;
    return nullptr;
}

class PrintAccessoryTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        PrintAccessory::initialize();
        // The runner is cleared here and in TearDown, so none set in one test carries into
        // another.
        kit::PrintOperation::setPanelRunner(nullptr);
        // Asking the delegate with true makes the accessory. The shared DocumentPanels, asked with
        // false, must return that same object.
        accessory_ = dynamic_cast<PrintAccessory*>(delegate_->printAccessory(true));
        ASSERT_NE(accessory_, nullptr);
        ASSERT_EQ(DocumentPanels::shared().printAccessory(false), accessory_);
        ASSERT_NE(accessory_->matrix(), nullptr);
        ASSERT_NE(accessory_->customList(), nullptr);
    }
    void TearDown() override
    {
        kit::PrintOperation::setPanelRunner(nullptr);
        EditingTest::TearDown();
    }

    void choosePlate(int tag)
    {
        // Selecting the cell alone does not change the plate; selectPlate with the matrix as
        // sender does, as a click would.
        ASSERT_TRUE(accessory_->matrix()->selectCellWithTag(tag));
        accessory_->selectPlate(accessory_->matrix());
    }
    int rows() const { return accessory_->customList()->numberOfRows(); }
    std::string rowTitle(int row) const
    {
        const kit::Cell* cell = accessory_->customList()->cellAtRow(row, 0);
        // "(none)" stands for a row with no cell, so a missing row shows in the failure message
        // rather than crashing.
        return cell ? cell->stringValue() : "(none)";
    }

    // Runs the steps, one a timer of the print panel's modal loop, the last
    // pressing Print.
    void whileThePanelRuns(std::vector<std::function<void(kit::PrintPanel&)>> steps)
    {
        // The timers go into ModalPanelRunLoopMode, so they fire only while the print panel's
        // modal loop runs. This must therefore be called before printDocument. Steps fire 0.2 s
        // apart; with three steps they fire at 0.2, 0.4 and 0.6, and the one at 0.6 also presses
        // Print, which ends the panel.
        kit::PrintPanel::install();
        double at = 0.2;
        for (std::size_t i = 0; i < steps.size(); ++i, at += 0.2) {
            const bool last = i + 1 == steps.size();
            // Each step is copied into its timer because steps is a local that is gone when the
            // timers fire.
            auto step = steps[i];
            auto timer = kit::Timer::timerWithTimeInterval(at, [step, last](kit::Timer&) {
                kit::PrintPanel& panel = *kit::PrintPanel::sharedPrintPanel();
                step(panel);
                if (last)
                    panel.printButton()->performClick();
            }, false);
            kit::RunLoop::currentRunLoop().addTimer(timer, kit::ModalPanelRunLoopMode);
        }
    }

    PrintAccessory* accessory_ = nullptr;
};

TEST_F(PrintAccessoryTest, PlatesSetTheAngleTheListAndTheirNameAndCode)
{
    document_->addCustomColor("PANTONE 185");
    document_->addCustomColor("Sky");
    struct Case {
        int tag;
        // The angle field is set to 33 before each choice; a plate with -1 leaves it at 33. Only
        // Custom fills the list, with the document's two colours, and choosing Custom again after
        // Yellow shows the first colour again.
        float angle; // -1: left as it was
        int rows;
        int code;
        const char* plate;
    };
    const Case cases[] = {
        {PrintAccessory::Cyan, 105, 0, 101, "processcyan"},
        {PrintAccessory::Magenta, 75, 0, 102, "processmagenta"},
        {PrintAccessory::Custom, -1, 2, 105, "PANTONE 185"},
        {PrintAccessory::Yellow, 90, 0, 103, "processyellow"},
        {PrintAccessory::Custom, -1, 2, 105, "PANTONE 185"},
        {PrintAccessory::Black, 45, 0, 104, "processblack"},
        {PrintAccessory::Proof, -1, 0, 0, "proof"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        accessory_->halftoneAngleField()->setStringValue("33");
        choosePlate(c.tag);
        EXPECT_FLOAT_EQ(accessory_->halftoneAngle(), c.angle < 0 ? 33.0f : c.angle);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(accessory_->plateCode(), c.code);
        EXPECT_EQ(accessory_->currentPlate(), c.plate);
    }
    // The second custom colour, chosen in the list, is the plate.
    choosePlate(PrintAccessory::Custom);
    EXPECT_EQ(rowTitle(0), "PANTONE 185");
    EXPECT_EQ(rowTitle(1), "Sky");
    // Choosing a row in the list changes the plate while Custom is chosen.
    accessory_->customList()->selectCellAtRow(1, 0);
    EXPECT_EQ(accessory_->currentPlate(), "Sky");
    // No colour to choose: black.
    accessory_->clearCustomColors();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(accessory_->currentPlate(), "processblack");
    // Back to the first plate, colour preview off.
    accessory_->resetCurrentPlate();
    EXPECT_EQ(accessory_->plateCode(), 101);
    EXPECT_FALSE(accessory_->colorPreview());
}

TEST_F(PrintAccessoryTest, CustomColourNamesAreListedOnceAndShownAsUTF8)
{
    struct Case {
        const char* name;
        int rowsAfter;
    };
    // A repeated name and an empty name add no row. After every add the first row stays selected.
    const Case cases[] = {
        {"PANTONE 185", 1},
        {"PANTONE 185", 1}, // the same name again
        {"", 1},            // nothing to print or choose
        {"Sky", 2},
        {"Caf\xE9 cr\xE8me", 3}, // not UTF-8: the documents' set
        {"Café", 4},
        {"Sky", 4},
    };
    for (const Case& c : cases) {
        accessory_->addCustomColor(c.name);
        EXPECT_EQ(rows(), c.rowsAfter) << c.name;
        EXPECT_EQ(accessory_->customList()->selectedRow(), 0);
    }
    EXPECT_EQ(rowTitle(0), "PANTONE 185");
    // A name that is not UTF-8 is converted from the NeXTSTEP set for display only.
    EXPECT_EQ(rowTitle(2), kit::toUTF8(kit::Encoding::NeXTSTEP, "Caf\xE9 cr\xE8me"));
    EXPECT_TRUE(kit::isWellFormedUTF8(rowTitle(2)));
    EXPECT_EQ(rowTitle(3), "Café");
    // The plate keeps the name as the document gave it.
    ASSERT_TRUE(accessory_->matrix()->selectCellWithTag(PrintAccessory::Custom));
    accessory_->customList()->selectCellAtRow(2, 0);
    // The plate keeps the original bytes, not the converted title.
    EXPECT_EQ(accessory_->currentPlate(), "Caf\xE9 cr\xE8me");
    // A document's list with a name twice (as read from two files) lists it once.
    accessory_->clearCustomColors();
    document_->addCustomColor("Sky");
    document_->addCustomColor("Sea");
    // The list is reloaded from the document's Sky and Sea; adding Sea again leaves two rows.
    accessory_->loadCustomColors();
    accessory_->addCustomColor("Sea");
    EXPECT_EQ(rows(), 2);
}

TEST_F(PrintAccessoryTest, SeparationControlsAnswerButStayDisabled)
{
    // The separation controls start disabled, while crop marks and bleed do not.
    for (kit::Control* control : std::initializer_list<kit::Control*>{
             accessory_->matrix(), accessory_->customList(), accessory_->emulsionMatrix(), accessory_->checkMatrix(),
             accessory_->halftoneFreqField(), accessory_->halftoneAngleField()}) {
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_TRUE(accessory_->cropMarksSwitch()->isEnabled());
    EXPECT_TRUE(accessory_->bleedSwitch()->isEnabled());
    EXPECT_EQ(accessory_->useDetails(), 1);
    accessory_->enableDetails(true);
    EXPECT_TRUE(accessory_->halftoneFreqField()->isEnabled());
    EXPECT_TRUE(accessory_->emulsionMatrix()->isEnabled());
    // A switch in its default off state passed to toggleDetails disables the details again.
    kit::Button off;
    off.setButtonType(kit::ButtonType::Switch);
    accessory_->toggleDetails(&off);
    EXPECT_FALSE(accessory_->halftoneFreqField()->isEnabled());
    EXPECT_FALSE(accessory_->checkMatrix()->isEnabled());
    // A text that is not a usable number reads as 0.
    accessory_->halftoneFreqField()->setStringValue("nan");
    EXPECT_EQ(accessory_->halftoneFreq(), 0.0f);
    accessory_->halftoneFreqField()->setStringValue("133");
    EXPECT_EQ(accessory_->halftoneFreq(), 133.0f);
}

TEST_F(PrintAccessoryTest, WithoutItsInterfaceFileEverythingIsOff)
{
    // An accessory never loaded from its interface file has no controls. Every getter falls back
    // to off, zero or black, and the last three calls must not fail without views.
    PrintAccessory plain;
    plain.init();
    plain.awakeFromNib();
    EXPECT_EQ(plain.cropMarks(), 0);
    EXPECT_EQ(plain.bleed(), 0);
    EXPECT_EQ(plain.negative(), 0);
    EXPECT_EQ(plain.emulsionDown(), 0);
    EXPECT_FALSE(plain.colorPreview());
    EXPECT_EQ(plain.useDetails(), 1);
    EXPECT_EQ(plain.plateCode(), 0);
    EXPECT_EQ(plain.currentPlate(), "processblack");
    EXPECT_EQ(plain.halftoneFreq(), 0.0f);
    EXPECT_EQ(plain.view(), nullptr);
    plain.addCustomColor("Sky");
    plain.selectPlate(nullptr);
    plain.displayView(nullptr);
}

// Two prints through the panel: the accessory's view is shown in both, the
// crop marks chosen there print, the Options view comes and goes, and the
// views outlive every print (AddressSanitizer sees any freed view used).
TEST_F(PrintAccessoryTest, ItsViewSurvivesTwoPrintsAndItsCropMarksPrint)
{
    const std::string out = folder_ + "/marks.ps";
    document_->pageList().setPaperSize(kit::makeSize(792, 1008));
    document_->settings().setPrintSettings(std::make_shared<kit::PrintInfo>());
    // The print is saved to this file so that its PostScript can be read back.
    document_->settings().printSettings()->setSavePath(out);
    kit::View* small = accessory_->viewSmall();
    kit::View* large = accessory_->viewLarge();
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);

    std::vector<kit::View*> shown;
    // One step: record the accessory view the panel shows, turn crop marks on, then press Print.
    whileThePanelRuns({[&](kit::PrintPanel& panel) {
        shown.push_back(panel.accessoryView());
        accessory_->cropMarksSwitch()->performClick();
    }});
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_EQ(accessory_->cropMarks(), 1);
    std::string ps = readFile(out);
    // Three page clean-up blocks, each with the crop-mark colour marker.
    EXPECT_EQ(countOf(ps, "%% BEGIN Layvane page cleanup\n"), 3u);
    EXPECT_EQ(pagesWithCropMarks(ps), 3);

    // Options: the large view, whose switches follow the small one's; then
    // Fewer. Each takes effect a moment after its button.
    whileThePanelRuns({[&](kit::PrintPanel& panel) {
                           shown.push_back(panel.accessoryView());
                           ASSERT_NE(buttonTitled(small, "Options…"), nullptr);
                           buttonTitled(small, "Options…")->performClick();
                       },
                       [&](kit::PrintPanel& panel) {
                           shown.push_back(panel.accessoryView());
                           kit::Button* twin = buttonTitled(large, "Crop marks");
                           ASSERT_NE(twin, nullptr);
                           EXPECT_EQ(twin->state(), 1);
                           buttonTitled(large, "Bleed")->performClick();
                           buttonTitled(large, "Fewer")->performClick();
                       },
                       [&](kit::PrintPanel& panel) { shown.push_back(panel.accessoryView()); }});
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_EQ(shown, (std::vector<kit::View*>{small, small, large, small}));
    EXPECT_EQ(accessory_->bleed(), 1);
    ps = readFile(out);
    // Bleed, turned on in the large view, is set once for each of the three pages.
    EXPECT_EQ(countOf(ps, " true setbleed\n"), 3u);
    EXPECT_EQ(pagesWithCropMarks(ps), 3);

    // Both views are whole and still the accessory's.
    EXPECT_EQ(kit::PrintPanel::sharedPrintPanel()->accessoryView(), small);
    EXPECT_NE(buttonTitled(small, "Options…"), nullptr);
    EXPECT_EQ(large->superview(), nullptr);
    EXPECT_NE(buttonTitled(large, "Fewer"), nullptr);
}

} // namespace
