#pragma once

// The application's preferences window: a General and a Text screen whose
// controls show the preferences object and are stored into it on OK. Every
// control is optional (an interface file may leave any out), number fields
// are checked before anything is stored, and the key-map popup lists the
// key maps of the resources folder and of the user's folder.

#include "panels/ZynPreferencesDelegate.h"
#include "app/PanelHost.h"
#include "appkit/ControlTextDelegate.h"
#include "view/SwapPanels.h"

#include <optional>
#include <string>
#include <vector>

namespace kit {
class Control;
class Font;
class PopUpButton;
class TextField;
class View;
}

class LayvanePreferencesDelegate : public ZynPreferencesDelegate,
                                   public SwapViewDelegate,
                                   public kit::ControlTextDelegate,
                                   public HostedPanel {
public:
    static void initialize();

    LayvanePreferencesDelegate();
    ~LayvanePreferencesDelegate() override;

    std::string className() const override { return "LayvanePreferencesDelegate"; }
    // The program whose window this is: its strings, key maps, font panel
    // and main page view (nil: none, as in a window made alone).
    void setPanelHost(PanelHost* host) override { host_ = host; }

    // Every field below by its name (held weakly: the interface file's).
    bool setOutlet(const std::string& name, kit::Object* object) override;
    // What an outlet of this class holds (nil when unset or gone).
    kit::Object* outletNamed(const std::string& name) const;

    void awakeFromNib() override;

    // ---- Display and storage.
    // 0 General, 1 Text, anything else both.
    virtual int whichPrefs() const { return -1; }
    void updateDisplay() override;
    virtual void displayGeneral();
    virtual void displayText();
    void displayFontNames();
    virtual void setGeneral();
    virtual void setText();
    void setPreferences() override;
    void revertPreferences() override;
    void setKeymapPreference();
    void revertKeymapPreference();
    // The popup: "None", then the key maps of both folders by name.
    void setupKeymapPopup();
    // The key-map names found in the resources folder and the user's, each
    // once, sorted; names that could not be stored and read back (with
    // "..", 255 bytes or more, not UTF-8) are left out.
    static std::vector<std::string> keymapNames(const std::string& extension);

    // ---- Hooks.
    bool preferencesWillSet(kit::Object* sender) override;
    bool preferencesWillDefault(kit::Object* sender) override;
    void windowDidChange(kit::Object* sender) override;

    // ---- Actions.
    void swapToOtherView(kit::Object* sender);
    void changeLine(kit::Object* sender);
    void changeFont(kit::Object* sender);
    void orderFrontFontPanel(kit::Object* sender);
    void highlightFontField(kit::Object* sender);
    void setupFontPrefButtons();
    void setDateFormatString(kit::Object* sender);
    void setTimeFormatString(kit::Object* sender);
    void showDateExample(kit::Object* sender);
    void showTimeExample(kit::Object* sender);
    void updateDateExample(kit::Object* sender);
    void updateTimeExample(kit::Object* sender);
    void runLoadSaveDirPanel(kit::Object* sender);
    void runTemplateDirPanel(kit::Object* sender);
    void runTemplatePanel(kit::Object* sender);
    void rememberWindows(kit::Object* sender);
    void textDidBeginEditing(kit::Object* notification);
    void controlTextDidBeginEditing(kit::Control* control) override;

    // Swap-view delegate: the first swap shows both screens.
    bool viewWillSwap(kit::Window* panel) override;
    void viewDidSwap(kit::Window* panel) override;

    // ---- Accessors.
    kit::TextField* fontField() const;
    void setFontField(kit::TextField* field);
    std::string loadSaveDir();
    std::string templateDir();
    int screenNbr() const { return screenNbr_; }
    bool isFirstDisplay() const { return isFirstDisplay_; }

    // The presets of the date and time popups (index 1 on); none for an
    // index without one.
    static std::optional<std::string> dateFormatPreset(int index);
    static std::optional<std::string> timeFormatPreset(int index);
    // "%@ %g%@" of a font: its name, its size, the text of "pt" in the
    // strings given (the key without them).
    static std::string fontDisplayName(const kit::Font* font, const Strings* strings = nullptr);

    // A number field of the screens checked before storing: finite and
    // within its bounds; intOnly refuses a fraction.
    struct NumberCheck {
        kit::WeakRef<kit::Control> LayvanePreferencesDelegate::*field;
        double low;
        bool lowIncluded;
        double high;
        bool intOnly;
    };
    static const std::vector<NumberCheck>& numberChecks();

protected:
    static const std::vector<std::pair<const char*, kit::WeakRef<kit::Control> LayvanePreferencesDelegate::*>>&
    controlOutlets();
    // A switch of a screen and the setting it shows and stores.
    struct Switch {
        kit::WeakRef<kit::Control> LayvanePreferencesDelegate::*box;
        bool (*get)(const Preferences&);
        void (Preferences::*set)(bool);
    };
    static const std::vector<Switch>& generalSwitches();
    static const std::vector<Switch>& textSwitches();
    // An increment field of a screen and the increment type it shows and
    // stores (for multipliers, the modifier mask).
    struct Increment {
        kit::WeakRef<kit::Control> LayvanePreferencesDelegate::*field;
        int type;
    };
    static const std::vector<Increment>& generalIncrements();
    static const std::vector<Increment>& textIncrements();
    static const std::vector<Increment>& multiplierFields();
    // The number of a field whose text passes its check; none otherwise.
    std::optional<double> checkedNumber(kit::WeakRef<kit::Control> LayvanePreferencesDelegate::*member);
    // The first field whose text fails its check (beeped at and selected);
    // nil when all pass.
    kit::Control* firstRefusedNumberField();
    // Asks to create a missing folder; false when it is not there after.
    bool folderIsThere(const std::string& path);
    // The text of the key from the host's strings (the key without them).
    std::string text(const char* key) const { return PanelTexts(host_)(key); }

    kit::WeakRef<kit::Control> swapPopup_;
    kit::WeakRef<kit::View> swapView_;
    kit::WeakRef<kit::Control> sBackupBox_;
    kit::WeakRef<kit::Control> sAutoSaveMinutesField_;
    kit::WeakRef<kit::Control> sDocBox_;
    kit::WeakRef<kit::Control> sPageButton_;
    kit::WeakRef<kit::Control> sPanelMatrix_;
    kit::WeakRef<kit::Control> sWindowButton_;
    kit::WeakRef<kit::Control> gFastDragBox_;
    kit::WeakRef<kit::Control> gFillBox_;
    kit::WeakRef<kit::Control> gAPIEnabledBox_;
    kit::WeakRef<kit::Control> gIncAlternate_;
    kit::WeakRef<kit::Control> gIncLineWidth_;
    kit::WeakRef<kit::Control> gIncMove_;
    kit::WeakRef<kit::Control> gIncRotate_;
    kit::WeakRef<kit::Control> gIncRunaround_;
    kit::WeakRef<kit::Control> gIncShift_;
    kit::WeakRef<kit::Control> gLineBox_;
    kit::WeakRef<kit::Control> gLineField_;
    kit::WeakRef<kit::Control> gUnitsPopUp_;
    kit::WeakRef<kit::Control> tAutoKernBox_;
    kit::WeakRef<kit::Control> tCollapseBlankLines_;
    kit::WeakRef<kit::Control> tHangPunctBox_;
    kit::WeakRef<kit::Control> tHyphenateBox_;
    kit::WeakRef<kit::Control> tIncAbove_;
    kit::WeakRef<kit::Control> tIncBullets_;
    kit::WeakRef<kit::Control> tIncIndents_;
    kit::WeakRef<kit::Control> tIncLeading_;
    kit::WeakRef<kit::Control> tIncSpacing_;
    kit::WeakRef<kit::Control> tIncTabs_;
    kit::WeakRef<kit::Control> tLanguagePopUp_;
    kit::WeakRef<kit::Control> tSmartPunctBox_;
    kit::WeakRef<kit::Control> fBodyField_;
    kit::Font* fBodyFont_ = nullptr; // interned by the font registry
    kit::WeakRef<kit::Control> fCaptionField_;
    kit::Font* fCaptionFont_ = nullptr;
    kit::WeakRef<kit::Control> fFontRadio_;
    kit::WeakRef<kit::Control> fHeadlineField_;
    kit::Font* fHeadlineFont_ = nullptr;
    kit::WeakRef<kit::Control> templateField_;
    kit::WeakRef<kit::Control> templateDirField_;
    kit::WeakRef<kit::Control> loadSaveDirField_;
    kit::WeakRef<kit::Control> dateExampleField_;
    kit::WeakRef<kit::Control> dateFormatField_;
    kit::WeakRef<kit::Control> dateFormatPopup_;
    kit::WeakRef<kit::Control> timeExampleField_;
    kit::WeakRef<kit::Control> timeFormatField_;
    kit::WeakRef<kit::Control> timeFormatPopup_;
    kit::WeakRef<kit::Control> decimalTabCharField_;
    kit::WeakRef<kit::Control> saveVisiblePanelsBox_;
    kit::WeakRef<kit::Control> ligaturesBox_;
    kit::WeakRef<kit::Control> fontField_;
    kit::WeakRef<kit::Control> keymapPopup_;
    int screenNbr_ = 1;
    bool isFirstDisplay_ = true;
    PanelHost* host_ = nullptr; // outlives its windows
};
