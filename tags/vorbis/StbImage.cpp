// stb_image, only its header readers, kept inside this file.
#include "tags/vorbis/ImageInfo.h"

#include <climits>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb_image.h>

namespace zelvic {

bool MeasureImage(std::string_view data, TImageInfo& info) {
    // stb_image takes the length as an int, so a larger buffer could not be described to it.
    if (data.empty() || data.size() > static_cast<size_t>(INT_MAX)) return false;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    const int length = static_cast<int>(data.size());
    int x = 0, y = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &x, &y, &channels) || x <= 0 || y <= 0 ||
        channels <= 0)
        return false;
    // The header alone tells the sample width: three channels of 8 bits give a depth of 24, four
    // of 16 bits give 64. info is written only from here on, so a failed call leaves it as it was.
    const int bitsPerChannel = stbi_is_16_bit_from_memory(bytes, length) ? 16 : 8;
    info.Width = static_cast<uint32_t>(x);
    info.Height = static_cast<uint32_t>(y);
    info.ColorDepth = static_cast<uint32_t>(channels * bitsPerChannel);
    return true;
}

} // namespace zelvic
