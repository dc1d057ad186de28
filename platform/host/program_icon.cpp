// program_icon.cpp — the module's icon resource as pixels.
#include "host/program_icon.h"

#include "core/system.h"
#include "gdi/gdi.h"
#include "res/resources.h"
#include "win16.h"

namespace zp {

bool ProgramIconPixels(System& sys, std::vector<uint32_t>& argb, int& width, int& height) {
    auto index = sys.res().Lookup(MAKEINTRESOURCE(kProgramIconId), RT_GROUP_ICON);
    if (!index) return false;
    auto bytes = sys.res().Bytes(*index);
    const HICON icon = sys.gdi().CreateIconFromImage(bytes.data(), bytes.size());
    return icon && sys.gdi().IconArgb(icon, &argb, &width, &height);
}

}  // namespace zp
