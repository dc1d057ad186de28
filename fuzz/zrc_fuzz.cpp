// zrc_fuzz.cpp — the resource compiler on random scripts, and what it makes through the
// loader: compile, load, round trip.
//
// Input: a resource script. The files it may name come from the tests' resource, picture
// and sound fixtures. Oracle: a refused script names a line and says why; a compiled one
// makes an image that the loader accepts, with every resource in script order under the
// same type, name and bytes, every dialog template read back and written again to the same
// bytes, and every text found under its id.
#include <cstdint>
#include <string>
#include <vector>

#include "core/system.h"
#include "fuzz_support.h"
#include "rc_parser.h"
#include "res/res_format.h"
#include "res/resources.h"

namespace {

std::string RefName(const zrc::ResRef& r) { return r.isName ? r.name : "#" + std::to_string(r.id); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const zrc::FileReader reader = zrc::DirectoryReader(
        {ZANDREL_TESTDATA "/res", ZANDREL_TESTDATA "/gdi", ZANDREL_TESTDATA "/sound"});
    const zrc::CompileResult r = zrc::CompileScript(text, "fuzz.rc", reader);
    if (!r.ok) {
        ZFUZZ_CHECK(!r.error.message.empty(), "a refusal without a reason");
        ZFUZZ_CHECK(r.error.line >= 0, "a refusal at line " + std::to_string(r.error.line));
        return 0;
    }
    const std::vector<uint8_t> image = zrc::BuildImage(r.resources);
    const zp::ResourceImage img{image.data(), image.size()};
    zp::System sys(zp::Config{}, &img);
    zp::Resources& res = sys.res();
    ZFUZZ_CHECK(res.valid(), "the loader refuses a compiled image");
    ZFUZZ_CHECK(res.count() == r.resources.size(), "the loader sees another number of resources");
    for (size_t i = 0; i < r.resources.size(); ++i) {
        const zrc::Resource& c = r.resources[i];
        std::span<const uint8_t> b = res.Bytes(i);
        ZFUZZ_CHECK(std::vector<uint8_t>(b.begin(), b.end()) == c.data,
                    "resource " + std::to_string(i) + " loads with other bytes");
        ZFUZZ_CHECK(res.NameOf(i) == RefName(c.name),
                    "resource " + std::to_string(i) + " loads as " + zfuzz::Shown(res.NameOf(i)));
        const std::string name = RefName(c.name);
        const LPCSTR type = c.type.isName ? c.type.name.c_str() : MAKEINTRESOURCE(c.type.id);
        auto found = res.Lookup(name.c_str(), type);
        ZFUZZ_CHECK(found.has_value(),
                    "resource " + std::to_string(i) + " is not found by its name");
        if (!c.type.isName && c.type.id == zp::kTypeDialog) {
            auto d = zp::ParseDialog(c.data);
            ZFUZZ_CHECK(d.has_value(), "a compiled dialog template does not read back");
            ZFUZZ_CHECK(zp::SerializeDialog(*d) == c.data,
                        "a dialog template read and written differs");
            ZFUZZ_CHECK(res.FindDialog(name.c_str()).has_value() || found != i,
                        "the loader refuses a compiled dialog");
        }
        if (!c.type.isName && c.type.id == zp::kTypeString && !c.name.isName) {
            auto s = res.FindString(c.name.id);
            ZFUZZ_CHECK(
                s.has_value() && std::string(*s) == std::string(c.data.begin(), c.data.end()),
                "text " + std::to_string(c.name.id) + " reads back otherwise");
        }
    }
    if (image.size() < 65536) (void)zrc::EmitSource(image, "Fuzz", "fuzz.rc");
    return 0;
}
