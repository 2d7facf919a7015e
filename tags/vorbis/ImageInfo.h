#pragma once

#include <cstdint>
#include <string_view>

namespace zelvic {

struct TImageInfo {
    uint32_t Width = 0;
    uint32_t Height = 0;
    // Bits per pixel.
    uint32_t ColorDepth = 0;
};

// Measures a JPEG, PNG or BMP image from its headers without decoding its
// pixels; false for anything else or a damaged header.
bool MeasureImage(std::string_view data, TImageInfo& info);

} // namespace zelvic
