#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zelvic {

// MD5 of a byte stream, fed in pieces of any size. Used to compare decoded
// audio, never for anything that must resist an attacker.
class TMd5 {
  public:
    void Update(const void* data, std::size_t size);
    // The digest of everything fed; the object is spent afterwards.
    std::array<std::uint8_t, 16> Final();
    // Final() as 32 lower-case hex digits.
    std::string FinalHex();

  private:
    void Block(const std::uint8_t* p);

    std::uint32_t FState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint64_t FLength = 0; // bytes fed
    std::uint8_t FBuffer[64] = {};
};

} // namespace zelvic
