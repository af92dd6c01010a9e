/*
 * Sets up and tears down each document test. A fresh temporary folder holds the user's config and
 * home, scripted handlers answer alerts and file panels, and the application runs on a virtual
 * clock with a recording delegate. TearDown undoes these steps, clearing the handlers only after
 * the queue has been drained around the delegate's destruction.
 */
#include "DocumentTestSupport.h"

#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/FilePanelHandler.h"
#include "core/MainQueue.h"

std::tuple<std::shared_ptr<kit::ScriptedAlertHandler>, std::shared_ptr<kit::ScriptedFilePanelHandler>>
scriptTheUserIn(const std::string& folder)
{
    // Both variables point into the folder before the user defaults are reset below.
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("HOME", (folder + "/home").c_str(), 1);
    kit::FileManager::createDirectoryAtPath(folder + "/home");
    kit::UserDefaults::resetStandardUserDefaults();
    auto alerts = std::make_shared<kit::ScriptedAlertHandler>();
    kit::setAlertHandler(alerts);
    auto panels = std::make_shared<kit::ScriptedFilePanelHandler>();
    kit::setFilePanelHandler(panels);
    return {alerts, panels};
}

void DocumentFileTest::SetUp()
{
    folder_ = kit::FileManager::uniqueTemporaryPath("documents");
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_));
    // The test keeps both scripts so it can read what was shown.
    std::tie(alerts_, panels_) = scriptTheUserIn(folder_);
    kit::Application::sharedApplication().resetForTesting();
    kit::Clock::useVirtualClock();
    Layvane::initialize();
    delegate_ = std::make_unique<RecordingDelegate>();
    delegate_->preferences()->setNewSmartPunctuation(false);
}

void DocumentFileTest::TearDown()
{
    // A closed document's windows go on the main queue, as the run loop
    // would take them: a later test of the process must not find them open.
    kit::MainQueue::drain();
    delegate_.reset();
    // A second drain runs whatever the delegate's destruction queued, while the scripted handlers
    // are still set.
    kit::MainQueue::drain();
    kit::setFilePanelHandler(nullptr);
    kit::setAlertHandler(nullptr);
    kit::Clock::useRealClock();
    // Removes the whole folder, including the config and home set up above.
    kit::FileManager::removeFileAtPath(folder_);
}
