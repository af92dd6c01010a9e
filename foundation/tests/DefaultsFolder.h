/*
 * Gives each test its own new temporary folder as XDG_CONFIG_HOME, resets the standard user
 * defaults and the Preferences class set-up so both start from that empty folder, and installs a
 * scripted alert handler. TearDown undoes this, removing the handler before it resets the defaults
 * and deletes the folder.
 */
#pragma once

// Each test gets an empty defaults folder of its own and scripted alerts.

#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "foundation/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class DefaultsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = kit::FileManager::uniqueTemporaryPath("defaults");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_));
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        kit::UserDefaults::resetStandardUserDefaults();
        Preferences::resetClassSetUp();
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts_);
    }

    void TearDown() override
    {
        kit::setAlertHandler(nullptr);
        kit::UserDefaults::resetStandardUserDefaults();
        Preferences::resetClassSetUp();
        kit::FileManager::removeFileAtPath(folder_);
    }

    // Looks up standardUserDefaults on every call, so after a test resets the defaults it gets the
    // new object, not a stale reference.
    kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

    std::string folder_;
    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
};
