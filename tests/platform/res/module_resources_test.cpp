// module_resources_test.cpp — the module's own compiled resources: the text table, the four
// dialog templates with their controls in template order, the pictures, sounds and icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resources.h"
#include "support/fixture.h"
#include "win16.h"

namespace {

// Gives the tests two ways to the same resources: inst() is the handle for the platform calls,
// such as LoadString and LoadBitmap, while sys().res() reaches the loader directly and returns the
// parsed dialog or the raw bytes.
class ModuleResources : public ztest::PlatformTest {
protected:
    HINSTANCE inst() { return sys().moduleInstance(); }
};

TEST_F(ModuleResources, TextTableHoldsTheTenTexts) {
    struct Case {
        UINT id;
        const char* text;
    };
    // These texts must match the compiled ones byte for byte, line breaks included, so a change to
    // a resource text has to be repeated here.
    const Case cases[] = {
        {1000, "PWProtected"},
        {1001, "control.ini"},
        {1002, "ScreenSaver"},
        {1003, "Password"},
        {1004, "The values for New Password and Retype New Password do not match.\n\nTry again."},
        {1005, "Change Password"},
        {1006,
         "The value for Old Password is not correct.\n\nCheck your screen-saver password, and "
         "then try again."},
        {1007, "ScreenSaver.Zandrel"},
        {1008,
         "Not enough memory to start Help.\n\nQuit one or more applications to increase "
         "available memory, and then try again."},
        {1009, "control.hlp"},
    };
    for (const Case& c : cases) {
        // Room for the longest text the resource compiler accepts, 255 characters, and its zero.
        char buf[256];
        int n = LoadString(inst(), c.id, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.id;
        EXPECT_EQ(n, static_cast<int>(std::string(c.text).size())) << c.id;
    }
    char buf[8] = "#";
    // An id that is not in the table returns 0.
    EXPECT_EQ(LoadString(inst(), 999, buf, sizeof buf), 0);
}

// One expected control. The id is signed because controls that share "no id" carry -1.
struct Item {
    int16_t id;
    const char* cls;
    const char* text;
    uint32_t style;
    int16_t x, y, cx, cy;
};

// One expected dialog. The point size has no field, as the test demands 8 for each of the four.
struct Dialog {
    UINT id;
    uint32_t style;
    int16_t x, y, cx, cy;
    const char* caption;
    const char* face;
    std::vector<Item> items;
};

// Every control in the table below is a visible child, so the shared styles start from this pair.
constexpr uint32_t CV = WS_CHILD | WS_VISIBLE;
// SS_LEFT, like ES_LEFT and BS_PUSHBUTTON below, is zero: it names the kind but adds no bit.
constexpr uint32_t kText = CV | SS_LEFT | WS_GROUP;
constexpr uint32_t kPasswordEdit =
    CV | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL;
constexpr uint32_t kPush = CV | BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kDefPush = CV | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kAutoCheck = CV | BS_AUTOCHECKBOX | WS_TABSTOP;
// DS_SETFONT marks a template that carries a point size and a face name, which is why each dialog
// below has a face.
constexpr uint32_t kFrame = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;

// The order of the controls matters, because they are compared by position and the order also sets
// how Tab moves through the dialog. Ids have a meaning only within one dialog: 108 is an icon in
// 2001 and 2002 but a check box in 2003, and 104 hides its typing in 2000 but not in 2003. Within
// 2003 the id -1 occurs three times, so it cannot serve as a key.
const Dialog kDialogs[] = {
    {2000,
     kFrame,
     8,
     16,
     174,
     79,
     "Change Password",
     "MS Sans Serif",
     {{100, "static", "&Old Password:", kText, 4, 3, 80, 14},
      {104, "edit", "", kPasswordEdit, 84, 3, 80, 14},
      {101, "static", "&New Password:", kText, 4, 21, 80, 14},
      {105, "edit", "", kPasswordEdit, 84, 21, 80, 14},
      {102, "static", "&Retype New Password:", kText, 4, 39, 80, 14},
      {106, "edit", "", kPasswordEdit, 84, 39, 80, 14},
      {IDOK, "button", "OK", kDefPush, 4, 59, 40, 14},
      {109, "button", "&Help", kPush, 64, 59, 40, 14},
      {IDCANCEL, "button", "Cancel", kPush, 124, 59, 40, 14}}},
    {2001,
     kFrame,
     250,
     175,
     170,
     96,
     "<name of screensaver>",
     "MS Sans Serif",
     {{-1, "static",
       "The screen saver you are using is password protected.  You must type in the screen "
       "saver password to turn off the screen saver.",
       kText, 31, 3, 140, 40},
      {103, "static", "Password:", kText, 31, 45, 40, 14},
      {107, "edit", "", kPasswordEdit, 71, 45, 80, 14},
      {IDOK, "button", "OK", kDefPush, 31, 66, 40, 14},
      {IDCANCEL, "button", "Cancel", kPush, 111, 66, 40, 14},
      {108, "static", "", CV | SS_ICON, 3, 3, 32, 32}}},
    {2002,
     kFrame,
     8,
     16,
     174,
     79,
     "<name of screen saver>",
     "MS Sans Serif",
     {{108, "static", "", CV | SS_ICON, 3, 3, 18, 20},
      {-1, "static",
       "Incorrect password;\n\nCheck your screen saver password and try again. (or call Vendra)",
       kText, 40, 3, 130, 40},
      {IDOK, "button", "OK", kDefPush, 70, 50, 40, 14}}},
    {2003,
     kFrame | WS_VISIBLE,
     34,
     32,
     255,
     173,
     "Vurava v ovivod 1.0",
     "Helv",
     {{0, "static", "Vorl Dozer Speed", kText, 187, 18, 59, 12},
      {104, "edit", "", CV | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 167, 18, 17, 12},
      {106, "button", "&Audio ON", kAutoCheck | WS_GROUP, 177, 34, 52, 13},
      {IDOK, "button", "OK", kDefPush | WS_GROUP, 164, 68, 77, 22},
      {IDCANCEL, "button", "Cancel", kPush, 164, 93, 77, 16},
      {-1, "button", "Password Options", CV | BS_GROUPBOX, 156, 113, 92, 53},
      {109, "button", "&Set Password...", kPush, 164, 143, 79, 16},
      {108, "button", "&Password Protected", kAutoCheck, 165, 129, 78, 10},
      {-1, "static", "(Sound Card Req.)", kText, 171, 47, 64, 11},
      {-1, "button", "Options", CV | BS_GROUPBOX, 156, 3, 92, 59}}},
};

TEST_F(ModuleResources, FourDialogsWithTheirControlsInTemplateOrder) {
    for (const Dialog& want : kDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(want.id));
        auto d = sys().res().FindDialog(MAKEINTRESOURCE(want.id));
        // Stops here if the dialog is missing, since the lines below read through the optional.
        ASSERT_TRUE(d.has_value());
        // A mismatch prints the numbers in decimal, so the style is added in hex to make its bits
        // readable.
        EXPECT_EQ(d->style, want.style) << std::hex << d->style;
        // Comparing the four numbers as vectors shows the whole rectangle in one failure.
        EXPECT_EQ((std::vector<int>{d->x, d->y, d->cx, d->cy}),
                  (std::vector<int>{want.x, want.y, want.cx, want.cy}));
        EXPECT_EQ(d->caption, want.caption);
        EXPECT_EQ(d->fontFace, want.face);
        EXPECT_EQ(d->fontPoints, 8);
        // Must stop on a difference, because the loop uses one index for both lists.
        ASSERT_EQ(d->items.size(), want.items.size());
        for (size_t i = 0; i < want.items.size(); ++i) {
            const zp::DialogItemTemplate& it = d->items[i];
            const Item& w = want.items[i];
            // Controls are numbered from 1 in the trace.
            SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + w.text + "\"");
            EXPECT_EQ(it.id, w.id);
            EXPECT_EQ(it.className, w.cls);
            EXPECT_EQ(it.text, w.text);
            EXPECT_EQ(it.style, w.style) << std::hex << it.style;
            EXPECT_EQ((std::vector<int>{it.x, it.y, it.cx, it.cy}),
                      (std::vector<int>{w.x, w.y, w.cx, w.cy}));
        }
    }
}

// A packed DIB's header fields, read from the resource itself.
TEST_F(ModuleResources, PicturesArePackedFourBitDibs) {
    // The two spellings differ in case on purpose of the check: both must be found, as lookup by
    // name ignores case.
    for (const char* name : {"KESTO_RIGHT_BMP", "kesto_left_bmp"}) {
        SCOPED_TRACE(name);
        auto dib = sys().res().Find(name, RT_BITMAP);
        ASSERT_TRUE(dib.has_value());
        // The least size is 40 bytes of header, 64 of palette (16 colours of 4 bytes) and the
        // pixels. A row of 150 pixels at 4 bits takes 75 bytes, padded to 76 for a multiple of
        // four, times 68 rows: 5272 bytes in all. It also guards the header reads below.
        ASSERT_GE(dib->size(), 40u + 64u + 76u * 68u);
        // Header offsets: 0 holds the header's own size, 4 the width, 8 the height and 14 the bits
        // per pixel.
        EXPECT_EQ(zp::GetU32(dib->data()), 40u);
        EXPECT_EQ(zp::GetU32(dib->data() + 4), 150u);
        EXPECT_EQ(zp::GetU32(dib->data() + 8), 68u);
        EXPECT_EQ(zp::GetU16(dib->data() + 14), 4u);
        HBITMAP bm = LoadBitmap(inst(), name);
        ASSERT_NE(bm, 0);
        BITMAP info{};
        ASSERT_NE(GetObject(bm, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, 150);
        EXPECT_EQ(info.bmHeight, 68);
        // LoadBitmap makes an object that the caller owns, so each pass deletes its own.
        DeleteObject(bm);
    }
}

TEST_F(ModuleResources, SoundsAreWholeRiffImages) {
    for (const char* name : {"Sound", "Sound2"}) {
        SCOPED_TRACE(name);
        // "WAVE" is a type given by name, unlike the numbered RT_ types.
        HRSRC h = FindResource(inst(), name, "WAVE");
        ASSERT_NE(h, 0);
        HGLOBAL g = LoadResource(inst(), h);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(LockResource(g));
        ASSERT_NE(p, nullptr);
        DWORD size = SizeofResource(inst(), h);
        // 44 bytes is the header of a plain PCM wave file: 12 for RIFF, 24 for the format chunk
        // and 8 for the data chunk's head. The reads below stay within it.
        ASSERT_GE(size, 44u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "RIFF");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 8), 4), "WAVE");
        // The RIFF size field does not count the tag and the field itself, hence the 8. Equality
        // shows that the resource is neither cut nor padded.
        EXPECT_EQ(zp::GetU32(p + 4) + 8, size);
        // The lock is released before the handle is freed; p must not be used after this.
        GlobalUnlock(g);
        FreeResource(g);
    }
    // Nothing may stay held after both sounds, so every load and lock above needs its release.
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

TEST_F(ModuleResources, IconHundredIsTheModulesIcon) {
    EXPECT_NE(FindResource(inst(), MAKEINTRESOURCE(100), RT_GROUP_ICON), 0);
    HICON icon = LoadIcon(inst(), MAKEINTRESOURCE(100));
    ASSERT_NE(icon, 0);
    // A second load returns the same handle, not a new object.
    EXPECT_EQ(LoadIcon(inst(), MAKEINTRESOURCE(100)), icon);
    // An id with no icon gives 0.
    EXPECT_EQ(LoadIcon(inst(), MAKEINTRESOURCE(101)), 0);
}

}  // namespace
