// gamma stands above both and is not part of the cycle.
#pragma once
#include "alpha/alpha.h"
