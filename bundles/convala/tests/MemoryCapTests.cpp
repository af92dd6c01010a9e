// The process's memory held to a cap, as a capped address space holds it
// (AddressSpaceCap), in a child process of its own: a crash when memory is
// used up still writes the edited documents' crash copies, with memory set
// aside for them at start-up.

#include "AllocationLimit.h"

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "tests/documents/ChildProcess.h"

#include "appkit/Window.h"
#include "core/FileManager.h"
#include "core/MainQueue.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "view/PageClipboardCommands.h"
#include "view/PageView.h"

#include <fcntl.h>

#include <csignal>
#include <new>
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
        AddressSpaceCap capped(0);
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

} // namespace
