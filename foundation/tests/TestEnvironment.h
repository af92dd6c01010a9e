#pragma once

// A defaults folder of its own and a fresh application delegate, for the
// tests of the application's own preferences.

#include "app/Layvane.h"
#include "app/Scrivly.h"
#include "app/ScrivlyPreferences.h"
#include "foundation/tests/DefaultsFolder.h"

#include <memory>

class DefaultsFolderTest : public DefaultsFolder {
protected:
    void SetUp() override
    {
        DefaultsFolder::SetUp();
        ScrivlyPreferences::resetClassSetUp();
    }

    void TearDown() override
    {
        delegate_.reset();
        ScrivlyPreferences::resetClassSetUp();
        DefaultsFolder::TearDown();
    }

    // The application delegate for the length of the test.
    Layvane& makeDelegate(bool wordProcessor = false)
    {
        delegate_.reset();
        if (wordProcessor) {
            Scrivly::initialize();
            delegate_ = std::make_unique<Scrivly>();
        } else {
            Layvane::initialize();
            delegate_ = std::make_unique<Layvane>();
        }
        return *delegate_;
    }

    std::unique_ptr<Layvane> delegate_;
};
