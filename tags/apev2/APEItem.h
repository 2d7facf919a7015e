#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvic::ape {

inline void AppendU32LE(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One item as it is stored: value size, item flags, key, NUL, value.
inline std::string RenderItem(std::string_view key, uint32_t flags, std::string_view value) {
    std::string out;
    out.reserve(8 + key.size() + 1 + value.size());
    AppendU32LE(out, static_cast<uint32_t>(value.size()));
    AppendU32LE(out, flags);
    out += key;
    out += '\0';
    out += value;
    return out;
}

} // namespace zelvic::ape
