/*
 * Shared groundwork for the container parsers: rounding that stays inside 32 bits, a bounded read
 * at a position, and a modification time packed into 32 bits. The base loader records only name
 * and time and leaves the stream properties to the derived parser. The fallback parser does not
 * call the base loader, so it records neither.
 */
#include "audiofile/AbstractFile.h"

#include "tags/AbstractTagClass.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/stat.h>

namespace zelvic {

// Works from the floor, so negative halves follow the same rule: -2.5 has the floor -3 and a
// difference of 0.5, and the odd -3 moves up to -2.
int64_t RoundHalfEven(double value) {
    const double lower = std::floor(value);
    const double diff = value - lower;
    auto result = static_cast<int64_t>(lower);
    if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0))) ++result;
    return result;
}

uint32_t RoundToU32(double value) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(RoundHalfEven(value));
}

std::string ReadStreamAt(TQFDStream& stream, int64_t position, size_t count) {
    // Never more memory than the stream holds, whatever a length field claims.
    const int64_t left = stream.GetSize() - std::max<int64_t>(position, 0);
    if (left <= 0) return {};
    count = std::min(count, static_cast<size_t>(left));
    std::string out(count, '\0');
    stream.Seek(position, TSeekOrigin::soBeginning);
    out.resize(stream.Read(out.data(), count));
    return out;
}

uint32_t PackedFileTime(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return 0;
    std::tm local{};
    const time_t t = st.st_mtime;
    if (!::localtime_r(&t, &local)) return 0;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    // The range check leaves a year offset of 0..127, which fits seven bits: 15 March 2024 packs
    // 44, 3 and 15 into 0x586F.
    const uint32_t date =
        (uint32_t(year - 1980) << 9) | (uint32_t(local.tm_mon + 1) << 5) | uint32_t(local.tm_mday);
    const uint32_t time = (uint32_t(local.tm_hour) << 11) | (uint32_t(local.tm_min) << 5) |
                          uint32_t(local.tm_sec / 2);
    return (date << 16) | time;
}

void TQFDAbstractFile::LoadFromStream(TQFDStream&, const std::string& fileName, int64_t) {
    FFileName = fileName;
    // A stream without a file (the analyser's own search) has no time.
    FFileTime = fileName.empty() ? 0 : PackedFileTime(fileName);
}

void TQFDAudioFileUnknownFile::LoadFromStream(TQFDStream& stream, const std::string&, int64_t) {
    FExists = true;
    FVersion = kNotAvailable;
    FProfileName = kNotAvailable;
    FBitrate = 0;
    FDuration = 0;
    FSampleRate = 0;
    FChannels = 0;
    FBitsPerSample = 0;
    FFileSize = static_cast<uint64_t>(stream.GetSize());
}

} // namespace zelvic
