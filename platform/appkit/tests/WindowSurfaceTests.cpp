#include "AppKitTesting.h"

#include "appkit/TextField.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "appkit/WindowScreen.h"
#include "graphics/DrawContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>

using namespace kit;

namespace {

// White with a blue square whose corner is at (20, 20) base coordinates.
class SquareView : public View {
public:
    using View::View;
    void drawRect(const Rect& rect) override
    {
        DrawContext* c = DrawContext::current();
        c->setgray(1);
        c->rectfill(rect);
        c->setrgbcolor(0, 0, 1);
        c->rectfill(20, 20, 40, 40);
    }
};

// One colour over whatever it is asked to draw.
class FilledView : public View {
public:
    FilledView(const Rect& frame, float gray) : View(frame), gray_(gray) {}
    void setGray(float gray) { gray_ = gray; }
    void drawRect(const Rect& rect) override
    {
        DrawContext* c = DrawContext::current();
        c->setgray(gray_);
        c->rectfill(rect);
    }

private:
    float gray_;
};

// A window whose screen side can be let go, as a save panel's is after
// each run.
class ReshownWindow : public Window {
public:
    using Window::Window;
    using Window::dropScreen;
};

// The pixel the window's widget paints at a base point.
unsigned shownPixel(Window& window, int x, int y)
{
    QWidget* widget = window.screen() ? window.screen()->widget() : nullptr;
    if (!widget)
        return 0;
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return shown.pixel(x, shown.height() - 1 - y);
}

// A change to a window, and the colour a strip of it has after it.
struct FlushStep {
    const char* name;
    std::function<void()> change;
    std::uint32_t strip;
};

} // namespace

using WindowSurfaceTest = AppKitTest;

// What the window drew before it ever reached the screen, or while its
// screen side was gone (a panel whose screen lives in a dialog made anew
// for each run), is what the screen shows when the window is ordered in:
// nothing marks the views to be drawn again then.
TEST_F(WindowSurfaceTest, AWindowOrderedInShowsWhatItDrewBefore)
{
    struct Case {
        const char* name;
        bool dropScreen;
    } cases[] = {{"drawn before it had a screen", false}, {"drawn, its screen made again", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReshownWindow window(makeRect(100, 100, 120, 80));
        window.setContentView(std::make_unique<SquareView>());
        if (c.dropScreen) {
            window.orderFront(nullptr);
            window.orderOut(nullptr);
            window.dropScreen();
        }
        window.display();
        ASSERT_EQ(window.flushedPixel(40, 40), 0xFF0000FFu);
        ASSERT_FALSE(window.viewsNeedDisplay());
        window.orderFront(nullptr);
        ASSERT_NE(window.screen(), nullptr);
        EXPECT_EQ(shownPixel(window, 40, 40), 0xFF0000FFu);
        EXPECT_EQ(shownPixel(window, 5, 5), 0xFFFFFFFFu);
        window.close();
    }
}

// A window that drew only some of its views before it first reached the
// screen (a panel whose list was reloaded and flushed before it was shown)
// is drawn whole there: the views that never asked to be drawn are not left
// as the blank backing, nor the area a shrunk view left.
TEST_F(WindowSurfaceTest, AWindowThatDrewOnlyPartBeforeItWasShownIsDrawnWholeThere)
{
    ReshownWindow window(makeRect(100, 100, 120, 80));
    window.setContentView(std::make_unique<SquareView>());
    View* list = window.contentView()->addSubview(std::make_unique<FilledView>(makeRect(70, 10, 40, 60), 0.0f));
    list->setNeedsDisplay(true);
    window.displayIfNeeded();
    ASSERT_GT(window.flushCount(), 0);
    ASSERT_EQ(window.flushedPixel(40, 40), 0xFFFFFFFFu) << "the square was drawn before the window was shown";
    list->setFrameSize({40, 20});
    window.displayIfNeeded();
    window.orderFront(nullptr);
    ASSERT_NE(window.screen(), nullptr);
    window.displayIfNeeded();
    EXPECT_EQ(window.flushedPixel(40, 40), 0xFF0000FFu);
    EXPECT_EQ(shownPixel(window, 40, 40), 0xFF0000FFu);
    EXPECT_EQ(shownPixel(window, 90, 50), 0xFFFFFFFFu) << "where the shrunk view was";
    EXPECT_EQ(shownPixel(window, 90, 20), 0xFF000000u);
    window.close();
}

// The screen shows every pixel of the last flush, after a flush of the whole
// window, after a second flush that redrew only one view (the screen still
// holding the first image), and after the window took a new size: no stale
// or blank part of an earlier image.
TEST_F(WindowSurfaceTest, TheScreenShowsEveryPixelOfTheLastFlush)
{
    ReshownWindow window(makeRect(100, 100, 120, 80));
    window.setContentView(std::make_unique<SquareView>());
    auto* strip = static_cast<FilledView*>(
        window.contentView()->addSubview(std::make_unique<FilledView>(makeRect(70, 10, 40, 60), 0.0f)));
    strip->setAutoresizingMask(0);
    window.orderFront(nullptr);
    ASSERT_NE(window.screen(), nullptr);
    QWidget* widget = window.screen()->widget();
    ASSERT_NE(widget, nullptr);
    window.display();
    const FlushStep steps[] = {
        {"the whole window", [&] { window.display(); }, 0xFF000000u},
        {"one view redrawn",
         [&] {
             strip->setGray(1.0f);
             strip->setNeedsDisplay(true);
             window.displayIfNeeded();
         },
         0xFFFFFFFFu},
        {"a new size", [&] { window.setContentSize({150, 90}); window.display(); }, 0xFFFFFFFFu},
    };
    for (const FlushStep& step : steps) {
        SCOPED_TRACE(step.name);
        const int flushes = window.flushCount();
        const QImage* image = window.flushedImage();
        ASSERT_NE(image, nullptr);
        const QSize size = image->size();
        const uchar* pixels = image->constBits();
        step.change();
        ASSERT_GT(window.flushCount(), flushes);
        // Flushed again at the same size, the pixels the screen holds are
        // written over in place: no other window-sized image is made while
        // the screen still holds the last one.
        if (window.flushedImage()->size() == size) {
            EXPECT_EQ(window.flushedImage()->constBits(), pixels);
        }
        ASSERT_EQ(window.flushedPixel(90, 20), step.strip);
        ASSERT_EQ(window.flushedPixel(40, 40), 0xFF0000FFu);
        const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const Rect content = window.contentRect();
        ASSERT_EQ(shown.width(), static_cast<int>(width(content)));
        ASSERT_EQ(shown.height(), static_cast<int>(height(content)));
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, shown.height() - 1 - y) != window.flushedPixel(x, y) && wrong++ == 0)
                    ADD_FAILURE() << "first differing pixel at " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }
    window.close();
}

// A flush paints again only what changed: the controls' widgets of rows the
// drawing left as they were are not painted again, whether the window was
// drawn whole or in part, and overlapping controls keep the later one on
// top through every flush. What did change reaches the screen.
TEST_F(WindowSurfaceTest, AFlushPaintsAgainOnlyWhatChangedAndKeepsTheControlsStacked)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    };
    Window window(makeRect(100, 100, 200, 120));
    window.setContentView(std::make_unique<SquareView>());
    auto* earlier = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(10, 80, 90, 24), "earlier")));
    auto* later = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(60, 85, 90, 24), "later")));
    // Below the fields' rows.
    auto* strip = static_cast<FilledView*>(
        window.contentView()->addSubview(std::make_unique<FilledView>(makeRect(120, 10, 40, 40), 0.0f)));
    window.orderFront(nullptr);
    window.display();
    QCoreApplication::processEvents();
    ASSERT_NE(window.screen(), nullptr);
    QWidget* shown = window.screen()->widget();
    ASSERT_NE(earlier->widget(), nullptr);
    ASSERT_NE(later->widget(), nullptr);
    auto laterOnTop = [&] {
        const QObjectList& children = shown->children();
        return children.indexOf(later->widget()) > children.indexOf(earlier->widget());
    };
    ASSERT_TRUE(laterOnTop());

    PaintCounter counter;
    earlier->widget()->installEventFilter(&counter);
    later->widget()->installEventFilter(&counter);
    const FlushStep steps[] = {
        {"drawn whole, the same pixels", [&] { window.display(); }, 0xFF000000u},
        {"drawn whole again", [&] { window.display(); }, 0xFF000000u},
        {"a view below the fields redrawn",
         [&] {
             strip->setGray(1.0f);
             strip->setNeedsDisplay(true);
             window.displayIfNeeded();
         },
         0xFFFFFFFFu},
    };
    for (const FlushStep& step : steps) {
        SCOPED_TRACE(step.name);
        const int flushes = window.flushCount();
        counter.paints = 0;
        step.change();
        QCoreApplication::processEvents();
        ASSERT_GT(window.flushCount(), flushes);
        // Counted before the checks below grab the window, which paints all.
        EXPECT_EQ(counter.paints, 0);
        EXPECT_TRUE(laterOnTop());
        EXPECT_EQ(window.flushedPixel(140, 30), step.strip);
        EXPECT_EQ(shownPixel(window, 140, 30), step.strip);
        EXPECT_EQ(shownPixel(window, 40, 40), 0xFF0000FFu);
    }

    // A field moved on its own stays under the later one, before and after
    // the window is drawn again.
    earlier->setFrameOrigin({12, 80});
    EXPECT_TRUE(laterOnTop());
    window.display();
    EXPECT_TRUE(laterOnTop());

    // A field whose view comes before one already on the screen, though its
    // widget came last, goes under it.
    auto* box = window.contentView()->addSubview(std::make_unique<View>(makeRect(0, 40, 200, 40)));
    auto* deep = static_cast<TextField*>(box->addSubview(std::make_unique<TextField>(makeRect(10, 5, 90, 24), "deep")));
    window.display();
    auto* shallow = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(60, 50, 90, 24), "shallow")));
    window.display();
    ASSERT_NE(shallow->widget(), nullptr);
    const QObjectList& children = shown->children();
    EXPECT_GT(children.indexOf(deep->widget()), children.indexOf(shallow->widget()));
    EXPECT_TRUE(laterOnTop());
    window.close();
}

// Moved by the desktop (the user dragging its title bar, a window manager
// placing it), a window stays there whatever the program does next: a new
// title (Save As), the edited mark (Save, Revert), ordered out and in again
// (an alert, a panel): nothing puts it back where it opened. A new size
// keeps its bottom left corner where the desktop put it.
TEST_F(WindowSurfaceTest, AWindowMovedByTheDesktopStaysWhereItWasPut)
{
    Window window(makeRect(100, 100, 120, 80));
    window.setTitle("Scrivly moved");
    window.setContentView(std::make_unique<SquareView>());
    window.makeKeyAndOrderFront();
    window.display();
    QWidget* widget = window.screen() ? window.screen()->widget() : nullptr;
    ASSERT_NE(widget, nullptr);
    const QPoint opened = widget->pos();
    const QPoint put = opened + QPoint(150, 60);
    widget->move(put);
    ASSERT_EQ(widget->pos(), put);

    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"a new title", [&] { window.setTitle("Scrivly moved, saved as"); }},
        {"the edited mark", [&] { window.setDocumentEdited(true); }},
        {"ordered out and in", [&] {
             window.orderOut(nullptr);
             window.makeKeyAndOrderFront();
         }},
        {"drawn again", [&] { window.display(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(widget->pos(), put);
    }
    const QPoint bottomLeft = widget->geometry().bottomLeft();
    window.setContentSize({140, 90});
    EXPECT_EQ(widget->geometry().bottomLeft(), bottomLeft);
    EXPECT_EQ(widget->size(), QSize(140, 90));
    window.close();
}
