// The preferences window's actions: fonts, date and time formats, folders,
// the screens and the window settings.

#include "panels/LayvanePreferencesDelegate.h"

#include "appkit/OpenPanel.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/Preferences.h"
#include "foundation/ZYNTime.h"
#include "graphics/FontManager.h"
#include "view/PageView.h"
#include "view/ZynSizableSwapView.h"

#include <ctime>

namespace {

// The sender's selected index when the sender is a popup, otherwise the fallback popup's, and 0
// when neither is a popup. Index 0 has no preset, so the date and time setters then use the
// default format.
int chosenIndex(kit::Object* sender, kit::Control* fallback)
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(sender);
    if (!popup)
        popup = dynamic_cast<kit::PopUpButton*>(fallback);
    return popup ? popup->indexOfSelectedItem() : 0;
}

// Formats the current local time with the given format. localtime_r fills the caller's own std::tm
// instead of a shared buffer.
std::string formattedNow(const std::string& format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ZYNStrfTime(format, local);
}

} // namespace

std::optional<std::string> LayvanePreferencesDelegate::dateFormatPreset(int index)
{
    // Popup indexes count from 1, so index 3 gives presets[2], "%m/%d/%y". Index 0 and indexes
    // above 5 return none.
    static const char* const presets[] = {"%B %D, %Y", "%D %B %Y", "%m/%d/%y", "%d/%m/%y", "%A, %B %D, %Y"};
    if (index < 1 || index > 5)
        return std::nullopt;
    return presets[index - 1];
}

std::optional<std::string> LayvanePreferencesDelegate::timeFormatPreset(int index)
{
    // Index 2 gives presets[1], "%H:%M". Index 0 and indexes above 3 return none.
    static const char* const presets[] = {"%I:%M%p", "%H:%M", "%H:%M:%S"};
    if (index < 1 || index > 3)
        return std::nullopt;
    return presets[index - 1];
}

// ---- Screens.

void LayvanePreferencesDelegate::swapToOtherView(kit::Object* sender)
{
    (void)sender;
    // Both outlets must be set and the view must not be a sizable swap view; otherwise this action
    // does nothing.
    auto* popup = dynamic_cast<kit::PopUpButton*>(swapPopup_.get());
    kit::View* view = swapView_.get();
    // A swap view moves its panels itself, through its own popup.
    if (!popup || !view || dynamic_cast<ZynSizableSwapView*>(view) || !popup->selectedItem())
        return;
    // The popup's tag is compared with the screen now shown, so choosing the current screen again
    // does not shift the view a second time.
    if (popup->selectedTag() == screenNbr_)
        return;
    // Flushing stays off while the view moves and redraws, so the window shows the move in a
    // single flush at the end.
    kit::Window* shown = view->window();
    if (shown)
        shown->disableFlushWindow();
    // The view shifts by half its width. With width 800 and origin x 0, going to screen 2 puts x
    // at -400 and going back to screen 1 returns it to 0.
    const float half = view->frame().size.width / 2;
    kit::Point origin = view->frame().origin;
    // screenNbr_ toggles between 1 and 2 rather than taking the tag, so it always matches the
    // direction of the last shift.
    screenNbr_ = screenNbr_ == 1 ? 2 : 1;
    origin.x += screenNbr_ == 2 ? -half : half;
    view->setFrameOrigin(origin);
    view->display();
    popup->display();
    if (shown) {
        shown->enableFlushWindow();
        shown->flushWindow();
    }
}

// Every swap is allowed.
bool LayvanePreferencesDelegate::viewWillSwap(kit::Window*) { return true; }

void LayvanePreferencesDelegate::viewDidSwap(kit::Window*)
{
    // The flag is cleared before both screens are displayed, so only the first swap takes this
    // path. Later swaps go through updateDisplay, which uses whichPrefs.
    if (isFirstDisplay_) {
        isFirstDisplay_ = false;
        displayGeneral();
        displayText();
        return;
    }
    updateDisplay();
}

// ---- Fonts.

kit::TextField* LayvanePreferencesDelegate::fontField() const { return dynamic_cast<kit::TextField*>(fontField_.get()); }

void LayvanePreferencesDelegate::setFontField(kit::TextField* field) { fontField_ = field; }

void LayvanePreferencesDelegate::setupFontPrefButtons()
{
    // All three font fields are disabled first, so only the field matching the radio ends up
    // enabled and selected.
    for (kit::Control* field : {fHeadlineField_.get(), fBodyField_.get(), fCaptionField_.get()})
        if (field)
            field->setEnabled(false);
    auto* accessory = host_ ? dynamic_cast<FontAccessoryValues*>(host_->panel("fontAccessory", true)) : nullptr;
    // Tag 1 picks the headline, tag 2 the caption, and any other tag (including 0 when there is no
    // radio) the body.
    const int tag = fFontRadio_.get() ? fFontRadio_.get()->selectedTag() : 0;
    kit::Control* field = fBodyField_.get();
    kit::Font* font = fBodyFont_;
    const char* message = "SetFontPrefBody";
    if (tag == 1) {
        field = fHeadlineField_.get();
        font = fHeadlineFont_;
        message = "SetFontPrefHeadline";
    } else if (tag == 2) {
        field = fCaptionField_.get();
        font = fCaptionFont_;
        message = "SetFontPrefCaption";
    }
    // The accessory shows the message text of the chosen role, looked up in the host's strings.
    if (accessory)
        accessory->setMessage(text(message));
    if (field) {
        field->setEnabled(true);
        field->selectText(this);
    }
    // The chosen field becomes the target of changeFont. If it is not a text field, the cast
    // leaves the target null.
    setFontField(dynamic_cast<kit::TextField*>(field));
    // Selecting the role's font in the font manager lets the font panel start from it.
    if (font)
        kit::FontManager::sharedFontManager().setSelectedFont(font, false);
}

void LayvanePreferencesDelegate::highlightFontField(kit::Object*) { setupFontPrefButtons(); }

void LayvanePreferencesDelegate::changeFont(kit::Object* sender)
{
    kit::Control* field = fontField_.get();
    // The target field decides which stored font changeFont replaces. A field that matches none of
    // the three roles gives no font to change.
    kit::Font** font = field == fHeadlineField_.get()  ? &fHeadlineFont_
                       : field == fCaptionField_.get() ? &fCaptionFont_
                       : field == fBodyField_.get()    ? &fBodyFont_
                                                       : nullptr;
    // Nothing changes without a target field, a matching role or a font already held for that
    // role.
    if (!field || !font || !*font)
        return;
    // The font manager converts the held font. A null result keeps the old font.
    if (kit::Font* converted = kit::FontManager::sharedFontManager().convertFont(*font))
        *font = converted;
    displayFontNames();
    windowDidChange(sender);
}

void LayvanePreferencesDelegate::orderFrontFontPanel(kit::Object* sender)
{
    // With a host the font panel is run by the host; without one it is brought forward through the
    // shared font manager.
    if (host_)
        host_->runFontPanel(sender);
    else
        kit::FontManager::sharedFontManager().orderFrontFontPanel();
}

// ---- Date and time.

void LayvanePreferencesDelegate::setDateFormatString(kit::Object* sender)
{
    kit::Control* field = dateFormatField_.get();
    Preferences* prefs = preferencesObject();
    if (!field)
        return;
    // The field receives the preset for the chosen index. With no preset it receives the
    // preferences' default format, or an empty string when there are no preferences.
    const std::optional<std::string> preset = dateFormatPreset(chosenIndex(sender, dateFormatPopup_.get()));
    field->setStringValue(preset ? *preset : prefs ? prefs->defaultDateFormat() : std::string());
    showDateExample(sender);
}

void LayvanePreferencesDelegate::setTimeFormatString(kit::Object* sender)
{
    kit::Control* field = timeFormatField_.get();
    Preferences* prefs = preferencesObject();
    if (!field)
        return;
    const std::optional<std::string> preset = timeFormatPreset(chosenIndex(sender, timeFormatPopup_.get()));
    field->setStringValue(preset ? *preset : prefs ? prefs->defaultTimeFormat() : std::string());
    showTimeExample(sender);
}

void LayvanePreferencesDelegate::updateDateExample(kit::Object*)
{
    // Both the example field and the format field must be set; the example then shows the current
    // time in the typed format.
    if (kit::Control* example = dateExampleField_.get())
        if (kit::Control* field = dateFormatField_.get())
            example->setStringValue(formattedNow(field->stringValue()));
}

void LayvanePreferencesDelegate::updateTimeExample(kit::Object*)
{
    if (kit::Control* example = timeExampleField_.get())
        if (kit::Control* field = timeFormatField_.get())
            example->setStringValue(formattedNow(field->stringValue()));
}

void LayvanePreferencesDelegate::showDateExample(kit::Object* sender)
{
    // The example is refreshed first, then the window is marked changed.
    updateDateExample(sender);
    windowDidChange(sender);
}

void LayvanePreferencesDelegate::showTimeExample(kit::Object* sender)
{
    updateTimeExample(sender);
    windowDidChange(sender);
}

// ---- Folders and the template.

std::string LayvanePreferencesDelegate::loadSaveDir()
{
    // Without a stored folder this beeps, shows an alert using the same texts as templateDir, and
    // returns an empty string.
    Preferences* prefs = preferencesObject();
    if (prefs && prefs->loadSaveDir())
        return *prefs->loadSaveDir();
    kit::beep();
    kit::runAlertPanel(text("Preferences"), text("TemplateBadDir"), text("OK"), "", "", {std::string()});
    return std::string();
}

std::string LayvanePreferencesDelegate::templateDir()
{
    Preferences* prefs = preferencesObject();
    if (prefs && prefs->templateDir())
        return *prefs->templateDir();
    kit::beep();
    kit::runAlertPanel(text("Preferences"), text("TemplateBadDir"), text("OK"), "", "", {std::string()});
    return std::string();
}

namespace {
// A chosen path goes into the field; answers whether one was chosen.
bool runFolderPanel(kit::Control* field, const std::string& start, bool directories,
                    const std::vector<std::string>& types)
{
    // Only one item can be chosen, and it is either a folder or a file, never both.
    kit::OpenPanel* panel = kit::OpenPanel::openPanel();
    panel->setAllowsMultipleSelection(false);
    panel->setCanChooseDirectories(directories);
    panel->setCanChooseFiles(!directories);
    // Cancel or an empty filename leaves the field unchanged and returns false, so the callers do
    // not mark the window changed.
    if (panel->runModalForDirectory(start, "", types) != kit::FileHandlingPanelOKButton || panel->filename().empty())
        return false;
    field->setStringValue(panel->filename());
    return true;
}
} // namespace

void LayvanePreferencesDelegate::runLoadSaveDirPanel(kit::Object* sender)
{
    kit::Control* field = loadSaveDirField_.get();
    Preferences* prefs = preferencesObject();
    // The panel starts at the stored load/save folder, or at an empty path when none is stored.
    if (field && runFolderPanel(field, prefs ? prefs->loadSaveDir().value_or("") : "", true, {}))
        windowDidChange(sender);
}

void LayvanePreferencesDelegate::runTemplateDirPanel(kit::Object* sender)
{
    kit::Control* field = templateDirField_.get();
    Preferences* prefs = preferencesObject();
    if (field && runFolderPanel(field, prefs ? prefs->templateDir().value_or("") : "", true, {}))
        windowDidChange(sender);
}

void LayvanePreferencesDelegate::runTemplatePanel(kit::Object* sender)
{
    kit::Control* field = templateField_.get();
    Preferences* prefs = preferencesObject();
    // A document is made only to ask its template extension and is destroyed when this method
    // ends. Without a host or an extension, the panel gets no type filter.
    const std::unique_ptr<LayoutDocument> probe = host_ ? host_->documentClass() : nullptr;
    const std::string extension = probe ? probe->templateExtension() : std::string();
    if (field && runFolderPanel(field, prefs ? prefs->templateDir().value_or("") : "", false,
                                extension.empty() ? std::vector<std::string>{} : std::vector<std::string>{extension}))
        windowDidChange(sender);
}

// ---- Window settings.

void LayvanePreferencesDelegate::rememberWindows(kit::Object*)
{
    Preferences* prefs = preferencesObject();
    if (!prefs)
        return;
    PageView* view = host_ ? host_->mainPageView() : nullptr;
    // The current window settings are stored only when there is a main page view and the alert's
    // first button is chosen.
    if (view && kit::runAlertPanel(text("Preferences"), text("SaveWindowSettings"), text("OK"), text("Cancel"), "") == 1) {
        if (kit::Window* shown = view->window())
            prefs->setWindowFrame(shown->frame());
        // Page size, tile mode and sided mode come from the document's page list; without a
        // document only the frame and zoom are stored.
        if (LayoutDocument* document = view->document()) {
            prefs->setPageSize(document->pageList().maxPageSize());
            prefs->setTileMode(document->pageList().tileMode());
            prefs->setSidedMode(document->pageList().sidedMode());
        }
        prefs->setZoom(view->zoom());
    }
    // setGeneral and storeGeneral run even after Cancel or without a view, so the General screen's
    // controls are stored either way.
    setGeneral();
    prefs->storeGeneral();
}
