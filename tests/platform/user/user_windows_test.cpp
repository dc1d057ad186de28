// user_windows_test.cpp — window classes, creation and destruction, stale handles, geometry
// from style, window words and texts, system menus, metrics, colours, registered messages and
// the pen extensions' entry.
#include <gtest/gtest.h>

#include <cstring>

#include "user_fixture.h"

namespace usertest {
namespace {

using UserClasses = UserTest;

TEST_F(UserClasses, NamesMatchWithoutCaseAndDuplicatesFail) {
    EXPECT_FALSE(Register("PLAIN", 0)) << "same name in capitals is a duplicate";
    WNDCLASS bad{};
    // The procedure is the one thing missing here; the instance and the name are filled in, so the
    // refusal can be put down to it.
    bad.hInstance = inst;
    bad.lpszClassName = "NoProc";
    EXPECT_FALSE(RegisterClass(&bad));
    EXPECT_FALSE(RegisterClass(nullptr));
    EXPECT_GE(Diags(), 2);

    HWND w = Popup("w", 0, 0, 10, 10, 0, 0, "pLaIn");
    EXPECT_NE(w, 0);
    // The lookup ignores case, but the class keeps the spelling it was registered with.
    EXPECT_EQ(sys().user().ClassName(w), "Plain");
    EXPECT_EQ(CreateWindowEx(0, "Nonesuch", "", WS_POPUP, 0, 0, 1, 1, 0, 0, inst, nullptr), 0);

    // Unregistering is refused while a window uses the class and works once the window is
    // destroyed. The third call fails because the class is gone by then.
    EXPECT_FALSE(UnregisterClass("plain", inst)) << "a window of the class still exists";
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("plain", inst));
    EXPECT_FALSE(UnregisterClass("plain", inst));
}

// Class names and registered messages fold case by the ANSI table, as lstrcmpi does, not by
// ASCII alone: the accented capitals and the 0x8A..0x9F pairs match their small letters.
TEST_F(UserClasses, NamesFoldCaseAsLstrcmpiDoes) {
    struct Case {
        const char* registered;
        const char* asked;
        bool same;
    };
    // Most pairs here lie 0x20 apart, but 0x8A and 0x9A lie 0x10 apart, and 0xD7 and 0xF7 lie 0x20
    // apart without being a pair. So no fixed offset will do. In a literal, the character after a
    // hex escape must not be a hex digit, or it would join the escape.
    const Case cases[] = {
        {"\xC4rger", "\xE4RGER", true},  // Ä / ä
        {"\x8Ast", "\x9AST", true},      // Š / š
        {"Ma\xDE", "mA\xFE", true},      // Þ / þ
        {"x\xD7", "X\xF7", false},       // × and ÷ are no pair
        {"\xC4n", "\xE5n", false},       // Ä is not å
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(lstrcmpi(c.registered, c.asked) == 0, c.same);
        ASSERT_TRUE(Register(c.registered, 0));
        EXPECT_EQ(Register(c.asked, 0), c.same ? FALSE : TRUE) << "a duplicate only when equal";
        HWND w = Popup("w", 0, 0, 10, 10, 0, 0, c.asked);
        ASSERT_NE(w, 0);
        // When the names are equal, the second registration failed and the window has the first
        // class, under its first spelling. Otherwise it has the class just registered as asked.
        EXPECT_EQ(sys().user().ClassName(w), c.same ? c.registered : c.asked);
        DestroyWindow(w);
        // With equal names this removes the one class there is, so the next call must fail. With
        // different names each call removes its own. Either way no class is left for the next
        // round.
        EXPECT_TRUE(UnregisterClass(c.asked, inst));
        EXPECT_EQ(UnregisterClass(c.registered, inst), c.same ? FALSE : TRUE);

        const UINT m = RegisterWindowMessage(c.registered);
        ASSERT_NE(m, 0);
        EXPECT_EQ(RegisterWindowMessage(c.asked) == m, c.same);
    }
}

TEST_F(UserClasses, SystemClassesServeEveryoneAndAreNotCounted) {
    // The instance stays zero, since a system class belongs to no module. A second registration
    // under the same name is still a duplicate.
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "sysctl";
    EXPECT_TRUE(sys().user().RegisterSystemClass(wc));
    EXPECT_FALSE(sys().user().RegisterSystemClass(wc));
    EXPECT_EQ(sys().Held().classes, 2) << "only Plain and Dbl of the module";
    HWND p = Popup("p", 0, 0, 50, 50);
    // A module's window finds the system class by name, again without regard to case.
    EXPECT_NE(Child("c", p, 0, 0, 5, 5, 1, WS_VISIBLE, "SYSCTL"), 0);
}

using UserWindows = UserTest;

TEST_F(UserWindows, DestroySendsDestroyDownTheTreeThenNcDestroyUpIt) {
    HWND p = Popup("p", 0, 0, 100, 100);
    HWND a = Child("a", p, 0, 0, 10, 10, 1);
    HWND b = Child("b", p, 20, 0, 10, 10, 2);
    HWND a1 = Child("a1", a, 0, 0, 5, 5, 3);
    // An owned popup, not a child: it is destroyed completely, both messages included, before the
    // owner gets its own WM_DESTROY.
    HWND o = Popup("owned", 10, 10, 20, 20, WS_VISIBLE, p);
    EXPECT_EQ(sys().Held().windows, 5);
    g_msgs.clear();
    EXPECT_TRUE(DestroyWindow(p));
    // WM_DESTROY reaches a parent before its children, WM_NCDESTROY the children before their
    // parent. Siblings go in the order they were created, so a and its child a1 come before b in
    // both passes.
    EXPECT_EQ(Log({WM_DESTROY, WM_NCDESTROY}),
              (std::vector<std::string>{"owned WM_DESTROY 0", "owned WM_NCDESTROY 0",
                                        "p WM_DESTROY 0", "a WM_DESTROY 0", "a1 WM_DESTROY 0",
                                        "b WM_DESTROY 0", "a1 WM_NCDESTROY 0", "a WM_NCDESTROY 0",
                                        "b WM_NCDESTROY 0", "p WM_NCDESTROY 0"}));
    for (HWND h : {p, a, b, a1, o}) EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(sys().Held().windows, 0);
}

TEST_F(UserWindows, HideWatcherSeesATopLevelWindowBeforeItGoes) {
    HWND top = Popup("top", 0, 0, 40, 40);
    HWND child =
        CreateWindowEx(0, "Plain", "c", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top, 0, inst, nullptr);
    HWND hidden = Popup("hidden", 0, 0, 10, 10, 0);
    std::vector<std::pair<HWND, bool>> seen;  // the window, and whether it still showed
    // The visibility is read inside the callback. A true value shows that the watcher runs before
    // the window is hidden or destroyed.
    sys().user().SetHideWatcher([&](HWND h) { seen.push_back({h, IsWindowVisible(h) != 0}); });
    ShowWindow(child, SW_HIDE);  // a child is no top-level window
    DestroyWindow(hidden);       // never shown: nothing goes away
    ShowWindow(top, SW_HIDE);
    ShowWindow(top, SW_SHOW);
    DestroyWindow(top);
    // One entry comes from hiding top, the other from destroying it after it was shown again. The
    // child and the window that never showed leave no entry.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, bool>>{{top, true}, {top, true}}));
    // The watcher refers to the local vector, so it has to be removed before the test ends. The
    // window destroyed next shows that it is no longer called.
    sys().user().SetHideWatcher(nullptr);
    HWND other = Popup("other", 0, 0, 10, 10);
    DestroyWindow(other);
    EXPECT_EQ(seen.size(), 2u) << "removed";
}

TEST_F(UserWindows, CreateFailsWhenCreateAnswersMinusOne) {
    g_answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Answering -1 to WM_CREATE refuses the window. Creation then returns 0, but the window
        // still gets WM_DESTROY and WM_NCDESTROY, so a procedure can release what it set up before
        // refusing.
        if (m == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(Popup("x", 0, 0, 10, 10), 0);
    EXPECT_EQ(sys().Held().windows, 0);
    std::vector<UINT> seen;
    for (const auto& r : g_msgs)
        if (r.msg == WM_CREATE || r.msg == WM_DESTROY || r.msg == WM_NCDESTROY)
            seen.push_back(r.msg);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(UserWindows, CreateCarriesParamsThroughFarPointer) {
    // Static storage lets the handler reach these without captures.
    static int data = 42;
    static const zp::CreateParams* seen = nullptr;
    static int seenData = 0;
    g_answer = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            // lParam holds a token, not a pointer, and Resolve turns it into the address. That
            // works while the message is being handled, so the data is read here and not after the
            // call.
            seen = static_cast<const zp::CreateParams*>(zp::FarPtr::Resolve(l));
            seenData = seen ? *static_cast<int*>(seen->lpCreateParams) : 0;
            if (seen) {
                EXPECT_STREQ(seen->lpszName, "title");
            }
        }
        return std::nullopt;
    };
    HWND w = CreateWindowEx(0, "Plain", "title", WS_POPUP, 1, 2, 3, 4, 0, 0, inst, &data);
    ASSERT_NE(w, 0);
    // The pointer is compared with null and not followed: what it pointed to was valid during
    // WM_CREATE.
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(seenData, 42);
    EXPECT_EQ(zp::FarPtr::Resolve(0x00010000), nullptr) << "the token died with the message";
}

TEST_F(UserWindows, StaleAndWrongKindHandlesFailWithDiag) {
    HWND w = Popup("w", 0, 0, 10, 10);
    HMENU m = GetSystemMenu(Popup("m", 0, 0, 10, 10, WS_SYSMENU), FALSE);
    ASSERT_NE(m, 0);
    DestroyWindow(w);
    // Taken after the setup, so that just the calls below are counted.
    const int before = Diags();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
    EXPECT_FALSE(ShowWindow(m, SW_SHOW)) << "a menu handle is no window";
    EXPECT_EQ(GetWindowWord(m, GWW_ID), 0);
    // Six calls complain: SendMessage, PostMessage, DestroyWindow, SetTimer, ShowWindow and
    // GetWindowWord. IsWindow is a question and a stale handle is a proper thing to ask about, so
    // it adds none.
    EXPECT_EQ(Diags() - before, 6);
    EXPECT_TRUE(PostMessage(0, WM_USER, 0, 0)) << "hwnd 0 posts to the task";
}

struct GeometryCase {
    const char* what;
    DWORD style, ex;
    // The distance from each edge of the window to the client area, in pixels, not a rectangle.
    int left, top, right, bottom;  // client insets
};

TEST_F(UserWindows, ClientAreaFollowsStyle) {
    // A border takes 1, a dialog or sizing frame 4 and the caption 20. A caption with a plain
    // border gives 1 + 20 = 21 at the top, and within the modal frame 4 + 20 = 24.
    const GeometryCase cases[] = {
        {"bare popup", 0, 0, 0, 0, 0, 0},
        {"border", WS_BORDER, 0, 1, 1, 1, 1},
        {"dialog frame", WS_DLGFRAME, 0, 4, 4, 4, 4},
        {"caption", WS_CAPTION, 0, 1, 21, 1, 1},
        {"modal frame with caption", WS_CAPTION, WS_EX_DLGMODALFRAME, 4, 24, 4, 4},
        {"sizing frame", WS_THICKFRAME, 0, 4, 4, 4, 4},
    };
    for (const auto& c : cases) {
        HWND w = Popup(c.what, 100, 50, 200, 150, c.style, 0, "Plain", c.ex);
        ASSERT_NE(w, 0) << c.what;
        // The client origin mapped to the screen gives the left and top insets; the client size
        // then gives the right and bottom ones. For the modal frame the origin is 104, 74 and the
        // size 192 by 122.
        POINT pt{0, 0};
        ClientToScreen(w, &pt);
        EXPECT_EQ(pt.x, 100 + c.left) << c.what;
        EXPECT_EQ(pt.y, 50 + c.top) << c.what;
        RECT rc;
        GetClientRect(w, &rc);
        EXPECT_EQ(rc.right, 200 - c.left - c.right) << c.what;
        EXPECT_EQ(rc.bottom, 150 - c.top - c.bottom) << c.what;
    }
}

TEST_F(UserWindows, ChildrenMoveWithTheirParent) {
    HWND p = Popup("p", 100, 100, 200, 200, WS_VISIBLE | WS_BORDER);
    HWND c = Child("c", p, 10, 20, 30, 40, 7);
    RECT r;
    GetWindowRect(c, &r);
    // A child's position counts from the parent's client area, inside the border: 100 + 1 + 10 =
    // 111 across and 100 + 1 + 20 = 121 down.
    EXPECT_EQ(r.left, 111);
    EXPECT_EQ(r.top, 121);
    MoveWindow(p, 0, 0, 200, 200, TRUE);
    GetWindowRect(c, &r);
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.top, 21);
    EXPECT_EQ(r.right, 41);
    POINT pt{20, 30};
    ScreenToClient(c, &pt);
    // The child's client area now starts at 11, 21, so 20 - 11 = 9 and 30 - 21 = 9.
    EXPECT_EQ(pt.x, 9);
    EXPECT_EQ(pt.y, 9);
    // For a child, MoveWindow takes parent client coordinates too: 0 becomes 1 on the screen
    // because of the border, and the right edge is 1 + 5 = 6.
    MoveWindow(c, 0, 0, 5, 5, FALSE);
    GetWindowRect(c, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 6);
}

TEST_F(UserWindows, WordsLongsAndRelations) {
    HWND owner = Popup("owner", 0, 0, 100, 100, WS_VISIBLE, 0, "Plain", WS_EX_TOPMOST);
    HWND pop = Popup("pop", 0, 0, 50, 50, WS_VISIBLE, owner);
    HWND c1 = Child("c1", pop, 0, 0, 5, 5, 11);
    HWND c2 = Child("c2", pop, 5, 0, 5, 5, 12);
    EXPECT_EQ(GetWindowWord(c1, GWW_ID), 11);
    // The same word gives the parent for a child and the owner for a popup.
    EXPECT_EQ(GetWindowWord(c1, GWW_HWNDPARENT), pop);
    EXPECT_EQ(GetWindowWord(pop, GWW_HWNDPARENT), owner);
    EXPECT_EQ(GetWindowWord(pop, GWW_HINSTANCE), inst);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(c1, GWL_STYLE)), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(GetWindowLong(owner, GWL_EXSTYLE), WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(pop, GW_CHILD), c1);
    // Children keep their creation order, the first one on top, and the walk ends with 0 after the
    // last.
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), 0);
    EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
    EXPECT_EQ(GetWindow(pop, GW_OWNER), owner);
    EXPECT_EQ(GetParent(c2), pop);
    // An owned window stays above its topmost owner.
    EXPECT_EQ(GetWindow(owner, GW_HWNDFIRST), pop);
    // Created last but not topmost, so it goes below the owner. The resulting order is pop, owner,
    // other.
    HWND other = Popup("other", 0, 0, 10, 10);
    EXPECT_EQ(GetWindow(pop, GW_HWNDNEXT), owner);
    EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other) << "the topmost band stays above";
}

TEST_F(UserWindows, StyleBitsChangeButStateBitsStay) {
    HWND p = Popup("p", 0, 0, 100, 100);
    HWND c = Child("c", p, 0, 0, 10, 10, 1, WS_VISIBLE | WS_TABSTOP);
    // The new bits include neither WS_CHILD nor WS_VISIBLE, yet both survive as state. WS_TABSTOP
    // is an ordinary style bit, so leaving it out clears it.
    EXPECT_TRUE(sys().user().SetStyleBits(c, WS_GROUP | 0x0001));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)),
              WS_CHILD | WS_VISIBLE | WS_GROUP | 0x0001);
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_FALSE(sys().user().SetStyleBits(0x7777, 0));
    const DLGPROC fn = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return 0; };
    FARPROC dp = MakeProcInstance(fn, inst);
    EXPECT_TRUE(sys().user().IsLiveDlgProc(dp));
    FreeProcInstance(dp);
    // The check asks whether the instance is alive, not whether the address was ever handed out.
    // Null counts as not alive.
    EXPECT_FALSE(sys().user().IsLiveDlgProc(dp));
    EXPECT_FALSE(sys().user().IsLiveDlgProc(nullptr));
}

TEST_F(UserWindows, TextTravelsThroughMessages) {
    HWND w = Popup("w", 0, 0, 10, 10);
    SetWindowText(w, "Hello there");
    // Room for five characters and the terminator. The returned count leaves the terminator out,
    // and the window keeps its full text of 11 characters.
    char buf[6];
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(sys().user().Text(w), "Hello there");
    EXPECT_EQ(SendMessage(w, WM_GETTEXTLENGTH, 0, 0), 11);
}

TEST_F(UserWindows, SystemMenuCopyAndRevert) {
    HWND w = Popup("w", 0, 0, 100, 100, WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    // Asked before a copy of the menu exists, so the answer comes from the window's default state.
    EXPECT_FALSE(sys().user().SystemCommandGrayed(w, SC_CLOSE));
    HMENU m = GetSystemMenu(w, FALSE);
    ASSERT_NE(m, 0);
    EXPECT_EQ(GetSystemMenu(w, FALSE), m) << "the same copy until reverted";
    // EnableMenuItem returns the state the item had before the call: enabled here, greyed and
    // disabled on the next call, and -1 when there is no such item.
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED), MF_ENABLED);
    EXPECT_TRUE(sys().user().SystemCommandGrayed(w, SC_CLOSE));
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_GRAYED), MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(EnableMenuItem(m, 0x1234, MF_GRAYED), -1);
    EXPECT_TRUE(sys().user().SystemCommandGrayed(w, SC_SIZE)) << "no sizing frame";
    // Reverting throws the changed copy away. Close works again, and the old handle m no longer
    // leads to a menu.
    GetSystemMenu(w, TRUE);
    EXPECT_FALSE(sys().user().SystemCommandGrayed(w, SC_CLOSE));
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_GRAYED), -1) << "the copy is gone";
    EXPECT_EQ(GetSystemMenu(Popup("n", 0, 0, 1, 1), FALSE), 0) << "no WS_SYSMENU";
}

TEST_F(UserWindows, CloseCommandAndAltF4DestroyByDefault) {
    HWND w = Popup("w", 0, 0, 100, 100, WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    // Keys go to the window with the focus, so the Alt+F4 steps below rely on this.
    EXPECT_EQ(GetFocus(), w);
    EnableMenuItem(GetSystemMenu(w, FALSE), SC_CLOSE, MF_GRAYED);
    Feed({Key(true, VK_MENU, 0, true), Key(true, 0x73, 0, true)});
    EXPECT_TRUE(IsWindow(w)) << "Alt+F4 does nothing while Close is greyed";
    GetSystemMenu(w, TRUE);
    // The last argument marks Alt as held. F4 alone is fed because no release of Alt came before
    // it.
    Feed({Key(true, 0x73, 0, true)});
    EXPECT_FALSE(IsWindow(w));
    HWND v = Popup("v", 0, 0, 10, 10);
    // The default handling just traces this command and must leave the window alive for the
    // SC_CLOSE that follows.
    SendMessage(v, WM_SYSCOMMAND, SC_TASKLIST, 0);
    EXPECT_TRUE(Traced("syscommand 0xF130"));
    SendMessage(v, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(v));
}

TEST(UserMisc, RectanglesFollowTheHalfOpenRule) {
    RECT r;
    SetRect(&r, 10, 10, 20, 20);
    // Left and top edges belong to the rectangle, right and bottom ones do not, so 10, 10 is
    // inside while x = 20 or y = 20 is outside.
    EXPECT_TRUE(PtInRect(&r, POINT{10, 10}));
    EXPECT_FALSE(PtInRect(&r, POINT{20, 15}));
    EXPECT_FALSE(PtInRect(&r, POINT{15, 20}));
    RECT c;
    CopyRect(&c, &r);
    EXPECT_EQ(c.right, 20);
    EXPECT_FALSE(IsRectEmpty(&c));
    // Zero width is enough to be empty, whatever the height.
    SetRect(&c, 5, 5, 5, 9);
    EXPECT_TRUE(IsRectEmpty(&c));
    // One unit wide, but the bottom, 2, lies above the top, 9. A negative extent counts as empty
    // as well.
    SetRect(&c, 5, 9, 6, 2);
    EXPECT_TRUE(IsRectEmpty(&c));
}

TEST_F(UserWindows, MetricsAndColours) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
    // Zero here means that there are no pen extensions; with them, the metric is the handle of the
    // pen module.
    EXPECT_EQ(GetSystemMetrics(SM_PENWINDOWS), 0);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), RGB(0, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 0));
    // An unknown index gives 0, the same value as black, so a caller cannot tell the two apart by
    // the result.
    EXPECT_EQ(GetSysColor(99), 0u);
}

TEST_F(UserWindows, RegisteredMessagesShareNumbersByName) {
    const UINT a = RegisterWindowMessage("ScreenSaver.Zandrel");
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(RegisterWindowMessage("SCREENSAVER.ZANDREL"), a);
    const UINT b = RegisterWindowMessage("other");
    EXPECT_NE(b, a);
    EXPECT_GE(b, 0xC000);
    // An empty or null name gets 0, which lies outside the range from 0xC000 up and so cannot be
    // taken for a registered message.
    EXPECT_EQ(RegisterWindowMessage(""), 0);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0);
}

TEST_F(UserWindows, WithoutPenExtensionsThereIsNoPenModule) {
    // The metric is 0 here, so the lookup is made with a null module. The program's own module
    // does not offer the entry either.
    EXPECT_EQ(GetProcAddress(GetSystemMetrics(SM_PENWINDOWS), "RegisterPenApp"), nullptr);
    EXPECT_EQ(GetProcAddress(sys().moduleInstance(), "RegisterPenApp"), nullptr);
}

// Runs the same fixture with the pen extensions switched on, so that the metric gives a module and
// its entry can be looked up.
class UserPen : public UserTest {
protected:
    void Configure(zp::Config& c) override { c.penExtensions = true; }
};

TEST_F(UserPen, RegisterPenAppIsFoundAndTraced) {
    const HMODULE pen = static_cast<HMODULE>(GetSystemMetrics(SM_PENWINDOWS));
    ASSERT_NE(pen, 0);
    FARPROC reg = GetProcAddress(pen, "RegisterPenApp");
    ASSERT_NE(reg, nullptr);
    // The module handle is valid here, so the null comes from the unknown name.
    EXPECT_EQ(GetProcAddress(pen, "NoSuchEntry"), nullptr);
    (*reg)(RPA_DEFAULT, TRUE);
    (*reg)(RPA_DEFAULT, FALSE);
    // The traced number is the second argument: 1 for TRUE and 0 for FALSE.
    EXPECT_TRUE(Traced("pen register 1"));
    EXPECT_TRUE(Traced("pen register 0"));
    EXPECT_EQ(sys().Held().procInstances, 0) << "an entry of another module is not ours to free";
}

}  // namespace
}  // namespace usertest
