// The preferences window offscreen at 1280 × 1024: its first opening
// through Info > Preferences (the interface file, both screens, the key-map
// popup listing the user's 50 key maps, the window drawn) in a fresh
// application delegate each run, and OK storing an edit.

#include "app/Scrivly.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/PopUpButton.h"
#include "appkit/Window.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "foundation/Preferences.h"
#include "panels/LayvanePreferencesDelegate.h"
#include "panels/PreferencesPanel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int KeyMaps = 50;

void setUpProcess()
{
    // The static local makes the body run once per process, so both benchmarks share one settings
    // folder, one set of key maps and one round of initialization.
    static const bool done = [] {
        const std::string folder = kit::FileManager::uniqueTemporaryPath("bench-preferences");
        kit::FileManager::createDirectoryAtPath(folder, true, 0700);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        // An offscreen platform is forced only when none is chosen, and the 1280 × 1024 screen is
        // set with overwrite 0, so values already in the environment win.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QPA_OFFSCREEN_SCREEN", "1280x1024", 0);
        const std::string settings = kit::UserDefaults::defaultsFolder();
        kit::FileManager::createDirectoryAtPath(settings);
        // The key maps are written into the defaults folder as map00.keymap to map49.keymap (two
        // digits from %02d), all with the same one binding, so the popup has 50 entries to list.
        for (int i = 0; i < KeyMaps; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/map%02d.keymap", i);
            kit::FileManager::writeFileAtomically(settings + name, "\"b\" cmd = insertBullet:\n");
        }
        kit::Application::sharedApplication();
        Scrivly::initialize();
        PreferencesPanel::initialize();
        return true;
    }();
    (void)done;
}

struct Opened {
    kit::Window* window = nullptr;
    LayvanePreferencesDelegate* controller = nullptr;
};

Opened openPreferences(Scrivly& delegate)
{
    // The window is opened through the delegate's action, as the menu item does; the panel is then
    // looked up by its outlet name.
    delegate.performSelector("runPreferences:", nullptr);
    Opened opened;
    // A missing outlet or one that is not a window leaves both pointers null, which isOpen reports
    // as a failure.
    opened.window = dynamic_cast<kit::Window*>(delegate.outlet("preferencesPanel"));
    if (opened.window) {
        // The window is drawn here, so the drawing falls inside the timed part.
        opened.window->displayIfNeeded();
        opened.controller = dynamic_cast<LayvanePreferencesDelegate*>(opened.window->delegate());
    }
    return opened;
}

// The window is up, and its popup lists "None" and every key map.
bool isOpen(const Opened& opened)
{
    auto* popup = opened.controller ? dynamic_cast<kit::PopUpButton*>(opened.controller->outletNamed("keymapPopup"))
                                    : nullptr;
    return opened.window && opened.window->isVisible() && popup && popup->numberOfItems() == KeyMaps + 1;
}

void BM_PreferencesFirstOpening(benchmark::State& state)
{
    setUpProcess();
    kit::Application& application = kit::Application::sharedApplication();
    // A new delegate each run keeps every opening a first one; making it and tearing it down are
    // untimed.
    for (auto _ : state) {
        state.PauseTiming();
        auto delegate = std::make_unique<Scrivly>();
        application.setDelegate(delegate.get());
        state.ResumeTiming();

        const Opened opened = openPreferences(*delegate);

        state.PauseTiming();
        if (!isOpen(opened))
            state.SkipWithError("the preferences window did not open with every key map");
        // The delegate is detached from the application before it is destroyed, so the application
        // never points at a freed delegate.
        application.setDelegate(nullptr);
        delegate.reset();
        application.resetForTesting();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreferencesFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(20);

// An autosave interval typed, then OK: the checks, every control read back,
// both groups stored and written out.
void BM_PreferencesOK(benchmark::State& state)
{
    setUpProcess();
    kit::Application& application = kit::Application::sharedApplication();
    auto delegate = std::make_unique<Scrivly>();
    application.setDelegate(delegate.get());
    const Opened opened = openPreferences(*delegate);
    if (!isOpen(opened)) {
        state.SkipWithError("the preferences window did not open with every key map");
        return;
    }
    // One window and controller serve every run; only the field's value changes.
    auto* field = dynamic_cast<kit::Control*>(opened.controller->outletNamed("sAutoSaveMinutesField"));
    int minutes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The interval runs 1, 2, … 60, then back to 1, so each run types a value different from
        // the one stored before.
        minutes = minutes % 60 + 1;
        field->setStringValue(std::to_string(minutes));
        // The controller is told of the edit before OK is clicked.
        opened.controller->windowDidChange(field);
        state.ResumeTiming();

        opened.controller->okButton()->performClick();

        state.PauseTiming();
        // OK counts as done only when the preferences object, the stored default and a disabled OK
        // button all agree.
        if (delegate->preferences()->autoSaveInterval() != minutes || opened.controller->okButton()->isEnabled() ||
            kit::UserDefaults::standardUserDefaults().stringForKey("AutoSaveInterval") != std::to_string(minutes))
            state.SkipWithError("OK did not store the interval");
        state.ResumeTiming();
    }
    application.setDelegate(nullptr);
    delegate.reset();
    application.resetForTesting();
}
BENCHMARK(BM_PreferencesOK)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
