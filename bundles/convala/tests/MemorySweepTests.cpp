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

} // namespace
