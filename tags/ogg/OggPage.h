#pragma once

#include "tags/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Ogg pages (RFC 3533): reading page headers, reassembling the header packets
// of a logical stream, and the page checksum.
namespace zelvic {

struct TOggPageHeader {
    static constexpr size_t kFixedSize = 27;
    static constexpr size_t kMaxSize = kFixedSize + 255 + 255 * 255;
    enum : uint8_t { kContinued = 1, kFirst = 2, kLast = 4 };

    uint8_t StreamVersion = 0;
    uint8_t TypeFlag = 0;
    // As stored: -1 on a page where no packet ends.
    int64_t AbsolutePosition = 0;
    uint32_t Serial = 0;
    uint32_t PageNumber = 0;
    uint32_t Checksum = 0;
    uint8_t Segments = 0;
    uint8_t LacingValues[255]{};

    size_t HeaderSize() const { return kFixedSize + Segments; }
    uint32_t BodySize() const;
    uint32_t PageSize() const { return static_cast<uint32_t>(HeaderSize()) + BodySize(); }
};

// Reads the header of the page at the start of bytes; false without "OggS",
// stream version 0 and all the lacing values.
bool ParseOggPageHeader(std::string_view bytes, TOggPageHeader& header);
// The same at a position of a stream.
bool ReadOggPageHeader(TQFDStream& stream, int64_t position, TOggPageHeader& header);

// The checksum of a whole page, taken with its checksum field as zero.
uint32_t OggPageChecksum(std::string_view page);
// Sets the page number and the checksum of a whole page held in page.
void SetOggPageNumber(std::string& page, uint32_t number);
bool OggPageChecksumValid(std::string_view page);

struct TOggPageInfo {
    int64_t Position = 0;
    TOggPageHeader Header;
    // Whether the checksum was found right (only when it was checked).
    bool ChecksumValid = true;
};

// The first packets of an Ogg logical stream: for Vorbis the identification,
// comment and setup headers.
struct TOggHeaderPackets {
    static constexpr int kMax = 3;
    std::string Packets[kMax];
    bool Complete[kMax] = {};
    // Where each packet starts in the stream.
    int64_t PacketStart[kMax] = {-1, -1, -1};
    uint32_t Serial = 0;
    // The pages of the stream read, up to the one on which the last wanted
    // packet ended.
    std::vector<TOggPageInfo> Pages;
    // Pages of other streams met between them.
    bool ForeignPages = false;
    // Segments follow the last wanted packet on its page.
    bool DataAfterLastPacket = false;
    // A page that continued no packet, or a packet that a page did not continue.
    bool BrokenContinuation = false;
    // The position after the last page read.
    int64_t End = 0;
};

// Reads pages from start until count packets (at most kMax) of the first
// page's stream are complete, or the pages run out. Never reads past the
// stream; every length is checked. checkSums verifies each page's checksum.
// False when there is no page at start.
bool ReadOggHeaderPackets(TQFDStream& stream, int64_t start, int count, TOggHeaderPackets& out,
                          bool checkSums = false);

// The last page of the stream with that serial number within the final
// window of the stream; false when there is none.
bool FindLastOggPage(TQFDStream& stream, int64_t start, uint32_t serial, TOggPageHeader& last);

} // namespace zelvic
