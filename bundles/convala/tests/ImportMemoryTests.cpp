// Memory that runs out while a file is opened or data is pasted: the
// import ends as a failed one, told with the Import Problem alert; the
// program goes on, a new document is closed, a pasted-into text is as it
// was, and every other document keeps its words. The readers run under an
// allocation limit (AllocationLimit.h) at several budgets, so that the
// refusal lands at different points of the read.

#include "AllocationLimit.h"

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"

#include "appkit/TextField.h"
#include "core/FileManager.h"
#include "core/MainQueue.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "foundation/FormatRegistry.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextPoint.h"
#include "view/PageScrollView.h"
#include "view/PageView.h"

#include <memory>
#include <string>

using convala_test::AllocationLimit;

namespace {

// The format of a pasteboard type reads and opens under a limit of
// `budget` bytes for as long as this lives.
class LimitedFormat {
public:
    LimitedFormat(FormatRegistry& formats, const std::string& type, std::size_t budget) : formats_(formats)
    {
        const Format* format = formats.formatForPboardType(type);
        if (!format)
            return;
        original_ = *format;
        Format limited = *format;
        auto refused = refused_;
        if (format->open)
            limited.open = [open = format->open, budget, refused](FormatTarget& target, const std::string& path,
                                                                  bool* lost) {
                AllocationLimit limit(budget);
                try {
                    const bool done = open(target, path, lost);
                    *refused = *refused || limit.reached();
                    return done;
                } catch (...) {
                    *refused = *refused || limit.reached();
                    throw;
                }
            };
        if (format->read)
            limited.read = [read = format->read, budget, refused](FormatTarget& target, const std::string& t,
                                                                  const std::shared_ptr<const std::string>& data,
                                                                  bool* lost) {
                AllocationLimit limit(budget);
                try {
                    const bool done = read(target, t, data, lost);
                    *refused = *refused || limit.reached();
                    return done;
                } catch (...) {
                    *refused = *refused || limit.reached();
                    throw;
                }
            };
        formats.removeFormat(original_.name);
        formats.addFormat(std::move(limited));
        found_ = true;
    }
    ~LimitedFormat()
    {
        if (!found_)
            return;
        formats_.removeFormat(original_.name);
        formats_.addFormat(std::move(original_));
    }
    LimitedFormat(const LimitedFormat&) = delete;
    LimitedFormat& operator=(const LimitedFormat&) = delete;

    bool found() const { return found_; }
    // A read under the limit was refused memory.
    bool refused() const { return *refused_; }

private:
    FormatRegistry& formats_;
    Format original_;
    bool found_ = false;
    std::shared_ptr<bool> refused_ = std::make_shared<bool>(false);
};

// Enough text that every budget below runs out before the read ends.
std::string paragraphs(const char* before, const char* after)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += before + ("Paragraph " + std::to_string(i) + " holds a few words of its own.") + after;
    return text;
}

const struct Source {
    const char* name;
    const char* type; // the pasteboard type of the format that reads it
    std::string bytes;
} sources[] = {
    {"page.rtf", kit::RTFPboardType, "{\\rtf1\\ansi " + paragraphs("", "\\par ") + "}"},
    {"page.txt", kit::RTFPboardType, paragraphs("", "\n")},
    {"page.html", kit::HTMLPboardType, "<html><body>" + paragraphs("<p>", "</p>\n") + "</body></html>"},
};

const std::size_t budgets[] = {0, 16 << 10, 256 << 10, 4 << 20};

class ImportMemory : public ConvalaWordProcessorTest {
protected:
    ScrivlyDocument* typed(const std::string& text)
    {
        ScrivlyDocument* document = newDocument();
        typeText(*document, text);
        document->setEdited(true);
        return document;
    }

    // What the window's page field shows: the page, or how far a read is.
    static std::string pageFieldOf(ScrivlyDocument& document)
    {
        auto* view = dynamic_cast<PageView*>(document.display().mainView());
        auto* scroller = view ? dynamic_cast<PageScrollView*>(view->enclosingScrollView()) : nullptr;
        return scroller ? scroller->pageNumberField()->stringValue() : std::string();
    }

    bool toldImportProblem() const
    {
        return alerts_->shown().size() == 1 &&
               alerts_->shown()[0].title == delegate_->valueForStringKey("ImportProblem") &&
               alerts_->shown()[0].message == delegate_->valueForStringKey("ImportNotifyZyn");
    }
};

TEST_F(ImportMemory, AFileOpenedWithoutMemoryFailsAloneAndTheOtherDocumentKeepsItsWords)
{
    ScrivlyDocument* other = typed("Words typed since the last save.");
    const std::string otherText = textOf(*other);
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const std::string file = path(source.name);
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(file, source.bytes));
        for (const std::size_t budget : budgets) {
            SCOPED_TRACE(budget);
            alerts_->reset();
            const std::size_t before = delegate_->documents().size();
            {
                LimitedFormat limited(delegate_->formatRegistry(), source.type, budget);
                ASSERT_TRUE(limited.found());
                EXPECT_EQ(delegate_->openFile(file, true), nullptr);
                EXPECT_TRUE(limited.refused());
            }
            EXPECT_TRUE(toldImportProblem());
            kit::MainQueue::drain();
            EXPECT_EQ(delegate_->documents().size(), before);
            EXPECT_EQ(textOf(*other), otherText);
            EXPECT_TRUE(other->isEdited());
        }
        // With the memory it needs the same file opens.
        alerts_->reset();
        LayoutDocument* opened = delegate_->openFile(file, false);
        ASSERT_NE(opened, nullptr);
        EXPECT_NE(textOf(*opened).find("Paragraph 2999 holds a few words of its own."), std::string::npos);
        EXPECT_TRUE(alerts_->shown().empty());
        opened->close(nullptr);
        kit::MainQueue::drain();
    }
}

TEST_F(ImportMemory, APasteWithoutMemoryLeavesTheTextAsItWas)
{
    ScrivlyDocument* other = typed("Words typed since the last save.");
    const std::string otherText = textOf(*other);
    const struct {
        const char* type;
        const char* pasted;
        std::string bytes;
    } pastes[] = {
        {kit::RTFPboardType, kit::RTFPboardType, sources[0].bytes},
        {kit::StringPboardType, kit::StringPboardType, sources[1].bytes},
        {kit::HTMLPboardType, kit::HTMLPboardType, sources[2].bytes},
    };
    for (const auto& paste : pastes) {
        SCOPED_TRACE(paste.type);
        for (const char* where : {"at the end", "over a selection", "inside a word"}) {
            SCOPED_TRACE(where);
            for (const std::size_t budget : budgets) {
                SCOPED_TRACE(budget);
                alerts_->reset();
                ScrivlyDocument* target = typed("First line.\nSecond line stays.");
                TextItem* column = target->mainTextItemForPage(target->pageList().pageAt(0));
                ASSERT_NE(column, nullptr);
                if (where == std::string("over a selection")) {
                    column->flow()->selectAll(column, nullptr);
                } else if (where == std::string("inside a word")) {
                    const textPoint inside{0, 0, 2};
                    column->flow()->setCurrentPoint(&inside);
                }
                const std::string before = textOf(*target);
                kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
                pboard.declareTypes({paste.pasted}, nullptr);
                pboard.setData(paste.bytes, paste.pasted);
                {
                    LimitedFormat limited(delegate_->formatRegistry(), paste.type, budget);
                    ASSERT_TRUE(limited.found());
                    EXPECT_FALSE(column->paste(pboard, false, nullptr));
                    EXPECT_TRUE(limited.refused());
                }
                EXPECT_TRUE(toldImportProblem());
                EXPECT_EQ(textOf(*target), before);
                // The read's progress is gone from the window with the read.
                EXPECT_EQ(pageFieldOf(*target), "1");
                EXPECT_EQ(textOf(*other), otherText);
                // With the memory it needs the same paste arrives.
                alerts_->reset();
                EXPECT_TRUE(column->paste(pboard, false, nullptr));
                pboard.releaseGlobally();
                EXPECT_NE(textOf(*target).find("Paragraph 2999 holds a few words of its own."), std::string::npos);
                target->setEdited(false);
                target->close(nullptr);
                kit::MainQueue::drain();
            }
        }
    }
}

} // namespace

// A paste inside a word splits its paragraph: wherever memory runs out in the
// split, the words of the rest of the line stay in order after the others,
// never behind an empty paragraph that the failed paste's clean-up would
// take for its own text.
TEST_F(ImportMemory, AParagraphSplitWithoutMemoryLosesNoWord)
{
    const std::string typedText = "First line goes on.\nSecond line stays.";
    int refusals = 0;
    bool split = false;
    for (std::size_t budget = 0; budget < (64u << 10) && !split; budget += 8) {
        SCOPED_TRACE(budget);
        ScrivlyDocument* target = typed(typedText);
        TextItem* column = target->mainTextItemForPage(target->pageList().pageAt(0));
        ASSERT_NE(column, nullptr);
        TextFlow* flow = column->flow();
        std::string before = textOf(*target);
        const int paragraphs = flow->paragraphCount();
        {
            AllocationLimit limit(budget);
            try {
                split = flow->firstParagraph()->breakAtPoint(1, true) != nullptr;
            } catch (const std::bad_alloc&) {
                ++refusals;
            }
        }
        // Split or not, the same letters in the same order, and a paragraph
        // added holds the words it was made for.
        std::string after = textOf(*target);
        // (A split line's last word gives up its space.)
        for (std::string* text : {&before, &after}) {
            std::erase(*text, '\n');
            std::erase(*text, ' ');
        }
        EXPECT_EQ(after, before);
        ASSERT_LE(flow->paragraphCount(), paragraphs + 1);
        if (flow->paragraphCount() > paragraphs) {
            EXPECT_GT(flow->paragraphAtIndex(1)->wordCount(), 0);
        }
        target->setEdited(false);
        target->close(nullptr);
        kit::MainQueue::drain();
    }
    EXPECT_TRUE(split);
    EXPECT_GT(refusals, 1);
}
