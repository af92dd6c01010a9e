#pragma once

#include "appkit/Event.h"
#include "appkit/Responder.h"
#include "appkit/Clock.h"
#include "appkit/WindowResizeDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace kit {

class Cursor;
class DrawContext;
class FieldEditor;
class Image;
class RasterContext;
class View;

namespace detail {
class WindowScreen;
}

// Style bits of a window.
inline constexpr unsigned BorderlessWindowMask = 0;
inline constexpr unsigned TitledWindowMask = 1;
inline constexpr unsigned ClosableWindowMask = 2;
inline constexpr unsigned MiniaturizableWindowMask = 4;
inline constexpr unsigned ResizableWindowMask = 8;

// A buffered window. Views draw into its backing image at any time, through
// the raster DrawContext; the screen shows the image as it was at the last
// flush. Base coordinates: origin at the bottom left of the content area,
// y up, one unit a point and a pixel.
class Window : public Responder {
public:
    explicit Window(const Rect& contentRect, unsigned styleMask = TitledWindowMask | ClosableWindowMask |
                                                                  ResizableWindowMask);
    ~Window() override;

    std::string className() const override { return "NSWindow"; }

    // The frame of a window of that style around a content rectangle (the
    // title bar adds to the height) and the reverse.
    static Rect frameRectForContentRect(const Rect& contentRect, unsigned styleMask);
    static Rect contentRectForFrameRect(const Rect& frameRect, unsigned styleMask);
    // The main screen's frame in screen coordinates (origin at its bottom
    // left).
    static Rect mainScreenFrame();
    // The part of the main screen's frame windows come onto: the frame less
    // what the desktop keeps for itself (a task bar, a panel), the whole
    // frame where it keeps nothing.
    static Rect visibleScreenFrame();
    // The bits a pixel of the main screen has (8 for 256 colours, 24 for
    // true colour); 0 when unknown. Tests give another (0: the screen's).
    static int mainScreenDepth();
    static void setMainScreenDepthForTesting(int depth);
    // Every screen's frame in the same coordinates (the main screen's first).
    static std::vector<Rect> screenFrames();
    // A frame worth restoring: finite, with an area, and meeting some
    // screen (a stored frame may come from a screen that is gone).
    static bool frameMeetsAScreen(const Rect& frame);
    // What a window manager puts around a titled window beyond its frame
    // (its borders, a title bar taller than ours, a handle below), as the
    // desktop last showed it; nothing where no window manager frames
    // windows, or before one was framed.
    struct FrameMargins {
        float left = 0;
        float top = 0;
        float right = 0;
        float bottom = 0;
    };
    static FrameMargins desktopFrameMargins();
    // The part of the screen a window of that frame and style covers once
    // the desktop has framed it.
    static Rect screenAreaForFrame(const Rect& frame, unsigned styleMask);
    // Tests: the desktop's margins, and the main screen's frame and its
    // visible part, as a desktop would have them (nullopt: the real ones).
    static void setDesktopFrameMarginsForTesting(std::optional<FrameMargins> margins);
    static void setScreenForTesting(std::optional<Rect> frame, std::optional<Rect> visible);

    int windowNumber() const { return windowNumber_; }
    unsigned styleMask() const { return styleMask_; }
    // Screen coordinates, y up.
    Rect frame() const { return frameRectForContentRect(contentRect_, styleMask_); }
    Rect contentRect() const { return contentRect_; }
    void setFrameOrigin(Point origin);
    // A new size gives a new, blank backing image; the delegate hears of
    // it ("windowDidResize:").
    void setContentSize(Size size);
    // A resize the user asks for: the frame size the delegate allows
    // (WindowResizeDelegate), then the content size of that frame.
    void resizeByUser(Size proposedFrameSize);
    // Tells the delegate ("windowWillMiniaturize:") and turns the window
    // into its icon.
    void miniaturize(Object* sender = nullptr);
    // The picture the desktop shows for the miniaturised window (its window
    // icon). The window keeps a copy of its own, so the image given may go;
    // nil takes the picture away (the program's icon shows again).
    void setMiniwindowImage(const Image* image);
    Image* miniwindowImage() const { return miniwindowImage_.get(); }
    // The frame (title bar included), then a redisplay when asked. A frame
    // that is not finite or has no area is refused.
    void setFrame(const Rect& frame, bool display);

    // ---- Frames kept in the user defaults ("NSWindow Frame <name>").
    // Takes the frame stored under the name; false when none is stored (or
    // it is unusable: not finite, no area, off every screen), and the frame
    // stays.
    bool setFrameUsingName(const std::string& name);
    // Stores the frame under the name now (once the window has a place of
    // its own) and after every later move or resize.
    bool setFrameAutosaveName(const std::string& name);
    // Whether the window was placed: by its program, the user or a frame
    // stored under its name. One that was not is placed where it first
    // comes onto the screen (firstFrame).
    bool isPlaced() const { return placed_; }
    const std::string& frameAutosaveName() const { return frameAutosaveName_; }
    void saveFrameUsingName(const std::string& name) const;

    // The edited mark: the title the desktop shows says it.
    bool isDocumentEdited() const { return documentEdited_; }
    void setDocumentEdited(bool flag);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    // The file the window stands for. Titled with it, the window shows the
    // file's name first, then its folder: "letter.syb — /home/me" (a name
    // without a folder alone).
    const std::string& representedFilename() const { return representedFilename_; }
    void setRepresentedFilename(const std::string& path) { representedFilename_ = path; }
    void setTitleWithRepresentedFilename(const std::string& path);
    // The title the desktop shows: the title, with " — edited" while the
    // document is edited.
    std::string screenTitle() const;

    // Whether the application's Windows menu lists the window (panels are
    // left out).
    bool isExcludedFromWindowsMenu() const { return excludedFromWindowsMenu_; }
    void setExcludedFromWindowsMenu(bool flag) { excludedFromWindowsMenu_ = flag; }

    // The window owns its content view.
    View* contentView() const { return contentView_.get(); }
    std::unique_ptr<View> setContentView(std::unique_ptr<View> view);

    // A window that never takes the keyboard (a palette, the tabs panel):
    // neither a click, the program nor the desktop makes it key, and none
    // of its views becomes first responder, but for a click in a field
    // (View::needsPanelToBecomeKey): what is typed there is the field's,
    // never the document's behind.
    virtual bool canBecomeKeyWindow() const { return true; }
    // Panels may become key only when a click needs the keyboard.
    virtual bool becomesKeyOnlyIfNeeded() const { return false; }
    // A window that becomes key becomes the main window too when it can:
    // a titled window that is not a panel (the window of a document).
    virtual bool canBecomeMainWindow() const { return (styleMask_ & TitledWindowMask) != 0; }

    // Brings the window in front of the program's others. A window coming
    // onto the screen is kept inside its visible part (visibleScreenFrame):
    // moved in, and a resizable one taller or wider than that made to fit.
    void orderFront(Object* sender = nullptr);
    void orderOut(Object* sender = nullptr);
    void makeKeyAndOrderFront(Object* sender = nullptr);
    // The window takes the keyboard, on the desktop too.
    void makeKeyWindow();
    // Refused by a window that cannot become main.
    void makeMainWindow();
    bool isVisible() const { return visible_; }
    bool isKeyWindow() const;
    bool isMainWindow() const;
    // Takes the window off the screen and out of the application: its
    // queued and future events go nowhere. The object stays usable: ordered
    // front again, it comes back (a panel kept by its program reopens).
    void close();
    // Asks the delegate ("windowShouldClose:") and closes unless it answers NO.
    void performClose(Object* sender = nullptr);
    bool isClosed() const { return closed_; }

    Responder* firstResponder() const;
    virtual bool makeFirstResponder(Responder* responder);
    // The keyboard loop: the first responder's next (or previous) view that
    // takes the keyboard becomes first responder; text in it is selected.
    void selectNextKeyView(Object* sender = nullptr);
    void selectPreviousKeyView(Object* sender = nullptr);
    void selectKeyViewFollowingView(View* view);
    void selectKeyViewPrecedingView(View* view);
    View* initialFirstResponder() const;
    void setInitialFirstResponder(View* view);
    Receiver* delegate() const { return delegate_.get(); }
    void setDelegate(Receiver* delegate) { delegate_ = WeakRef<Receiver>(delegate); }
    // What a text field of the window edits through: the one the delegate
    // gives the object (WindowFieldEditorDelegate), else the window's shared
    // one, made on the first request that allows it (create).
    FieldEditor* fieldEditor(bool create, Object* forObject);

    // ---- Events.
    void sendEvent(const Event& event);
    // A key no responder took ends here: a view's key equivalent (a
    // default button's Return) acts, else the window beeps.
    void keyDown(const Event& event) override;
    bool performKeyEquivalent(const Event& event);
    // The application's queue in the event-tracking mode, waiting without
    // limit, dequeuing.
    std::optional<Event> nextEventMatchingMask(unsigned mask);
    std::optional<Event> nextEventMatchingMask(unsigned mask, Date untilDate, const std::string& inMode,
                                               bool dequeue);
    void discardEventsMatchingMask(unsigned mask, const Event* beforeEvent);
    void setAcceptsMouseMovedEvents(bool flag) { acceptsMouseMoved_ = flag; }
    bool acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }
    // Where the mouse was last seen, in base coordinates.
    Point mouseLocationOutsideOfEventStream() const { return mouseLocation_; }

    // Tracking rectangles, in base coordinates: the owner gets entered and
    // exited events as the mouse crosses them. Answers the tag.
    int addTrackingRect(const Rect& rect, Responder* owner, void* userData, bool assumeInside);
    void removeTrackingRect(int tag);
    size_t trackingRectCount() const { return tracking_.size(); }

    // ---- Cursor rectangles (base coordinates). Views add theirs from
    // resetCursorRects; invalidating a view asks it again before the next
    // event is handled. While the window is key, the cursor of the last
    // rectangle added that holds the mouse is shown, the arrow outside them.
    void addCursorRect(const Rect& rect, Cursor* cursor, View* view);
    void removeCursorRect(const Rect& rect, Cursor* cursor, View* view);
    void discardCursorRectsForView(View* view);
    void invalidateCursorRectsForView(View* view);
    // Asks every view again at once.
    void resetCursorRects();
    void discardCursorRects();
    void enableCursorRects();
    void disableCursorRects();
    bool areCursorRectsEnabled() const { return cursorRectsEnabled_; }
    size_t cursorRectCount() const { return cursorRects_.size(); }
    // Asks the invalidated views, then shows the cursor for the mouse at
    // that base location (the last known one when none is given).
    void validateCursorRects();
    void updateCursorForLocation(Point location);

    // ---- Drawing.
    // The backing image, as a drawing context; pixels can be read back.
    RasterContext& graphicsContext() const { return *backing_; }
    // Where the window's views draw when they lock focus: the backing
    // image, or the context a view is being drawn into for a picture
    // (View::cacheDisplayInRect).
    DrawContext& focusContext() const;
    void display();
    void displayIfNeeded();
    void setViewsNeedDisplay(bool flag);
    bool viewsNeedDisplay() const;

    // Flushing copies the backing image to the screen. While flushing is
    // disabled (the calls nest) a flush is only remembered; the last enable
    // leaves it pending until the next flushWindow or flushWindowIfNeeded.
    void disableFlushWindow();
    void enableFlushWindow();
    bool isFlushWindowDisabled() const { return flushDisabled_ > 0; }
    void flushWindow();
    void flushWindowIfNeeded();
    bool needsFlush() const { return needsFlush_; }
    // What the main and modal loops do to each visible window after an
    // event: it redraws and tells its delegate ("windowDidUpdate:").
    void update();
    int flushCount() const { return flushCount_; }
    // What the screen shows at (x, y) in base coordinates (unpremultiplied
    // 0xAARRGGBB); 0 outside.
    std::uint32_t flushedPixel(int x, int y) const;
    // The image the screen shows (shared with it); none before the first flush.
    const QImage* flushedImage() const { return flushed_.get(); }
    // The backing image's pixel at base coordinates (x, y), y up.
    std::uint32_t backingPixel(int x, int y) const;

    // A picture holding a copy of the backing image's pixels in the
    // rectangle (base coordinates, widened to whole pixels; only the part
    // on the image), one pixel a point; nil when that part is empty.
    std::unique_ptr<Image> imageOfBackingInRect(const Rect& rect) const;

    // A copy of part of the backing image, put back later: quick feedback
    // is drawn over it and erased by restoring.
    void cacheImageInRect(const Rect& rect);
    void restoreCachedImage();
    // Only the part of the cached image inside the rectangle (base coordinates).
    void restoreCachedImageInRect(const Rect& rect);
    void discardCachedImage();

    // The frame kept inside the screen's frame given (see orderFront).
    static Rect constrainFrameRect(const Rect& frame, unsigned styleMask, const Rect& screen);
    // A loaded bundle may replace that rule for every window (empty: the
    // rule above).
    using ConstrainFrameRectHook = std::function<Rect(const Rect& frame, const Rect& screen)>;
    static ConstrainFrameRectHook& constrainFrameRectHook();

    // The screen side (nil while the window is not on the screen).
    detail::WindowScreen* screen() const { return screen_.get(); }
    // Internal, from the screen side: the window came back from its icon
    // without the program asking; its delegate hears of it
    // ("windowDidExpose:"), since what it shows may be stale.
    void tellDelegateExposed();
    // Internal, from the screen side: the desktop moved the window (the
    // user, a window manager placing it) so that its frame now starts there.
    void screenDidMoveWindow(Point frameOrigin);
    // Puts the Qt widgets of the window's controls where their views lie.
    void placeViewsOnScreen();
    // Internal: a view (and those below it) leaves the window.
    void viewWillLeaveWindow(View* view);

protected:
    // After the frame moved or changed size, by the program or the desktop.
    virtual void frameDidChange() {}
    // Where the window comes onto the screen the first time when nothing
    // placed it: as it is (the place it was made with).
    virtual Rect firstFrame(const Rect& visibleScreen) const
    {
        (void)visibleScreen;
        return frame();
    }
    // Where a window placed before comes onto the screen again: where it
    // was.
    virtual Rect frameComingBack(const Rect& visibleScreen) const
    {
        (void)visibleScreen;
        return frame();
    }
    // Before the window leaves the screen and the application for good.
    virtual void windowWillClose() {}
    // The screen side, made when the window is first ordered front.
    virtual std::unique_ptr<detail::WindowScreen> makeScreen();
    // Lets the screen side go (it is made again when the window is next
    // ordered front), its controls' widgets first taken off it.
    void dropScreen();

private:
    // Becomes the key window, asking nothing: makeKeyWindow once the window
    // may, and a click in a field.
    void takeKeyboard();
    struct CursorRect {
        Rect rect;
        WeakRef<Cursor> cursor;
        WeakRef<View> view;
    };
    struct TrackingRect {
        int tag;
        Rect rect;
        WeakRef<Responder> owner;
        void* userData;
        bool inside;
    };
    friend class Application;
    friend class View;
    // The miniwindow image's pixels become the screen side's icon.
    void showMiniwindowImage();
    // Entered and exited events for a mouse now at this base location (or
    // off the window); they are queued by the caller.
    std::vector<Event> trackingEventsForLocation(std::optional<Point> location, const Event& cause);

    int windowNumber_;
    unsigned styleMask_;
    Rect contentRect_;
    std::string title_;
    std::string representedFilename_;
    std::unique_ptr<View> contentView_;
    std::unique_ptr<RasterContext> backing_;
    DrawContext* pictureContext_ = nullptr; // while a view draws a picture of itself
    bool visible_ = false;
    bool closed_ = false;
    bool acceptsMouseMoved_ = false;
    int flushDisabled_ = 0;
    bool needsFlush_ = false;
    int flushCount_ = 0;
    Point mouseLocation_;
    WeakRef<Responder> firstResponder_;
    WeakRef<Receiver> delegate_;
    WeakRef<View> mouseDownView_;
    std::vector<TrackingRect> tracking_;
    int nextTrackingTag_ = 1;
    std::vector<CursorRect> cursorRects_;
    std::vector<WeakRef<View>> cursorRectsToReset_;
    bool cursorRectsEnabled_ = true;
    bool cursorRectsNeverSet_ = true;
    bool documentEdited_ = false;
    bool excludedFromWindowsMenu_ = false;
    std::string frameAutosaveName_;
    bool placed_ = false;
    WeakRef<View> initialFirstResponder_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    // The image last flushed, the very one the screen side shows (shared,
    // not copied); none before the first flush.
    std::unique_ptr<QImage> flushed_;
    std::unique_ptr<Image> miniwindowImage_;
    std::unique_ptr<detail::WindowScreen> screen_;
    std::unique_ptr<FieldEditor> fieldEditor_;
};

} // namespace kit
