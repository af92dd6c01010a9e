#include "AppKitTesting.h"

#include "appkit/Application.h"
#include "appkit/Panel.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"

using namespace kit;

using WindowLayoutTest = AppKitTest;

// Subviews follow their superview's size by their masks; every flexible
// part of an axis takes an even share of the change.
TEST_F(WindowLayoutTest, SubviewsFollowTheirSuperviewByTheirMasks)
{
    struct Case {
        unsigned mask;
        Rect after; // of a 20,20 60x40 subview when 200x100 grows to 260x70
    } cases[] = {
        {ViewNotSizable, makeRect(20, 20, 60, 40)},
        {ViewWidthSizable, makeRect(20, 20, 120, 40)},
        {ViewMinXMargin, makeRect(80, 20, 60, 40)},
        {ViewMinXMargin | ViewMaxXMargin, makeRect(50, 20, 60, 40)},
        {ViewMinXMargin | ViewWidthSizable | ViewMaxXMargin, makeRect(40, 20, 80, 40)},
        {ViewHeightSizable, makeRect(20, 20, 60, 10)},
        {ViewMinYMargin, makeRect(20, -10, 60, 40)},
        {ViewWidthSizable | ViewHeightSizable, makeRect(20, 20, 120, 10)},
        // Shrinking below nothing stops at an empty size.
        {ViewHeightSizable | ViewMaxYMargin, makeRect(20, 20, 60, 25)},
    };
    for (const Case& c : cases) {
        View super(makeRect(0, 0, 200, 100));
        super.setAutoresizesSubviews(true);
        View* sub = super.addSubview(std::make_unique<View>(makeRect(20, 20, 60, 40)));
        sub->setAutoresizingMask(c.mask);
        super.setFrameSize({260, 70});
        EXPECT_EQ(sub->frame(), c.after) << c.mask;
    }
    // Without autoresizing, nothing moves.
    View still(makeRect(0, 0, 200, 100));
    View* sub = still.addSubview(std::make_unique<View>(makeRect(20, 20, 60, 40)));
    sub->setAutoresizingMask(ViewWidthSizable);
    still.setFrameSize({300, 100});
    EXPECT_EQ(sub->frame(), makeRect(20, 20, 60, 40));
    // A window's content view follows the window.
    Window window(makeRect(0, 0, 200, 100));
    View* filler = window.contentView()->addSubview(std::make_unique<View>(makeRect(0, 0, 200, 100)));
    filler->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    window.contentView()->setAutoresizesSubviews(true);
    window.setContentSize({250, 150});
    EXPECT_EQ(filler->frame(), makeRect(0, 0, 250, 150));
}

namespace {
// Defaults of a folder of the test's own, forgotten after it.
struct OwnDefaults {
    OwnDefaults()
    {
        FileManager::createDirectoryAtPath(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        UserDefaults::resetStandardUserDefaults();
    }
    ~OwnDefaults()
    {
        UserDefaults::resetStandardUserDefaults();
        if (old.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", old.c_str(), 1);
        FileManager::removeFileAtPath(config);
    }
    const std::string config = FileManager::uniqueTemporaryPath("config");
    const std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
};
} // namespace

TEST_F(WindowLayoutTest, AFrameKeptUnderANameComesBack)
{
    const OwnDefaults defaults;
    {
        Window first(makeRect(10, 20, 200, 100));
        EXPECT_FALSE(first.setFrameUsingName("FindPanel"));
        EXPECT_EQ(first.contentRect(), makeRect(10, 20, 200, 100));
        first.setFrameAutosaveName("FindPanel");
        first.setFrameOrigin({300, 400});
        first.setContentSize({250, 120});
        Window second(makeRect(0, 0, 50, 50));
        EXPECT_TRUE(second.setFrameUsingName("FindPanel"));
        EXPECT_EQ(second.frame(), first.frame());
        // Frames that are no frames are refused, and so is one off every
        // screen (stored while another screen was there).
        for (const char* bad : {"{{1, 2}, {0, 0}}", "nonsense", "{{nan, 0}, {10, 10}}", "{{0, 0}, {99999, 10}}",
                                "{{30000, -20000}, {200, 100}}", "{{inf, 0}, {10, 10}}"}) {
            UserDefaults::standardUserDefaults().setStringForKey(bad, "NSWindow Frame Bad");
            EXPECT_FALSE(second.setFrameUsingName("Bad")) << bad;
            EXPECT_EQ(second.frame(), first.frame()) << bad;
        }
    }
}

// A panel that nothing placed (no stored frame, no place given by its
// program or the user) comes onto the screen beside the document window,
// or in the middle of the screen, never at the corner it was made at, and
// never exactly over another panel; a place given or stored is kept.
TEST_F(WindowLayoutTest, APanelNothingPlacedComesBesideTheDocumentWindowOrInTheMiddle)
{
    const OwnDefaults defaults;
    const Rect visible = Window::visibleScreenFrame();
    ASSERT_GT(width(visible), 400);
    {
        // No document window: the middle of the screen.
        Panel alone(makeRect(0, 0, 200, 100));
        alone.setFrameAutosaveName("Alone");
        EXPECT_FALSE(alone.isPlaced());
        // Nothing is stored for a panel that has no place yet.
        EXPECT_FALSE(UserDefaults::standardUserDefaults().stringForKey("NSWindow Frame Alone"));
        alone.orderFront(nullptr);
        EXPECT_NEAR(midX(alone.frame()), midX(visible), 1);
        EXPECT_NEAR(midY(alone.frame()), midY(visible), 1);
        EXPECT_TRUE(alone.isPlaced());
        // Its place is kept for the next time.
        Panel again(makeRect(0, 0, 200, 100));
        EXPECT_TRUE(again.setFrameUsingName("Alone"));
        EXPECT_EQ(again.frame(), alone.frame());
        alone.orderOut(nullptr);
    }
    {
        // A document window on the left: panels come on its right, level
        // with its top, one below the other.
        Window document(makeRect(minX(visible) + 10, maxY(visible) - 320, 300, 300));
        document.makeKeyAndOrderFront(nullptr);
        ASSERT_EQ(Application::sharedApplication().mainWindow(), &document);
        Panel first(makeRect(0, 0, 150, 80));
        Panel second(makeRect(0, 0, 150, 80));
        first.orderFront(nullptr);
        second.orderFront(nullptr);
        EXPECT_GT(minX(first.frame()), maxX(document.frame()));
        // Level with its top, kept off the screen's edge.
        EXPECT_NEAR(maxY(first.frame()), std::min(maxY(document.frame()), maxY(visible)), 8);
        EXPECT_FALSE(intersectsRect(first.frame(), second.frame()));
        EXPECT_LT(maxY(second.frame()), maxY(first.frame()));
        for (const Panel* p : {&first, &second}) {
            EXPECT_GE(minX(p->frame()), minX(visible));
            EXPECT_LE(maxX(p->frame()), maxX(visible));
            EXPECT_GE(minY(p->frame()), minY(visible));
            EXPECT_LE(maxY(p->frame()), maxY(visible));
        }
        // A document window filling the screen's width: the middle.
        document.setFrame(makeRect(minX(visible), minY(visible), width(visible), height(visible) / 2), false);
        Panel third(makeRect(0, 0, 150, 80));
        third.orderFront(nullptr);
        EXPECT_NEAR(midX(third.frame()), midX(visible), 1);
        // A place the program gave, and one the user left, are kept; a
        // stored frame partly off the screen comes back onto it, with the
        // window manager's frame around it.
        Panel given(makeRect(0, 0, 150, 80));
        given.setFrameOrigin({minX(visible) + 5, minY(visible) + 7});
        given.orderFront(nullptr);
        EXPECT_EQ(given.frame().origin, (Point{minX(visible) + 5, minY(visible) + 7}));
        UserDefaults::standardUserDefaults().setStringForKey(
            stringFromRect(makeRect(maxX(visible) - 50, minY(visible) + 10, 150, 80)), "NSWindow Frame Half");
        Panel half(makeRect(0, 0, 150, 80));
        EXPECT_TRUE(half.setFrameUsingName("Half"));
        half.orderFront(nullptr);
        EXPECT_EQ(maxX(Window::screenAreaForFrame(half.frame(), half.styleMask())), maxX(visible));
        EXPECT_EQ(minY(half.frame()), minY(visible) + 10);
        for (Window* w : std::initializer_list<Window*>{&first, &second, &third, &given, &half, &document})
            w->orderOut(nullptr);
    }
}
