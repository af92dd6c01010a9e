#pragma once

// The preferences window: a floating panel that, unlike its base, can
// become the main window.

#include "view/PanelSubClass.h"

class PreferencesPanel : public PanelSubClass {
public:
    // The class, both controllers and the interface file "PanelPreferences.nib".
    static void initialize();
    static void registerInterfaceFile();

    explicit PreferencesPanel(const kit::Rect& contentRect = kit::makeRect(0, 0, 420, 380));

    std::string className() const override { return "PreferencesPanel"; }
    bool canBecomeMainWindow() const override { return true; }
};
