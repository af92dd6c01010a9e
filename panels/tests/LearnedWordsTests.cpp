/*
 * Tests the learned-words store with each test pointing XDG_CONFIG_HOME at a fresh temporary
 * folder and installing a scripted alert handler, so the file's path, the load status and any
 * alerts and beeps can be checked without touching real settings. The tests cover where the file
 * lives and how words last across reads, and damaged contents that are kept untouched while their
 * sound words stay loaded. They also cover recovery once the file is put right, folders, links and
 * oversized files that read as Unreadable, and words the file cannot hold. The write and read
 * helpers put raw bytes on disk and read them back.
 */
#include "panels/LearnedWords.h"

#include "core/Alert.h"
#include "core/Encoding.h"
#include "core/FileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class LearnedWordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh folder per test is made before XDG_CONFIG_HOME is pointed at it (the 1
        // overwrites any value already set), so learnFilename() resolves inside it.
        config_ = kit::FileManager::uniqueTemporaryPath("learned-words");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(config_));
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // Alerts go to a scripted handler that records each one and counts beeps, which the tests
        // read back through alerts_.
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts_);
    }
    void TearDown() override
    {
        // The handler is detached before the folder is removed, so later code does not report into
        // this fixture's handler.
        kit::setAlertHandler(nullptr);
        kit::FileManager::removeFileAtPath(config_);
    }
    static void write(const std::string& path, const std::string& bytes)
    {
        // Binary mode and the stream's default truncation write the bytes exactly, embedded zeros
        // included, over whatever the file held.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string read(const std::string& path)
    {
        // A file that cannot be read comes back as "(none)", which differs from every case's
        // bytes, so a lost file fails the comparisons.
        return kit::FileManager::contentsAtPath(path).value_or("(none)");
    }

    std::string config_;
    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
};

TEST_F(LearnedWordsTest, TheFileLivesInTheSettingsFolderAndKeepsWordsAcrossReads)
{
    // The expected path is built from the folder given to XDG_CONFIG_HOME in SetUp.
    EXPECT_EQ(LearnedWords::learnFilename(), config_ + "/Scrivly/LearnedWords");
    LearnedWords words;
    // With no file yet the load reports Missing, and the learn below must still create the folder
    // and the file.
    EXPECT_EQ(words.loadLearnedWords(), LearnedWords::Status::Missing);
    // "café" in the documents' set is stored as UTF-8.
    const std::string cafe = *kit::fromUTF8(kit::Encoding::NeXTSTEP, "caf\xC3\xA9");
    ASSERT_TRUE(words.learn({"Scrivly", cafe}));
    const std::string file = read(LearnedWords::learnFilename());
    // Each word is stored as a "word" = "word"; line, the converted word written back as UTF-8.
    EXPECT_NE(file.find("\"caf\xC3\xA9\" = \"caf\xC3\xA9\";"), std::string::npos);
    // A second object reads the file afresh, so the words are shown to last beyond the first
    // object's memory.
    LearnedWords again;
    EXPECT_EQ(again.loadLearnedWords(), LearnedWords::Status::Read);
    EXPECT_TRUE(again.contains(cafe));
    EXPECT_TRUE(again.contains("Scrivly"));
    EXPECT_EQ(again.size(), 2u);
    // Creating the file for the first learn raises no alert.
    EXPECT_TRUE(alerts_->shown().empty());
}

// Whatever the file holds that is not sound, the sound words are kept and
// the file is never written over.
TEST_F(LearnedWordsTest, AFileThatIsNotReadSoundlyIsKeptAndNothingIsLearned)
{
    // name labels failures, bytes go to disk as they are, status is the expected load result and
    // kept is the count of sound words left after it.
    struct Case {
        const char* name;
        std::string bytes;
        LearnedWords::Status status;
        std::size_t kept;
    };
    // Each case starts with one sound "good" line before any fault, so kept is 1 throughout; the
    // sound case shows that a // line and blank lines are accepted.
    const Case cases[] = {
        {"garbage line", "\"good\" = \"good\";\nnot a line at all\n", LearnedWords::Status::Damaged, 1},
        {"binary", std::string("\"good\" = \"good\";\n") + std::string("\x01\x02\xff\xfe\0\0", 6),
         LearnedWords::Status::Damaged, 1},
        {"word not itself", "\"good\" = \"good\";\n\"a\" = \"b\";\n", LearnedWords::Status::Damaged, 1},
        {"not in the set", "\"good\" = \"good\";\n\"snow\xE2\x98\x83\" = \"snow\xE2\x98\x83\";\n",
         LearnedWords::Status::Damaged, 1},
        {"sound", "// words\n\"good\" = \"good\";\n\n", LearnedWords::Status::Read, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, so the single alert and beep checked below belong to this case.
        alerts_->reset();
        // The folder must exist before the raw write, since the stream does not create folders.
        ASSERT_TRUE(LearnedWords::createLearnPath());
        const std::string path = LearnedWords::learnFilename();
        write(path, c.bytes);
        LearnedWords words;
        EXPECT_EQ(words.loadLearnedWords(), c.status);
        EXPECT_EQ(words.size(), c.kept);
        EXPECT_TRUE(words.contains("good"));
        // A learn is accepted only after a Read load; every other status in these cases refuses
        // it.
        const bool learned = words.learn({"new"});
        EXPECT_EQ(learned, c.status == LearnedWords::Status::Read);
        if (!learned) {
            // A refused learn leaves the file byte for byte as written, binary tail included.
            EXPECT_EQ(read(path), c.bytes);
            ASSERT_EQ(alerts_->shown().size(), 1u);
            // Without the application's strings the key itself is shown.
            const std::string& message = alerts_->shown()[0].message;
            // Either the untranslated key or a message naming the file's path passes.
            EXPECT_TRUE(message == "SpellBadFile" || message.find(path) != std::string::npos) << message;
            EXPECT_EQ(alerts_->beeps(), 1);
        }
    }
}

// A learn refused for a damaged file is no lasting refusal: the file put
// right (Edit Learned Words, another editor), the next learn adds to what it
// holds then.
TEST_F(LearnedWordsTest, AFilePutRightAfterARefusalTakesTheNextWords)
{
    ASSERT_TRUE(LearnedWords::createLearnPath());
    const std::string path = LearnedWords::learnFilename();
    LearnedWords words;
    EXPECT_EQ(words.loadLearnedWords(), LearnedWords::Status::Missing);
    write(path, "zorblat\n");
    // The load found no file, but the learn looks at the file again, finds the unsound line,
    // refuses and switches the status to Damaged.
    EXPECT_FALSE(words.learn({"first"}));
    EXPECT_EQ(read(path), "zorblat\n");
    EXPECT_EQ(words.status(), LearnedWords::Status::Damaged);

    write(path, "\"zorblat\" = \"zorblat\";\n");
    // Now the learn reads the corrected file and adds to it; the refused "first" is not kept, so
    // the file holds "second" and "zorblat" only.
    EXPECT_TRUE(words.learn({"second"}));
    LearnedWords again;
    EXPECT_EQ(again.loadLearnedWords(), LearnedWords::Status::Read);
    EXPECT_EQ(again.words(), (std::set<std::string>{"second", "zorblat"}));
    // The object's words after the learn match what a fresh read of the file gives.
    EXPECT_EQ(words.words(), again.words());
    // Only the first refusal showed an alert.
    EXPECT_EQ(alerts_->shown().size(), 1u);
}

TEST_F(LearnedWordsTest, AFolderALinkOrAHugeFileIsUnreadableAndLeftAlone)
{
    ASSERT_TRUE(LearnedWords::createLearnPath());
    const std::string path = LearnedWords::learnFilename();
    const std::string target = config_ + "/elsewhere";

    // A folder.
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(path));
    LearnedWords words;
    // A folder at the file's path loads as Unreadable, and the refused learn leaves the folder
    // standing.
    EXPECT_EQ(words.loadLearnedWords(), LearnedWords::Status::Unreadable);
    EXPECT_FALSE(words.learn({"new"}));
    bool folder = false;
    EXPECT_TRUE(kit::FileManager::fileExistsAtPath(path, &folder) && folder);
    ASSERT_TRUE(kit::FileManager::removeFileAtPath(path));

    // A link to a file of words.
    write(target, "\"good\" = \"good\";\n");
    // The path becomes a link to a sound words file; it still loads as Unreadable with no words,
    // so the link is not followed.
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(words.loadLearnedWords(), LearnedWords::Status::Unreadable);
    EXPECT_EQ(words.size(), 0u);
    EXPECT_FALSE(words.learn({"new"}));
    EXPECT_EQ(read(target), "\"good\" = \"good\";\n");
    ASSERT_TRUE(kit::FileManager::removeFileAtPath(path));

    // Over 16 MiB.
    write(path, "\"good\" = \"good\";\n");
    // truncate grows the file to one byte past MaxFileBytes; only its size is checked, never its
    // contents.
    ASSERT_EQ(::truncate(path.c_str(), off_t(LearnedWords::MaxFileBytes) + 1), 0);
    EXPECT_EQ(words.loadLearnedWords(), LearnedWords::Status::Unreadable);
    EXPECT_FALSE(words.learn({"new"}));
    EXPECT_EQ(kit::FileManager::fileAttributesAtPath(path)->size, LearnedWords::MaxFileBytes + 1);
    // Three refused cases, three beeps in all.
    EXPECT_EQ(alerts_->beeps(), 3);
}

TEST_F(LearnedWordsTest, AWordTheFileCannotHoldIsRefused)
{
    LearnedWords words;
    (void)words.loadLearnedWords();
    // A tab and an empty word are refused, and with nothing accepted the file is never created.
    EXPECT_FALSE(words.learn({"tab\tword"}));
    EXPECT_FALSE(words.learn({""}));
    EXPECT_EQ(words.size(), 0u);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(LearnedWords::learnFilename()));
}

} // namespace
