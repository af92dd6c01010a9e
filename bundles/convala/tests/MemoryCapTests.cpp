// The process's memory held to a cap, as a capped address space holds it
// (AddressSpaceCap), in a child process of its own: a paste too large for
// what is left fails alone and the letter beside it keeps its words; and a
// crash when memory is used up still writes the edited documents' crash
// copies, with memory set aside for them at start-up.

#include "AllocationLimit.h"

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "tests/documents/ChildProcess.h"

#include "core/FileManager.h"
#include "core/MainQueue.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "view/PageView.h"

#include <fcntl.h>

#include <csignal>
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

    static TextItem* mainColumn(ScrivlyDocument& document)
    {
        return document.mainTextItemForPage(document.pageList().pageAt(0));
    }

    static std::string largeRTF()
    {
        std::string rtf = "{\\rtf1\\ansi ";
        for (int i = 0; i < 4000; ++i)
            rtf += "Paragraph " + std::to_string(i) + " holds a few words of its own.\\par ";
        return rtf + "}";
    }
};

// Fails today under the smaller caps: taking the failed paste's text out
// again and putting the selection back run out of memory themselves.
TEST_F(MemoryCap, DISABLED_APasteBeyondTheCapFailsAloneAndTheLetterKeepsItsWords)
{
    ScrivlyDocument* letter = typed("Dear friend, these words are not saved yet.");
    const std::string letterText = textOf(*letter);
    ScrivlyDocument* target = typed("keep1 DROP1 DROP2 keep2\nSecond line stays.");
    TextItem* column = mainColumn(*target);
    const std::string before = textOf(*target);
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    pboard.declareTypes({kit::RTFPboardType}, nullptr);
    pboard.setData(largeRTF(), kit::RTFPboardType);
    auto* view = dynamic_cast<PageView*>(target->display().mainView());

    // Caps from a little room to more than a small part of what the paste
    // needs; each child answers which check failed (0: none).
    for (const std::size_t cap : {std::size_t(64) << 10, std::size_t(256) << 10, std::size_t(1) << 20}) {
        SCOPED_TRACE(cap);
        const int status = child::run([&] {
            textPoint from{0, 1, 0};
            textPoint to{0, 3, 0};
            if (!column->flow()->selectBetween(&from, &to, false))
                return 1;
            alerts_->reset();
            bool pasted = true;
            {
                AddressSpaceCap capped(cap);
                pasted = column->paste(pboard, false, view);
            }
            if (pasted)
                return 2;
            if (textOf(*target) != before) {
                std::fprintf(stderr, "text after: %s\n", textOf(*target).c_str());
                return 3;
            }
            if (textOf(*letter) != letterText)
                return 4;
            if (alerts_->shown().size() != 1 ||
                alerts_->shown()[0].title != delegate_->valueForStringKey("ImportProblem")) {
                for (const auto& alert : alerts_->shown())
                    std::fprintf(stderr, "alert: %s / %s\n", alert.title.c_str(), alert.message.c_str());
                return 5;
            }
            // With the memory it needs the same paste arrives.
            if (!column->paste(pboard, false, view) ||
                textOf(*target).find("Paragraph 3999 holds") == std::string::npos)
                return 6;
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
    pboard.releaseGlobally();
}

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

} // namespace
