#pragma once

#include <functional>

// The preferences' class set-up for a subclass with factory values of its
// own: they go into the defaults in the same write as the framework's, so
// that a first launch writes the defaults file once.
struct PreferencesClassSetUp {
    // Preferences::initialize, calling `more` (which sets keys without
    // synchronizing) just before the framework's factory values are
    // written, when they are written in this call.
    static void initialize(const std::function<void()>& more);
};
