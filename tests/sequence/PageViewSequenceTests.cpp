// The page-view sequence over many seeds. Each block of the suite runs every
// seed of its residue; SCRIVLY_VIEW_SEQUENCE_SEEDS sets how many seeds in
// all (a few hundred by default), SCRIVLY_VIEW_SEQUENCE_FROM the first and
// SCRIVLY_VIEW_SEQUENCE_STEPS the length of each sequence; the Graphics
// pane's sequences take SCRIVLY_VIEW_SEQUENCE_PANE_SEEDS and _PANE_FROM. A
// failure shrinks to the shortest sequence that still breaks the same
// invariant and is reported with its steps; with SCRIVLY_VIEW_SEQUENCE_SURVEY
// set each failure is one line, unshrunk.

#include "PageViewSequence.h"
#include "SequenceSandbox.h"

#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "core/Alert.h"
#include "appkit/FilePanelHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int Blocks = 8;

long setting(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    const long parsed = std::strtol(value, &end, 10);
    return end && *end == '\0' && parsed >= 0 ? parsed : fallback;
}

class PageViewSequenceTest : public SequenceSandbox<::testing::TestWithParam<int>> {
protected:
    PageViewSequenceTest() : SequenceSandbox("view-sequence") {}
};

// A failure in one line: the invariant, how it broke and, where a step
// broke it, the step's last line.
std::string surveyLine(long seed, const viewsequence::Result& result)
{
    std::string line = "seed " + std::to_string(seed) + ": " + result.invariant + ": " +
                       result.failure.substr(0, result.failure.find('\n'));
    if (result.invariant == "step" && !result.trace.empty())
        line += " [after: " + result.trace.back() + "]";
    return line;
}

TEST_P(PageViewSequenceTest, UndoRedoAndReopenGiveBackTheDocument)
{
    const long seeds = setting("SCRIVLY_VIEW_SEQUENCE_SEEDS", 240);
    const long from = setting("SCRIVLY_VIEW_SEQUENCE_FROM", 0);
    const int steps = int(setting("SCRIVLY_VIEW_SEQUENCE_STEPS", 30));
    int failures = 0;
    for (long seed = from + GetParam(); seed < from + seeds; seed += Blocks) {
        const viewsequence::Sequence sequence = viewsequence::sequenceForSeed(std::uint64_t(seed), steps);
        const viewsequence::Result result = viewsequence::run(sequence, folder_);
        if (!result.failed())
            continue;
        // A survey of many seeds: each failure in one line, unshrunk.
        if (setting("SCRIVLY_VIEW_SEQUENCE_SURVEY", 0)) {
            ADD_FAILURE() << surveyLine(seed, result);
            continue;
        }
        viewsequence::Result shrunk;
        const viewsequence::Sequence shortest = viewsequence::shrink(sequence, folder_, &shrunk);
        ADD_FAILURE() << "seed " << seed << ": " << viewsequence::report(shortest, shrunk);
        // A few shrunk failures say enough.
        if (++failures >= 3)
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PageViewSequenceTest, ::testing::Range(0, Blocks));

// Items changed through the Graphics pane among the other item commands:
// every change undoes and redoes, and the document reopens the same.
TEST_F(PageViewSequenceTest, GraphicsPaneChangesUndoAndReopen)
{
    const long seeds = setting("SCRIVLY_VIEW_SEQUENCE_PANE_SEEDS", 24);
    const long from = setting("SCRIVLY_VIEW_SEQUENCE_PANE_FROM", 0);
    const int steps = int(setting("SCRIVLY_VIEW_SEQUENCE_STEPS", 30));
    int failures = 0;
    // The pane must have had items to change.
    int paneChanges = 0;
    for (long seed = from; seed < from + seeds; ++seed) {
        const viewsequence::Sequence sequence = viewsequence::graphicsPaneSequenceForSeed(std::uint64_t(seed), steps);
        const viewsequence::Result result = viewsequence::run(sequence, folder_);
        for (const std::string& line : result.trace)
            if (line.find("graphics pane:") != std::string::npos && line.find("(0 selected)") == std::string::npos)
                ++paneChanges;
        if (!result.failed())
            continue;
        if (setting("SCRIVLY_VIEW_SEQUENCE_SURVEY", 0)) {
            ADD_FAILURE() << surveyLine(seed, result);
            continue;
        }
        viewsequence::Result shrunk;
        const viewsequence::Sequence shortest = viewsequence::shrink(sequence, folder_, &shrunk);
        ADD_FAILURE() << "seed " << seed << ": " << viewsequence::report(shortest, shrunk);
        if (++failures >= 3)
            break;
    }
    EXPECT_GT(paneChanges, seeds);
}

// A named paragraph style made, applied to the second paragraph through the
// styles list, and deleted: the application is a record of the stack, and
// the invariants hold.
TEST_F(PageViewSequenceTest, ANamedParagraphStyleMadeAppliedAndDeleted)
{
    constexpr std::uint8_t Style = 41;
    viewsequence::Sequence sequence;
    for (std::uint8_t choice : {0, 2, 1}) {
        viewsequence::Step step;
        step.op = Style;
        step.arg[0] = 1;
        step.arg[6] = choice;
        sequence.steps.push_back(step);
    }
    const viewsequence::Result result = viewsequence::run(sequence, folder_);
    EXPECT_FALSE(result.failed()) << viewsequence::report(sequence, result);
    const std::string trace = viewsequence::report(sequence, result);
    EXPECT_NE(trace.find("new paragraph style"), std::string::npos) << trace;
    EXPECT_NE(trace.find("apply the paragraph style \"New Style\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("delete the paragraph style \"New Style\""), std::string::npos) << trace;
    EXPECT_EQ(trace.find("no record made"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("could not be edited"), std::string::npos) << trace;
}

} // namespace

// A sequence as a failure report gives it ("as code: {op,b1,...,b8} ..."),
// in SCRIVLY_VIEW_SEQUENCE_CODE, run once with its trace; the document is a
// word processor's unless SCRIVLY_VIEW_SEQUENCE_LAYOUT is set. Nothing runs
// without it.
TEST_F(PageViewSequenceTest, TheSequenceGivenAsCode)
{
    const char* code = std::getenv("SCRIVLY_VIEW_SEQUENCE_CODE");
    if (!code || !*code)
        GTEST_SKIP() << "no SCRIVLY_VIEW_SEQUENCE_CODE";
    viewsequence::Sequence sequence;
    sequence.wordProcessor = !setting("SCRIVLY_VIEW_SEQUENCE_LAYOUT", 0);
    for (const char* at = std::strchr(code, '{'); at; at = std::strchr(at + 1, '{')) {
        viewsequence::Step step;
        char* end = nullptr;
        step.op = std::uint8_t(std::strtol(at + 1, &end, 10));
        for (int i = 0; i < 8 && end && *end == ','; ++i)
            step.arg[i] = std::uint8_t(std::strtol(end + 1, &end, 10));
        sequence.steps.push_back(step);
    }
    const viewsequence::Result result = viewsequence::run(sequence, folder_);
    EXPECT_FALSE(result.failed()) << viewsequence::report(sequence, result);
}
