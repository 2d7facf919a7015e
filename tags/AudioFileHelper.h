#pragma once

#include "tags/ByteReader.h"
#include "tags/Stream.h"
#include "tags/TagRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zelvic {

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4 };

// How a file-system guard asks the user. The message is the one to show; the
// answer is one of the buttons the guard offers (OK only for the read-only
// guard; Cancel, Abort and Retry for the free-space guard). Without a prompt
// (a build with no user interface) the guards answer OK and Abort.
using TQFDPrompt = std::function<TModalResult(const std::string& message)>;

// Stateless operations shared by every tag format and container. Readers take a
// ByteReader positioned by the caller and leave it after the last byte read;
// texts come back as UTF-8.
struct TQFDAudioFileHelper {
    // --- integers ---
    static int32_t GetID3v2SizeFromStream(ByteReader& stream);
    // Also returns the four bytes as four characters.
    static int32_t GetID3v2SizeFromStream(ByteReader& stream, std::string& bytes);
    static int32_t GetID3v22SizeFromStream(ByteReader& stream);
    // b0·2^21 + b1·2^14 + b2·2^7 + b3, top bits not masked.
    static int32_t GetID3v2SyncSafeSizeFromStream(ByteReader& stream, std::string& bytes);
    static int32_t CovertToSyncSafeInteger(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
    // Sizes of 2^28 and more do not fit; the caller must avoid them.
    static void WriteSyncSafeInteger(TQFDStream& stream, uint32_t size);
    static void WriteSize(TQFDStream& stream, uint32_t size);
    static void WriteNullTermination(TQFDStream& stream);
    // Element i is bit i (element 0 the least significant bit).
    static std::array<bool, 8> GetBits(uint8_t value);

    // --- strings ---
    // Single bytes up to a 0 byte or the end; trailing blanks and controls removed.
    static std::string GetNullTerminatedString(ByteReader& stream);
    // Skips a 2-byte mark, then UTF-16LE units up to and including a 0 unit.
    static std::string GetNullTerminatedStringUnicode(ByteReader& stream);
    // Exactly length bytes as Latin-1 (zero bytes kept); throws EQFDReadPastEnd
    // when fewer are there.
    static std::string GetFixedSizeString(ByteReader& stream, int64_t length);
    // Exactly length bytes of UTF-8; throws EQFDReadPastEnd when fewer are there.
    static std::string GetFixedSizeStringUTF8(ByteReader& stream, int64_t length);
    // A UTF-16 field of length bytes with its byte-order mark (either order). tagSize > 0 lets a
    // field that claims the whole tag be cut at its first unlikely character.
    static std::string GetFixedSizeUnicodeString(ByteReader& stream, int64_t length,
                                                 int64_t tagSize);
    // value, or "" when it contains a character from 1 to 31.
    static std::string ValidateString(const std::string& value);
    // Removes code 0 and the codes 250 to 255.
    static std::string ReplaceNullCharacters(const std::string& value);
    // The size of the encoded bytes with a terminating 0 byte (1 for "").
    static int32_t GetZeroStringLength(std::string_view bytes);
    // "a\0b" -> "a\r\nb".
    static std::string SplitNullSeparatedList(const std::string& value);
    static std::string GetBPMString(const std::string& value) { return value; }
    // The byte length of value in decimal, zero-padded to padLength digits.
    static std::string ZeroPadString(std::string_view value, int padLength);
    static std::string ZeroPadString(int32_t value, int padLength);

    // --- tracks, dates, artists, ratings ---
    static TQFDAudioFileTrackRecord SplitTrackIntoParts(const std::string& track);
    static std::string TrackItemToString(const TQFDAudioFileTrackRecord& track);
    static TQFDAudioFileDateRecord GetDateItem(const std::string& value);
    static bool GetDateIsEmpty(const TQFDAudioFileDateRecord& date);
    static std::string GetDateTimeStringForSave(const TQFDAudioFileDateRecord& date,
                                                bool skipEmpty = false);
    static void SpiltFeaturedArtistString(const std::string& value, std::string& command,
                                          std::string& artist);
    static std::string CompactFeaturedArtistString(const TQFDFeaturedArtistRecord& artist);
    // Five stars to the byte scale: 1 -> 51 ... 5 -> 255, else 0.
    static int32_t UpsizeSmallRating(int32_t rating);
    static std::string UpsizeSmallRating(const std::string& rating);

    // --- files ---
    // Throws EQFDFileOpen when the file cannot be opened.
    static uint64_t GetFileSize(const std::string& fileName);
    static std::string GetTempPath();
    // In the file-name part: codes 128..255, '?' and '*' become '_'; CR and LF go.
    static std::string RenameFileRemoveIllegalChars(const std::string& fileName);
    // Makes the file writable for its owner. Linux files have no hidden
    // attribute, so hiddenChanged stays false.
    static bool RemoveReadOnlyAttribute(const std::string& fileName, bool& changedAttribute,
                                        bool& hiddenChanged, const TQFDPrompt& prompt = {});
    static void RestoreReadOnlyAttribute(const std::string& fileName, bool restoreHidden);
    // mrOk when the file's volume has more than size and at least 10 MiB free;
    // otherwise the user's answer (Cancel, Abort or Retry).
    static TModalResult CheckDiscSpace(const std::string& fileName, int64_t size,
                                       const TQFDPrompt& prompt = {});
    // Free bytes for the folder holding fileName, -1 when unknown.
    static int64_t AvailableDiscSpace(const std::string& fileName);
};

} // namespace zelvic
