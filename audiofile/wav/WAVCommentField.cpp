/*
 * Reads, measures and writes one field of a WAV file's INFO list, and classes its identifier by
 * two fixed tables. Size must match what SaveToStream writes byte for byte, terminator and padding
 * included, because GetFrameSize reports it as the field's size.
 */
#include "audiofile/wav/WAVCommentField.h"

#include "tags/TextCodec.h"

#include <algorithm>

namespace zelvic {

namespace {

constexpr std::string_view kNumeric[] = {"ICRD", "TRKN", "IRTD", "DISC", "RELT",
                                         "IBPM", "OBSC", "RECY", "QUAL"};
constexpr std::string_view kKnown[] = {
    "INAM", "IPRD", "TRKN", "IART", "ICMS", "ICMT", "IGNR", "ICRD", "ISTD", "ICOP", "ISRC", "CATN",
    "IMED", "ITCH", "ISFT", "IMUS", "IWRI", "COND", "BAOR", "PAOS", "IRTD", "SUBT", "ALSU", "FTAR",
    "DISC", "IBPM", "MOOD", "SITU", "PREF", "TMPO", "RELT", "ALBS", "ARTS", "TITS", "BIOG", "OWNE",
    "IAAR", "SBTR", "LYRI", "ORFN", "ORTI", "ORAR", "WART", "WAFL", "ILNG", "OLYR", "TDTG", "QUAL",
    "ORGY", "ALBI", "WCOM", "CGDE", "IPRO", "WPUB", "WRST", "TIPL", "TMCL"};

template <size_t N> bool InList(const std::string_view (&list)[N], std::string_view id) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](std::string_view k) { return text::SameText(k, id); });
}

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = text::DecodeUtf8(s, i, cp);
        // A length of 0 marks a malformed sequence; stopping here also keeps the loop from
        // standing still.
        if (n == 0) return false;
        i += n;
    }
    return true;
}

} // namespace

bool TQFDWAVCommentField::IsNumericIdentifier(std::string_view id) {
    return InList(kNumeric, id);
}

bool TQFDWAVCommentField::IsKnownIdentifier(std::string_view id) {
    return InList(kKnown, id);
}

bool TQFDWAVCommentField::GetExists() const {
    if (FContent.empty()) return false;
    // Only the exact text "0" counts as unset; "00" or "0/12" still exists.
    return !(IsNumericIdentifier(FKey) && FContent == "0");
}

bool TQFDWAVCommentField::IsCopyNeeded() const {
    return text::SameText(FKey, "SBTR") || !IsKnownIdentifier(FKey);
}

void TQFDWAVCommentField::LoadFromStream(ByteReader& data, bool) {
    const std::string_view bytes = data.Rest();
    // The bytes must be checked before they are trimmed or converted: as Latin-1 any bytes would
    // pass, so UTF-8 has to be tried first.
    FContent = text::Trim(ValidUtf8(bytes) ? std::string(bytes) : text::Latin1ToUtf8(bytes));
}

int64_t TQFDWAVCommentField::Size() const {
    const auto length = static_cast<int64_t>(FContent.size());
    // 8 header bytes, the text, its zero byte and a pad if needed: a text of 4 bytes takes 14, and
    // so does one of 5.
    return length % 2 == 0 ? length + 10 : length + 9;
}

void TQFDWAVCommentField::SaveToStream(TQFDStream& stream) {
    std::string id = text::Utf8ToLatin1(FKey);
    // The identifier must fill exactly four bytes: a shorter key is padded with blanks, a longer
    // one cut.
    id.resize(4, ' ');
    stream.Write(id);
    // Counts the zero byte but not the pad byte, as RIFF sizes do.
    stream.WriteU32LE(static_cast<uint32_t>(FContent.size() + 1));
    stream.Write(FContent);
    stream.WriteByte(0);
    if (FContent.size() % 2 == 0) stream.WriteByte(0);
}

} // namespace zelvic
