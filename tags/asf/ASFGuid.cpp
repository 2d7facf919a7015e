#include "tags/asf/ASFGuid.h"

#include <cstring>

namespace zelvic {

std::string GuidToText(std::string_view bytes) {
    if (bytes.size() < 16) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Stored byte order of each printed byte: three little-endian groups, then
    // the last eight bytes as they are.
    static constexpr int kOrder[] = {3,  2, 1, 0,  -1, 5,  4,  -1, 7,  6,
                                     -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
    std::string out;
    out.reserve(36);
    for (const int i : kOrder) {
        if (i < 0) {
            out += '-';
            continue;
        }
        const auto b = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool IsGuid(std::string_view bytes, const TASFGuid& g) {
    return bytes.size() >= g.size() && std::memcmp(bytes.data(), g.data(), g.size()) == 0;
}

} // namespace zelvic
