/*
 * Controller of a preferences window. It binds five action names to members and fills four weak
 * outlets by name. It runs OK, Revert and Default each as a will-hook, the work, then a did-hook;
 * a will-hook answering false stops the command before anything changes. After OK or Revert, the
 * OK and Revert buttons go off. After Default, or after any edit reported by windowDidChange, they
 * go on.
 */
#include "panels/ZynPreferencesDelegate.h"

#include "appkit/Button.h"
#include "appkit/Window.h"
#include "foundation/Preferences.h"

ZynPreferencesDelegate::ZynPreferencesDelegate()
{
    // One row for each command. Each row becomes an action that calls the member and answers this,
    // so a new command needs only a new row.
    const std::pair<const char*, void (ZynPreferencesDelegate::*)(kit::Object*)> actions[] = {
        {"ok:", &ZynPreferencesDelegate::ok},
        {"revert:", &ZynPreferencesDelegate::revert},
        {"default:", &ZynPreferencesDelegate::default_},
        {"windowDidChange:", &ZynPreferencesDelegate::windowDidChange},
        {"windowDidBecomeKey:", &ZynPreferencesDelegate::windowDidBecomeKey},
    };
    // A named copy: clang 14 cannot capture a structured binding.
    for (const auto& action : actions) {
        // The member pointer is copied into the capture, so each action stays bound to its row
        // after this local array is gone.
        const auto member = action.second;
        setAction(action.first, [this, member](kit::Object* sender) -> kit::Object* {
            (this->*member)(sender);
            return this;
        });
    }
}

ZynPreferencesDelegate::~ZynPreferencesDelegate() = default;

kit::Button* ZynPreferencesDelegate::defaultButton() const { return defaultButton_.get(); }
kit::Button* ZynPreferencesDelegate::okButton() const { return okButton_.get(); }
kit::Button* ZynPreferencesDelegate::revertButton() const { return revertButton_.get(); }
kit::Window* ZynPreferencesDelegate::window() const { return window_.get(); }

bool ZynPreferencesDelegate::setOutlet(const std::string& name, kit::Object* object)
{
    // A name not listed answers false. An object of the wrong type turns into nil through
    // dynamic_cast, so that button is simply skipped later.
    if (name == "defaultButton")
        defaultButton_ = dynamic_cast<kit::Button*>(object);
    else if (name == "okButton")
        okButton_ = dynamic_cast<kit::Button*>(object);
    else if (name == "revertButton")
        revertButton_ = dynamic_cast<kit::Button*>(object);
    else if (name == "window")
        window_ = dynamic_cast<kit::Window*>(object);
    else
        return false;
    return true;
}

void ZynPreferencesDelegate::ok(kit::Object* sender)
{
    // A refusal leaves the stored values, the controls and the buttons as they were.
    if (!preferencesWillSet(sender))
        return;
    setPreferences();
    preferencesDidSet(sender);
}

void ZynPreferencesDelegate::revert(kit::Object* sender)
{
    if (!preferencesWillRevert(sender))
        return;
    revertPreferences();
    preferencesDidRevert(sender);
}

void ZynPreferencesDelegate::default_(kit::Object* sender)
{
    if (!preferencesWillDefault(sender))
        return;
    defaultPreferences();
    preferencesDidDefault(sender);
}

void ZynPreferencesDelegate::defaultPreferences()
{
    if (preferencesObject_)
        preferencesObject_->default_();
}

bool ZynPreferencesDelegate::preferencesWillSet(kit::Object*) { return true; }
bool ZynPreferencesDelegate::preferencesWillRevert(kit::Object*) { return true; }
bool ZynPreferencesDelegate::preferencesWillDefault(kit::Object*) { return true; }

// Once stored, the controls and the preferences agree, so there is nothing left to apply or
// revert.
void ZynPreferencesDelegate::preferencesDidSet(kit::Object*) { setButtonsEnabled(false); }

void ZynPreferencesDelegate::preferencesDidRevert(kit::Object*)
{
    refreshDisplay();
    setButtonsEnabled(false);
}

void ZynPreferencesDelegate::preferencesDidDefault(kit::Object*)
{
    refreshDisplay();
    setButtonsEnabled(true);
}

void ZynPreferencesDelegate::awakeFromNib()
{
    // setButtonsEnabled touches only OK and Revert, so Default is switched on here by itself.
    setButtonsEnabled(false);
    if (kit::Button* button = defaultButton())
        button->setEnabled(true);
}

void ZynPreferencesDelegate::setButtonsEnabled(bool flag)
{
    if (kit::Button* button = okButton())
        button->setEnabled(flag);
    if (kit::Button* button = revertButton())
        button->setEnabled(flag);
}

void ZynPreferencesDelegate::windowDidChange(kit::Object*) { setButtonsEnabled(true); }

void ZynPreferencesDelegate::refreshDisplay()
{
    updateDisplay();
    if (kit::Window* shown = window())
        shown->display();
}

void ZynPreferencesDelegate::windowDidBecomeKey(kit::Object*)
{
    // Only the first time the window becomes key are the controls filled; later activations keep
    // edits in progress. setLoaded(false) makes the next activation refresh again.
    if (loaded_)
        return;
    loaded_ = true;
    refreshDisplay();
}

void ZynPreferencesDelegate::setPreferencesObject(Preferences* preferences)
{
    preferencesObject_ = preferences;
    // This goes through preferencesWillRevert, so a subclass that refuses it leaves the controls
    // unloaded. Otherwise the controls are loaded and OK and Revert are switched off.
    revert(this);
}
