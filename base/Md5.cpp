/*
 * Computes MD5 over a stream that arrives in pieces. Update counts the bytes, completes a partly
 * filled buffer first, passes whole 64-byte blocks to Block straight from the caller's memory and
 * keeps the remainder. Block folds one block into the four state words. Final pads through Update
 * itself, so it changes the count and the state, and FinalHex calls Final: call one of the two,
 * once.
 */
#include "base/Md5.h"

#include <cmath>
#include <cstring>

namespace zelvic {

namespace {

constexpr std::uint8_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                     5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                     4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                     6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), the algorithm's round constants.
struct TSines {
    std::uint32_t K[64];
    TSines() {
        for (int i = 0; i < 64; ++i)
            K[i] =
                static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    }
};

// n must stay between 1 and 31, since a shift by 32 is undefined; the table above holds 4 to 23.
std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

} // namespace

void TMd5::Block(const std::uint8_t* p) {
    static const TSines sines;
    std::uint32_t m[16];
    // Assembled byte by byte, so the words are little-endian on any host and p needs no alignment.
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(p[i * 4]) | std::uint32_t(p[i * 4 + 1]) << 8 |
               std::uint32_t(p[i * 4 + 2]) << 16 | std::uint32_t(p[i * 4 + 3]) << 24;
    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + Rotl(a + f + sines.K[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

void TMd5::Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The fill of FBuffer is not stored: it follows from the byte count, so it must be taken
    // before size is added.
    std::size_t used = static_cast<std::size_t>(FLength % 64);
    FLength += size;
    if (used) {
        const std::size_t take = std::min(size, 64 - used);
        std::memcpy(FBuffer + used, p, take);
        p += take;
        size -= take;
        if (used + take < 64) return;
        Block(FBuffer);
    }
    for (; size >= 64; p += 64, size -= 64)
        Block(p);
    std::memcpy(FBuffer, p, size);
}

std::array<std::uint8_t, 16> TMd5::Final() {
    // Taken before the padding, which goes through Update and raises FLength too.
    const std::uint64_t bits = FLength * 8;
    const std::uint8_t one = 0x80;
    Update(&one, 1);
    const std::uint8_t zero = 0;
    // After the 3 bytes of "abc" and the 0x80, 52 zeros lead to 56 and the length fills the block;
    // after 56 bytes, 63 zeros run on into a second block.
    while (FLength % 64 != 56)
        Update(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Update(length, 8);
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 16; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(FState[i / 4] >> (8 * (i % 4)));
    return out;
}

std::string TMd5::FinalHex() {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : Final()) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

} // namespace zelvic
