/*
 * Answers a page view's window messages by name: the constructor registers one action per message,
 * and any selector not registered here is passed on to the view, so the delegate also carries the
 * view's actions. Closing asks the document's display to drop the view before the view's document
 * pointer and the delegate's main view are cleared. Becoming key or main makes the view the
 * document delegate's main view, miniaturizing clears it, and resizing keeps a minimum size and
 * lays the pages out again.
 */
#include "view/PageWindowDelegate.h"

#include "appkit/Window.h"
#include "document/DocumentDelegate.h"
#include "document/LayoutDocument.h"
#include "view/PageGestures.h"
#include "view/PageView.h"
#include "view/PageViewCommands.h"
#include "view/PageWindowServices.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

PageWindowDelegate::PageWindowDelegate(PageView& view) : view_(view)
{
    // The answer travels as an object: this when the window may close, nullptr when not.
    setAction("windowShouldClose:",
              [this](kit::Object* window) -> kit::Object* { return windowShouldClose(window) ? this : nullptr; });
    // Each entry pairs a message with a member function; the pointer goes into the closure by an
    // init-capture, since C++17 does not let a structured binding be captured directly, and every
    // such action returns nullptr.
    for (const auto& [name, operation] :
         std::initializer_list<std::pair<const char*, void (PageWindowDelegate::*)(kit::Object*)>>{
             {"windowDidBecomeKey:", &PageWindowDelegate::windowDidBecomeKey},
             {"windowDidResignKey:", &PageWindowDelegate::windowDidResignKey},
             {"windowDidBecomeMain:", &PageWindowDelegate::windowDidBecomeMain},
             {"windowWillMiniaturize:", &PageWindowDelegate::windowWillMiniaturize},
             {"windowDidResize:", &PageWindowDelegate::windowDidResize}})
        setAction(name, [this, operation = operation](kit::Object* notification) -> kit::Object* {
            (this->*operation)(notification);
            return nullptr;
        });
}

bool PageWindowDelegate::respondsToSelector(const std::string& selector) const
{
    // The delegate's own actions win: a selector both define runs here, never on the view.
    return kit::Receiver::respondsToSelector(selector) || view_.respondsToSelector(selector);
}

kit::Object* PageWindowDelegate::performSelector(const std::string& selector, kit::Object* argument)
{
    if (kit::Receiver::respondsToSelector(selector))
        return kit::Receiver::performSelector(selector, argument);
    return view_.performSelector(selector, argument);
}

bool PageWindowDelegate::validateMenuItem(kit::MenuItem* item) { return view_.commands().validateMenuItem(item); }

bool PageWindowDelegate::windowShouldClose(kit::Object* closing)
{
    LayoutDocument* document = view_.document_;
    if (!document)
        return true;
    kit::Window* own = view_.window();
    // Asked before the document may go with its last view.
    DocumentDelegate* delegate = document->documentDelegate();
    DocumentView* main = delegateMainView(delegate);
    // When the display refuses to remove the view, the window stays open and nothing is cleared.
    if (!document->display().removeView(&view_))
        return false;
    // The document may be gone now.
    view_.document_ = nullptr;
    // The main view is cleared only when it lives in this window and this window is the one
    // closing.
    if (main && main->window() == own && own == closing)
        setDelegateMainView(delegate, nullptr);
    return true;
}

void PageWindowDelegate::windowDidBecomeKey(kit::Object* notification)
{
    (void)notification;
    view_.gestures().setTrackingRect();
    setDelegateMainView(view_.document_ ? view_.document_->documentDelegate() : nullptr, &view_);
    if (view_.caret().isTextCursorShown())
        view_.caret().refreshCaretArea(view_.caret().textCursorRect());
}

void PageWindowDelegate::windowDidResignKey(kit::Object* notification)
{
    (void)notification;
    view_.gestures().discardTrackingRect();
    // Otherwise the caret would stay up until its next blink.
    if (view_.caret().isTextCursorShown())
        view_.caret().refreshCaretArea(view_.caret().textCursorRect());
}

void PageWindowDelegate::windowDidBecomeMain(kit::Object* notification)
{
    (void)notification;
    setDelegateMainView(view_.document_ ? view_.document_->documentDelegate() : nullptr, &view_);
}

void PageWindowDelegate::windowWillMiniaturize(kit::Object* notification)
{
    (void)notification;
    LayoutDocument* document = view_.document_;
    DocumentDelegate* delegate = document ? document->documentDelegate() : nullptr;
    // Cleared only when this view is the delegate's main view; the miniwindow image below also
    // needs the shared services, the window and a document, and an edited document gets the H
    // image.
    if (delegateMainView(delegate) == &view_)
        setDelegateMainView(delegate, nullptr);
    PageWindowServices* services = PageWindowServices::shared();
    kit::Window* win = view_.window();
    if (!services || !win || !document)
        return;
    // Without a picture the window keeps the icon it has.
    if (kit::Image* image = document->isEdited() ? services->miniwindowImageH() : services->miniwindowImage())
        win->setMiniwindowImage(image);
}

kit::Size PageWindowDelegate::windowWillResize(kit::Object* sender, kit::Size proposedFrameSize)
{
    (void)sender;
    // Each side is raised to its minimum separately: a proposed 200 by 300 becomes 256 by 300.
    return kit::makeSize(std::max(proposedFrameSize.width, MinWindowWidth),
                         std::max(proposedFrameSize.height, MinWindowHeight));
}

void PageWindowDelegate::windowDidResize(kit::Object* notification)
{
    (void)notification;
    LayoutDocument* document = view_.document_;
    if (!document)
        return;
    // The page rectangles are computed again before the document announces its new size.
    document->pageList().calcPageRectsFor(1);
    document->notifyDocumentDidChangeSize();
}
