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
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextPoint.h"
#include "view/PageClipboardCommands.h"
#include "view/PageView.h"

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

const std::string Typed = "keep1 DROP1 DROP2 keep2\nSecond line stays.";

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
    // until a run meets it no more; the number of runs that met it.
    static int sweep(const std::function<bool(std::size_t)>& step)
    {
        int met = 0;
        for (std::size_t point = 0; step(point); ++point)
            ++met;
        return met;
    }
};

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

// A pasteboard whose making runs out of memory is not left listed empty:
// every walk over the pasteboards (an owner going away) would meet it.
TEST_F(MemorySweep, APasteboardRefusedMemoryWhileMadeLeavesNoEmptyEntry)
{
    const int met = sweep([&](std::size_t point) {
        SCOPED_TRACE(point);
        bool reached = false;
        {
            AllocationRefusal refusal(point);
            try {
                kit::Pasteboard::pasteboardWithUniqueName().releaseGlobally();
            } catch (const std::bad_alloc&) {
            }
            reached = refusal.reached();
        }
        {
            kit::PasteboardOwner goes;
        }
        return reached;
    });
    EXPECT_GT(met, 2);
}

// Place of a text file at the caret: wherever memory runs out, the command
// ends with its alert and the text as it was. The file's reading, the
// pasteboard it goes through, the reader, the layout and the command's end
// are Place's own; a selection the file replaces goes back through the
// paste, and is swept with the paste.
TEST_F(MemorySweep, APlaceRefusedMemoryAnywhereLeavesTheTextAsItWas)
{
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    const std::string letterText = exactText(*letter);
    const struct File {
        const char* name;
        const char* bytes;
    } files[] = {
        {"placed.rtf", "{\\rtf1\\ansi {\\b Placed} words\\par and more}"},
        {"placed.txt", "Placed words\nand more\n"},
    };
    // Between two words of the first line.
    const textPoint caret{0, 1, 0};
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = this->path(file.name);
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, file.bytes));
        ScrivlyDocument* target = nullptr;
        std::string before;
        int placed = 0;
        int met = 0;
        for (std::size_t point = 0;; ++point) {
            SCOPED_TRACE(point);
            if (!target) {
                target = typed(Typed);
                before = exactText(*target);
            }
            TextItem* column = mainColumn(*target);
            PageView* view = viewOf(*target);
            view->beginEditingItem(column);
            column->flow()->setCurrentPoint(&caret);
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
            const std::string after = exactText(*target);
            if (done) {
                EXPECT_NE(after.find("Placed"), std::string::npos);
                EXPECT_NE(after.find("keep2"), std::string::npos);
                EXPECT_NE(after.find("DROP1"), std::string::npos);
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
            EXPECT_EQ(exactText(*letter), letterText);
            if (!reached || HasFatalFailure())
                break;
            ++met;
        }
        EXPECT_GT(met, 100);
        EXPECT_GE(placed, 1);
        if (target)
            closeQuietly(target);
    }
}

// An open that runs out of memory once its document has joined the list
// (its window made, its name given, the others told) leaves no document
// open half made beside the alert. The points of the open's last part,
// every third: the whole open is thousands of points, each a window made.
TEST_F(MemorySweep, AnOpenRefusedMemoryLateLeavesNoDocumentOpen)
{
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    const std::string letterText = exactText(*letter);
    const std::string path = this->path("opened.rtf");
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, "{\\rtf1\\ansi {\\b Opened} words\\par and more}"));
    const std::size_t documents = delegate_->documents().size();
    // The second open's count: the first makes what every later one finds
    // made.
    std::size_t total = 0;
    for (int i = 0; i < 2; ++i) {
        AllocationRefusal never(std::size_t(-1));
        LayoutDocument* opened = delegate_->openFile(path, true);
        total = never.asked();
        ASSERT_NE(opened, nullptr);
        closeQuietly(opened);
    }
    ASSERT_GT(total, 900u);
    int failed = 0;
    for (std::size_t point = total - 900; point < total; point += 3) {
        SCOPED_TRACE(point);
        alerts_->reset();
        LayoutDocument* document = nullptr;
        {
            AllocationRefusal refusal(point);
            document = delegate_->openFile(path, true);
        }
        kit::MainQueue::drain();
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
            break;
    }
    EXPECT_GT(failed, 10);
}

} // namespace
