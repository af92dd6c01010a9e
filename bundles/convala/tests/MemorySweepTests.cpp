// Memory refused at every point of an open, a Place, a paste and a copy:
// wherever the refusal comes, the command ends with its alert and the text
// it worked on exactly as it was (or it finishes whole), and the letter
// open beside it keeps every word. The refusal comes once, at one point
// (AllocationRefusal), and each run moves it one allocation on, until a
// run meets it no more.

#include "AllocationLimit.h"

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"

#include "core/FileManager.h"
#include "core/MainQueue.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "foundation/StyleChar.h"
#include "graphics/Font.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextPoint.h"
#include "text/TextSelection.h"
#include "view/PageClipboardCommands.h"
#include "view/PageView.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using convala_test::AllocationRefusal;

namespace {

// Every word's bytes as the flow holds them, its spaces included, and the
// paragraphs on lines of their own: two words run together, a space lost or
// a word left out shows.
std::string exactText(const LayoutDocument& document)
{
    std::string text;
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList()) {
            for (int i = 0; i < paragraph->wordCount(); ++i)
                if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial())
                    text.append(word->text(), std::size_t(word->length())) += '/';
            text += "|\n";
        }
    return text;
}

// exactText with the font in force wherever it changes: a letter that came
// back in another style shows.
std::string styledText(const LayoutDocument& document)
{
    std::string text;
    for (TextFlow* flow : document.flows()) {
        const StyleChar* was = nullptr;
        for (int p = 0; p < flow->paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow->paragraphAtIndex(p);
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                const TextWord* word = paragraph->wordAtIndex(w);
                if (!word || word->isSpecial())
                    continue;
                for (int l = 0; l < word->length(); ++l) {
                    textPoint at{p, w, l};
                    const StyleChar* style = flow->styleCharAt(&at);
                    const kit::Font* font = style ? style->font() : nullptr;
                    const kit::Font* before = was ? was->font() : nullptr;
                    if (font != before)
                        text += "<" + (font ? font->fontName() : std::string("none")) + ">";
                    was = style;
                    text += char(word->text()[l]);
                }
                text += '/';
            }
            text += "|\n";
        }
    }
    return text;
}

// styledText less its empty words: editing at a header's or footer's marker
// makes one for the caret, which the text kept for a failed paste's
// take-back holds (a word ends each '/', so an empty one shows as a '/' at
// the start of a line or after another).
std::string withoutEmptyWords(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '/' || (!out.empty() && out.back() != '\n' && out.back() != '/'))
            out += c;
    return out;
}

const std::string Typed = "keep1 DROP1 DROP2 keep2\nSecond line stays.";

// The suite takes every few points of a long sweep, each case from an
// offset of its own. SCRIVLY_SWEEP_EVERY_POINT=1 takes every point of every
// case instead (hours under the sanitizers), and =k/n the points k, k+n,
// k+2n... of every case, so that n runs share them.
struct EveryPoint {
    bool asked = false;
    std::size_t stride = 1;
    std::size_t offset = 0;
};

EveryPoint everyPoint()
{
    EveryPoint every;
    const char* asked = std::getenv("SCRIVLY_SWEEP_EVERY_POINT");
    if (!asked || !*asked || std::string(asked) == "0")
        return every;
    every.asked = true;
    unsigned long offset = 0, stride = 0;
    if (std::sscanf(asked, "%lu/%lu", &offset, &stride) == 2 && stride > 0 && offset < stride) {
        every.stride = stride;
        every.offset = offset;
    }
    return every;
}

// What an every-point run met, for its report.
void tellSwept(const std::string& what, std::size_t points, int ended)
{
    if (everyPoint().asked)
        std::printf("swept %s: %zu points, %d ended the command\n", what.c_str(), points, ended);
}

// A file opened or placed: its name and bytes.
struct SweptFile {
    const char* name;
    const char* bytes;
};

// Selections of the first line: whole words with their spaces, up to a
// word's last letter (its space stays), from inside a word.
const struct Selection {
    const char* name;
    textPoint from;
    textPoint to;
} selections[] = {
    {"whole words", {0, 1, 0}, {0, 3, 0}},
    {"up to a word's end", {0, 1, 0}, {0, 2, 5}},
    {"from inside a word", {0, 0, 3}, {0, 2, 3}},
};

class MemorySweep : public ConvalaWordProcessorTest {
protected:
    ScrivlyDocument* typed(const std::string& text)
    {
        ScrivlyDocument* document = newDocument();
        typeText(*document, text);
        document->setEdited(true);
        return document;
    }

    static TextItem* mainColumn(ScrivlyDocument& document)
    {
        return document.mainTextItemForPage(document.pageList().pageAt(0));
    }

    static PageView* viewOf(ScrivlyDocument& document)
    {
        return dynamic_cast<PageView*>(document.display().mainView());
    }

    void closeQuietly(LayoutDocument* document)
    {
        document->setEdited(false);
        document->close(nullptr);
        kit::MainQueue::drain();
    }

    bool told(const char* title, const char* message) const
    {
        return alerts_->shown().size() == 1 && alerts_->shown()[0].title == delegate_->valueForStringKey(title) &&
               alerts_->shown()[0].message == delegate_->valueForStringKey(message);
    }

    // The step with the refusal at each point in turn, from the first,
    // until a run meets it no more; the number of runs that met it. A long
    // sweep may take every stride-th point from an offset.
    static int sweep(const std::function<bool(std::size_t)>& step, std::size_t stride = 1, std::size_t offset = 0)
    {
        int met = 0;
        for (std::size_t point = offset; step(point); point += stride)
            ++met;
        return met;
    }

    struct Target {
        const char* name;
        textPoint from;
        textPoint to;
        bool selected;
    };

    // Each file placed at the target with the refusal at every stride-th
    // point, the first case from the offset and each next one from the
    // point after.
    void placeEach(const std::vector<Target>& targets, std::size_t stride, std::size_t offset)
    {
        ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
        const std::string letterText = exactText(*letter);
        const SweptFile files[] = {
            {"placed.rtf", "{\\rtf1\\ansi {\\b Placed} words\\par and more}"},
            {"placed.txt", "Placed words\nand more\n"},
        };
        const EveryPoint every = everyPoint();
        if (every.asked) {
            stride = every.stride;
            offset = every.offset;
        }
        for (const SweptFile& file : files) {
            SCOPED_TRACE(file.name);
            const std::string path = this->path(file.name);
            ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, file.bytes));
            for (const Target& where : targets) {
                SCOPED_TRACE(where.name);
                placeSwept(path, where, stride, offset, *letter, letterText);
                if (!every.asked)
                    offset = (offset + 1) % stride;
            }
        }
    }

    void placeSwept(const std::string& path, const Target& where, std::size_t stride, std::size_t offset,
                    ScrivlyDocument& letter, const std::string& letterText)
    {
        ScrivlyDocument* target = nullptr;
        std::string before;
        int placed = 0;
        const int met = sweep([&](std::size_t point) {
            SCOPED_TRACE(point);
            if (!target) {
                target = typed(Typed);
                before = styledText(*target);
            }
            TextItem* column = mainColumn(*target);
            PageView* view = viewOf(*target);
            view->beginEditingItem(column);
            if (where.selected)
                EXPECT_TRUE(column->flow()->selectBetween(&where.from, &where.to, false));
            else
                column->flow()->setCurrentPoint(&where.from);
            alerts_->reset();
            // The command's argument is the caller's, made before it.
            const std::vector<std::string> paths{path};
            bool done = false;
            bool reached = false;
            {
                AllocationRefusal refusal(point);
                done = view->clipboardCommands()._importFiles(paths, false, column->page(), column, false, {});
                reached = refusal.reached();
            }
            const std::string after = styledText(*target);
            if (done) {
                EXPECT_NE(after.find("Placed"), std::string::npos);
                EXPECT_NE(after.find("keep2"), std::string::npos);
                EXPECT_EQ(after.find("DROP1") == std::string::npos, where.selected);
                EXPECT_TRUE(alerts_->shown().empty());
                ++placed;
                closeQuietly(target);
                target = nullptr;
            } else {
                EXPECT_EQ(after, before);
                EXPECT_TRUE(told("ImportProblem", "ImportNotifyZyn"))
                    << (alerts_->shown().empty() ? "no alert" : alerts_->shown()[0].message);
                // A text left otherwise is not the next run's.
                if (after != before) {
                    closeQuietly(target);
                    target = nullptr;
                }
            }
            EXPECT_EQ(exactText(letter), letterText);
            return reached && !HasFatalFailure();
        }, stride, offset);
        tellSwept(std::string("Place of ") + path.substr(path.rfind('/') + 1) + " " + where.name,
                  std::size_t(met) + 1, met + 1 - placed);
        EXPECT_GT(met * int(stride), 100);
        EXPECT_GE(placed, 1);
        if (target)
            closeQuietly(target);
    }
};

// Over a selection that ends at a word's last letter too: put back, its
// last word must not run into the word after it. Part of the selection is
// bold, so that words put back in another style show. A run costs a paste
// under the sanitizers, and the twelve sweeps of a thousand points each
// took five minutes: each takes every sixth point, from an offset of its
// own, so that between them every offset is met twice.
TEST_F(MemorySweep, APasteRefusedMemoryAnywhereLeavesTheSelectionAsItWas)
{
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    const std::string letterText = exactText(*letter);

    // The program's own type, copied from a column of another document.
    ScrivlyDocument* source = typed("Own words\nin two lines");
    TextItem* sourceColumn = mainColumn(*source);
    sourceColumn->flow()->selectAll(sourceColumn, nullptr);
    ASSERT_NE(sourceColumn->flow()->textSelection(), nullptr);
    kit::Pasteboard& own = kit::Pasteboard::pasteboardWithUniqueName();
    own.declareTypes({LayvanePboardTypeTEXT}, nullptr);
    own.setData(sourceColumn->flow()->textSelection()->archivedData(), LayvanePboardTypeTEXT);
    closeQuietly(source);

    // The target, typed, its word DROP2 and the space after it bold.
    auto newTarget = [&] {
        ScrivlyDocument* target = typed(Typed);
        TextItem* column = mainColumn(*target);
        const textPoint from{0, 2, 0}, to{0, 3, 0};
        EXPECT_TRUE(column->flow()->selectBetween(&from, &to, false));
        column->flow()->textSelection()->setFont(kit::Font::fontWithName("Helvetica-Bold", 12), column);
        return target;
    };

    const struct Paste {
        const char* name;
        const char* type;
        std::string bytes;
        const char* arrives;
    } pastes[] = {
        {"RTF", kit::RTFPboardType, "{\\rtf1\\ansi {\\b Pasted} words\\par and more}", "Pasted"},
        {"text", kit::StringPboardType, "Pasted words\nand more", "Pasted"},
        {"HTML", kit::HTMLPboardType, "<html><body><p>Pasted <b>words</b></p><p>and more</p></body></html>",
         "Pasted"},
        {"own text", nullptr, "", "Own"},
    };
    const EveryPoint every = everyPoint();
    const std::size_t Stride = every.asked ? every.stride : 6;
    std::size_t offset = every.offset;
    for (const Paste& paste : pastes) {
        SCOPED_TRACE(paste.name);
        kit::Pasteboard* pboard = &own;
        if (paste.type) {
            pboard = &kit::Pasteboard::pasteboardWithUniqueName();
            pboard->declareTypes({paste.type}, nullptr);
            pboard->setData(paste.bytes, paste.type);
        }
        for (const Selection& selection : selections) {
            SCOPED_TRACE(selection.name);
            ScrivlyDocument* target = nullptr;
            std::string before;
            int pasted = 0;
            const int met = sweep([&](std::size_t point) {
                SCOPED_TRACE(point);
                if (!target) {
                    target = newTarget();
                    before = styledText(*target);
                }
                TextItem* column = mainColumn(*target);
                EXPECT_TRUE(column->flow()->selectBetween(&selection.from, &selection.to, false));
                alerts_->reset();
                bool done = false;
                bool reached = false;
                {
                    AllocationRefusal refusal(point);
                    try {
                        done = column->paste(*pboard, false, viewOf(*target));
                    } catch (const std::exception& failure) {
                        ADD_FAILURE() << "the paste let out " << failure.what();
                    }
                    reached = refusal.reached();
                }
                const std::string after = styledText(*target);
                if (done) {
                    // Finished whole: the selection gave way to the text.
                    EXPECT_NE(after.find(paste.arrives), std::string::npos);
                    EXPECT_EQ(after.find("DROP1"), std::string::npos);
                    EXPECT_NE(after.find("keep2"), std::string::npos);
                    EXPECT_TRUE(alerts_->shown().empty());
                    ++pasted;
                    closeQuietly(target);
                    target = nullptr;
                } else {
                    EXPECT_EQ(after, before);
                    EXPECT_TRUE(told("ImportProblem", "ImportNotifyZyn") || told("Paste Error", "PasteInternal"))
                        << (alerts_->shown().empty() ? "no alert" : alerts_->shown()[0].message);
                    // A text left otherwise is not the next run's.
                    if (after != before) {
                        closeQuietly(target);
                        target = nullptr;
                    }
                }
                EXPECT_EQ(exactText(*letter), letterText);
                return reached && !HasFatalFailure();
            }, Stride, every.asked ? offset : offset++ % Stride);
            tellSwept(std::string("paste of ") + paste.name + " over " + selection.name, std::size_t(met) + 1,
                      met + 1 - pasted);
            EXPECT_GT(met, 10);
            EXPECT_GE(pasted, 1);
            if (target)
                closeQuietly(target);
        }
        if (pboard != &own)
            pboard->releaseGlobally();
    }
    own.releaseGlobally();
}

// A pasteboard that could not be made leaves no empty place among the
// pasteboards: an owner that goes away afterwards (a document closing)
// looks at every one of them.
TEST_F(MemorySweep, APasteboardRefusedMemoryWhileMadeLeavesNoEmptyPlace)
{
    int made = 0;
    const int met = sweep([&](std::size_t point) {
        SCOPED_TRACE(point);
        const std::string name = "ScrivlySweptPboard-" + std::to_string(point);
        bool reached = false;
        kit::Pasteboard* pboard = nullptr;
        {
            AllocationRefusal refusal(point);
            try {
                pboard = &kit::Pasteboard::pasteboardWithName(name);
            } catch (const std::bad_alloc&) {
            }
            reached = refusal.reached();
        }
        EXPECT_EQ(kit::Pasteboard::existingPasteboardWithName(name), pboard);
        {
            kit::PasteboardOwner owner;
        }
        if (pboard) {
            ++made;
            pboard->releaseGlobally();
        }
        return reached && !HasFatalFailure();
    });
    EXPECT_GE(met, 1);
    EXPECT_GE(made, 1);
}

TEST_F(MemorySweep, ACopyRefusedMemoryAnywhereTellsAndChangesNothing)
{
    ScrivlyDocument* target = typed(Typed);
    const std::string before = exactText(*target);
    TextItem* column = mainColumn(*target);
    PageView* view = viewOf(*target);
    view->beginEditingItem(column);
    int copied = 0;
    const int met = sweep([&](std::size_t point) {
        SCOPED_TRACE(point);
        kit::Pasteboard::generalPasteboard().declareTypes({}, nullptr);
        EXPECT_TRUE(column->flow()->selectBetween(&selections[0].from, &selections[0].to, false));
        alerts_->reset();
        bool reached = false;
        {
            AllocationRefusal refusal(point);
            view->clipboardCommands().copy(nullptr);
            reached = refusal.reached();
        }
        if (alerts_->shown().empty()) {
            EXPECT_EQ(kit::Pasteboard::generalPasteboard().availableTypeFromArray({LayvanePboardTypeTEXT}),
                      LayvanePboardTypeTEXT);
            ++copied;
        } else {
            EXPECT_TRUE(told("MemoryProblem", "MemoryNotify")) << alerts_->shown()[0].message;
        }
        EXPECT_EQ(exactText(*target), before);
        return reached && !HasFatalFailure();
    });
    EXPECT_GT(met, 10);
    EXPECT_GE(copied, 1);
}

// Place of a text file: wherever memory runs out, the command ends with its
// alert and the text as it was. The file's reading, the pasteboard it goes
// through, the reader, the layout and the command's end are Place's own; a
// selection the file replaces is taken out and put back by the paste.
// Between two words of the first line: every point.
TEST_F(MemorySweep, APlaceRefusedMemoryAnywhereLeavesTheTextAsItWas)
{
    placeEach({{"at the caret", {0, 1, 0}, {0, 1, 0}, false}}, 1, 0);
}

// A suite of its own: a run of the suite's sweeps at once.
class PlaceSweep : public MemorySweep {};

// Every sixth point of each of the six cases, each from an offset of its
// own, so that between them every offset is met.
TEST_F(PlaceSweep, APlaceRefusedMemoryAnywhereOverASelectionLeavesTheTextAsItWas)
{
    std::vector<Target> targets;
    for (const Selection& selection : selections)
        targets.push_back({selection.name, selection.from, selection.to, true});
    placeEach(targets, 6, 0);
}

// A paste or a Place of pages of text over words that hold the header's and
// the footer's markers, refused memory anywhere, the layout of the pasted
// text included: the text comes back with the markers, the pages the
// pasted text made go, and the page shows its header and footer at once,
// laid out as from scratch; a key typed after is laid out.
TEST_F(MemorySweep, AFailedPasteOfPagesTakesThemAwayAndLeavesTheHeaderAndFooterShown)
{
    std::string lines;
    for (int i = 0; i < 120; ++i)
        lines += "Pasted line " + std::to_string(i) + " with enough words to fill a good part of its line\n";
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 120; ++i)
        rtf += "Pasted {\\b line} " + std::to_string(i) + " with enough words to fill a good part of its line\\par ";
    rtf += "}";
    const std::string file = path("pages.txt");
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(file, lines));
    const struct Route {
        const char* name;
        const char* type; // nil: Place of the file
        std::string bytes;
    } routes[] = {
        {"paste of RTF", kit::RTFPboardType, rtf},
        {"paste of text", kit::StringPboardType, lines},
        {"Place of text", nullptr, ""},
    };
    // The target: its first paragraph holds the markers, and the selection
    // the paste replaces.
    auto newTarget = [&] {
        ScrivlyDocument* target = typed(Typed);
        TextItem* column = mainColumn(*target);
        PageView* view = viewOf(*target);
        view->beginEditingItem(column);
        const textPoint start{0, 0, 0};
        column->flow()->setCurrentPoint(&start);
        EXPECT_NE(column->insertHeader(nullptr, view), nullptr);
        column->flow()->setCurrentPoint(&start);
        EXPECT_NE(column->insertFooter(nullptr, view), nullptr);
        column->flow()->completeLayout();
        return target;
    };
    const textPoint from{0, 0, 0}, to{0, 4, 0};
    const EveryPoint every = everyPoint();
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        kit::Pasteboard* pboard = nullptr;
        if (route.type) {
            pboard = &kit::Pasteboard::pasteboardWithUniqueName();
            pboard->declareTypes({route.type}, nullptr);
            pboard->setData(route.bytes, route.type);
        }
        // The column edited and the words selected, as the user leaves them.
        auto prepare = [&](ScrivlyDocument& target) {
            viewOf(target)->beginEditingItem(mainColumn(target));
            EXPECT_TRUE(mainColumn(target)->flow()->selectBetween(&from, &to, false));
        };
        auto run = [&](ScrivlyDocument& target) {
            TextItem* column = mainColumn(target);
            PageView* view = viewOf(target);
            if (pboard)
                return column->paste(*pboard, false, view);
            const std::vector<std::string> paths{file};
            return view->clipboardCommands()._importFiles(paths, false, column->page(), column, false, {});
        };
        // The allocations of the whole command, done.
        std::size_t total = 0;
        {
            ScrivlyDocument* target = newTarget();
            prepare(*target);
            {
                AllocationRefusal never(std::size_t(-1));
                EXPECT_TRUE(run(*target));
                total = never.asked();
            }
            EXPECT_GT(target->pageList().numPages(), 2);
            closeQuietly(target);
        }
        ScrivlyDocument* target = nullptr;
        std::string before;
        int failed = 0;
        const std::size_t stride = every.asked ? every.stride : std::max<std::size_t>(total / 40, 1);
        for (std::size_t point = every.asked ? every.offset : stride / 2; point < total; point += stride) {
            SCOPED_TRACE(point);
            if (!target) {
                target = newTarget();
                prepare(*target);
                before = styledText(*target);
                ASSERT_EQ(target->pageList().numPages(), 1);
                ASSERT_NE(target->masters().headerItemForPageNumber(1), nullptr);
                ASSERT_NE(target->masters().footerItemForPageNumber(1), nullptr);
            }
            alerts_->reset();
            bool done = false;
            {
                AllocationRefusal refusal(point);
                try {
                    done = run(*target);
                } catch (const std::exception& failure) {
                    ADD_FAILURE() << "the command let out " << failure.what();
                }
            }
            kit::MainQueue::drain();
            if (done) {
                closeQuietly(target);
                target = nullptr;
                continue;
            }
            ++failed;
            TextFlow* flow = mainColumn(*target)->flow();
            EXPECT_EQ(withoutEmptyWords(styledText(*target)), withoutEmptyWords(before));
            EXPECT_EQ(target->pageList().numPages(), 1);
            EXPECT_NE(target->masters().headerItemForPageNumber(1), nullptr);
            EXPECT_NE(target->masters().footerItemForPageNumber(1), nullptr);
            EXPECT_FALSE(flow->hasPendingLayout());
            EXPECT_TRUE(flow->isSettled());
            // A key typed after is laid out where it goes.
            flow->removeSelection();
            const textPoint end{1, 0, 0};
            flow->setCurrentPoint(&end);
            typeText(*target, "X");
            EXPECT_TRUE(flow->isSettled());
            closeQuietly(target);
            target = nullptr;
            if (HasFatalFailure())
                break;
        }
        if (target)
            closeQuietly(target);
        tellSwept(route.name, total / stride, failed);
        EXPECT_GT(failed, 10);
        if (pboard)
            pboard->releaseGlobally();
    }
}

// An open that runs out of memory once its document has joined the list
// (its window made, its name given, the others told) leaves no document
// open half made beside the alert. The suite takes the points of an RTF
// open's last part, every third: the whole open is thousands of points,
// each a window made. Every point of each format when asked.
TEST_F(MemorySweep, AnOpenRefusedMemoryLateLeavesNoDocumentOpen)
{
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    const std::string letterText = exactText(*letter);
    const SweptFile files[] = {
        {"opened.rtf", "{\\rtf1\\ansi {\\b Opened} words\\par and more}"},
        {"opened.txt", "Opened words\nand more\n"},
        {"opened.html", "<html><body><p>Opened <b>words</b></p><p>and more</p></body></html>"},
    };
    const std::size_t documents = delegate_->documents().size();
    const EveryPoint every = everyPoint();
    for (const SweptFile& file : files) {
        if (!every.asked && &file != files)
            break;
        SCOPED_TRACE(file.name);
        const std::string path = this->path(file.name);
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, file.bytes));
        // The second open's count: the first makes what every later one
        // finds made.
        std::size_t total = 0;
        for (int i = 0; i < 2; ++i) {
            AllocationRefusal never(std::size_t(-1));
            LayoutDocument* opened = delegate_->openFile(path, true);
            total = never.asked();
            ASSERT_NE(opened, nullptr);
            closeQuietly(opened);
        }
        // A window is made with room to spare and never fails half way:
        // the late points that fail are the reading's.
        constexpr std::size_t Late = 1500;
        ASSERT_GT(total, Late);
        int failed = 0;
        int runs = 0;
        const std::size_t first = every.asked ? every.offset : total - Late;
        const std::size_t stride = every.asked ? every.stride : 3;
        for (std::size_t point = first; point < total; point += stride) {
            SCOPED_TRACE(point);
            alerts_->reset();
            LayoutDocument* document = nullptr;
            {
                AllocationRefusal refusal(point);
                document = delegate_->openFile(path, true);
            }
            kit::MainQueue::drain();
            ++runs;
            if (document) {
                EXPECT_NE(textOf(*document).find("Opened"), std::string::npos);
                closeQuietly(document);
            } else {
                EXPECT_TRUE(told("ImportProblem", "ImportNotifyZyn"))
                    << (alerts_->shown().empty() ? "no alert" : alerts_->shown()[0].message);
                ++failed;
            }
            EXPECT_EQ(delegate_->documents().size(), documents);
            EXPECT_EQ(exactText(*letter), letterText);
            EXPECT_TRUE(letter->isEdited());
            if (HasFatalFailure())
                return;
        }
        tellSwept(std::string("open of ") + file.name + " (" + std::to_string(total) + " in all)", std::size_t(runs),
                  failed);
        EXPECT_GT(failed, 10);
    }
}

// Every point of an open, Qt's own allocations too (the window, its
// widgets, its drawing), in each format, shown and not: a refusal never
// leaves by Qt's functions, the open ends with its document or with the
// alert (shown or not, the user hears of it), the list of documents and
// Qt's top-level widgets are as before, and the next open of the file with
// all its memory (the sweep's last run, then a shown one) opens it.
struct OpenedFormat {
    const char* name;
    const char* file;
    // Written by the document itself (the stored form) when empty.
    const char* bytes;
    bool shown;
    // The suite takes every point of an RTF open not shown, every third
    // of one shown, every fifth of the other formats' not shown and every
    // tenth of theirs shown (a shown open draws: ten minutes in all under
    // the sanitizers otherwise), each from an offset of its own;
    // SCRIVLY_SWEEP_EVERY_POINT takes them all.
    std::size_t stride;
    std::size_t offset;
};

class OpenSweep : public MemorySweep, public ::testing::WithParamInterface<OpenedFormat> {
protected:
    // The file, as the user has it.
    std::string written(const OpenedFormat& format)
    {
        const std::string file = path(format.file);
        if (std::string(format.file).ends_with(".rtfd")) {
            EXPECT_TRUE(kit::FileManager::createDirectoryAtPath(file));
            EXPECT_TRUE(kit::FileManager::writeFileAtomically(file + "/TXT.rtf", format.bytes));
        } else if (*format.bytes) {
            EXPECT_TRUE(kit::FileManager::writeFileAtomically(file, format.bytes));
        } else {
            ScrivlyDocument* stored = typed("Opened words\nand more");
            EXPECT_TRUE(stored->writeToPath(file));
            closeQuietly(stored);
        }
        return file;
    }

    static bool isShown(LayoutDocument& document)
    {
        DocumentView* view = document.display().mainView();
        return view && view->window() && view->window()->isVisible();
    }
};

TEST_P(OpenSweep, AnOpenRefusedMemoryAtAnyPointInsideQtTooTellsAndLeavesNothing)
{
    const OpenedFormat& format = GetParam();
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    const std::string letterText = exactText(*letter);
    const std::string file = written(format);
    const std::size_t documents = delegate_->documents().size();
    const auto topLevel = [] { return QApplication::topLevelWidgets().size(); };
    // A first open makes what every later one finds made.
    {
        LayoutDocument* first = delegate_->openFile(file, format.shown);
        ASSERT_NE(first, nullptr);
        closeQuietly(first);
    }
    const auto widgets = topLevel();
    int failed = 0;
    int opened = 0;
    const EveryPoint every = everyPoint();
    const int met = sweep([&](std::size_t point) {
        SCOPED_TRACE(point);
        alerts_->reset();
        LayoutDocument* document = nullptr;
        bool reached = false;
        {
            AllocationRefusal refusal(point, true);
            document = delegate_->openFile(file, format.shown);
            reached = refusal.reached();
            EXPECT_FALSE(refusal.crossedQt()) << "the refusal would have left by Qt's functions";
        }
        kit::MainQueue::drain();
        if (document) {
            EXPECT_NE(textOf(*document).find("Opened"), std::string::npos);
            EXPECT_EQ(isShown(*document), format.shown);
            EXPECT_TRUE(alerts_->shown().empty());
            ++opened;
            closeQuietly(document);
        } else {
            EXPECT_TRUE(told("ImportProblem", "ImportNotifyZyn"))
                << (alerts_->shown().empty() ? "no alert" : alerts_->shown()[0].message);
            ++failed;
        }
        EXPECT_EQ(delegate_->documents().size(), documents);
        EXPECT_EQ(topLevel(), widgets);
        EXPECT_EQ(exactText(*letter), letterText);
        return reached && !HasFatalFailure();
    }, every.asked ? every.stride : format.stride, every.asked ? every.offset : format.offset);
    tellSwept(std::string("open of ") + format.file + (format.shown ? " shown" : " not shown"), std::size_t(met) + 1,
              failed);
    EXPECT_GT(std::size_t(met) * (every.asked ? every.stride : format.stride), 1000u);
    EXPECT_GE(failed, 1);
    EXPECT_GE(opened, 1);
    // Shown after all.
    LayoutDocument* last = delegate_->openFile(file, true);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(isShown(*last));
    EXPECT_NE(textOf(*last).find("Opened"), std::string::npos);
    closeQuietly(last);
}

const OpenedFormat openedFormats[] = {
    {"StoredShown", "opened.syb", "", true, 10, 0},
    {"StoredNotShown", "opened.syb", "", false, 5, 1},
    {"RTFShown", "opened.rtf", "{\\rtf1\\ansi {\\b Opened} words\\par and more}", true, 3, 1},
    {"RTFNotShown", "opened.rtf", "{\\rtf1\\ansi {\\b Opened} words\\par and more}", false, 1, 0},
    {"RTFDShown", "opened.rtfd", "{\\rtf1\\ansi {\\b Opened} words\\par and more}", true, 10, 2},
    {"RTFDNotShown", "opened.rtfd", "{\\rtf1\\ansi {\\b Opened} words\\par and more}", false, 5, 3},
    {"TextShown", "opened.txt", "Opened words\nand more\n", true, 10, 4},
    {"TextNotShown", "opened.txt", "Opened words\nand more\n", false, 5, 0},
    {"WebPageShown", "opened.html", "<html><body><p>Opened <b>words</b></p><p>and more</p></body></html>", true, 10, 7},
    {"WebPageNotShown", "opened.html", "<html><body><p>Opened <b>words</b></p><p>and more</p></body></html>", false, 5, 2},
};

INSTANTIATE_TEST_SUITE_P(EachFormat, OpenSweep, ::testing::ValuesIn(openedFormats),
                         [](const ::testing::TestParamInfo<OpenedFormat>& info) { return info.param.name; });

} // namespace
