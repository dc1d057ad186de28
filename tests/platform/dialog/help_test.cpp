// help_test.cpp — WinHelp: the viewer opens for HELP_CONTEXT, stays until every window that
// opened it has quit, gives 0 when help cannot start, and an orphaned viewer is the platform's.
#include "platform/dialog/dialog_fixture.h"
#include "res/resources.h"
#include "resources/zandrel_resources.h"

namespace dlgtest {
namespace {

// Calls WinHelp from plain popup windows and checks the viewer's lifetime, its pixels and the
// trace. The calls are made straight from the test body, with no script steps; where drawing
// matters, RunUntilIdle handles the pending messages first. The derived fixtures change the system
// through Image or Configure, which the base SetUp calls before it builds the system.
class HelpTest : public DialogTest {
protected:
    void SetUp() override {
        // Must come first: it creates the system and sets inst, which the class registration below
        // uses.
        DialogTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = inst;
        wc.lpszClassName = "Caller";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    HWND Caller(int x) {
        // Callers are 50 wide, so those at 0 and 60 do not overlap. Each is created visible, and
        // the one created last is active.
        return CreateWindowEx(0, "Caller", "", WS_POPUP | WS_VISIBLE, static_cast<SHORT>(x), 0, 50,
                              50, 0, 0, inst, nullptr);
    }
};

TEST_F(HelpTest, ViewerStaysUntilEveryCallerHasQuit) {
    HWND a = Caller(0), b = Caller(60);
    EXPECT_TRUE(WinHelp(a, "control.hlp", HELP_CONTEXT, 9000));
    HWND viewer = sys().dialogs().HelpWindow();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(GetActiveWindow(), b) << "the viewer does not take the activation";
    EXPECT_TRUE(WinHelp(b, "control.hlp", HELP_CONTEXT, 9000));
    EXPECT_EQ(sys().dialogs().HelpWindow(), viewer) << "one viewer";
    // Each caller quits for itself. Two windows asked for help, so the first HELP_QUIT leaves the
    // viewer open and the second closes it.
    EXPECT_TRUE(WinHelp(a, "control.hlp", HELP_QUIT, 0));
    EXPECT_TRUE(IsWindow(viewer)) << "b has not quit yet";
    EXPECT_TRUE(WinHelp(b, "control.hlp", HELP_QUIT, 0));
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_EQ(sys().dialogs().HelpWindow(), 0);
    // The two numbers are the command and its data: HELP_CONTEXT is 1 and HELP_QUIT is 2.
    EXPECT_TRUE(TraceHas("help control.hlp 1 9000"));
    EXPECT_TRUE(TraceHas("help control.hlp 2 0"));
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

TEST_F(HelpTest, ViewerShowsTheTopicInItsWindow) {
    HWND a = Caller(0);
    ASSERT_TRUE(WinHelp(a, "CONTROL.HLP", HELP_CONTEXT, 9000));
    HWND viewer = sys().dialogs().HelpWindow();
    // Lets the viewer paint before its pixels are read.
    sys().user().RunUntilIdle();
    char caption[32];
    GetWindowText(viewer, caption, sizeof caption);
    EXPECT_STREQ(caption, "Help");
    // Text was drawn: the topic's title in green, the body in black.
    RECT r;
    GetClientRect(viewer, &r);
    // ScreenPixel takes screen coordinates, so the client area's origin is converted once and
    // added to each position.
    POINT o{0, 0};
    ClientToScreen(viewer, &o);
    int green = 0, black = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) {
            uint32_t p = sys().gdi().ScreenPixel(o.x + x, o.y + y);
            // A comparison adds 1 when it matches, so these count the pixels of exactly that
            // colour.
            green += p == 0x008000;
            black += p == 0x000000;
        }
    // Low bounds only: they show that text was drawn without tying the test to exact glyph shapes.
    EXPECT_GT(green, 20);
    EXPECT_GT(black, 200);
    WinHelp(a, "control.hlp", HELP_QUIT, 0);
    DestroyWindow(a);
}

TEST_F(HelpTest, OrphanedViewerIsNotTheModulesAndClosesWithTheSystem) {
    HWND a = Caller(0);
    ASSERT_TRUE(WinHelp(a, "control.hlp", HELP_CONTEXT, 9000));
    EXPECT_EQ(sys().Held().windows, 2) << "the caller and its viewer";
    // The caller goes without HELP_QUIT. The viewer stays open but is no longer counted among the
    // held windows, so the count drops from 2 to none.
    DestroyWindow(a);
    EXPECT_TRUE(IsWindow(sys().dialogs().HelpWindow()));
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

// The topics' texts are the module's resources: with the module's image, its password topic
// shows; a context it has no topic for shows the viewer's own "does not exist" page.
class HelpModuleTest : public HelpTest {
protected:
    // Replaces the test image altogether, so the dialogs built in code are absent in these tests.
    const zp::ResourceImage* Image() override { return &ZandrelResources(); }
    std::vector<uint32_t> ViewerPixels() {
        sys().user().RunUntilIdle();
        HWND viewer = sys().dialogs().HelpWindow();
        RECT r;
        GetClientRect(viewer, &r);
        POINT o{0, 0};
        ClientToScreen(viewer, &o);
        // Filled row by row: pixel (x, y) is at y * r.right + x. Comparing two of these vectors
        // also compares the size of the client area.
        std::vector<uint32_t> px;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x)
                px.push_back(sys().gdi().ScreenPixel(o.x + x, o.y + y));
        return px;
    }
};

TEST_F(HelpModuleTest, TopicTextsComeFromTheModulesResources) {
    auto topic = sys().res().Find("CONTROL_9000", "HELPTOPIC");
    ASSERT_TRUE(topic);
    // The title has 21 characters and two newlines follow it, which makes 23.
    EXPECT_EQ(std::string(topic->begin(), topic->end()).substr(0, 23), "Screen Saver Password\n\n");
    HWND a = Caller(0);
    ASSERT_TRUE(WinHelp(a, "control.hlp", HELP_CONTEXT, 9000));
    const std::vector<uint32_t> password = ViewerPixels();
    // 1234 has no topic, so this gives the page for a missing one. It has to differ from both the
    // password topic and the contents page.
    ASSERT_TRUE(WinHelp(a, "control.hlp", HELP_CONTEXT, 1234));
    const std::vector<uint32_t> missing = ViewerPixels();
    ASSERT_TRUE(WinHelp(a, "control.hlp", HELP_INDEX, 0));
    const std::vector<uint32_t> contents = ViewerPixels();
    EXPECT_NE(password, missing);
    EXPECT_NE(contents, missing);
    EXPECT_NE(contents, password);
    // Drawing the first topic again must give identical pixels. Otherwise the differences above
    // could come from something other than the topic.
    ASSERT_TRUE(WinHelp(a, "control.hlp", HELP_CONTEXT, 9000));
    EXPECT_EQ(ViewerPixels(), password) << "the same topic draws the same page";
    WinHelp(a, "control.hlp", HELP_QUIT, 0);
    DestroyWindow(a);
}

class HelpUnavailableTest : public HelpTest {
protected:
    // Takes effect because the base SetUp calls it before the configuration is passed to the
    // system.
    void Configure(zp::Config& c) override { c.helpAvailable = false; }
};

TEST_F(HelpUnavailableTest, WinHelpGivesZeroAndOpensNothing) {
    HWND a = Caller(0);
    EXPECT_FALSE(WinHelp(a, "control.hlp", HELP_CONTEXT, 9000));
    EXPECT_EQ(sys().dialogs().HelpWindow(), 0);
    // A refused call leaves no help line in the trace either.
    EXPECT_FALSE(TraceHas("help control.hlp 1"));
    DestroyWindow(a);
}

}  // namespace
}  // namespace dlgtest
