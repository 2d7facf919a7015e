/*
 * Formats the four build-time version constants as text; in the address form a build of 12 becomes
 * 0012, while 12345 keeps all its digits.
 */
#include "app/Version.h"

#include <cstdio>

namespace zelvic {

std::string VersionDisplayText() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%d.%d  (Build %d)", kVersionMajor, kVersionMinor,
                  kVersionRelease, kVersionBuild);
    return buf;
}

std::string VersionUrlText() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%.4d", kVersionMajor, kVersionMinor, kVersionRelease,
                  kVersionBuild);
    return buf;
}

} // namespace zelvic
