#pragma once

#include "appkit/Window.h"

namespace kit {

// A window that serves another: a floating palette, an inspector, a
// dialog run modally (Application::runModalForWindow, or runModal). Escape
// clicks a button whose key equivalent is Escape, else closes the panel.
class Panel : public Window {
public:
    explicit Panel(const Rect& contentRect, unsigned styleMask = TitledWindowMask | ClosableWindowMask);

    std::string className() const override { return "NSPanel"; }
    // A panel serves the main window and never takes its place.
    bool canBecomeMainWindow() const override { return false; }

    // A floating panel stays above the document windows.
    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool flag);
    // Such a panel becomes key only when a click needs the keyboard (a
    // text field), so a palette does not take it from the document.
    bool becomesKeyOnlyIfNeeded() const override { return keyOnlyIfNeeded_; }
    // A panel that never takes the keyboard ignores it.
    virtual void setBecomesKeyOnlyIfNeeded(bool flag) { keyOnlyIfNeeded_ = flag; }
    bool worksWhenModal() const { return worksWhenModal_; }
    void setWorksWhenModal(bool flag) { worksWhenModal_ = flag; }

    // Runs the panel modally: the answer of stopModalWithCode.
    int runModal();

    void keyDown(const Event& event) override;

protected:
    std::unique_ptr<detail::WindowScreen> makeScreen() override;
    // A panel nothing placed comes beside the document window it serves,
    // on the side with room and level with its top, else where it hides the
    // least of the document windows, nearest the middle of the screen:
    // never over another panel shown or the menu bar, off the screen nor
    // against its edge, its window manager's frame counted; with no free
    // place anywhere, where it covers the least of the others.
    Rect firstFrame(const Rect& visibleScreen) const override;
    // Placed before (by the user, the program, a remembered frame): there
    // while no other panel shown nor the menu bar stands there now, else at
    // a free place as the first time, when there is one.
    Rect frameComingBack(const Rect& visibleScreen) const override;
    // A panel that stands at what it serves (the Tabs panel at its text)
    // comes back where it was put.
    virtual bool keepsItsPlaceOverOthers() const { return false; }

private:
    // What the other panels shown and the menu bar cover of the screen,
    // window manager's frames included; and the document windows shown.
    void windowsAround(std::vector<Rect>& panels, std::vector<Rect>& documents) const;

    bool floating_ = false;
    bool keyOnlyIfNeeded_ = false;
    bool worksWhenModal_ = false;
};

} // namespace kit
