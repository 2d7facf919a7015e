#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zelvic {

// SHA-256 of a stream of bytes, fed in pieces.
class TSha256 {
  public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Update(const void* data, std::size_t size);
    // 64 lower-case hex digits of everything fed so far; ends the stream.
    std::string HexDigest();

  private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace zelvic
