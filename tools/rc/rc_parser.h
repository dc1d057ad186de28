// rc_parser.h — the resource compiler as a library: script text in, resources and image out.
//
// Statements understood (keywords in any case; load options such as PRELOAD, MOVEABLE,
// DISCARDABLE are accepted and ignored):
//   STRINGTABLE BEGIN id, "text" ... END          texts of at most 255 characters
//   name BITMAP "file.bmp"                        stored as a packed DIB (file header dropped)
//   name ICON "file.ico"    name CURSOR "file.cur" stored whole (RT_GROUP_ICON / RT_GROUP_CURSOR)
//   name TYPE "file"                              any other type (a name or a number): raw bytes
//   name DIALOG x, y, cx, cy  [STYLE s] [CAPTION "c"] [FONT points, "face"]
//        BEGIN controls END
// with the controls LTEXT, RTEXT, CTEXT, EDITTEXT, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX,
// AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, GROUPBOX, ICON and CONTROL, each with the
// default styles the old compiler gave it. A name is a number (or a #defined number), or a
// word or quoted text, stored upper-case. Numbers and styles are expressions of numbers, the
// built-in WS_/DS_/ES_/BS_/SS_ and IDOK.. names, #defined names, | + - ~ and parentheses;
// in a style, `NOT X` removes X from what the statement has so far.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rc_lexer.h"

namespace zrc {

// A resource type or name: an integer id, or an upper-case name.
struct ResRef {
    bool isName = false;
    uint16_t id = 0;
    std::string name;
    static ResRef Id(uint16_t v) { return {false, v, {}}; }
    static ResRef Name(std::string n) { return {true, 0, std::move(n)}; }
    bool operator==(const ResRef&) const = default;
};

struct Resource {
    ResRef type;
    ResRef name;
    std::vector<uint8_t> data;
};

struct CompileResult {
    bool ok = false;
    std::vector<Resource> resources;  // in script order (string table texts by id order)
    CompileError error;               // when !ok
};

// Compiles a script. Files named in it (and #include files) come from reader. A text that
// the image cannot hold is an error at its line, never cut or wrapped: a string-table text
// over 255 characters, a dialog's caption or font name, or a control's text or class name
// over 65535 bytes.
CompileResult CompileScript(std::string_view text, const std::string& fileName,
                            const FileReader& reader);

// A reader that looks a name up in each directory in turn (an absolute name directly).
FileReader DirectoryReader(std::vector<std::string> dirs);

// The resource image (layout in platform/res/res_format.h).
std::vector<uint8_t> BuildImage(const std::vector<Resource>& resources);

// A C++ source that holds the image and defines `const zp::ResourceImage& <function>()`.
std::string EmitSource(const std::vector<uint8_t>& image, const std::string& function,
                       const std::string& origin);

}  // namespace zrc
