// zandrel_resources.h — the module's compiled resources, generated at build time from
// resources/zandrel.rc by zrc and linked in as the library zresources.
#pragma once

namespace zp {
struct ResourceImage;
}

// The resource image of the module (see platform/res/res_format.h for its layout).
const zp::ResourceImage& ZandrelResources();
