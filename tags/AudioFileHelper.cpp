/*
 * Holds the conversions that tag code shares: size fields, text in several encodings, track, date,
 * rating and featured artist values, and the file checks made around a save. The stream readers
 * move the ByteReader they are given, so the order of calls decides what is read next. The helpers
 * keep no state between calls, and most report absence by an empty string or -1. The read-only
 * pair must be used in order: remove first, then restore if the first call reported a change.
 */
#include "tags/AudioFileHelper.h"

#include "base/FileIO.h"
#include "tags/DateHelper.h"
#include "tags/TextCodec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace zelvic {

namespace fs = std::filesystem;

int32_t TQFDAudioFileHelper::GetID3v2SizeFromStream(ByteReader& stream) {
    return static_cast<int32_t>(stream.U32BE());
}

int32_t TQFDAudioFileHelper::GetID3v2SizeFromStream(ByteReader& stream, std::string& bytes) {
    // Peek does not move the reader, so the size is decoded from the same four bytes that are
    // handed back raw.
    bytes = std::string(stream.Peek(4));
    return GetID3v2SizeFromStream(stream);
}

int32_t TQFDAudioFileHelper::GetID3v22SizeFromStream(ByteReader& stream) {
    return static_cast<int32_t>(stream.U24BE());
}

int32_t TQFDAudioFileHelper::GetID3v2SyncSafeSizeFromStream(ByteReader& stream,
                                                            std::string& bytes) {
    bytes = std::string(stream.Peek(4));
    return static_cast<int32_t>(stream.SyncSafe32());
}

// Each byte carries seven bits, with b0 the highest: 0, 0, 2, 1 gives 2 * 128 + 1 = 257. The bytes
// are not masked, so each must be below 0x80 or its top bit adds into the next group.
int32_t TQFDAudioFileHelper::CovertToSyncSafeInteger(uint8_t b0, uint8_t b1, uint8_t b2,
                                                     uint8_t b3) {
    return static_cast<int32_t>((uint32_t(b0) << 21) + (uint32_t(b1) << 14) + (uint32_t(b2) << 7) +
                                b3);
}

void TQFDAudioFileHelper::WriteSyncSafeInteger(TQFDStream& stream, uint32_t size) {
    // The reverse split: 257 becomes 0, 0, 2, 1. The first byte is not masked, so size must stay
    // below 2^28 for it to keep its top bit clear.
    const uint8_t b[4] = {uint8_t(size >> 21), uint8_t((size >> 14) & 0x7F),
                          uint8_t((size >> 7) & 0x7F), uint8_t(size & 0x7F)};
    stream.Write(b, 4);
}

void TQFDAudioFileHelper::WriteSize(TQFDStream& stream, uint32_t size) {
    stream.WriteU32BE(size);
}

void TQFDAudioFileHelper::WriteNullTermination(TQFDStream& stream) {
    stream.WriteByte(0);
}

// Index 0 is the lowest bit: the value 5 sets entries 0 and 2.
std::array<bool, 8> TQFDAudioFileHelper::GetBits(uint8_t value) {
    std::array<bool, 8> bits{};
    for (int i = 0; i < 8; ++i)
        bits[static_cast<size_t>(i)] = (value >> i) & 1;
    return bits;
}

std::string TQFDAudioFileHelper::GetNullTerminatedString(ByteReader& stream) {
    const std::string_view rest = stream.Peek(stream.Remaining());
    const size_t zero = rest.find('\0');
    const size_t len = zero == std::string_view::npos ? rest.size() : zero;
    // The terminator is consumed too, so the reader stands on the next item. Without a zero the
    // text runs to the end and there is nothing more to skip.
    stream.Skip(zero == std::string_view::npos ? len : len + 1);
    return text::TrimRight(text::Latin1ToUtf8(rest.substr(0, len)));
}

std::string TQFDAudioFileHelper::GetNullTerminatedStringUnicode(ByteReader& stream) {
    // The two bytes before the text are passed over unread; the units after them are taken as
    // little-endian.
    stream.Skip(2);
    const size_t start = stream.Position();
    size_t units = 0;
    while (stream.CanRead(2)) {
        // The zero unit is consumed but not counted, so it stays out of the text. A single odd
        // byte at the end ends the loop and remains unread.
        if (stream.U16LE() == 0) break;
        ++units;
    }
    return text::TrimRight(text::Utf16ToUtf8(
        std::string_view(reinterpret_cast<const char*>(stream.Data()) + start, units * 2), false));
}

std::string TQFDAudioFileHelper::GetFixedSizeString(ByteReader& stream, int64_t length) {
    // This must come before the cast: a negative length would turn into a huge unsigned one.
    if (length <= 0) return {};
    stream.Require(static_cast<uint64_t>(length));
    return text::Latin1ToUtf8(stream.Bytes(static_cast<uint64_t>(length)));
}

std::string TQFDAudioFileHelper::GetFixedSizeStringUTF8(ByteReader& stream, int64_t length) {
    if (length <= 0) return {};
    stream.Require(static_cast<uint64_t>(length));
    return text::SanitizeUtf8(stream.Bytes(static_cast<uint64_t>(length)));
}

// Length includes the two bytes of the byte order mark, which choose the decoding. They are
// consumed in every case, even when the result is empty.
std::string TQFDAudioFileHelper::GetFixedSizeUnicodeString(ByteReader& stream, int64_t length,
                                                           int64_t tagSize) {
    stream.Require(2);
    const uint8_t m0 = stream.U8();
    const uint8_t m1 = stream.U8();
    if (m0 == 0xFF && m1 == 0xFE) {
        // Only whole units are read: a length of 11 leaves 9 bytes after the mark, so 4 units or 8
        // bytes are taken and the odd byte stays in the stream.
        const int64_t units = (length - 2) / 2;
        if (units <= 0) return {};
        stream.Require(static_cast<uint64_t>(units) * 2);
        std::string_view raw = stream.Bytes(static_cast<uint64_t>(units) * 2);
        if (tagSize > 0 && length >= tagSize) {
            // The field claims the whole tag: its size is damaged, and what follows
            // the real text is other frames read as text.
            for (size_t k = 0; k + 1 < raw.size(); k += 2) {
                const unsigned u = static_cast<unsigned char>(raw[k]) |
                                   (static_cast<unsigned char>(raw[k + 1]) << 8);
                // The text is cut before the first unit of 255 or more. A tagSize of 0 turns this
                // check off, so ordinary fields keep such characters.
                if (u >= 255) {
                    raw = raw.substr(0, k);
                    break;
                }
            }
        }
        return text::Utf16ToUtf8(raw, false);
    }
    if (m0 == 0xFE && m1 == 0xFF) {
        // Big-endian text is decoded whole, not just its low bytes: nothing
        // beyond Latin-1 would survive otherwise.
        if (length - 2 <= 0) return {};
        stream.Require(static_cast<uint64_t>(length - 2));
        return text::Trim(text::Utf16ToUtf8(stream.Bytes(static_cast<uint64_t>(length - 2)), true));
    }
    return {};
}

// One control character from 1 to 31, tabs and line breaks included, rejects the whole text. Zero
// bytes pass, and so do the bytes of multibyte characters, whether char is signed or not.
std::string TQFDAudioFileHelper::ValidateString(const std::string& value) {
    for (const char c : value)
        if (c >= 1 && c <= 31) return {};
    return value;
}

std::string TQFDAudioFileHelper::ReplaceNullCharacters(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    text::ForEachCodePoint(value, [&](char32_t cp, size_t at, size_t len) {
        // Zero and the code points 250 to 255 are dropped, with nothing put in their place. The
        // rest is copied as its original bytes.
        if (cp != 0 && !(cp >= 250 && cp <= 255)) out.append(value, at, len);
    });
    return out;
}

int32_t TQFDAudioFileHelper::GetZeroStringLength(std::string_view bytes) {
    // Counts the terminating zero: 5 bytes of text need 6.
    return static_cast<int32_t>(bytes.size()) + 1;
}

std::string TQFDAudioFileHelper::SplitNullSeparatedList(const std::string& value) {
    std::string out;
    size_t start = 0;
    // The loop runs one step past the last byte so that a final piece without a zero is still
    // added.
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i == value.size() || value[i] == '\0') {
            // A value that ends in a zero, or is empty, has no further piece here, so no blank
            // line is added.
            if (i == value.size() && start == i) break;
            out.append(value, start, i - start);
            out += "\r\n";
            start = i + 1;
        }
    }
    return text::TrimRight(out);
}

std::string TQFDAudioFileHelper::ZeroPadString(std::string_view value, int padLength) {
    return ZeroPadString(static_cast<int32_t>(value.size()), padLength);
}

std::string TQFDAudioFileHelper::ZeroPadString(int32_t value, int padLength) {
    char buf[64];
    // The limit of 40 digits keeps the number, its sign and the terminator inside buf. A value of
    // 7 with padLength 3 gives "007"; a precision of 0 prints the value 0 as empty text.
    std::snprintf(buf, sizeof buf, "%.*d", padLength < 0 ? 0 : (padLength > 40 ? 40 : padLength),
                  value);
    return buf;
}

// "3/12" gives 3 and 12, and "/12" gives -1 and 12. Without a slash only Current is set and Total
// keeps the record's default.
TQFDAudioFileTrackRecord TQFDAudioFileHelper::SplitTrackIntoParts(const std::string& track) {
    TQFDAudioFileTrackRecord r;
    if (track.empty()) return r;
    const size_t slash = track.find('/');
    if (slash == std::string::npos) {
        r.Current = text::StrToIntDef(track, -1);
    } else {
        r.Current = text::StrToIntDef(std::string_view(track).substr(0, slash), -1);
        r.Total = text::StrToIntDef(std::string_view(track).substr(slash + 1), -1);
    }
    return r;
}

std::string TQFDAudioFileHelper::TrackItemToString(const TQFDAudioFileTrackRecord& track) {
    if (track.Current <= 0 && track.Total <= 0) return {};
    std::string out;
    if (track.Current > 0) out = std::to_string(track.Current);
    // A total without a current number is written as "-1/12", which SplitTrackIntoParts reads back
    // as the same pair.
    if (track.Total > 0) out = (out.empty() ? "-1" : out) + "/" + std::to_string(track.Total);
    return out;
}

TQFDAudioFileDateRecord TQFDAudioFileHelper::GetDateItem(const std::string& value) {
    TQFDDateHelperClass parser;
    // Parsing has to come first, since the accessors below return its parts. Each part is
    // converted alone, so a missing one becomes -1 without spoiling the others.
    parser.ParseStringToISO8601Date(value, false);
    TQFDAudioFileDateRecord r;
    r.Year = text::StrToIntDef(parser.Year(), -1);
    r.Month = text::StrToIntDef(parser.Month(), -1);
    r.Day = text::StrToIntDef(parser.Date(), -1);
    r.Hours = text::StrToIntDef(parser.Hour(), -1);
    r.Minutes = text::StrToIntDef(parser.Minute(), -1);
    r.Seconds = text::StrToIntDef(parser.Second(), -1);
    return r;
}

bool TQFDAudioFileHelper::GetDateIsEmpty(const TQFDAudioFileDateRecord& date) {
    // The time does not count: a record with only hours set is still empty.
    return !(date.Year > 0 || date.Month > 0 || date.Day > 0);
}

std::string TQFDAudioFileHelper::GetDateTimeStringForSave(const TQFDAudioFileDateRecord& date,
                                                          bool /*skipEmpty*/) {
    // Each level needs the one before it: no year means no text at all.
    if (date.Year <= 0) return {};
    char buf[96];
    std::string out;
    std::snprintf(buf, sizeof buf, "%.4d", date.Year);
    out = buf;
    // The month is written only together with a day, so year 2024 and month 5 without a day give
    // "2024".
    if (date.Month > 0 && date.Day > 0) {
        std::snprintf(buf, sizeof buf, "-%.2d-%.2d", date.Month, date.Day);
        out += buf;
        // An hour of 0 leaves the time out, so 00:30 on a day is saved as the date alone.
        if (date.Hours > 0) {
            std::snprintf(buf, sizeof buf, "T%.2d:%.2d:%.2d", date.Hours, date.Minutes,
                          date.Seconds);
            out += buf;
        }
    }
    return out;
}

void TQFDAudioFileHelper::SpiltFeaturedArtistString(const std::string& value, std::string& command,
                                                    std::string& artist) {
    // Only the first bar separates: "with|A|B" gives the command "with" and the artist "A|B". Text
    // without a bar is all artist.
    const size_t bar = value.find('|');
    if (bar == std::string::npos) {
        command = "feat.";
        artist = value;
    } else {
        command = value.substr(0, bar);
        artist = value.substr(bar + 1);
    }
    // A command without an artist means nothing, and CompactFeaturedArtistString likewise returns
    // "" for an empty artist.
    if (artist.empty()) command.clear();
}

std::string TQFDAudioFileHelper::CompactFeaturedArtistString(const TQFDFeaturedArtistRecord& a) {
    return a.Artist.empty() ? std::string() : a.Command + "|" + a.Artist;
}

int32_t TQFDAudioFileHelper::UpsizeSmallRating(int32_t rating) {
    // Maps 1 to 5 evenly onto 51 to 255, so 3 becomes 153; everything else counts as unrated.
    return rating >= 1 && rating <= 5 ? rating * 51 : 0;
}

std::string TQFDAudioFileHelper::UpsizeSmallRating(const std::string& rating) {
    return std::to_string(UpsizeSmallRating(text::StrToIntDef(rating, 0) & 0xFF));
}

uint64_t TQFDAudioFileHelper::GetFileSize(const std::string& fileName) {
    TQFDFileStream f(fileName, TQFDFileStream::TMode::fmOpenRead);
    return static_cast<uint64_t>(f.GetSize());
}

std::string TQFDAudioFileHelper::GetTempPath() {
    std::string path = SystemTempFolder().string();
    if (path.size() > 1023) path.resize(1023);
    return path;
}

std::string TQFDAudioFileHelper::RenameFileRemoveIllegalChars(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    // Only the part after the last slash is changed; the folder must stay as it is or the path
    // would point elsewhere.
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string out = fileName.substr(0, nameStart);
    const std::string name = fileName.substr(nameStart);
    text::ForEachCodePoint(name, [&](char32_t cp, size_t at, size_t len) {
        if (cp == '\r' || cp == '\n') return;
        // Code points above 255 are kept, while those from 128 to 255 become an underscore:
        // "a?é.mp3" turns into "a__.mp3".
        if ((cp >= 128 && cp <= 255) || cp == '?' || cp == '*')
            out += '_';
        else
            out.append(name, at, len);
    });
    return out;
}

bool TQFDAudioFileHelper::RemoveReadOnlyAttribute(const std::string& fileName,
                                                  bool& changedAttribute, bool& hiddenChanged,
                                                  const TQFDPrompt& prompt) {
    changedAttribute = false;
    hiddenChanged = false;
    struct stat st {};
    // A file that does not exist yet has nothing to unlock, so the save may go on.
    if (stat(fileName.c_str(), &st) != 0) return true;
    if (st.st_mode & S_IWUSR) return true;
    // st_mode also holds the file type; the mask keeps just the permission bits for chmod.
    if (chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        if (prompt)
            prompt(
                "Couldn't save file:\r\r" + fileName +
                "\r\rThie file is write protected.\r\rPossible reasons for this is that the file "
                "might be placed on an CD-ROM");
        return false;
    }
    // Set only when the mode was really altered, so the caller knows whether there is anything to
    // restore.
    changedAttribute = true;
    return true;
}

// Clears the owner's write bit without knowing the earlier mode. Call it only after
// RemoveReadOnlyAttribute reported a change, or a writable file becomes read-only.
void TQFDAudioFileHelper::RestoreReadOnlyAttribute(const std::string& fileName,
                                                   bool /*restoreHidden*/) {
    struct stat st {};
    if (stat(fileName.c_str(), &st) == 0) chmod(fileName.c_str(), (st.st_mode & 07777) & ~S_IWUSR);
}

int64_t TQFDAudioFileHelper::AvailableDiscSpace(const std::string& fileName) {
    fs::path folder = fs::path(fileName).parent_path();
    // A bare file name has no parent path, and statvfs fails on an empty one.
    if (folder.empty()) folder = ".";
    struct statvfs v {};
    if (statvfs(folder.c_str(), &v) != 0) return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // first so that the product is computed in 64 bits.
    return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

TModalResult TQFDAudioFileHelper::CheckDiscSpace(const std::string& fileName, int64_t size,
                                                 const TQFDPrompt& prompt) {
    const int64_t available = AvailableDiscSpace(fileName);
    if (available < 0) return mrOk; // nothing to measure, as for a network share
    // Both conditions must hold: with 9 MiB free even a save of one byte is refused, because
    // 10485760 bytes is the minimum.
    if (available > size && available >= 10485760) return mrOk;
    std::string folder = fs::path(fileName).parent_path().string();
    char buf[1024];
    // A very long folder name cuts the message short instead of overrunning buf.
    std::snprintf(buf, sizeof buf,
                  "There is to few bytes free available on Volume %s\r\rThe drive has %lld bytes "
                  "free,\rand at least %lld bytes was required.\r\rZelvic also needs at least 10Mb "
                  "of free\rdisc space to work with.\r\rThe current work could not be saved.",
                  folder.c_str(), static_cast<long long>(available), static_cast<long long>(size));
    // With a prompt, its answer decides what happens; without one the save is aborted.
    return prompt ? prompt(buf) : mrAbort;
}

} // namespace zelvic
