// Reads arbitrary bytes as the update service's answer, which comes from the network:
// an update is only ever reported with an HTTPS address of printable characters and
// a SHA-256 of 64 lower-case hex digits, and every other answer says why it failed.

#include "app/UpdateCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const TUpdateReply r = ParseUpdateReply(body);
    switch (r.Status) {
    case TUpdateReply::usUpdate: {
        if (!r.Error.empty() || r.DownloadUrl.size() <= 8) std::abort();
        for (std::size_t i = 0; i < 8; ++i)
            if ((r.DownloadUrl[i] | 0x20) != "https://"[i] && r.DownloadUrl[i] != "https://"[i])
                std::abort();
        for (const char c : r.DownloadUrl)
            if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
                std::abort();
        if (r.Sha256.size() != 64) std::abort();
        for (const char c : r.Sha256)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
        break;
    }
    case TUpdateReply::usNoUpdate:
        if (!r.Error.empty()) std::abort();
        break;
    case TUpdateReply::usFailed:
        if (r.Error.empty()) std::abort();
        break;
    default: // a parse is never cancelled
        std::abort();
    }
    return 0;
}
