// The process's memory held to a cap, as a capped address space holds it
// (AddressSpaceCap), in a child process of its own: a crash when memory is
// used up still writes the edited documents' crash copies, with memory set
// aside for them at start-up.

#include "AllocationLimit.h"

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "tests/documents/ChildProcess.h"

#include "appkit/EventScript.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/FileManager.h"
#include "core/MainQueue.h"
#include "core/MemoryShortage.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/ReplacedParagraphs.h"
#include "view/PageClipboardCommands.h"
#include "view/PageView.h"

#include <QLineEdit>

#include <fcntl.h>

#include <csignal>
#include <new>
#include <optional>
#include <cstdlib>
#include <string>

using convala_test::AddressSpaceCap;

namespace {

class MemoryCap : public ConvalaWordProcessorTest {
protected:
    ScrivlyDocument* typed(const std::string& text)
    {
        ScrivlyDocument* document = newDocument();
        typeText(*document, text);
        document->setEdited(true);
        return document;
    }
};

TEST_F(MemoryCap, ACrashWithTheMemoryUsedUpStillWritesTheCrashCopies)
{
    // The sanitizer must leave the signal to the program's handler.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string savedAsan = asan ? asan : "";
    setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:use_sigaltstack=0", 1);

    const std::string named = path("letter.syb");
    const std::string log = path("stderr.txt");
    std::string letterText;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ScrivlyDocument* letter = typed("Dear friend");
        letter->saveFile(named, false);
        typeText(*letter, " these words are not saved yet.");
        letter->setEdited(true);
        Layvane::installSignalHandlers();
        // No byte is left beyond what the process holds, as when a paste
        // far too large for the address space has taken the rest; then the
        // program crashes.
        // The reserve is address space the handler unmaps, which this
        // count of the allocator's blocks cannot see: its room is granted
        // here, as the unmapping grants it under a real cap.
        AddressSpaceCap capped(64u << 20);
        ::raise(SIGSEGV);
        std::_Exit(99);
    }
    {
        ScrivlyDocument* letter = typed("Dear friend");
        typeText(*letter, " these words are not saved yet.");
        letterText = textOf(*letter);
        letter->setEdited(false);
        letter->close(nullptr);
        kit::MainQueue::drain();
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        ;
    if (savedAsan.empty())
        unsetenv("ASAN_OPTIONS");
    else
        setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
    const std::string errors = kit::FileManager::contentsAtPath(log).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    const std::string copy = path("letter_CRASH.syb");
    ASSERT_TRUE(kit::FileManager::fileExistsAtPath(copy)) << errors;
    LayoutDocument* opened = delegate_->openFile(copy, false);
    ASSERT_NE(opened, nullptr) << errors;
    EXPECT_EQ(textOf(*opened), letterText);
}

// Qt's drawing does not survive an allocation it is refused, so a window
// with little memory left waits to draw, marked, instead of starting; once
// memory is free again it draws.
TEST_F(MemoryCap, AWindowDrawsOnlyWithRoomToSpare)
{
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    auto* view = dynamic_cast<PageView*>(letter->display().mainView());
    ASSERT_NE(view, nullptr);
    kit::Window* window = view->window();
    ASSERT_NE(window, nullptr);
    window->display();
    const int drawn = window->flushCount();
    window->setViewsNeedDisplay(true);
    {
        // Enough for the program's own steps of a drawing, not for Qt's.
        AddressSpaceCap capped(64u << 10);
        window->displayIfNeeded();
        EXPECT_EQ(window->flushCount(), drawn);
        EXPECT_TRUE(window->viewsNeedDisplay());
    }
    window->displayIfNeeded();
    EXPECT_GT(window->flushCount(), drawn);
    EXPECT_FALSE(window->viewsNeedDisplay());
}

// A field changed while memory is short (the page count during a paste
// that fails) shows its value once there is room again, not the one from
// before: its change may not be followed by another.
TEST_F(MemoryCap, AFieldChangedWithoutRoomShowsItsValueWhenRoomComes)
{
    kit::Window window(kit::makeRect(0, 0, 200, 60));
    auto* field = static_cast<kit::TextField*>(
        window.contentView()->addSubview(std::make_unique<kit::TextField>(kit::makeRect(10, 10, 120, 22), "1")));
    window.orderFront();
    window.display();
    auto* edit = qobject_cast<QLineEdit*>(field->widget());
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text(), "1");
    {
        AddressSpaceCap capped(64u << 10);
        field->setStringValue("44%");
        field->setStringValue("2");
        window.displayIfNeeded();
    }
    window.displayIfNeeded();
    EXPECT_EQ(edit->text(), "2");
}

// Telling the user that memory ran out needs memory too: with none left
// beyond what the process holds, Copy still ends with its alert, made in
// the room set aside at start-up, and the document is as it was.
TEST_F(MemoryCap, ACopyWithTheMemoryUsedUpStillTellsTheUser)
{
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    const std::string before = textOf(*letter);
    auto* view = dynamic_cast<PageView*>(letter->display().mainView());
    ASSERT_NE(view, nullptr);
    TextItem* column = letter->mainTextItemForPage(letter->pageList().pageAt(0));
    ASSERT_NE(column, nullptr);
    view->beginEditingItem(column);
    column->flow()->selectAll(column, nullptr);
    alerts_->reset();
    bool escaped = false;
    {
        AddressSpaceCap capped(0);
        try {
            view->clipboardCommands().copy(nullptr);
        } catch (const std::bad_alloc&) {
            escaped = true;
        }
    }
    EXPECT_FALSE(escaped);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, delegate_->valueForStringKey("MemoryProblem"));
    EXPECT_EQ(textOf(*letter), before);
}

// A paste that uses up the memory has its text taken out again with what
// little is left: what the failed paste left there (most of what the
// memory holds) is neither kept for a way back nor made again from its
// packed form.
TEST_F(MemoryCap, TheTextOfAFailedPasteGoesWithoutMemoryInProportionToIt)
{
    ScrivlyDocument* letter = typed("First line.\nSecond line stays.");
    const std::string before = textOf(*letter);
    TextItem* column = letter->mainTextItemForPage(letter->pageList().pageAt(0));
    ASSERT_NE(column, nullptr);
    TextFlow& flow = *column->flow();
    ReplacedParagraphs kept(flow, ReplacedParagraphs::Gives::Paragraphs);
    ASSERT_TRUE(kept.willChangeStretch(0, flow.paragraphCount() - 1));
    // What the paste had put in when memory ran out.
    std::string pasted;
    for (int i = 0; i < 3000; ++i)
        pasted += "Paragraph " + std::to_string(i) + " holds a few words of its own.\n";
    flow.selectAll(column, nullptr);
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    pboard.declareTypes({kit::StringPboardType}, nullptr);
    pboard.setData(pasted, kit::StringPboardType);
    ASSERT_TRUE(column->paste(pboard, false, nullptr));
    pboard.releaseGlobally();
    ASSERT_GT(flow.paragraphCount(), 3000);
    int first = -1;
    {
        AddressSpaceCap capped(256u << 10);
        first = kept.takeBack(letter->textDocument(), flow.paragraphCount() - 1);
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(textOf(*letter), before);
    EXPECT_TRUE(kept.isEmpty());
}

// A document that fits in memory fits in its file: the stored form is
// written to the file as it is made, and what the save keeps while it
// writes grows with the paragraphs, not with the words. A pasted text
// whose every paragraph holds a bold run (its words stay whole objects) is
// saved under a cap of a small part of what it took, and reads back whole.
TEST_F(MemoryCap, SavingALongDocumentTakesASmallPartOfWhatItsTextTakes)
{
    ScrivlyDocument* document = newDocument();
    TextItem* column = document->mainTextItemForPage(document->pageList().pageAt(0));
    ASSERT_NE(column, nullptr);
    constexpr int paragraphs = 20000;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times-Roman;}}\\f0\\fs24 ";
    for (int i = 0; i < paragraphs; ++i)
        rtf += "Paragraph " + std::to_string(i) + " holds {\\b a few} words of its own, and then some more.\\par\n";
    rtf += "}";
    const std::size_t before = AddressSpaceCap::bytesHeld();
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    pboard.declareTypes({kit::RTFPboardType}, nullptr);
    pboard.setData(rtf, kit::RTFPboardType);
    ASSERT_TRUE(column->paste(pboard, false, nullptr));
    pboard.releaseGlobally();
    rtf.clear();
    rtf.shrink_to_fit();
    ASSERT_GT(column->flow()->paragraphCount(), paragraphs);
    const std::size_t text = AddressSpaceCap::bytesHeld() - before;
    const std::string file = path("long.syb");
    alerts_->reset();
    bool saved = false;
    {
        AddressSpaceCap capped(text / 8);
        saved = document->saveFile(file, false);
    }
    ASSERT_TRUE(saved) << "the text took " << text << " bytes";
    EXPECT_TRUE(alerts_->shown().empty());
    LayoutDocument* opened = delegate_->openFile(file, false);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(textOf(*opened), textOf(*document));
}

// Where even the small part is not there, the user is told that memory ran
// out, not to look at the folder, and the file is as it was.
TEST_F(MemoryCap, ASaveThatRunsOutOfMemorySaysSoAndLeavesTheFile)
{
    ScrivlyDocument* document = typed("Dear friend, these words are saved once.");
    const std::string file = path("letter.syb");
    ASSERT_TRUE(document->saveFile(file, false));
    const std::string before = kit::FileManager::contentsAtPath(file).value_or("");
    typeText(*document, " And then they change.");
    alerts_->reset();
    // As the event loop does before each event.
    kit::restoreReserve();
    bool saved = true;
    {
        AddressSpaceCap capped(0);
        saved = document->saveFile(file, false);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].message.find(delegate_->valueForStringKey("SaveError").substr(0, 20)),
              std::string::npos);
    EXPECT_NE(alerts_->shown()[0].message.find("memory"), std::string::npos) << alerts_->shown()[0].message;
    EXPECT_EQ(kit::FileManager::contentsAtPath(file).value_or(""), before);
}

// A command that meets the end of memory: from its press on, nothing
// beyond what the process holds is given.
class ExhaustingView : public kit::View {
public:
    explicit ExhaustingView(std::optional<AddressSpaceCap>& cap) : kit::View(kit::makeRect(0, 0, 100, 100)), cap_(cap) {}
    void mouseDown(const kit::Event&) override
    {
        cap_.emplace(0);
        throw std::bad_alloc();
    }

private:
    std::optional<AddressSpaceCap>& cap_;
};

// The event loop tells of memory that ran out in the room set aside for
// telling: without it, the alert itself would need memory there is none of.
// A shortage that outlives its alert spends that room; the next one, after
// memory came back, finds it set aside again.
TEST_F(MemoryCap, EachEventThatUsesUpTheMemoryStillEndsWithTheAlert)
{
    std::optional<AddressSpaceCap> capped;
    kit::Window window(kit::makeRect(0, 0, 100, 100));
    window.contentView()->addSubview(std::make_unique<ExhaustingView>(capped));
    kit::EventScript(window).at(0.1).mouseDown({10, 10}).at(0.4).mouseDown({10, 10}).schedule();
    kit::Application& application = kit::Application::sharedApplication();
    application.setDelegate(delegate_.get());
    alerts_->reset();
    std::size_t alertsWhileCapped = 0;
    auto lift = kit::Timer::scheduledTimerWithTimeInterval(0.3, [&](kit::Timer&) {
        alertsWhileCapped = alerts_->shown().size();
        capped.reset();
    }, false);
    auto stop = kit::Timer::scheduledTimerWithTimeInterval(0.7, [&](kit::Timer&) {
        capped.reset();
        application.stop();
    }, false);
    application.run();
    application.setDelegate(nullptr);
    EXPECT_EQ(alertsWhileCapped, 1u);
    ASSERT_EQ(alerts_->shown().size(), 2u);
    for (const auto& alert : alerts_->shown())
        EXPECT_EQ(alert.title, delegate_->valueForStringKey("MemoryProblem"));
}

} // namespace
