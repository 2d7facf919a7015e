/*
 * Translates between genre numbers and names using one constant table in which a name's position
 * is its number. Lookups by number go through GetGenre, which holds the range check, and
 * GetGenreiTunes shifts and clamps its argument before calling it. Lookups by name scan the same
 * table.
 */
#include "tags/GenreObject.h"

#include <array>
#include <string_view>

namespace zelvic {

namespace {
// The order is the numbering, so inserting, removing or sorting names would change what stored
// numbers mean. The size must stay kMax + 1, because GetGenre checks against kMax. Spellings
// matter too, since GetIndex compares them exactly.
constexpr std::array<std::string_view, 148> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "Alt. Rock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk/Rock", "National Folk", "Swing", "Fast-Fusion", "Bebop", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "Brit Pop", "General punk", "Polsk punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "Synthpop"};
} // namespace

std::string TGenreObject::GetGenre(int index) {
    return index >= 0 && index <= kMax ? std::string(kGenres[static_cast<size_t>(index)])
                                       : std::string();
}

std::string TGenreObject::GetGenreiTunes(int index) {
    // With this shift 18 gives entry 17, "Rock". Zero and negative numbers give "Blues", the same
    // as 1, and 500 is capped to 147, "Synthpop", so the result is never empty for a bad number.
    int i = index <= 0 ? 0 : index - 1;
    if (i > kMax) i = kMax;
    return GetGenre(i);
}

int TGenreObject::GetIndex(const std::string& name) {
    // Case counts: "Rock" gives 17 but "rock" gives -1, which GetGenre in turn answers with "".
    for (size_t i = 0; i < kGenres.size(); ++i)
        if (kGenres[i] == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TGenreObject::GetStrings() {
    return std::vector<std::string>(kGenres.begin(), kGenres.end());
}

} // namespace zelvic
