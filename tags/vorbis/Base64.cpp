/*
 * Encodes bytes as padded base64 and decodes such text again. The encoder indexes the alphabet
 * directly and the decoder uses tables derived from it at compile time, so the two cannot drift
 * apart. Decoding tests no single character: each group's error bit is gathered and examined once
 * after the last group.
 */
#include "tags/vorbis/Base64.h"

#include <array>
#include <cstdint>

namespace zelvic {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> DecodeTable() {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr auto kDecode = DecodeTable();

// The value of a character at each place of a group of four, already shifted
// into place; bit 31 marks a character that is not base64.
constexpr uint32_t kBad = 0x80000000u;
// A valid group fills bits 0 to 23, so the mark in bit 31 cannot collide with data. For example
// 'B' has the value 1 and becomes 0x40000 with shift 18.
constexpr std::array<uint32_t, 256> PlaceTable(int shift) {
    std::array<uint32_t, 256> t{};
    for (size_t c = 0; c < 256; ++c)
        t[c] = kDecode[c] < 0 ? kBad : static_cast<uint32_t>(kDecode[c]) << shift;
    return t;
}
constexpr auto kPlace0 = PlaceTable(18), kPlace1 = PlaceTable(12), kPlace2 = PlaceTable(6),
               kPlace3 = PlaceTable(0);

} // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kAlphabet[(v >> shift) & 63];
    }
    if (const size_t rest = bytes.size() - i; rest > 0) {
        // Missing bytes count as zero bits: "M" alone becomes 0x4D0000, whose first two values 19
        // and 16 give "TQ==".
        const uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    if (text.empty()) return true;
    // Only the last two places may hold padding. Anywhere else '=' is not in the alphabet and sets
    // the error bit, as in "AB=C".
    const size_t pad = (text.back() == '=') + (text[text.size() - 2] == '=');
    const size_t groups = text.size() / 4 - (pad ? 1 : 0);
    // Room is made for whole groups and trimmed at the end: "TWFuTQ==" gets 6 bytes and keeps 4.
    bytes.resize(text.size() / 4 * 3);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    uint32_t bad = 0;
    for (size_t g = 0; g < groups; ++g, in += 4, out += 3) {
        const uint32_t v = kPlace0[in[0]] | kPlace1[in[1]] | kPlace2[in[2]] | kPlace3[in[3]];
        bad |= v;
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
    }
    if (pad) {
        // The last group: two or three characters and their padding.
        const uint32_t v = kPlace0[in[0]] | kPlace1[in[1]] | (pad == 1 ? kPlace2[in[2]] : 0);
        bad |= v;
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
    }
    // On this failure bytes is not emptied; it holds output that the caller must not use.
    if (bad & kBad) return false;
    bytes.resize(bytes.size() - pad);
    return true;
}

} // namespace zelvic
