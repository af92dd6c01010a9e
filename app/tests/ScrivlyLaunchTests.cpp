// A second launch hands its files to the program that serves the session,
// also while that program waits in a modal loop: the files are taken at
// once and open when the program is back in its main loop.

#include "WordProcessorFixture.h"

#include "appkit/Connection.h"
#include "appkit/RunLoop.h"
#include "appkit/Window.h"
#include "app/RemoteAPIRoot.h"
#include "core/WeakLink.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

// A remote interface that answers nothing: only its connection matters.
class SilentRemoteRoot : public kit::Object, public RemoteAPIRoot {
public:
    std::string className() const override { return "SilentRemoteRoot"; }
    void serveOn(kit::Connection&) override {}
    void remoteApplicationWillTerminate() override {}
};

class ScrivlyLaunch : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            oldRuntime_ = old;
        runtime_ = path("run");
        ::mkdir(runtime_.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        // The second launch runs on a thread of its own, in real time.
        kit::Clock::useRealClock();
    }
    void TearDown() override
    {
        if (oldRuntime_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        WordProcessorTest::TearDown();
    }

    // Runs the loop in the mode until the condition holds (or a generous
    // bound passes); answers the condition.
    template <typename Condition>
    static bool runUntil(const char* mode, Condition done)
    {
        for (int turn = 0; turn < 2000 && !done(); ++turn)
            kit::RunLoop::currentRunLoop().runMode(mode, kit::Date::dateWithTimeIntervalSinceNow(0.01));
        return done();
    }

    std::string runtime_, oldRuntime_;
};

TEST_F(ScrivlyLaunch, FilesHandedOverInAModalLoopAreTakenAtOnceAndOpenedAfterIt)
{
    const std::string file = path("handed.syb");
    ScrivlyDocument* made = newDocument();
    typeText(*made, "Handed over.");
    ASSERT_TRUE(made->saveFile(file, false));
    ASSERT_TRUE(made->close(nullptr) == nullptr);
    ASSERT_TRUE(delegate_->documents().empty());

    bool elsewhere = true;
    std::unique_ptr<kit::Connection> launcher = delegate_->serveLaunchConnection(&elsewhere);
    ASSERT_NE(launcher, nullptr);
    EXPECT_FALSE(elsewhere);
    // A second program finds the name taken.
    EXPECT_EQ(delegate_->serveLaunchConnection(&elsewhere), nullptr);
    EXPECT_TRUE(elsewhere);

    // The second launch, while this program waits in an alert's loop.
    std::atomic<bool> ended{false};
    Scrivly::HandOver result = Scrivly::HandOver::NoProgram;
    std::string why;
    std::thread second([&] {
        result = Scrivly::handOverToRunningProgram({"Scrivly", file}, &why);
        ended = true;
    });
    const bool answered = runUntil(kit::ModalPanelRunLoopMode, [&] { return ended.load(); });
    second.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(result, Scrivly::HandOver::Taken) << why;
    // Nothing opens inside the modal loop.
    for (int turn = 0; turn < 20; ++turn)
        kit::RunLoop::currentRunLoop().runMode(kit::ModalPanelRunLoopMode, kit::Date::dateWithTimeIntervalSinceNow(0.01));
    EXPECT_TRUE(delegate_->documents().empty());

    // Back in the main loop, the file opens.
    ASSERT_TRUE(runUntil(kit::DefaultRunLoopMode, [&] { return !delegate_->documents().empty(); }));
    EXPECT_EQ(delegate_->documents().front()->filename(), file);
    EXPECT_EQ(textOf(*delegate_->documents().front()), "Handed over.\n");
}

TEST_F(ScrivlyLaunch, WithoutARunningProgramNothingIsHandedOver)
{
    std::string why;
    EXPECT_EQ(Scrivly::handOverToRunningProgram({"Scrivly", path("x.syb")}, &why), Scrivly::HandOver::NoProgram);
}

// After Quit the program's objects are not taken apart (the process's end
// takes their memory back), yet no request may reach them: the remote
// interface's name is free for the next program at once.
TEST_F(ScrivlyLaunch, AQuitKeepsTheDocumentsWholeAndFreesTheRemoteInterfaceName)
{
    const std::string name = "ScrivlyQuitTest";
    delegate_->serveRemoteObject(std::make_unique<SilentRemoteRoot>(), kit::Connection::serviceConnectionWithName(name));
    ASSERT_NE(delegate_->remoteConnection(), nullptr);
    EXPECT_EQ(kit::Connection::serviceConnectionWithName(name), nullptr) << "the name is served";
    ScrivlyDocument* open = newDocument();
    typeText(*open, "Kept as it was.");
    kit::WeakLink<LayoutDocument> document(open);
    auto words = [&] {
        TextItem* main = document.get()->mainTextItemForPage(document.get()->pageList().pageAt(0));
        return main->flow()->paragraphAtIndex(0)->wordCount();
    };
    const int typed = words();
    ASSERT_GT(typed, 1);

    std::vector<std::unique_ptr<kit::Object>> made;
    made.push_back(std::move(delegate_));
    Scrivly::endAfterQuit(std::move(made));

    EXPECT_NE(kit::Connection::serviceConnectionWithName(name), nullptr) << "the name is still taken after Quit";
    EXPECT_NE(document.get(), nullptr) << "the document was taken apart";
    if (document.get()) {
        EXPECT_EQ(words(), typed);
    }
    // This process goes on: what the quit kept goes now, whatever failed
    // above, so that later tests find no delegate of this one.
    Scrivly::keptAfterQuit().clear();
    EXPECT_EQ(document.get(), nullptr);
}

} // namespace

// A screen of a palette shows the windows black: the user is told once as
// the program starts, and it goes on; a screen of thousands or millions of
// colours says nothing.
TEST_F(WordProcessorTest, AScreenOfAPaletteIsToldOnceAtStartAndTheProgramGoesOn)
{
    const struct {
        int depth;
        bool told;
    } cases[] = {{8, true}, {4, true}, {15, false}, {16, false}, {24, false}, {32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        alerts_->reset();
        kit::Window::setMainScreenDepthForTesting(c.depth);
        EXPECT_EQ(delegate_->warnOfAPaletteScreen(), c.told);
        ASSERT_EQ(alerts_->shown().size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(alerts_->shown()[0].message, delegate_->valueForStringKey("PaletteScreen"));
            EXPECT_NE(alerts_->shown()[0].message.find("true-colour"), std::string::npos);
        }
    }
    kit::Window::setMainScreenDepthForTesting(0);
    // Once, at start: launching again tells nothing more.
    kit::Window::setMainScreenDepthForTesting(8);
    alerts_->reset();
    delegate_->appDidInit(nullptr, false);
    const std::size_t told = alerts_->shown().size();
    EXPECT_GE(told, 1u);
    delegate_->appDidInit(nullptr, false);
    EXPECT_EQ(alerts_->shown().size(), told);
    kit::Window::setMainScreenDepthForTesting(0);
}
