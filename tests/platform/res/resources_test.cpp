// resources_test.cpp — the resource image at run time: lookup, LoadString, handles and their
// accounting, and images or templates that are damaged.
#include "res/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/system.h"
#include "rc_parser.h"
#include "win16.h"

namespace {

// ZANDREL_TESTDATA is not defined in the code here, so the build has to supply it as a string.
// Wrapping it in std::string lets the suffix be joined with +.
const std::string kTestData = std::string(ZANDREL_TESTDATA) + "/res";

// The entries are chosen for their edges: text id 0, an empty text at id 2 and none at id 3, a
// quoted name with a blank, and 42 as an integer name. The tests below rely on these ids and
// names, so changing one here changes their expected results.
const char kScript[] = R"(
STRINGTABLE
BEGIN
    0, "Zero"
    1, "Hello"
    2, ""
END
Sound WAVE "a.wav"
"Mixed Case" WAVE "a.wav"
42 WAVE "b.wav"
Pic BITMAP "tiny.bmp"
5 ICON "tiny.ico"
9 DIALOG 1, 2, 30, 40
CAPTION "Nine"
BEGIN
    PUSHBUTTON "OK", IDOK, 1, 1, 10, 10
END
)";

// These are plain bytes rather than playable waves, since the tests here only compare content and
// size. The two differ in length, so a lookup that returns the wrong one fails the size check as
// well.
const std::string kWaveA = "RIFF-aaaaaaaaaaaaaaaaaaaa";
const std::string kWaveB = "RIFF-bb";

// A compile error is recorded with EXPECT, which does not stop the function. The caller still gets
// whatever resources came back, and later checks may then fail as a consequence.
std::vector<zrc::Resource> CompileTestScript() {
    zrc::FileReader dir = zrc::DirectoryReader({kTestData});
    std::map<std::string, std::string> files = {{"a.wav", kWaveA}, {"b.wav", kWaveB}};
    // The reader looks in the in-memory map first and falls back to the test directory. So "a.wav"
    // and "b.wav" need no file on disk, while "tiny.bmp" and "tiny.ico" are read from there.
    auto r = zrc::CompileScript(
        kScript, "test.rc", [&](const std::string& n) -> std::optional<std::string> {
            auto it = files.find(n);
            return it != files.end() ? std::optional<std::string>(it->second) : dir(n);
        });
    EXPECT_TRUE(r.ok) << r.error.Text();
    return r.resources;
}

// A system of its own over a given image (the module's own image is not used here).
class ResImageTest : public ::testing::Test {
protected:
    // Replaces the running system with one over the given bytes; tests call it again to swap in a
    // damaged image. The order matters: the old system goes before the bytes its image points at
    // are replaced, and image_ is set only after the move, when bytes_ has its final address.
    void Start(std::vector<uint8_t> bytes) {
        sys_.reset();  // one system at a time
        bytes_ = std::move(bytes);
        image_ = {bytes_.data(), bytes_.size()};
        sys_ = std::make_unique<zp::System>(zp::Config{}, &image_);
    }
    void SetUp() override { Start(zrc::BuildImage(CompileTestScript())); }
    void TearDown() override { sys_.reset(); }

    zp::System& sys() { return *sys_; }
    HINSTANCE inst() { return sys_->moduleInstance(); }
    // Number of diag lines that contain text.
    int Diags(const std::string& text) {
        // Passing 0 as the position makes rfind test the start of the line only. An empty text is
        // found in any string, so Diags("") counts all diag lines.
        int n = 0;
        for (const std::string& e : sys_->trace().Events()) {
            if (e.rfind("diag ", 0) == 0 && e.find(text) != std::string::npos) ++n;
        }
        return n;
    }

    // The system is handed a pointer to image_, which in turn points into bytes_. Members are
    // destroyed in reverse order, so declaring sys_ last lets it go first.
    std::vector<uint8_t> bytes_;
    zp::ResourceImage image_{};
    std::unique_ptr<zp::System> sys_;
};

TEST_F(ResImageTest, LookupIgnoresCaseOfNamesAndTypes) {
    struct Case {
        const char* what;
        LPCSTR name;
        LPCSTR type;
        std::string bytes;  // empty: not found
    };
    // A .bmp file begins with a 14-byte file header that a bitmap resource does not carry. The
    // expected bytes are therefore the file from offset 14 on.
    std::string dib = zrc::DirectoryReader({kTestData})("tiny.bmp")->substr(14);
    // The two forms of 42 show the rule for strings: "#42" means the integer id 42, while "42" is
    // a two-character name that the script does not define.
    const Case cases[] = {
        {"as stored", "SOUND", "WAVE", kWaveA},
        {"lower case", "sound", "wave", kWaveA},
        {"mixed case", "Sound", "Wave", kWaveA},
        {"name with a blank", "mixed case", "WAVE", kWaveA},
        {"integer name", MAKEINTRESOURCE(42), "WAVE", kWaveB},
        {"#id names the integer", "#42", "wave", kWaveB},
        {"digits without # are a name", "42", "WAVE", ""},
        {"integer type", "pic", RT_BITMAP, dib},
        {"right name, wrong type", "SOUND", RT_BITMAP, ""},
        {"right type, absent name", MAKEINTRESOURCE(43), "WAVE", ""},
        {"name as type", "WAVE", "SOUND", ""},
    };
    for (const Case& c : cases) {
        HRSRC h = FindResource(inst(), c.name, c.type);
        // Empty expected bytes stand for "must not be found", so this table cannot describe a
        // resource that exists but has no data.
        if (c.bytes.empty()) {
            EXPECT_EQ(h, 0) << c.what;
            continue;
        }
        ASSERT_NE(h, 0) << c.what;
        EXPECT_EQ(SizeofResource(inst(), h), c.bytes.size()) << c.what;
        HGLOBAL g = LoadResource(inst(), h);
        LPSTR p = LockResource(g);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(std::string(p, c.bytes.size()), c.bytes) << c.what;
        // Unlocking before freeing matters to the checks after the loop, because freeing a locked
        // resource writes a diag line.
        GlobalUnlock(g);
        FreeResource(g);
    }
    // Four of the cases miss, yet no diag line may appear: asking for an absent resource is an
    // ordinary question, not a module fault.
    EXPECT_EQ(Diags(""), 0);
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

TEST_F(ResImageTest, LoadStringCutsToTheBuffer) {
    struct Case {
        const char* what;
        UINT id;
        int size;
        int result;
        std::string text;  // buffer afterwards ("#" = untouched)
    };
    // The size includes the terminator and the result does not: size 5 leaves room for four
    // characters, so "Hello" becomes "Hell" and 4 is returned. An empty text and an absent id both
    // return 0 and differ only in the buffer, which gets a terminator in the first case and stays
    // untouched in the second.
    const Case cases[] = {
        {"buffer of 1", 1, 1, 0, ""},
        {"buffer of 2", 1, 2, 1, "H"},
        {"one short", 1, 5, 4, "Hell"},
        {"exact", 1, 6, 5, "Hello"},
        {"larger", 1, 40, 5, "Hello"},
        {"empty text", 2, 10, 0, ""},
        {"size 0 writes nothing", 1, 0, 0, "#"},
        {"negative size writes nothing", 1, -3, 0, "#"},
        {"absent id writes nothing", 3, 10, 0, "#"},
        {"id 0 is a text like any other", 0, 10, 4, "Zero"},
    };
    for (const Case& c : cases) {
        char buf[64];
        // The '#' fill makes any stray write visible. The last byte is a terminator, so that
        // comparing the buffer as a string stays inside it even if LoadString wrote none.
        std::memset(buf, '#', sizeof buf);
        buf[63] = '\0';
        EXPECT_EQ(LoadString(inst(), c.id, buf, static_cast<int>(c.size)), c.result) << c.what;
        if (c.text == "#") {
            EXPECT_EQ(buf[0], '#') << c.what;
        } else {
            EXPECT_STREQ(buf, c.text.c_str()) << c.what;
            // Nothing beyond the terminator is touched.
            EXPECT_EQ(buf[c.text.size() + 1], '#') << c.what;
        }
    }
    char buf[8] = "#";
    // Text 1 exists, so the 0 result comes from the instance handle, and the diag line tells this
    // apart from a missing text.
    EXPECT_EQ(LoadString(0, 1, buf, 8), 0);
    EXPECT_EQ(Diags("not the module instance"), 1);
}

TEST_F(ResImageTest, LocksAndLoadsAreCountedUntilReleased) {
    HRSRC h = FindResource(inst(), "Sound", "WAVE");
    ASSERT_NE(h, 0);
    EXPECT_EQ(FindResource(inst(), "SOUND", "wave"), h) << "one handle per resource";

    HGLOBAL g = LoadResource(inst(), h);
    ASSERT_NE(g, 0);
    EXPECT_EQ(sys().Held().resourcesLoaded, 1);
    EXPECT_EQ(sys().Held().resourceLocks, 0);

    const uint8_t* p = reinterpret_cast<const uint8_t*>(LockResource(g));
    ASSERT_NE(p, nullptr);
    // A second lock gives the same address but counts separately, so two unlocks are needed below.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(LockResource(g)), p);
    EXPECT_EQ(sys().Held().resourceLocks, 2);

    // The sound player's question: is this address inside a locked resource, and how far?
    const uint8_t* start = nullptr;
    size_t size = 0;
    // An address in the middle of the block yields the start and full size of the block, not the
    // distance from that address to the end.
    EXPECT_TRUE(sys().res().LockedBlockContaining(p + 3, &start, &size));
    EXPECT_EQ(start, p);
    EXPECT_EQ(size, kWaveA.size());
    // The end is exclusive: the address one past the last byte no longer belongs to the block.
    EXPECT_FALSE(sys().res().LockedBlockContaining(p + kWaveA.size(), &start, &size));

    // The result says whether locks remain. Going from two to one gives TRUE, and going from one
    // to none gives FALSE.
    EXPECT_EQ(GlobalUnlock(g), TRUE) << "still locked once";
    EXPECT_EQ(GlobalUnlock(g), FALSE) << "unlocked now";
    EXPECT_EQ(sys().Held().resourceLocks, 0);
    EXPECT_FALSE(sys().res().LockedBlockContaining(p, &start, &size));
    // One unlock too many also returns FALSE, the same as a proper last unlock, so only the diag
    // line reveals it.
    EXPECT_EQ(GlobalUnlock(g), FALSE);
    EXPECT_EQ(Diags("is not locked"), 1);

    EXPECT_EQ(FreeResource(g), FALSE) << "FALSE is success";
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();

    // The freed handle is stale.
    EXPECT_EQ(LockResource(g), nullptr);
    EXPECT_EQ(FreeResource(g), TRUE);
    EXPECT_EQ(GlobalUnlock(g), FALSE);
    // One line for each of the three calls above: the lock, the free and the unlock of the freed
    // handle.
    EXPECT_EQ(Diags("is not a loaded resource"), 3);

    // The HRSRC stays good; handles of the wrong kind are refused.
    EXPECT_EQ(SizeofResource(inst(), h), kWaveA.size());
    EXPECT_EQ(LockResource(h), nullptr);
    EXPECT_EQ(LoadResource(inst(), 0x7777), 0);
    EXPECT_EQ(Diags("is not a found resource"), 1);
    EXPECT_EQ(FindResource(0, "SOUND", "WAVE"), 0);
    EXPECT_EQ(Diags("not the module instance"), 1);
}

TEST_F(ResImageTest, FreeingALockedResourceReleasesItWithADiag) {
    HRSRC h = FindResource(inst(), MAKEINTRESOURCE(42), "WAVE");
    HGLOBAL a = LoadResource(inst(), h);
    HGLOBAL b = LoadResource(inst(), h);
    // Loading the same resource twice gives two handles with separate lock counts, which is what
    // lets one be freed without disturbing the other.
    EXPECT_NE(a, b);
    ASSERT_NE(LockResource(a), nullptr);
    ASSERT_NE(LockResource(b), nullptr);
    EXPECT_EQ(sys().Held().resourcesLoaded, 2);
    // The free still reports success. It takes the outstanding lock with it, so the total falls
    // from two locks to one, and the diag line states how many were dropped.
    EXPECT_EQ(FreeResource(a), FALSE);
    EXPECT_EQ(Diags("freed while locked 1 time"), 1);
    EXPECT_EQ(sys().Held().resourcesLoaded, 1);
    EXPECT_EQ(sys().Held().resourceLocks, 1) << "b keeps its own lock";
    EXPECT_EQ(GlobalUnlock(b), FALSE);
    EXPECT_EQ(FreeResource(b), FALSE);
    EXPECT_TRUE(sys().Held().Empty());
}

TEST_F(ResImageTest, DialogTemplateReadsBack) {
    auto d = sys().res().FindDialog(MAKEINTRESOURCE(9));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->caption, "Nine");
    ASSERT_EQ(d->items.size(), 1u);
    EXPECT_EQ(d->items[0].id, IDOK);
    EXPECT_EQ(d->items[0].className, "button");
    EXPECT_FALSE(sys().res().FindDialog(MAKEINTRESOURCE(10)).has_value());
    // SOUND does exist in the image, but as a WAVE; a dialog lookup must not match on the name
    // alone.
    EXPECT_FALSE(sys().res().FindDialog("SOUND").has_value());
}

TEST(DialogFormat, EveryTruncationIsRefused) {
    zp::DialogTemplate d{
        WS_POPUP,
        1,
        2,
        3,
        4,
        "Caption",
        "Face",
        8,
        {{5, "button", "OK", WS_CHILD, 1, 2, 3, 4}, {-1, "static", "text", WS_CHILD, 5, 6, 7, 8}}};
    std::vector<uint8_t> bytes = zp::SerializeDialog(d);
    auto back = zp::ParseDialog(bytes);
    ASSERT_TRUE(back.has_value());
    // The id -1 has to come back as a negative number, so the stored form must keep the sign.
    EXPECT_EQ(back->items[1].id, -1);
    EXPECT_EQ(back->items[1].text, "text");
    // The loop starts at zero bytes and stops one short of the full length, so the empty input and
    // each proper prefix must be refused.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(zp::ParseDialog(std::span(bytes.data(), n)).has_value()) << "cut at " << n;
    }
    // With the trailing byte the template is complete but too long. The parser therefore has to
    // use up its input exactly, not just find enough of it.
    bytes.push_back(0);
    EXPECT_FALSE(zp::ParseDialog(bytes).has_value()) << "trailing byte";
}

TEST_F(ResImageTest, DamagedDialogTemplateIsNotFound) {
    std::vector<zrc::Resource> res = CompileTestScript();
    for (zrc::Resource& r : res) {
        // Only the dialog's own data is shortened. The image is then rebuilt around it, so its
        // tables agree with the new size and the damage shows only when the template is parsed.
        if (r.type == zrc::ResRef::Id(zp::kTypeDialog)) r.data.resize(r.data.size() - 3);
    }
    Start(zrc::BuildImage(res));
    EXPECT_FALSE(sys().res().FindDialog(MAKEINTRESOURCE(9)).has_value());
    // Counted before the DialogBox call, so the one line belongs to FindDialog alone.
    EXPECT_EQ(Diags("dialog template damaged"), 1);
    EXPECT_EQ(DialogBox(inst(), MAKEINTRESOURCE(9), 0, nullptr), -1);
}

TEST_F(ResImageTest, DamagedImageFailsEveryLookup) {
    // An image whose last bytes are a resource's data, so that a name can be made to run off
    // its end.
    std::vector<zrc::Resource> res = CompileTestScript();
    res.push_back({zrc::ResRef::Name("TAIL"), zrc::ResRef::Id(1), {'x', 'y', 'z'}});
    const std::vector<uint8_t> good = zrc::BuildImage(res);
    // The "name without terminator" case points a name at this last byte. With 'z' there, no zero
    // byte follows before the image ends.
    ASSERT_EQ(good.back(), 'z') << "the last resource's data ends the image";
    // The damage below writes into the first table entry: the type at +0, the name at +4, the data
    // offset at +8 and the data size at +12. The entry count sits at byte 8 of the image header.
    const size_t entry0 = zp::kImageHeaderSize;
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        zp::SetU32(b.data() + at, v);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* why;
    };
    // In the wrap-around case, adding 0xFFFFFFF0 to the data offset in 32 bits would give the
    // offset minus 16, which looks as if it lay inside the image. In the wide-id case, cutting
    // 0x12345 to 16 bits would leave 0x2345, a plausible id.
    const Case cases[] = {
        {"truncated header", [](auto& b) { b.resize(8); }, "shorter than its header"},
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "bad magic"},
        {"unknown version", [](auto& b) { b[4] = 9; }, "unknown version 9"},
        {"entry count too large", [&](auto& b) { put32(b, 8, 100000); }, "entry table runs past"},
        {"table cut short", [](auto& b) { b.resize(zp::kImageHeaderSize + 20); },
         "entry table runs past"},
        {"data beyond the end",
         [&](auto& b) {
             // An offset equal to the image size with a length of 1 is the smallest overrun, one
             // byte past the end.
             put32(b, entry0 + 8, static_cast<uint32_t>(b.size()));
             put32(b, entry0 + 12, 1);
         },
         "outside the image"},
        {"size wraps around", [&](auto& b) { put32(b, entry0 + 12, 0xFFFFFFF0u); },
         "outside the image"},
        {"name offset beyond the end",
         [&](auto& b) {
             put32(b, entry0 + 4, zp::kRefIsName | static_cast<uint32_t>(b.size() + 10));
         },
         "bad type or name"},
        {"name without terminator",
         [&](auto& b) {
             put32(b, entry0 + 4, zp::kRefIsName | static_cast<uint32_t>(b.size() - 1));
         },
         "bad type or name"},
        {"empty name", [&](auto& b) { put32(b, entry0 + 4, zp::kRefIsName | 6u); },
         "bad type or name"},
        {"id wider than 16 bits", [&](auto& b) { put32(b, entry0, 0x12345u); }, "bad type or name"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no damage carries over and the reported reason can
        // only come from this case.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        Start(bad);
        EXPECT_FALSE(sys().res().valid()) << c.what;
        EXPECT_EQ(Diags("resource image damaged"), 1) << c.what;
        EXPECT_EQ(Diags(c.why), 1) << c.what;
        // One bad entry rejects the whole image: the count is 0 and even undamaged resources such
        // as SOUND cannot be found.
        EXPECT_EQ(sys().res().count(), 0u) << c.what;
        EXPECT_EQ(FindResource(inst(), "SOUND", "WAVE"), 0) << c.what;
        char buf[8] = "#";
        EXPECT_EQ(LoadString(inst(), 1, buf, 8), 0) << c.what;
        EXPECT_EQ(buf[0], '#') << c.what;
        EXPECT_FALSE(sys().res().FindDialog(MAKEINTRESOURCE(9)).has_value()) << c.what;
        EXPECT_EQ(LoadBitmap(inst(), "PIC"), 0) << c.what;
        EXPECT_EQ(LoadIcon(inst(), MAKEINTRESOURCE(5)), 0) << c.what;
        sys_.reset();
    }
}

// A string-table text longer than LoadString's limit is damage, like any other: the image
// is refused rather than handing out a text no compiler could have written.
TEST_F(ResImageTest, OverLongStringTableTextIsDamage) {
    std::vector<zrc::Resource> res = CompileTestScript();
    res.push_back({zrc::ResRef::Id(zp::kTypeString), zrc::ResRef::Id(4321),
                   std::vector<uint8_t>(zp::kMaxStringLength + 1, 'x')});
    Start(zrc::BuildImage(res));
    EXPECT_FALSE(sys().res().valid());
    EXPECT_EQ(Diags("text 4321 is longer than 255 characters"), 1);
    // Dropping one byte takes the text from 256 characters to 255, so the two halves of the test
    // stand on either side of the limit.
    res.back().data.pop_back();
    sys_.reset();
    Start(zrc::BuildImage(res));
    EXPECT_TRUE(sys().res().valid()) << "255 characters is the longest text, not damage";
}

TEST(Resources, NoImageIsAnEmptyModule) {
    zp::System sys(zp::Config{}, nullptr);
    EXPECT_EQ(sys.res().count(), 0u);
    EXPECT_EQ(FindResource(sys.moduleInstance(), "X", "WAVE"), 0);
    // Having no image is a legal state, unlike a damaged one, so neither the start nor the failed
    // lookup may write a diag line.
    for (const std::string& e : sys.trace().Events())
        EXPECT_EQ(e.rfind("diag", 0), std::string::npos) << e;
}

TEST_F(ResImageTest, IconsAndBitmapsComeFromTheirResources) {
    HICON a = LoadIcon(inst(), MAKEINTRESOURCE(5));
    ASSERT_NE(a, 0);
    EXPECT_EQ(LoadIcon(inst(), MAKEINTRESOURCE(5)), a) << "the same handle on every load";
    EXPECT_EQ(LoadIcon(inst(), MAKEINTRESOURCE(6)), 0);
    HBITMAP bm = LoadBitmap(inst(), "pic");
    ASSERT_NE(bm, 0);
    BITMAP info{};
    ASSERT_NE(GetObject(bm, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(LoadBitmap(inst(), "SOUND"), 0) << "a WAVE is not a bitmap";
    // The bitmap is handed back here but the icons are not, and Held must be empty all the same:
    // loaded icons do not count as something the module still owes.
    EXPECT_TRUE(DeleteObject(bm));
    // With instance 0 the id selects a predefined system icon or cursor, so the image plays no
    // part.
    EXPECT_NE(LoadIcon(0, IDI_EXCLAMATION), 0);
    EXPECT_NE(LoadIcon(0, IDI_HAND), LoadIcon(0, IDI_EXCLAMATION));
    EXPECT_NE(LoadCursor(0, IDC_ARROW), 0);
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

}  // namespace
