#pragma once

// What the application asks of the controller of its preferences window:
// the preferences object it edits, handed over once when the window is made.

class Preferences;

class PreferencesController {
public:
    virtual Preferences* preferencesObject() const = 0;
    virtual void setPreferencesObject(Preferences* preferences) = 0;

protected:
    ~PreferencesController() = default;
};
