// A save killed at any moment, or before any one of its calls that change
// files, leaves the file readable, holding the old version or the new one.

#include "DocumentTestSupport.h"
#include "KillBeforeCall.h"
#include "KillDuringSave.h"

namespace {

using Reliability = DocumentFileTest;

TEST_F(Reliability, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    // Fifty pages in large type: every page's columns, lines and words are
    // written, with fewer words than body text has.
    std::unique_ptr<LayoutDocument> first = makeDocument(6000, true, 28);
    ASSERT_GE(first->pageList().numPages(), 45);
    std::unique_ptr<LayoutDocument> second = makeDocument(6000, true, 28);
    edit(*second, "second");
    const stress::KillReport report = stress::killDuringSave(*first, *second, path("killed.lvb"), 100, 2024);
    EXPECT_EQ(report.kills, 100);
    EXPECT_EQ(report.unreadable, 0);
    EXPECT_EQ(report.neither, 0);
    // The kills came at different moments: both versions were found.
    EXPECT_GT(report.first, 0);
    EXPECT_GT(report.second, 0);
    std::printf("100 kills: %d found the first version, %d the second, %d temporary files left\n", report.first,
                report.second, report.leftovers);
}

// Saves killed half way leave their temporaries; the next save that goes
// through takes them all.
TEST_F(Reliability, TheNextSaveRemovesWhatKilledSavesLeft)
{
    std::unique_ptr<LayoutDocument> document = makeDocument(6000, true, 28);
    const std::string file = path("killed.lvb");
    ASSERT_TRUE(document->saveFile(file, false));
    const std::string stem = ".killed.lvb.save-";
    auto leftovers = [&] {
        int n = 0;
        for (const std::string& name : listing())
            n += name.compare(0, stem.size(), stem) == 0;
        return n;
    };
    std::mt19937 random(7);
    for (int i = 0; i < 200 && leftovers() < 3; ++i) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) {
                document->file().setLastModifyTime(std::nullopt);
                document->saveFile(file, false);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, 200000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            ;
    }
    if (leftovers() == 0)
        GTEST_SKIP() << "no kill came while a save was writing";
    document->file().setLastModifyTime(std::nullopt);
    ASSERT_TRUE(document->saveFile(file, false));
    EXPECT_EQ(leftovers(), 0);
    // Nor is a backup or any other file of the save's left.
    for (const std::string& name : listing())
        EXPECT_TRUE(name == "killed.lvb" || name.find("killed") == std::string::npos) << name;
}

} // namespace

namespace {

// A save killed before each of its calls that change files, one kill a
// run, the path opened after each: it holds the old version or the new one,
// whole, and opens as that document.
class KilledBeforeEachCall : public DocumentFileTest {
protected:
    struct Case {
        const char* name;
        bool package;         // the file starts as an old package folder
        bool withoutExchange; // the kernel answers that it cannot exchange
        bool keepBackup;
    };

    // The old version at the path, fresh for each run; nothing else beside it.
    void putOldVersion(const Case& c, const std::string& file, const std::string& bytes)
    {
        for (const std::string& name : listing())
            kit::FileManager::removeFileAtPath(path(name));
        if (c.package) {
            ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(file));
            ASSERT_TRUE(kit::FileManager::writeFileAtomically(file + "/LayvaneDoc.lvb", bytes));
        } else {
            ASSERT_TRUE(kit::FileManager::writeFileAtomically(file, bytes));
        }
    }

    // The archive the path holds: the file, or the one inside the package.
    std::string storedAt(const std::string& file)
    {
        bool package = false;
        const std::optional<kit::FileBytes> stored = readStoredForm(file, "LayvaneDoc.lvb", &package);
        return stored ? std::string(stored->view()) : "<nothing>";
    }
};

TEST_F(KilledBeforeEachCall, TheSaveLeavesTheOldOrTheNewVersionAtThePath)
{
    const Case cases[] = {
        {"package, exchanged", true, false, false},
        {"package with a backup, exchanged", true, false, true},
        {"package, no exchange", true, true, false},
        {"package with a backup, no exchange", true, true, true},
        {"plain file with a backup", false, false, true},
    };
    std::unique_ptr<LayoutDocument> older = makeDocument(200);
    std::unique_ptr<LayoutDocument> newer = makeDocument(200);
    edit(*newer, "second");
    const std::string oldBytes = bytesOf(*older);
    const std::string newBytes = bytesOf(*newer);
    ASSERT_NE(oldBytes, newBytes);
    const std::string file = path("letter.lvb");
    newer->setFilename(file);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int kills = 0;
        bool finished = false;
        for (int n = 1; n < 500 && !finished; ++n) {
            putOldVersion(c, file, oldBytes);
            newer->file().setLastModifyTime(std::nullopt);
            const stress::TracedEnd end = stress::runKilledBeforeCall(
                [&] { return newer->saveFile(file, c.keepBackup); }, n, c.withoutExchange);
            if (end == stress::TracedEnd::Unavailable)
                GTEST_SKIP() << "this machine does not let a test trace its child (ptrace, seccomp)";
            ASSERT_NE(end, stress::TracedEnd::Failed) << "call " << n;
            finished = end == stress::TracedEnd::Finished;
            kills += finished ? 0 : 1;

            // Opened as the program opens it.
            LayoutDocument prototype(delegate_.get());
            LayoutDocument* opened = prototype.file().initFromFile(file, false);
            ASSERT_NE(opened, nullptr) << "killed before call " << n << ": " << ::testing::PrintToString(listing());
            const std::string stored = storedAt(file);
            EXPECT_TRUE(stored == oldBytes || stored == newBytes) << "killed before call " << n;
            EXPECT_EQ(textOf(*opened), textOf(stored == newBytes ? *newer : *older)) << "killed before call " << n;
            if (finished) {
                EXPECT_EQ(stored, newBytes);
                // Done, a package is a plain file where the file system
                // could exchange the two.
                const bool folder = kit::FileManager::fileAttributesAtPath(file)->type == kit::FileType::Directory;
                EXPECT_EQ(folder, c.package && c.withoutExchange);
            }
            delegate_->documentDidClose(opened);
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(kills, 2);
        std::printf("%s: killed before each of %d calls\n", c.name, kills);
    }
}

} // namespace
