#pragma once

#include <array>
#include <string_view>

namespace zelvic {

// The picture types of ID3v2's APIC frame, in the order of their numbers: the name
// the program shows, and the APEv2 item key that stores a picture of the type
// (the two differ for the covers only; other taggers look for "Cover Art (...)").
struct TPictureType {
    std::string_view Name;
    std::string_view APEv2Key;
};

inline constexpr std::array<TPictureType, 21> kPictureTypes = {{
    {"Other", "Cover Art (Other)"},
    {"32x32 pixels 'file icon'", "32x32 pixels 'file icon'"},
    {"Other file icon", "Other file icon"},
    {"Cover (front)", "Cover Art (Front)"},
    {"Cover (back)", "Cover Art (Back)"},
    {"Leaflet page", "Leaflet page"},
    {"Media (e.g. lable side of CD)", "Media (e.g. lable side of CD)"},
    {"Lead artist/lead performer/soloist", "Lead artist/lead performer/soloist"},
    {"Artist/performer", "Artist/performer"},
    {"Conductor", "Conductor"},
    {"Band/Orchestra", "Band/Orchestra"},
    {"Composer", "Composer"},
    {"Lyricist/text writer", "Lyricist/text writer"},
    {"Recording Location", "Recording Location"},
    {"During recording", "During recording"},
    {"During performance", "During performance"},
    {"Movie/video screen capture", "Movie/video screen capture"},
    {"A bright coloured fish", "A bright coloured fish"},
    {"Illustration", "Illustration"},
    {"Band/artist logotype", "Band/artist logotype"},
    {"Publisher/Studio logotype", "Publisher/Studio logotype"},
}};

} // namespace zelvic
