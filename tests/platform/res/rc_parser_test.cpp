// rc_parser_test.cpp — the resource compiler: texts, dialog statements, headers, files, errors.
#include "rc_parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "res/res_format.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"
#include "win16.h"

namespace {

// The folder comes from a macro that the build must define as a string literal.
const std::string kTestData = std::string(ZANDREL_TESTDATA) + "/res";

// Files from a map first, then from the test data folder.
zrc::FileReader Reader(std::map<std::string, std::string> files = {}) {
    zrc::FileReader dir = zrc::DirectoryReader({kTestData});
    // The map and the folder reader are captured by value, so the returned function stays usable
    // after this one has ended.
    return [files = std::move(files), dir](const std::string& name) -> std::optional<std::string> {
        auto it = files.find(name);
        if (it != files.end()) return it->second;
        return dir(name);
    };
}

// The name "t.rc" is what error texts start with, so expected errors in the tests below read
// "t.rc:line: ...".
zrc::CompileResult Compile(const std::string& text, std::map<std::string, std::string> files = {}) {
    return zrc::CompileScript(text, "t.rc", Reader(std::move(files)));
}

// The pointer leads into r.resources and is good only while r lives and is unchanged; null means
// no match. The name is compared as given, so callers must pass it upper-cased, the way the
// compiler stores it.
const zrc::Resource* FindRes(const zrc::CompileResult& r, zrc::ResRef type, zrc::ResRef name) {
    for (const zrc::Resource& res : r.resources) {
        if (res.type == type && res.name == name) return &res;
    }
    return nullptr;
}

// Takes the length from the vector, so zero bytes stay in the text and no terminator is needed.
std::string AsText(const std::vector<uint8_t>& d) { return std::string(d.begin(), d.end()); }

TEST(RcParser, StringTableEscapes) {
    struct Case {
        const char* what;
        // The source text exactly as it stands in the script, quotes included; raw strings keep
        // C++ from resolving the escapes first.
        const char* literal;
        std::string text;
    };
    // In the hex and octal row, \x41 is 'A' and \102 is 64 + 2 = 66, 'B'; the octal escape ends
    // after its three digits, so the C stays a letter.
    const Case cases[] = {
        {"plain", R"("plain")", "plain"},
        {"newline", R"("a\nb")", "a\nb"},
        {"tab", R"("tab\there")", "tab\there"},
        {"backslash", R"("back\\slash")", "back\\slash"},
        {"escaped quote", R"("say \"hi\"")", "say \"hi\""},
        {"doubled quote", R"("say ""hi""")", "say \"hi\""},
        {"hex and octal", R"("\x41\102C")", "ABC"},
        {"empty", R"("")", ""},
        {"comment marks inside", R"("// not /* a comment")", "// not /* a comment"},
    };
    for (const Case& c : cases) {
        auto r = Compile(std::string("STRINGTABLE\nBEGIN\n  7, ") + c.literal + "\nEND\n");
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error.Text();
        // Each text is a resource of its own under its string id, holding just the characters, not
        // the blocks of sixteen that the platform's own compiler writes.
        const zrc::Resource* s = FindRes(r, zrc::ResRef::Id(zp::kTypeString), zrc::ResRef::Id(7));
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(AsText(s->data), c.text) << c.what;
    }
}

TEST(RcParser, StringTableKeepsIdsAndAcceptsLongestText) {
    std::string longest(zp::kMaxStringLength, 'x');
    // The ids are out of order, one lacks the comma, and 65535 is the largest that fits 16 bits.
    // All three entries must survive.
    auto r = Compile("STRINGTABLE DISCARDABLE\nBEGIN\n  1001 \"b\"\n  1000, \"a\"\n  65535, \"" +
                     longest + "\"\nEND\n");
    ASSERT_TRUE(r.ok) << r.error.Text();
    ASSERT_EQ(r.resources.size(), 3u);
    // Type 6 is the number of the string type, RT_STRING on the platform.
    EXPECT_EQ(AsText(FindRes(r, zrc::ResRef::Id(6), zrc::ResRef::Id(1000))->data), "a");
    EXPECT_EQ(AsText(FindRes(r, zrc::ResRef::Id(6), zrc::ResRef::Id(1001))->data), "b");
    EXPECT_EQ(FindRes(r, zrc::ResRef::Id(6), zrc::ResRef::Id(65535))->data.size(),
              zp::kMaxStringLength);
}

// Finds the dialog and reads it with the loader's own parser, so the tests check what a program
// would see and not just the bytes the compiler wrote.
zp::DialogTemplate DialogFrom(const zrc::CompileResult& r, uint16_t id) {
    const zrc::Resource* d = FindRes(r, zrc::ResRef::Id(zp::kTypeDialog), zrc::ResRef::Id(id));
    EXPECT_NE(d, nullptr);
    // A function that returns a value cannot use ASSERT, so after the recorded failure an empty
    // template goes back and the caller's checks fail without reading through null.
    if (!d) return {};
    auto parsed = zp::ParseDialog(d->data);
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(zp::DialogTemplate{});
}

std::string ReadTestFile(const std::string& name) {
    return *zrc::DirectoryReader({kTestData})(name);
}

TEST(RcParser, ControlStatementsGetTheirDefaultStyles) {
    // The reader is still needed with the script's text already at hand, because the script takes
    // names from a header.
    auto r = zrc::CompileScript(ReadTestFile("controls.rc"), "controls.rc", Reader());
    ASSERT_TRUE(r.ok) << r.error.Text();
    zp::DialogTemplate d = DialogFrom(r, 500);
    EXPECT_EQ(d.style, WS_POPUP | DS_MODALFRAME | WS_CAPTION | DS_SETFONT);
    EXPECT_EQ(d.caption, "All controls");
    EXPECT_EQ(d.fontPoints, 8);
    EXPECT_EQ(d.fontFace, "MS Sans Serif");
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{10, 20, 200, 100}));

    const uint32_t cv = WS_CHILD | WS_VISIBLE;
    struct Expect {
        const char* what;
        int16_t id;
        const char* cls;
        const char* text;
        uint32_t style;
        int16_t x, y, cx, cy;
    };
    // Listed in the order of the script's statements, since the comparison goes by position. The
    // group box and the icons get no WS_TABSTOP, as they take no input. NOT takes a bit out of the
    // defaults: row 13 is an LTEXT result without WS_GROUP, row 14 an edit field without
    // WS_TABSTOP, and row 15 lacks WS_VISIBLE. System classes come out in lower case, while
    // "cpArrow" keeps its spelling.
    const Expect want[] = {
        {"LTEXT", 1, "static", "left", cv | SS_LEFT | WS_GROUP, 1, 2, 30, 8},
        {"RTEXT", 2, "static", "right", cv | SS_RIGHT | WS_GROUP, 1, 12, 30, 8},
        {"CTEXT, id from a header sum", 3, "static", "centre", cv | SS_CENTER | WS_GROUP, 1, 22, 30,
         8},
        {"EDITTEXT", 4, "edit", "", cv | ES_LEFT | WS_BORDER | WS_TABSTOP, 40, 2, 30, 12},
        {"PUSHBUTTON", IDOK, "button", "push", cv | BS_PUSHBUTTON | WS_TABSTOP, 40, 20, 30, 12},
        {"DEFPUSHBUTTON", IDCANCEL, "button", "default", cv | BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 34,
         30, 12},
        {"CHECKBOX", 7, "button", "check", cv | BS_CHECKBOX | WS_TABSTOP, 80, 2, 30, 12},
        {"AUTOCHECKBOX", 8, "button", "auto", cv | BS_AUTOCHECKBOX | WS_TABSTOP, 80, 14, 30, 12},
        {"GROUPBOX", -1, "button", "group", cv | BS_GROUPBOX, 80, 30, 40, 30},
        {"ICON", 10, "static", "", cv | SS_ICON, 130, 2, 18, 20},
        {"CONTROL of a registered class", 11, "cpArrow", "spin", cv | WS_TABSTOP, 130, 30, 10, 16},
        {"CONTROL of a system class", 12, "button", "btn", cv | BS_AUTOCHECKBOX | WS_TABSTOP, 130,
         50, 30, 10},
        {"NOT removes a default", 13, "static", "not grouped", cv | SS_LEFT, 1, 40, 30, 8},
        {"NOT among added styles", 14, "edit", "", cv | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL,
         40, 50, 30, 12},
        {"NOT WS_VISIBLE", 15, "button", "hidden", WS_CHILD | WS_TABSTOP | WS_GROUP, 40, 64, 30,
         12},
        {"ICON without a size", 16, "static", "", cv | SS_ICON, 130, 70, 0, 0},
    };
    // Stops on a different count, as the loop below indexes both lists with i.
    ASSERT_EQ(d.items.size(), std::size(want));
    for (size_t i = 0; i < d.items.size(); ++i) {
        const zp::DialogItemTemplate& it = d.items[i];
        const Expect& e = want[i];
        EXPECT_EQ(it.id, e.id) << e.what;
        EXPECT_EQ(it.className, e.cls) << e.what;
        EXPECT_EQ(it.text, e.text) << e.what;
        // The expected style is printed in decimal by the macro; the hex value helps to see which
        // bit differs.
        EXPECT_EQ(it.style, e.style) << e.what << std::hex << " got 0x" << it.style;
        EXPECT_EQ((std::vector<int>{it.x, it.y, it.cx, it.cy}),
                  (std::vector<int>{e.x, e.y, e.cx, e.cy}))
            << e.what;
    }

    // Without STYLE and FONT: the plain pop-up of the old compiler, no font.
    zp::DialogTemplate bare = DialogFrom(r, 77);
    EXPECT_EQ(bare.style, WS_POPUP | WS_BORDER | WS_SYSMENU);
    // Zero points together with an empty face stand for "no font".
    EXPECT_EQ(bare.fontPoints, 0);
    EXPECT_TRUE(bare.fontFace.empty());
    EXPECT_TRUE(bare.items.empty());
}

TEST(RcParser, FileResources) {
    // The four statements cover a bare name, a quoted name with a space and a memory option, a
    // numbered icon, and a type given only by number. Only a.wav comes from the map; the tiny
    // files are read from the test data folder.
    auto r = Compile(
        "Pic BITMAP \"tiny.bmp\"\n"
        "\"Mixed Name\" WAVE PRELOAD \"a.wav\"\n"
        "42 ICON \"tiny.ico\"\n"
        "300 300 \"a.wav\"\n",
        {{"a.wav", "RIFFdata"}});
    ASSERT_TRUE(r.ok) << r.error.Text();
    std::string bmp = ReadTestFile("tiny.bmp");
    // Type 2 is the platform's bitmap type, and the name Pic is looked up in its stored,
    // upper-cased form.
    const zrc::Resource* pic = FindRes(r, zrc::ResRef::Id(2), zrc::ResRef::Name("PIC"));
    ASSERT_NE(pic, nullptr);
    // A packed DIB: the file without its 14-byte header, starting with the info header size.
    EXPECT_EQ(AsText(pic->data), bmp.substr(14));
    EXPECT_EQ(zp::GetU32(pic->data.data()), 40u);
    const zrc::Resource* wav =
        FindRes(r, zrc::ResRef::Name("WAVE"), zrc::ResRef::Name("MIXED NAME"));
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(AsText(wav->data), "RIFFdata");
    // Type 14 is the icon group. The whole .ico file is kept there in one piece, where the
    // platform's compiler would split it into a directory and separate images.
    const zrc::Resource* ico = FindRes(r, zrc::ResRef::Id(14), zrc::ResRef::Id(42));
    ASSERT_NE(ico, nullptr);
    EXPECT_EQ(AsText(ico->data), ReadTestFile("tiny.ico"));
    // A number as type is taken as it is and needs no name known to the compiler.
    EXPECT_NE(FindRes(r, zrc::ResRef::Id(300), zrc::ResRef::Id(300)), nullptr);
}

TEST(RcParser, InlineDataJoinsItsTextsForNamedTypesAndRcdata) {
    // The samples mix the accepted forms: BEGIN and END or braces, and texts with or without a
    // comma between them.
    auto r = Compile(
        "Cls TEXT BEGIN \"Saver\" \"Class\" END\n"
        "Topic HELPTOPIC { \"Title\\n\", \"body\" }\n"
        "7 RCDATA BEGIN \"raw\" END\n");
    ASSERT_TRUE(r.ok) << r.error.Text();
    const zrc::Resource* cls = FindRes(r, zrc::ResRef::Name("TEXT"), zrc::ResRef::Name("CLS"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(AsText(cls->data), "SaverClass") << "no separator, no terminating zero";
    const zrc::Resource* topic =
        FindRes(r, zrc::ResRef::Name("HELPTOPIC"), zrc::ResRef::Name("TOPIC"));
    ASSERT_NE(topic, nullptr);
    // The script holds a backslash and an n here, so escapes are resolved in inline data just as
    // in string tables.
    EXPECT_EQ(AsText(topic->data), "Title\nbody");
    // Type 10 is RCDATA.
    const zrc::Resource* raw = FindRes(r, zrc::ResRef::Id(10), zrc::ResRef::Id(7));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(AsText(raw->data), "raw");

    // Refused forms: inline data for a built-in type such as BITMAP, a block that is never closed,
    // and a number where only quoted texts are allowed.
    struct Case {
        const char* text;
        const char* error;
    } bad[] = {
        {"Pic BITMAP BEGIN \"x\" END\n", "only RCDATA and named types"},
        {"Cls TEXT BEGIN \"x\"\n", "BEGIN without END"},
        {"Cls TEXT BEGIN 12 END\n", "expected a text in quotes"},
    };
    for (const Case& c : bad) {
        auto e = Compile(c.text);
        EXPECT_FALSE(e.ok) << c.text;
        // Searches inside the message, because the file and line stand in front of it.
        EXPECT_NE(e.error.Text().find(c.error), std::string::npos) << c.text << e.error.Text();
    }
}

// The compiler folds a name by the same ANSI table as the loader, so the name in the image is
// the name the loader reports and finds (accented letters and ÿ, whose capital is 0x9F).
TEST(RcParser, NamesAreUpperCasedByTheAnsiTable) {
    auto r = Compile("\"\xE9t\xFF\" RCDATA BEGIN \"x\" END\n");
    ASSERT_TRUE(r.ok) << r.error.Text();
    // 0xE9 becomes 0xC9, t becomes T and 0xFF becomes 0x9F.
    EXPECT_NE(FindRes(r, zrc::ResRef::Id(10), zrc::ResRef::Name("\xC9T\x9F")), nullptr);
    // Only the folded name is stored, so the spelling from the script finds nothing here.
    EXPECT_EQ(FindRes(r, zrc::ResRef::Id(10), zrc::ResRef::Name("\xE9T\xFF")), nullptr);

    // A zero byte would cut the name short in the image: refused.
    auto z = Compile(std::string("\"S\0x\" RCDATA BEGIN \"x\" END\n", 27));
    EXPECT_FALSE(z.ok);
    EXPECT_NE(z.error.Text().find("bad resource name"), std::string::npos) << z.error.Text();
}

TEST(RcParser, HeadersGiveNumbersAndTheirCodeIsSkipped) {
    // ID_CENTRE comes from ids.h, while LOCAL shows that a script can build on a header's number:
    // ID_EDIT is 4, and 4 | 0x10 is 20, the id checked below.
    auto r = Compile(
        "#include <windows.h>\n"
        "#include \"ids.h\"\n"
        "#include \"ids.h\"   // twice: the guard keeps it harmless\n"
        "#define LOCAL (ID_EDIT | 0x10)\n"
        "STRINGTABLE BEGIN\n"
        "  ID_CENTRE, \"three\"\n"
        "  LOCAL, \"twenty\"\n"
        "  ID_LEFT, \"the #ifdef'd redefinition is not taken\"\n"
        "END\n"
        "IDD_ALL WAVE \"a.wav\"\n",
        {{"a.wav", "x"}});
    ASSERT_TRUE(r.ok) << r.error.Text();
    EXPECT_NE(FindRes(r, zrc::ResRef::Id(6), zrc::ResRef::Id(3)), nullptr);
    EXPECT_NE(FindRes(r, zrc::ResRef::Id(6), zrc::ResRef::Id(20)), nullptr);
    // ID_LEFT must stay 1, which shows that the branch with the second definition was skipped.
    EXPECT_NE(FindRes(r, zrc::ResRef::Id(6), zrc::ResRef::Id(1)), nullptr);
    // The macro is also replaced in the place of a resource name, so the resource gets the number
    // 500 and not the name IDD_ALL.
    EXPECT_NE(FindRes(r, zrc::ResRef::Name("WAVE"), zrc::ResRef::Id(500)), nullptr);
}

TEST(RcParser, ErrorsNameFileAndLine) {
    struct Case {
        const char* what;
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"unterminated string", "STRINGTABLE\nBEGIN\n  1, \"abc\nEND\n",
         "t.rc:3: unterminated string"},
        {"unknown escape", "STRINGTABLE BEGIN\n 1, \"\\q\" END", "t.rc:2: unknown escape \\q"},
        {"unterminated comment", "// fine\n/* open\n\n", "t.rc:2: unterminated comment"},
        {"duplicate string id", "STRINGTABLE\nBEGIN\n 1, \"x\"\n 1, \"y\"\nEND\n",
         "t.rc:4: duplicate string id 1"},
        {"text too long", "STRINGTABLE BEGIN\n 1, \"" + std::string(256, 'x') + "\"\nEND",
         "t.rc:2: text longer than 255 characters"},
        {"missing file", "\n\nX BITMAP \"missing.bmp\"\n", "t.rc:3: cannot open 'missing.bmp'"},
        {"not a bitmap", "X BITMAP \"a.wav\"\n", "t.rc:1: 'a.wav' is not a bitmap file"},
        {"not an icon", "1 ICON \"tiny.bmp\"\n", "t.rc:1: 'tiny.bmp' is not an icon file"},
        {"duplicate resource", "A WAVE \"a.wav\"\na wave \"a.wav\"\n",
         "t.rc:2: duplicate resource"},
        {"unknown style name", "1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_NOSUCH\nBEGIN\nEND\n",
         "t.rc:2: unknown name 'WS_NOSUCH'"},
        {"unknown control", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  FOO \"x\", 1, 0, 0, 1, 1\nEND\n",
         "t.rc:3: unknown control statement 'FOO'"},
        {"missing coordinate", "\n1 DIALOG 0, 0, 10\nBEGIN\nEND\n", "t.rc:3: expected ','"},
        {"control without size", "1 DIALOG 0,0,9,9\nBEGIN\n LTEXT \"a\", 1, 2, 3\nEND\n",
         "t.rc:4: expected ','"},
        {"dialog without END", "1 DIALOG 0,0,9,9\nBEGIN\n LTEXT \"a\", 1, 2, 3, 4, 5\n",
         "t.rc:3: DIALOG without END"},
        {"coordinate out of range", "1 DIALOG 0, 0, 40000, 10 BEGIN END",
         "t.rc:1: width out of range"},
        {"unsupported directive", "\n#if 1\n", "t.rc:2: unsupported directive #if"},
        {"function-like macro", "#define F(x) x\n",
         "t.rc:1: function-like macros are not supported"},
        {"missing include", "#include \"nothere.h\"\n",
         "t.rc:1: cannot open include file 'nothere.h'"},
        {"unbalanced #endif", "#endif\n", "t.rc:1: #endif without #ifdef"},
        {"type without file", "X WAVE\n", "t.rc:1: expected a file name in quotes"},
        {"name alone", "X\n", "t.rc:1: expected a resource type after the name"},
        {"type 0", "X 0 \"a.wav\"\n", "t.rc:1: resource type out of range"},
        {"type past 65535", "X 65546 \"a.wav\"\n", "t.rc:1: resource type out of range"},
        {"raw dialog", "X 5 \"a.wav\"\n", "t.rc:1: type 5 is made only by a DIALOG statement"},
        {"raw texts", "X 6 \"a.wav\"\n", "t.rc:1: type 6 is made only by a STRINGTABLE"},
        {"caption too long",
         "1 DIALOG 0,0,9,9\nCAPTION \"" + std::string(65536, 'c') + "\"\nBEGIN END",
         "t.rc:2: a caption longer than 65535 bytes"},
        {"control text too long",
         "1 DIALOG 0,0,9,9\nBEGIN\n\n LTEXT \"" + std::string(70000, 't') +
             "\", 1, 2, 3, 4, 5\nEND",
         "t.rc:4: the control's text longer than 65535 bytes"},
        {"font name too long",
         "1 DIALOG 0,0,9,9\nFONT 8, \"" + std::string(65536, 'f') + "\"\nBEGIN END",
         "t.rc:2: a font name longer than 65535 bytes"},
        {"class name too long",
         "1 DIALOG 0,0,9,9\nBEGIN\n CONTROL \"\", 1, \"" + std::string(65536, 'k') +
             "\", 0, 1, 2, 3, 4\nEND",
         "t.rc:3: a class name longer than 65535 bytes"},
    };
    for (const Case& c : cases) {
        // One small a.wav serves every script that names it; "RIFF" also lets it play the file
        // that is not a bitmap.
        auto r = Compile(c.script, {{"a.wav", "RIFF"}});
        EXPECT_FALSE(r.ok) << c.what;
        // Compares only as many characters as are expected, so a message may go on with more
        // detail, but it must start with the file and line.
        EXPECT_EQ(r.error.Text().substr(0, c.error.size()), c.error) << c.what;
    }
}

// The build depends on zrc refusing a broken script: nonzero exit, the place on stderr, and no
// output file left behind.
TEST(Zrc, RefusesBrokenScript) {
    const ztest::TempDir temp;
    // A fresh folder, so that a file found there later can only come from this run.
    const auto out = temp.path() / "broken.cpp";
    // popen reads only standard output, so 2>&1 brings the error text in as well; -I names the
    // folder to search for included files.
    std::string cmd = std::string(ZRC_BINARY) + " " + kTestData + "/broken.rc " + out.string() +
                      " -I " + kTestData + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) text += buf;
    // pclose waits for the program and returns its status, so the output has to be read to the end
    // before it.
    int status = pclose(p);
    EXPECT_NE(status, 0);
    // Searched for and not compared whole, since the script was given with its folder in front.
    EXPECT_NE(text.find("broken.rc:5: unterminated string"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(Zrc, WritesSourceWithTheNamedFunction) {
    const ztest::TempDir temp;
    const auto out = temp.path() / "good.cpp";
    // -n sets the name of the function in the generated source, which code using the resources
    // then calls.
    std::string cmd = std::string(ZRC_BINARY) + " " + kTestData + "/controls.rc " + out.string() +
                      " -I " + kTestData + " -n ControlsResources";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // With no folders listed, the reader opens the full path as it stands.
    std::string src = *zrc::DirectoryReader({})(out.string());
    // The signature is fixed here because callers declare this function themselves to reach the
    // image.
    EXPECT_NE(src.find("const zp::ResourceImage& ControlsResources()"), std::string::npos);
}

// The longest text a template can hold compiles and reads back whole.
TEST(RcParser, LongestTemplateTextRoundTrips) {
    // 65535 is the largest length a 16-bit field can hold. The error table above refuses 65536, so
    // the two tests together pin the limit from both sides.
    const std::string caption(65535, 'c'), text(65535, 't');
    auto r = Compile("1 DIALOG 0,0,9,9\nCAPTION \"" + caption + "\"\nBEGIN\n LTEXT \"" + text +
                     "\", 1, 2, 3, 4, 5\nEND\n");
    ASSERT_TRUE(r.ok) << r.error.Text();
    const zrc::Resource* dlg = FindRes(r, zrc::ResRef::Id(zp::kTypeDialog), zrc::ResRef::Id(1));
    ASSERT_NE(dlg, nullptr);
    // Reading back through the loader shows that compiler and loader agree on the length format;
    // an overflow in either would cut the text or shift the fields after it.
    auto d = zp::ParseDialog(dlg->data);
    ASSERT_TRUE(d.has_value()) << "the loader refuses the template";
    EXPECT_TRUE(ztest::SameBytes(d->caption, caption));
    // The item is read by index below, so a wrong count must stop the test first.
    ASSERT_EQ(d->items.size(), 1u);
    EXPECT_TRUE(ztest::SameBytes(d->items[0].text, text));
}

}  // namespace
