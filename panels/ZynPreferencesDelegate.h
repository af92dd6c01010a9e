#pragma once

// The controller of a preferences window: its OK, Revert and Default
// buttons, enabled exactly while the window shows values that are not
// stored, and the three commands, each run between a will-hook that may
// refuse it and a did-hook. A subclass says how its controls are loaded
// from and stored into the preferences object.

#include "app/PreferencesController.h"
#include "appkit/NibLoader.h"
#include "appkit/Receiver.h"

namespace kit {
class Button;
class Window;
}
class Preferences;

class ZynPreferencesDelegate : public kit::Receiver,
                               public kit::NibOwner,
                               public kit::NibAwaking,
                               public PreferencesController {
public:
    ZynPreferencesDelegate();
    ~ZynPreferencesDelegate() override;

    std::string className() const override { return "ZynPreferencesDelegate"; }

    // Outlets "defaultButton", "okButton", "revertButton" and "window" (views
    // and window of the interface file, held weakly).
    bool setOutlet(const std::string& name, kit::Object* object) override;

    // ---- Commands (each takes the sender).
    void ok(kit::Object* sender);
    void revert(kit::Object* sender);
    void default_(kit::Object* sender);

    // ---- What subclasses supply; the base versions do nothing, except
    // that defaultPreferences resets the preferences object, when there is
    // one, to the factory values.
    virtual void setPreferences() {}
    virtual void revertPreferences() {}
    virtual void updateDisplay() {}
    virtual void defaultPreferences();

    virtual bool preferencesWillSet(kit::Object* sender);
    virtual bool preferencesWillRevert(kit::Object* sender);
    virtual bool preferencesWillDefault(kit::Object* sender);
    virtual void preferencesDidSet(kit::Object* sender);
    virtual void preferencesDidRevert(kit::Object* sender);
    // The factory values are shown but not yet stored: OK and Revert stay
    // enabled.
    virtual void preferencesDidDefault(kit::Object* sender);

    // OK and Revert off, Default on.
    void awakeFromNib() override;
    void setButtonsEnabled(bool flag);
    // Sent by the controls on every edit.
    virtual void windowDidChange(kit::Object* sender);
    void refreshDisplay();
    // The first time only, the controls are filled.
    void windowDidBecomeKey(kit::Object* notification);
    // The object edited (the application's, which outlives the window), and
    // the controls loaded from it at once.
    void setPreferencesObject(Preferences* preferences) override;

    kit::Button* defaultButton() const;
    kit::Button* okButton() const;
    kit::Button* revertButton() const;
    kit::Window* window() const;
    Preferences* preferencesObject() const override { return preferencesObject_; }
    bool loaded() const { return loaded_; }
    void setLoaded(bool flag) { loaded_ = flag; }

private:
    kit::WeakRef<kit::Button> defaultButton_;
    kit::WeakRef<kit::Button> okButton_;
    kit::WeakRef<kit::Button> revertButton_;
    kit::WeakRef<kit::Window> window_;
    Preferences* preferencesObject_ = nullptr;
    bool loaded_ = false;
};
