#pragma once

#include <string>
#include <string_view>

namespace zelvic {

// Standard base64 with padding (RFC 4648), as Ogg comments carry pictures.
std::string Base64Encode(std::string_view bytes);
// False for text that is not strict base64 (padding included).
bool Base64Decode(std::string_view text, std::string& bytes);

} // namespace zelvic
