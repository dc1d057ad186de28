// alpha needs beta, which needs alpha back.
#pragma once
#include "beta/beta.h"
