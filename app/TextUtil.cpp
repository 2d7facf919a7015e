/*
 * Small string helpers: trimming text that is all blank gives an empty string, and an empty folder
 * becomes "/".
 */
#include "app/TextUtil.h"

namespace zelvic {

std::string TrimBlanks(const std::string& text) {
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

} // namespace zelvic
