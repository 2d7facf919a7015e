/*
 * Translates between media codes, their long names and their positions in one constant table. The
 * lookups are linear scans that compare exactly, including case, and report a miss as an empty
 * string or -1 instead of throwing. Table order is what ties the functions together: a position
 * from GetIndex is valid for GetMedia and for both string lists. No state changes at run time, so
 * the functions can be called in any order.
 */
#include "tags/id3v2/MediaObject.h"

#include <array>
#include <string_view>

namespace zelvic {

namespace {
// Both views point at string literals, which live as long as the program, so copying an entry
// copies no text.
struct Media {
    std::string_view code;
    std::string_view name;
};

// The position of a row is its public index, so inserting or reordering rows shifts the indexes
// after it; a stored index would then name another medium. The array size must follow the number
// of rows: too small does not compile, too large leaves blank entries at the end of the lists.
constexpr std::array<Media, 66> kMedia = {{
    {"DIG", "Other digital media"},
    {"DIG/A", "Other digital media (Analogue transfer from media)"},
    {"ANA", "Other analogue media"},
    {"ANA/WAC", "Other analogue media (Wax cylinder)"},
    {"ANA/8CA", "Other analogue media (8-track tape cassette)"},
    {"CD", "CD"},
    {"CD/A", "CD (Analogue transfer from media)"},
    {"CD/DD", "CD (DDD)"},
    {"CD/AD", "CD (ADD)"},
    {"CD/AA", "CD (AAD)"},
    {"LD", "Laserdisc"},
    {"TT", "Turntable records"},
    {"TT/33", "Turntable records (33.33 rpm)"},
    {"TT/45", "Turntable records (45 rpm)"},
    {"TT/71", "Turntable records (71.29 rpm)"},
    {"TT/76", "Turntable records (76.59 rpm)"},
    {"TT/78", "Turntable records (78.26 rpm)"},
    {"TT/80", "Turntable records (80 rpm)"},
    {"MD", "MiniDisc"},
    {"MD/A", "MiniDisc (Analogue transfer from media)"},
    {"DAT", "DAT"},
    {"DAT/A", "DAT (Analogue transfer from media)"},
    {"DAT/1", "DAT (standard, 48 kHz/16 bits, linear)"},
    {"DAT/2", "DAT (mode 2, 32 kHz/16 bits, linear)"},
    {"DAT/3", "DAT (mode 3, 32 kHz/12 bits, non-linear, low speed)"},
    {"DAT/4", "DAT (mode 4, 32 kHz/12 bits, 4 channels)"},
    {"DAT/5", "DAT (mode 5, 44.1 kHz/16 bits, linear)"},
    {"DAT/6", "DAT (mode 6, 44.1 kHz/16 bits, 'wide track' play)"},
    {"DCC", "DCC"},
    {"DCC/A", "DCC (Analogue transfer from media)"},
    {"DVD", "DVD"},
    {"DVD/A", "DVD (Analogue transfer from media)"},
    {"TV", "Television"},
    {"TV/PAL", "Television (PAL)"},
    {"TV/NTSC", "Television (NTSC)"},
    {"TV/SECAM", "Television (SECAM)"},
    {"VID", "Video"},
    {"VID/PAL", "Video (PAL)"},
    {"VID/NTSC", "Video (NTSC)"},
    {"VID/SECAM", "Video (SECAM)"},
    {"VID/VHS", "Video (VHS)"},
    {"VID/SVHS", "Video (S-VHS)"},
    {"VID/BETA", "Video (BETAMAX)"},
    {"RAD", "Radio"},
    {"RAD/FM", "Radio (FM)"},
    {"RAD/AM", "Radio (AM)"},
    {"RAD/LW", "Radio (LW)"},
    {"RAD/MW", "Radio (MW)"},
    {"TEL", "Telephone"},
    {"TEL/I", "Telephone (ISDN)"},
    {"MC", "MC (normal cassette)"},
    {"MC/4", "MC (4.75 cm/s (normal speed for a two sided cassette))"},
    {"MC/9", "MC (9.5 cm/s)"},
    {"MC/I", "MC (Type I cassette (ferric/normal))"},
    {"MC/II", "MC (Type II cassette (chrome))"},
    {"MC/III", "MC (Type III cassette (ferric chrome))"},
    {"MC/IV", "MC (Type IV cassette (metal))"},
    {"REE", "Reel"},
    {"REE/9", "Reel (9.5 cm/s)"},
    {"REE/19", "Reel (19 cm/s)"},
    {"REE/38", "Reel (38 cm/s)"},
    {"REE/76", "Reel (76 cm/s)"},
    {"REE/I", "Reel (Type I cassette (ferric/normal))"},
    {"REE/II", "Reel (Type II cassette (chrome))"},
    {"REE/III", "Reel (Type III cassette (ferric chrome))"},
    {"REE/IV", "Reel (Type IV cassette (metal))"},
}};
} // namespace

// The sign is tested before the cast to size_t, which would turn -1 into a huge index. Valid
// values run from 0, "DIG", to 65, "REE/IV".
std::string TMediaObject::GetMedia(int index) {
    return index >= 0 && index < static_cast<int>(kMedia.size())
               ? std::string(kMedia[static_cast<size_t>(index)].code)
               : std::string();
}

// The whole code must match: "CD" gives 5 and "CD/A" gives 6, while "cd" gives -1.
int TMediaObject::GetIndex(const std::string& code) {
    for (size_t i = 0; i < kMedia.size(); ++i)
        if (kMedia[i].code == code) return static_cast<int>(i);
    return -1;
}

// Goes through GetIndex, so it follows the same exact match: "TV/PAL" is found at 33 and gives
// "Television (PAL)".
std::string TMediaObject::GetFullMedia(const std::string& code) {
    const int i = GetIndex(code);
    return i < 0 ? std::string() : std::string(kMedia[static_cast<size_t>(i)].name);
}

// Reverses GetFullMedia. This works because no two rows share a long name; a duplicate would
// always resolve to the earlier row.
std::string TMediaObject::GetShortMedia(const std::string& longName) {
    for (const Media& m : kMedia)
        if (m.name == longName) return std::string(m.code);
    return {};
}

// Builds a new list on each call, in table order, so entry i here and entry i of GetStringsLong
// describe the same medium.
std::vector<std::string> TMediaObject::GetStringsShort() {
    std::vector<std::string> out;
    for (const Media& m : kMedia)
        out.emplace_back(m.code);
    return out;
}

std::vector<std::string> TMediaObject::GetStringsLong() {
    std::vector<std::string> out;
    for (const Media& m : kMedia)
        out.emplace_back(m.name);
    return out;
}

} // namespace zelvic
