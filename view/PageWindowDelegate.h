#pragma once

// The delegate of a page view's window, owned by the view: it answers the
// window's messages by name (closing, key and main, miniaturizing,
// resizing) for its view. As the window's delegate it is also one of the
// window's responders, so an action or a menu's question it does not take
// itself goes on to its view, which answered them there before.

#include "appkit/MenuValidation.h"
#include "appkit/Receiver.h"
#include "appkit/WindowResizeDelegate.h"

#include <string>

class PageView;

class PageWindowDelegate : public kit::Receiver, public kit::WindowResizeDelegate, public kit::MenuValidation {
public:
    explicit PageWindowDelegate(PageView& view);

    std::string className() const override { return "PageWindowDelegate"; }
    PageView& view() const { return view_; }

    // The window's own messages first, then the view's actions.
    bool respondsToSelector(const std::string& selector) const override;
    kit::Object* performSelector(const std::string& selector, kit::Object* argument = nullptr) override;
    using kit::Receiver::performSelector;
    bool validateMenuItem(kit::MenuItem* item) override;

    // The document lets the view go first; the main view is cleared when
    // it was this window's.
    bool windowShouldClose(kit::Object* window);
    // Key: the tracking rectangle is renewed and the view becomes the main
    // page view; the caret shows or goes at once, as it blinks only in the
    // key window.
    void windowDidBecomeKey(kit::Object* notification);
    void windowDidResignKey(kit::Object* notification);
    void windowDidBecomeMain(kit::Object* notification);
    // The main page view is cleared.
    void windowWillMiniaturize(kit::Object* notification);
    // At least 256 points wide and 140 high.
    kit::Size windowWillResize(kit::Object* sender, kit::Size proposedFrameSize) override;
    // The document lays its pages out for the new size and tells its views.
    void windowDidResize(kit::Object* notification);
    static constexpr float MinWindowWidth = 256.0f;
    static constexpr float MinWindowHeight = 140.0f;

private:
    PageView& view_;
};
