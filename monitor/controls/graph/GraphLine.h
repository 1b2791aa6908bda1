#pragma once

#include <cstdint>

// A line control: a windowless line drawn by its container, in twips of it.
struct GraphLine {
    float X1 = 0;
    float Y1 = 0;
    float X2 = 0;
    float Y2 = 0;
    std::int32_t BorderColor = 0;
};
