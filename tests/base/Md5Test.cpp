/*
 * Checks each known digest twice, once from a single Update and once from many, so the result must
 * not depend on how the input is cut.
 */
#include "base/Md5.h"

#include <gtest/gtest.h>
#include <string>

namespace zelvic {
namespace {

// The digests of RFC 1321's test suite, fed whole and in uneven pieces.
TEST(Md5, KnownDigestsWhateverThePieces) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) {
        TMd5 whole;
        whole.Update(text.data(), text.size());
        EXPECT_EQ(whole.FinalHex(), digest) << text;
        TMd5 pieces;
        // The 80-digit text gives eleven pieces of 7 and one of 3, and a piece straddles MD5's
        // 64-byte block boundary. The empty text gets no Update at all.
        for (std::size_t i = 0; i < text.size(); i += 7)
            pieces.Update(text.data() + i, std::min<std::size_t>(7, text.size() - i));
        EXPECT_EQ(pieces.FinalHex(), digest) << text;
    }
}

} // namespace
} // namespace zelvic
