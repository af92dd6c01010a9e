// The date and time panel: its format tables, its rows of live samples and
// how each way out of its modal run answers.

#include "EditingTestSupport.h"

#include "appkit/CellMatrix.h"
#include "appkit/EventScript.h"
#include "core/FileManager.h"
#include "foundation/Preferences.h"
#include "foundation/ZYNTime.h"
#include "view/FormatTable.h"
#include "view/TimeDateTokenController.h"

#include <cstdlib>
#include <fstream>

namespace {

// Each case feeds raw bytes to readFormatTable and checks two things: the entries it returns, and
// whether it set an error message. A refused input is expected to return no entries at all, never
// a partial list.
TEST(FormatTable, ReadsAnArrayOfStringsAndRefusesAnythingElseWhole)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries;
        bool refused;
    };
    // The NUL case passes an explicit length of 16, so the std::string keeps the zero byte and the
    // text after it; built from the literal alone it would end at the NUL. Text that is not
    // well-formed UTF-8 is expected to be refused whole, while valid UTF-8 comes back unchanged.
    const Case cases[] = {
        {"plain", R"(( "%Y-%m-%d", "%B %D, %Y" ))", {"%Y-%m-%d", "%B %D, %Y"}, false},
        {"comments, bare word, trailing comma", "// dates\n( /* first */ \"%Y\", ISO, )", {"%Y", "ISO"}, false},
        {"escapes", R"(( "a\"b", "c\\d", "e\nf" ))", {"a\"b", "c\\d", "e\nf"}, false},
        {"empty array", "()", {}, false},
        {"UTF-8 kept", "( \"%D. März %Y\" )", {"%D. März %Y"}, false},
        {"nothing", "", {}, true},
        {"unterminated array", R"(( "%Y", "%m")", {}, true},
        {"unterminated string", R"(( "%Y", "%m ))", {}, true},
        {"unterminated comment", R"(( "%Y" /* ))", {}, true},
        {"nested array", R"(( "%Y", ( "%m" ) ))", {}, true},
        {"dictionary entry", R"(( { a = b; } ))", {}, true},
        {"missing comma", R"(( "%Y" "%m" ))", {}, true},
        {"text after", R"(( "%Y" ) x)", {}, true},
        {"unknown escape", R"(( "%Y\q" ))", {}, true},
        {"NUL byte", std::string("( \"%Y\0\", \"%m\" )", 16), {}, true},
        {"Latin-1", "( \"M\xe4rz\" )", {}, true},
        {"overlong UTF-8", "( \"\xc0\xaf\" )", {}, true},
        {"cut UTF-8", "( \"\xe2\x82", {}, true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(readFormatTable(c.bytes, &error), c.entries) << c.name;
        // A non-empty error is the only sign of refusal, and the message is printed with the case
        // name when the check fails.
        EXPECT_EQ(!error.empty(), c.refused) << c.name << ": " << error;
    }
}

TEST(FormatTable, KeepsTheFirstThousandEntriesAndRefusesMoreThanAMebibyte)
{
    // This builds 100000 numbered entries, each with a trailing comma. Each entry is short, so the
    // whole text stays under the byte limit (checked by the ASSERT) and only the entry limit
    // applies.
    std::string many = "(";
    for (int i = 0; i < 100000; ++i)
        many += "\"" + std::to_string(i) + "\",";
    many += ")";
    ASSERT_LE(many.size(), FormatTableMaxBytes);
    std::string error;
    const std::vector<std::string> kept = readFormatTable(many, &error);
    // Entries past FormatTableMaxEntries are dropped rather than refusing the table. The first and
    // last kept are "0" and "999", so file order is preserved. An error mentioning "dropped" is
    // still set even though entries are returned.
    ASSERT_EQ(kept.size(), FormatTableMaxEntries);
    EXPECT_EQ(kept.front(), "0");
    EXPECT_EQ(kept.back(), "999");
    EXPECT_NE(error.find("dropped"), std::string::npos) << error;

    // One string of exactly the limit's size is still read; a byte more is not.
    std::string big = "(\"" + std::string(FormatTableMaxBytes - 4, 'x') + "\")";
    ASSERT_EQ(big.size(), FormatTableMaxBytes);
    EXPECT_EQ(readFormatTable(big).size(), 1u);
    // Inserting one byte inside the string puts the input one byte over the limit. It is then
    // refused whole, not cut short, with an error mentioning "larger".
    big.insert(2, "y");
    EXPECT_TRUE(readFormatTable(big, &error).empty());
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
}

// Sends a function from the modal run's loop, where scripted events for
// the panel can be set up once it exists.
class Driver : public kit::Responder {
public:
    std::string className() const override { return "DatePanelDriver"; }
    explicit Driver(std::function<void()> step) : step_(std::move(step))
    {
        // Registers the action under the same selector that later() sends; it ignores its argument
        // and returns null.
        setAction("drive:", [this](kit::Object*) -> kit::Object* {
            step_();
            return nullptr;
        });
    }
    // Sends drive: after 0.01 s, and only in the modal panel run loop mode. The step therefore
    // runs after runForDocument has entered its modal run and the panel exists. The action uses
    // this, so the Driver must still exist when it fires.
    void later() { performSelector("drive:", nullptr, 0.01, {kit::ModalPanelRunLoopMode}); }

private:
    std::function<void()> step_;
};

class TimeDatePanelTest : public EditingTest {
protected:
    // SetUp points SCRIVLY_RESOURCES at a fresh temporary directory, so tables written by
    // writeTable are the ones the panel reads. It saves the old value for TearDown and clears the
    // runner hook so each test starts with none set.
    void SetUp() override
    {
        EditingTest::SetUp();
        resources_ = kit::FileManager::uniqueTemporaryPath("date-tables");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(resources_));
        const char* old = std::getenv("SCRIVLY_RESOURCES");
        // An unset variable is saved as empty, so TearDown sets it to an empty string.
        oldResources_ = old ? old : "";
        setenv("SCRIVLY_RESOURCES", resources_.c_str(), 1);
        TimeDateTokenController::runner() = nullptr;
    }
    void TearDown() override
    {
        setenv("SCRIVLY_RESOURCES", oldResources_.c_str(), 1);
        (void)kit::FileManager::removeFileAtPath(resources_);
        EditingTest::TearDown();
    }

    void writeTable(const std::string& name, const std::string& bytes)
    {
        // Writes the bytes unchanged, in binary mode, to <name>.table. The temporary stream closes
        // at the end of the statement, so the file is complete before any panel runs.
        std::ofstream(resources_ + "/" + name + ".table", std::ios::binary) << bytes;
    }

    // Collects the sample string shown in each row of the browser's first column, in row order.
    static std::vector<std::string> rows(const TimeDateTokenController& panel)
    {
        std::vector<std::string> out;
        const kit::CellMatrix* matrix = panel.formatBrowser()->matrixInColumn(0);
        for (int r = 0; r < matrix->numberOfRows(); ++r)
            out.push_back(matrix->cellAtRow(r, 0)->stringValue());
        return out;
    }

    std::string resources_;
    std::string oldResources_;
    // Drivers set up from within a run, kept until the test ends.
    std::vector<std::unique_ptr<Driver>> pressers_;
};

TEST_F(TimeDatePanelTest, ThePreferredFormatComesFirstThenEachOfTheTablesNAsALiveSample)
{
    // "<%Y>" is listed twice, and the expected list keeps both copies, so duplicates are not
    // removed.
    writeTable("DateFormats", R"(( "<%Y>", "%m|%Y", "<%Y>" ))");
    writeTable("TimeFormats", R"(( "T%Y" ))");
    struct Case {
        int type;
        std::vector<std::string> table;
        std::string preferred;
    };
    const Case cases[] = {
        {TimeDateTokenController::Date, {"<%Y>", "%m|%Y", "<%Y>"}, document_->preferences()->defaultDateFormat()},
        {TimeDateTokenController::Time, {"T%Y"}, document_->preferences()->defaultTimeFormat()},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.preferred.empty());
        TimeDateTokenController panel;
        std::vector<std::string> seen;
        std::vector<std::string> listed;
        bool buttons = false;
        // The runner stands in for the modal run. It inspects the panel while it is up, and the
        // answer it returns is what runForDocument returns.
        TimeDateTokenController::runner() = [&](TimeDateTokenController& p) {
            seen = rows(p);
            listed = p.formats();
            buttons = p.upButton()->isEnabled() && p.fixButton()->isEnabled() && p.panel()->isVisible();
            return TimeDateTokenController::InsertFixed;
        };
        EXPECT_EQ(panel.runForDocument(document_.get(), c.type), TimeDateTokenController::InsertFixed);
        // N + 1 rows, the preference's first; row 0 is chosen.
        std::vector<std::string> formats{c.preferred};
        formats.insert(formats.end(), c.table.begin(), c.table.end());
        EXPECT_EQ(listed, formats);
        EXPECT_EQ(panel.format(), c.preferred);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        ASSERT_EQ(seen.size(), formats.size());
        // Each row from index 1 on must equal its format rendered with the current local time; row
        // 0 is not compared.
        for (std::size_t i = 1; i < formats.size(); ++i)
            EXPECT_EQ(seen[i], ZYNStrfTime(formats[i], local)) << formats[i];
        EXPECT_TRUE(buttons);
        // The panel is off the screen once runForDocument returns, although the runner never
        // closed it.
        EXPECT_FALSE(panel.panel()->isVisible());
    }
}

TEST_F(TimeDatePanelTest, WithoutAReadableTableOnlyThePreferredFormatIsListed)
{
    const struct {
        const char* name;
        const char* bytes;
    } tables[] = {{"missing", nullptr}, {"unterminated", "( \"%Y\""}, {"nested", "( ( \"%Y\" ) )"}};
    // Each round deletes the table first, so the missing case really has no file and each other
    // case replaces the previous one.
    for (const auto& t : tables) {
        (void)kit::FileManager::removeFileAtPath(resources_ + "/DateFormats.table");
        if (t.bytes)
            writeTable("DateFormats", t.bytes);
        TimeDateTokenController panel;
        std::vector<std::string> listed;
        TimeDateTokenController::runner() = [&](TimeDateTokenController& p) {
            listed = p.formats();
            return TimeDateTokenController::Cancelled;
        };
        // Returning Cancelled from the runner is expected to make runForDocument answer 0.
        EXPECT_EQ(panel.runForDocument(document_.get(), TimeDateTokenController::Date), 0) << t.name;
        EXPECT_EQ(listed, std::vector<std::string>{document_->preferences()->defaultDateFormat()}) << t.name;
        // A table that cannot be read leaves stringTable empty, and only the preference is listed.
        EXPECT_TRUE(panel.stringTable().empty()) << t.name;
    }
    // A kind that is neither date nor time reads no table and has no preference.
    writeTable("DateFormats", R"(( "%Y" ))");
    TimeDateTokenController panel;
    bool enabled = true;
    TimeDateTokenController::runner() = [&](TimeDateTokenController& p) {
        enabled = p.upButton()->isEnabled() || p.fixButton()->isEnabled();
        return TimeDateTokenController::InsertFixed;
    };
    (void)panel.runForDocument(document_.get(), 7);
    EXPECT_TRUE(panel.formats().empty());
    // With no formats listed, both Updating and Fixed stay disabled.
    EXPECT_FALSE(enabled);
}

TEST_F(TimeDatePanelTest, EveryWayOutAnswersAndTakesThePanelOffTheScreen)
{
    writeTable("DateFormats", R"(( "A%Y", "B%Y", "C%Y" ))");
    // Each arrow key is sent as a single UTF-16 unit holding its function-key code.
    const std::u16string down(1, char16_t(kit::DownArrowFunctionKey));
    const std::u16string up(1, char16_t(kit::UpArrowFunctionKey));
    struct Case {
        const char* name;
        // What the user does once the panel is up.
        std::function<void(TimeDateTokenController&)> act;
        int answer;
        std::string format;
    };
    const Case cases[] = {
        {"Return inserts the first row fixed",
         [](TimeDateTokenController& p) { kit::EventScript(*p.panel()).at(0.05).keyDown(u"\r").schedule(); },
         TimeDateTokenController::InsertFixed, document_->preferences()->defaultDateFormat()},
        {"arrows choose the row that Updating inserts",
         [&](TimeDateTokenController& p) {
             // Down, down, down, up moves the selection 0→1→2→3→2. Row 0 is the preference, row 1
             // is "A%Y" and row 2 is "B%Y", which is why the expected format is "B%Y".
             kit::EventScript(*p.panel()).at(0.05).keyDown(down).after(0.05).keyDown(down).after(0.05).keyDown(down)
                 .after(0.05).keyDown(up).schedule();
             kit::Button* button = p.upButton();
             // The click is sent by a second Driver at 0.5 s, after the key events at 0.05–0.2 s,
             // so Updating is pressed once the row is chosen. That Driver is kept in pressers_
             // because its action must still exist when it fires.
             Driver* press = new Driver([button] { button->performClick(); });
             press->performSelector("drive:", nullptr, 0.5, {kit::ModalPanelRunLoopMode});
             pressers_.emplace_back(press);
         },
         TimeDateTokenController::InsertUpdating, "B%Y"},
        {"Escape cancels",
         [](TimeDateTokenController& p) { kit::EventScript(*p.panel()).at(0.05).keyDown(u"\x1b").schedule(); },
         TimeDateTokenController::Cancelled, ""},
        {"another end of the run", [this](TimeDateTokenController&) { app_->stopModalWithCode(7); },
         TimeDateTokenController::Cancelled, ""},
    };
    for (const Case& c : cases) {
        TimeDateTokenController panel;
        // The driver lives only for this round; later() schedules act into the modal run that
        // runForDocument starts next.
        Driver driver([&] { c.act(panel); });
        driver.later();
        // Escape and a stop with an unrecognised code (7) are both expected to give Cancelled and
        // an empty format.
        EXPECT_EQ(panel.runForDocument(document_.get(), TimeDateTokenController::Date), c.answer) << c.name;
        EXPECT_EQ(panel.format(), c.format) << c.name;
        ASSERT_NE(panel.panel(), nullptr);
        EXPECT_FALSE(panel.panel()->isVisible()) << c.name;
    }
}

TEST_F(TimeDatePanelTest, TheRealPanelInsertsFixedTextOrAnUpdatingToken)
{
    writeTable("TimeFormats", R"(( "[%Y]" ))");
    type(flow_, "at ");
    first_->beginEditing(nullptr, view_);
    caretAt(0, 1, 0);
    TimeDateTokenController* current = nullptr;
    // maker replaces the factory that hands out the panel, and current records the panel it made
    // so the drivers can reach it during the run. No runner is set, so the panel's own modal run
    // handles the scripted keys.
    TimeDateFormatPanel::maker() = [&current] {
        auto made = std::make_unique<TimeDateTokenController>();
        current = made.get();
        return made;
    };
    const std::u16string down(1, char16_t(kit::DownArrowFunctionKey));
    // Row 1 is the table's "[%Y]"; Updating is pressed by its button.
    Driver updating([&] {
        // One Down moves from row 0, the preference, to row 1, the table's only entry.
        kit::EventScript(*current->panel()).at(0.05).keyDown(down).schedule();
        kit::Button* button = current->upButton();
        auto* press = new Driver([button] { button->performClick(); });
        press->performSelector("drive:", nullptr, 0.3, {kit::ModalPanelRunLoopMode});
        pressers_.emplace_back(press);
    });
    updating.later();
    first_->insertTime(nullptr, view_);
    const TextWordSpecial* token = nullptr;
    // Scans the first paragraph's words for a time token; if there are several, the last one found
    // is kept.
    for (const auto& word : flow_->paragraphAtIndex(0)->wordList())
        if (word->isSpecialType(TextWordTime))
            token = static_cast<const TextWordSpecial*>(word.get());
    ASSERT_NE(token, nullptr);
    ASSERT_TRUE(token->formatString());
    // An Updating insert keeps the format string in the token instead of fixed text.
    EXPECT_EQ(*token->formatString(), "[%Y]");

    // Down then Return inserts row 1 as Fixed: the text of "[%Y]" rendered with the current time,
    // with no token.
    Driver fixed([&] { kit::EventScript(*current->panel()).at(0.05).keyDown(down).after(0.05).keyDown(u"\r").schedule(); });
    fixed.later();
    first_->insertTime(nullptr, view_);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_NE(text(flow_).find(ZYNStrfTime("[%Y]", local)), std::string::npos) << text(flow_);
    TimeDateTokenController::initialize();
}

} // namespace
