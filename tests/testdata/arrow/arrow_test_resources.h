// arrow_test_resources.h — the compiled resources of the spin-arrow tests: a
// dialog template that places a "cpArrow" control (arrow_test.rc).
#pragma once

#include "res/resources.h"

const zp::ResourceImage& ArrowTestResources();
