#pragma once

#include "platform/runtime/Array2D.h"

#include <cstdint>

// The sample buffer's table (and a read-back period's): 32-bit signed
// integers, rows of series, one column per sample.
using SampleTable = vb::Array2D<std::int32_t>;
