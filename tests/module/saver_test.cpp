// saver_test.cpp — the saver window: the moving picture and its white swath, the turns at
// the edges, the sound schedule, and what the window gives back when it is destroyed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "module/module_fixture.h"
#include "saver/bouncer.h"
#include "sound/sound.h"
#include "user/user.h"

namespace ztest {
namespace {

constexpr uint32_t kTeal = 0x008080;  // what the screen shows before the saver draws

class SaverWindow : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        sys().gdi().Screen().Fill(kTeal);
    }
    // Creates the saver window as run mode does (its creation loads the settings).
    HWND Start() {
        EXPECT_TRUE(AppInit(hMainInstance, 0, SW_SHOWNORMAL, szAppName));
        return hMainWindow;
    }
    void Tick(HWND hwnd) { SendMessage(hwnd, WM_TIMER, ID_TIMER, 0); }

    // The pixels of a picture, 0x00RRGGBB, read through a memory DC.
    std::vector<uint32_t> PicturePixels(HBITMAP hbm) {
        std::vector<uint32_t> px(IMAGE_CX * IMAGE_CY);
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, hbm);
        for (int y = 0; y < IMAGE_CY; ++y)
            for (int x = 0; x < IMAGE_CX; ++x)
                px[y * IMAGE_CX + x] = zp::PixelFromColorRef(GetPixel(dc, SHORT(x), SHORT(y)));
        SelectObject(dc, old);
        DeleteDC(dc);
        return px;
    }
    // Counts the picture pixels that are on the screen at (x0, y0) and differ from it.
    int PictureMismatches(HBITMAP hbm, int x0, int y0, int* visible = nullptr) {
        std::vector<uint32_t> px = PicturePixels(hbm);
        const zp::Framebuffer& fb = sys().gdi().Screen();
        int bad = 0, seen = 0;
        for (int y = 0; y < IMAGE_CY; ++y)
            for (int x = 0; x < IMAGE_CX; ++x) {
                int sx = x0 + x, sy = y0 + y;
                if (sx < 0 || sy < 0 || sx >= fb.Width() || sy >= fb.Height()) continue;
                ++seen;
                if (fb.Pixel(sx, sy) != px[y * IMAGE_CX + x]) ++bad;
            }
        if (visible) *visible = seen;
        return bad;
    }
    std::vector<uint32_t> ScreenCopy() {
        const zp::Framebuffer& fb = sys().gdi().Screen();
        return std::vector<uint32_t>(fb.Pixels(), fb.Pixels() + fb.Width() * fb.Height());
    }
    bool AllOf(int left, int top, int right, int bottom, uint32_t colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Pixel(x, y) != colour) return false;
        return true;
    }
};

TEST_F(SaverWindow, CoversTheScreenAsATopmostWindow) {
    HWND hwnd = Start();
    ASSERT_NE(hwnd, 0);
    RECT rc;
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // Created with nothing drawn: the screen image stays.
    EXPECT_TRUE(AllOf(0, 0, 640, 480, kTeal));
}

TEST_F(SaverWindow, EraseBackgroundPaintsNothing) {
    HWND hwnd = Start();
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(SendMessage(hwnd, WM_ERASEBKGND, dc, 0), 0);
    ReleaseDC(hwnd, dc);
    EXPECT_TRUE(AllOf(0, 0, 640, 480, kTeal));
}

TEST_F(SaverWindow, FirstTickDrawsThePictureAtTheTopLeft) {
    HWND hwnd = Start();
    Tick(hwnd);
    EXPECT_EQ(xPos, -85 + 3);
    EXPECT_EQ(yPos, 0);
    EXPECT_EQ(xDir, 1);
    int visible = 0;
    EXPECT_EQ(PictureMismatches(hbmImage, -82, 0, &visible), 0);
    EXPECT_EQ(visible, (65 + 3) * 68);
    EXPECT_TRUE(AllOf(68, 0, 640, 480, kTeal));
    EXPECT_TRUE(AllOf(0, 68, 68, 480, kTeal));
}

TEST_F(SaverWindow, StepPaintsTheStripLeftBehindWhite) {
    HWND hwnd = Start();
    xPos = 100;
    yPos = 50;
    MoveImage(hwnd);
    EXPECT_EQ(xPos, 103);
    EXPECT_EQ(PictureMismatches(hbmImage, 103, 50), 0);
    EXPECT_TRUE(AllOf(100, 50, 103, 118, kWhite));
    EXPECT_EQ(Pixel(99, 50), kTeal);
    EXPECT_EQ(Pixel(100, 49), kTeal);
    EXPECT_EQ(Pixel(100, 118), kTeal);

    // Moving left, the strip is behind the picture's right edge.
    xDir = 0;
    xPos = 300;
    yPos = 200;
    MoveImage(hwnd);
    EXPECT_EQ(xPos, 297);
    EXPECT_EQ(PictureMismatches(hbmImageL, 297, 200), 0);
    EXPECT_TRUE(AllOf(447, 200, 450, 268, kWhite));
    EXPECT_EQ(Pixel(450, 200), kTeal);
}

TEST_F(SaverWindow, TurnsAtTheRightEdge) {
    HWND hwnd = Start();
    std::vector<uint32_t> before = ScreenCopy();
    xPos = 638;
    MoveImage(hwnd);  // reaches 641 > 640: the turning step
    EXPECT_EQ(xPos, 640);
    EXPECT_EQ(xDir, 0);
    EXPECT_GE(yPos, 0);
    EXPECT_LE(yPos, 411);
    EXPECT_EQ(ScreenCopy(), before) << "the turning step draws nothing visible";
    SHORT y = yPos;
    MoveImage(hwnd);
    EXPECT_EQ(xPos, 637);
    int visible = 0;
    EXPECT_EQ(PictureMismatches(hbmImageL, 637, y, &visible), 0);
    EXPECT_EQ(visible, 3 * 68);
}

// The picture turns only once it has passed an edge: standing exactly on the right edge, or
// exactly its width beyond the left one, it goes on one more step the way it faces.
TEST_F(SaverWindow, TurnsOnlyPastAnEdge) {
    const struct {
        const char* what;
        SHORT xFrom, dirFrom;
        SHORT xTo, dirTo;
    } cases[] = {
        {"onto the right edge", 637, 1, 640, 1},
        {"past the right edge", 638, 1, 640, 0},
        {"on the right edge", 640, 1, 640, 0},
        {"onto the picture's width beyond the left edge", -147, 0, -150, 0},
        {"past it", -148, 0, -85, 1},
        {"on it", -150, 0, -85, 1},
    };
    HWND hwnd = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xPos = c.xFrom;
        xDir = c.dirFrom;
        MoveImage(hwnd);
        EXPECT_EQ(xPos, c.xTo);
        EXPECT_EQ(xDir, c.dirTo);
    }
}

TEST_F(SaverWindow, TurnsOnceWhollyBeyondTheLeftEdge) {
    HWND hwnd = Start();
    xDir = 0;
    xPos = -149;
    yPos = 100;
    MoveImage(hwnd);  // reaches -152 < -150
    EXPECT_EQ(xPos, -85);
    EXPECT_EQ(xDir, 1);
    int visible = 0;
    EXPECT_EQ(PictureMismatches(hbmImage, -85, yPos, &visible), 0);
    EXPECT_EQ(visible, 65 * 68);
}

TEST_F(SaverWindow, NewHeightsStayAboveTheBottom) {
    HWND hwnd = Start();
    std::set<int> heights;
    for (int i = 0; i < 2000; ++i) {
        xDir = 1;
        xPos = 640;
        MoveImage(hwnd);
        ASSERT_EQ(xDir, 0);
        ASSERT_GE(yPos, 0);
        ASSERT_LE(yPos, 411);
        heights.insert(yPos);
    }
    EXPECT_LE(*heights.begin(), 10);
    EXPECT_GE(*heights.rbegin(), 400);
}

TEST_F(SaverWindow, SpeedZeroStandsStill) {
    WriteIni("[ScreenSaver.Zandrel]\nxVelocity=0\n");
    HWND hwnd = Start();
    for (int i = 0; i < 5; ++i) Tick(hwnd);
    EXPECT_EQ(xPos, -85);
    EXPECT_EQ(yPos, 0);
    EXPECT_EQ(PictureMismatches(hbmImage, -85, 0), 0);
    EXPECT_TRUE(AllOf(65, 0, 640, 480, kTeal));
}

TEST_F(SaverWindow, SpeedBeyondThePictureWidthLeavesAnUnbrokenBand) {
    WriteIni("[ScreenSaver.Zandrel]\nxVelocity=200\n");
    HWND hwnd = Start();
    xPos = 0;
    MoveImage(hwnd);
    EXPECT_EQ(xPos, 200);
    EXPECT_TRUE(AllOf(0, 0, 200, 68, kWhite));
    EXPECT_EQ(PictureMismatches(hbmImage, 200, 0), 0);
    EXPECT_TRUE(AllOf(350, 0, 640, 480, kTeal));
}

TEST_F(SaverWindow, NegativeSpeedWrapsInSixteenBits) {
    WriteIni("[ScreenSaver.Zandrel]\nxVelocity=65535\n");
    HWND hwnd = Start();
    EXPECT_EQ(xVelocInit, -1);
    MoveImage(hwnd);
    EXPECT_EQ(xPos, -86);
    EXPECT_EQ(xDir, 1);
    xPos = -32768;
    MoveImage(hwnd);
    // -32769 wraps round to 32767, which has passed the right edge: the picture turns.
    EXPECT_EQ(xPos, 640);
    EXPECT_EQ(xDir, 0);
}

TEST_F(SaverWindow, APictureThatFailedToLoadIsNotDrawnButStillMoves) {
    HWND hwnd = Start();
    HBITMAP left = hbmImageL;
    hbmImageL = 0;  // as if "KESTO_LEFT_BMP" had not been loaded
    xDir = 0;
    xPos = 300;
    yPos = 100;
    std::vector<uint32_t> before = ScreenCopy();
    MoveImage(hwnd);
    EXPECT_EQ(xPos, 297);
    EXPECT_EQ(ScreenCopy(), before) << "neither picture nor swath";
    xPos = -100;
    MoveImage(hwnd);  // -103: within the 150 columns the missing picture is taken to have
    EXPECT_EQ(xDir, 0);
    EXPECT_EQ(xPos, -103);
    xPos = -148;
    MoveImage(hwnd);  // -151: wholly beyond them
    EXPECT_EQ(xDir, 1);
    EXPECT_EQ(xPos, -85);
    EXPECT_EQ(PictureMismatches(hbmImage, -85, yPos), 0);
    hbmImageL = left;
}

class ShortScreen : public SaverWindow {
protected:
    void Configure(zp::Config& c) override { c.screenHeight = 68; }
};

TEST_F(ShortScreen, NoRoomBelowThePictureGivesTheTopRow) {
    HWND hwnd = Start();
    xPos = 640;
    MoveImage(hwnd);  // room 68 - 68 = 0
    EXPECT_EQ(xDir, 0);
    EXPECT_EQ(yPos, 0);
    // A window lower than the picture: the room is negative.
    HWND low = CreateWindowEx(0, "WindowsScreenSaverClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                              50, 0, 0, hMainInstance, NULL);
    ASSERT_NE(low, 0);
    xDir = 0;
    xPos = -150;
    MoveImage(low);
    EXPECT_EQ(xDir, 1);
    EXPECT_EQ(yPos, 0);
    DestroyWindow(low);
}

// Which sound each tick started ("Sound" plays 11000 samples a second, "Sound2" 22050), from
// the trace's start lines and the player's time line: "66:Sound2 160:Sound ".
std::string SoundsOfTicks(zp::System& sys, HWND hwnd, int ticks) {
    std::string heard;
    size_t segments = 0;
    for (int t = 1; t <= ticks; ++t) {
        size_t lines = sys.trace().Lines().size();
        SendMessage(hwnd, WM_TIMER, ID_TIMER, 0);
        int starts = 0;
        for (size_t i = lines; i < sys.trace().Lines().size(); ++i)
            if (sys.trace().Lines()[i].find(" sound start ") != std::string::npos) ++starts;
        std::vector<zp::SoundPlayer::Segment> s = sys.sound().Segments();
        EXPECT_EQ(size_t(starts), s.size() - segments) << "tick " << t;
        for (; segments < s.size(); ++segments)
            heard += std::to_string(t) + (s[segments].rate == 11000 ? ":Sound " : ":Sound2 ");
    }
    return heard;
}

TEST_F(SaverWindow, SoundScheduleRunsOnTicks) {
    HWND hwnd = Start();
    EXPECT_EQ(SoundsOfTicks(sys(), hwnd, 500),
              "66:Sound2 160:Sound 226:Sound2 320:Sound 386:Sound2 480:Sound ");
}

TEST_F(SaverWindow, SoundOffPlaysNothingAndHoldsTheCounter) {
    WriteIni("[ScreenSaver.Zandrel]\nSound=0\n");
    HWND hwnd = Start();
    EXPECT_EQ(SoundsOfTicks(sys(), hwnd, 300), "");
    bSound = 1;  // the counter stood still at 0 all along
    EXPECT_EQ(SoundsOfTicks(sys(), hwnd, 160), "66:Sound2 160:Sound ");
}

TEST_F(SaverWindow, WithoutTheFirstSoundNeitherPlays) {
    HWND hwnd = Start();
    LPSTR lp = lpWave;
    lpWave = NULL;  // as if "Sound" had not been loaded
    EXPECT_EQ(SoundsOfTicks(sys(), hwnd, 400), "");
    lpWave = lp;
}

TEST_F(SaverWindow, WithoutTheSecondSoundTheFirstStillPlays) {
    HWND hwnd = Start();
    LPSTR lp = lpWave2;
    lpWave2 = NULL;
    EXPECT_EQ(SoundsOfTicks(sys(), hwnd, 330), "160:Sound 320:Sound ");
    lpWave2 = lp;
}

TEST_F(SaverWindow, DestructionGivesEverythingBack) {
    HWND hwnd = Start();
    EXPECT_NE(wTimer, 0);
    EXPECT_NE(hbmImage, 0);
    EXPECT_NE(hbmImageL, 0);
    EXPECT_NE(lpWave, nullptr);
    EXPECT_NE(lpWave2, nullptr);
    SoundsOfTicks(sys(), hwnd, 170);  // "Sound" is playing from its locked image
    EXPECT_TRUE(sys().sound().Playing());
    DestroyWindow(hwnd);
    EXPECT_FALSE(sys().sound().Playing());
    zp::Holdings held = sys().Held();
    EXPECT_TRUE(held.Empty()) << held.Describe();
    EXPECT_TRUE(sys().user().QuitPosted());
    for (const std::string& line : sys().trace().Lines())
        EXPECT_EQ(line.find(" diag "), std::string::npos) << line;
}

}  // namespace
}  // namespace ztest
