/*
 * Reads Ogg pages from a stream, joins their segments into the first packets of one logical
 * stream, and computes page checksums with libogg. ReadOggHeaderPackets walks forward one page at
 * a time through ReadOggPageHeader, while FindLastOggPage searches backwards through bytes taken
 * from the end; both depend on ParseOggPageHeader to accept a header. Nothing is kept between
 * calls, but the reading functions move the position of the stream they are given.
 */
#include "tags/ogg/OggPage.h"

#include <algorithm>
#include <cstring>
#include <ogg/ogg.h>

namespace zelvic {

namespace {

constexpr std::string_view kCapture = "OggS";
constexpr size_t kChecksumAt = 22;
// Header packets beyond this are taken for damage rather than read into memory.
constexpr uint64_t kMaxHeaderBytes = uint64_t(128) << 20;

uint32_t LE32(const char* p) {
    // Where char is signed, a byte such as 0xFF would be sign-extended and fill the higher bytes,
    // hence the unsigned view.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

void PutLE32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

uint32_t TOggPageHeader::BodySize() const {
    // The sum is at most 255 * 255 = 65025, so it cannot overflow. Lacing values 255, 255, 10 give
    // 520.
    uint32_t size = 0;
    for (size_t i = 0; i < Segments; ++i)
        size += LacingValues[i];
    return size;
}

bool ParseOggPageHeader(std::string_view bytes, TOggPageHeader& h) {
    if (bytes.size() < TOggPageHeader::kFixedSize || !bytes.starts_with(kCapture) || bytes[4] != 0)
        return false;
    h.StreamVersion = 0;
    h.TypeFlag = static_cast<uint8_t>(bytes[5]);
    h.AbsolutePosition = static_cast<int64_t>(uint64_t(LE32(bytes.data() + 6)) |
                                              uint64_t(LE32(bytes.data() + 10)) << 32);
    h.Serial = LE32(bytes.data() + 14);
    h.PageNumber = LE32(bytes.data() + 18);
    h.Checksum = LE32(bytes.data() + kChecksumAt);
    h.Segments = static_cast<uint8_t>(bytes[26]);
    // The length of the lacing table is known only once the segment count is read, so the size is
    // tested a second time. When this fails, the fixed fields of h are already overwritten.
    if (bytes.size() < h.HeaderSize()) return false;
    std::memcpy(h.LacingValues, bytes.data() + TOggPageHeader::kFixedSize, h.Segments);
    return true;
}

bool ReadOggPageHeader(TQFDStream& stream, int64_t position, TOggPageHeader& h) {
    if (position < 0 || stream.Seek(position, TSeekOrigin::soBeginning) != position) return false;
    char buffer[TOggPageHeader::kFixedSize + 255];
    if (stream.Read(buffer, TOggPageHeader::kFixedSize) != TOggPageHeader::kFixedSize) return false;
    const size_t segments = static_cast<unsigned char>(buffer[26]);
    if (stream.Read(buffer + TOggPageHeader::kFixedSize, segments) != segments) return false;
    return ParseOggPageHeader(std::string_view(buffer, TOggPageHeader::kFixedSize + segments), h);
}

uint32_t OggPageChecksum(std::string_view page) {
    if (page.size() < TOggPageHeader::kFixedSize) return 0;
    // A page shorter than its lacing table claims is taken as all header, so the body length below
    // becomes 0 instead of wrapping around.
    const size_t headerSize =
        std::min(page.size(), TOggPageHeader::kFixedSize + static_cast<unsigned char>(page[26]));
    // libogg writes the checksum into the header it is given, so it works on a copy and the
    // caller's page stays as it was.
    std::string header(page.substr(0, headerSize));
    PutLE32(header.data() + kChecksumAt, 0);
    ogg_page og{};
    og.header = reinterpret_cast<unsigned char*>(header.data());
    og.header_len = static_cast<long>(header.size());
    // libogg only reads the body.
    og.body = reinterpret_cast<unsigned char*>(const_cast<char*>(page.data() + headerSize));
    og.body_len = static_cast<long>(page.size() - headerSize);
    ogg_page_checksum_set(&og);
    return LE32(header.data() + kChecksumAt);
}

bool OggPageChecksumValid(std::string_view page) {
    // The size test must come first: it keeps LE32 from reading past the end of a short page.
    return page.size() >= TOggPageHeader::kFixedSize &&
           OggPageChecksum(page) == LE32(page.data() + kChecksumAt);
}

void SetOggPageNumber(std::string& page, uint32_t number) {
    if (page.size() < TOggPageHeader::kFixedSize) return;
    PutLE32(page.data() + 18, number);
    // The checksum covers the page number, so it is taken after the number is written.
    PutLE32(page.data() + kChecksumAt, OggPageChecksum(page));
}

bool ReadOggHeaderPackets(TQFDStream& stream, int64_t start, int count, TOggHeaderPackets& out,
                          bool checkSums) {
    out = TOggHeaderPackets{};
    // packet indexes arrays of kMax entries below, so count must not exceed that; a count of 0 or
    // less reads one packet.
    count = std::clamp(count, 1, TOggHeaderPackets::kMax);
    const int64_t size = stream.GetSize();
    int64_t pos = start;
    out.End = start;
    int packet = 0;
    bool inPacket = false;
    uint64_t total = 0;
    while (packet < count) {
        TOggPageHeader h;
        if (!ReadOggPageHeader(stream, pos, h)) break;
        const int64_t bodyPos = pos + static_cast<int64_t>(h.HeaderSize());
        const uint32_t bodySize = h.BodySize();
        if (bodyPos + bodySize > size) break; // the page is cut short
        if (out.Pages.empty()) {
            out.Serial = h.Serial;
        } else if (h.Serial != out.Serial) {
            // Pages of another stream are stepped over without touching inPacket, so a packet may
            // carry on behind them. Their bodies are not read and do not count towards
            // kMaxHeaderBytes.
            out.ForeignPages = true;
            pos = out.End = bodyPos + bodySize;
            continue;
        }
        total += bodySize;
        if (total > kMaxHeaderBytes) break;

        TOggPageInfo info{pos, h, true};
        std::string bytes;
        size_t bodyAt = 0;
        if (checkSums) {
            // The checksum covers header and body, so the page is read again from its first byte
            // and the body then begins at bodyAt.
            stream.Seek(pos, TSeekOrigin::soBeginning);
            bytes = stream.ReadBytes(h.HeaderSize() + bodySize);
            // A wrong checksum is only recorded; the packets are still assembled, and the caller
            // decides what it means.
            info.ChecksumValid = OggPageChecksumValid(bytes);
            bodyAt = h.HeaderSize();
        } else {
            stream.Seek(bodyPos, TSeekOrigin::soBeginning);
            bytes = stream.ReadBytes(bodySize);
        }
        // The page is listed before its continuation flag is examined. A page that breaks off a
        // packet is therefore in Pages, although End still points to its start.
        out.Pages.push_back(info);
        const std::string_view body = std::string_view(bytes).substr(bodyAt);

        size_t seg = 0, offset = 0;
        if (h.TypeFlag & TOggPageHeader::kContinued) {
            if (!inPacket) {
                // The end of a packet whose start we never saw: passed over.
                out.BrokenContinuation = true;
                // With lacing values 255, 10, 30 the first two belong to the unseen packet: 265
                // bytes are passed over and the next packet starts at offset 265. If no value is
                // below 255, the whole page is passed over.
                while (seg < h.Segments) {
                    const uint8_t l = h.LacingValues[seg++];
                    offset += l;
                    if (l < 255) break;
                }
            }
        } else if (inPacket) {
            // The packet in progress is never finished.
            out.BrokenContinuation = true;
            break;
        }
        // The segments of one packet on this page are appended at once.
        size_t from = offset;
        // A value below 255 ends a packet, so one of exactly 255 bytes is stored as 255, 0. With
        // values 255, 20, 255 and no packet in progress, the first packet gets 275 bytes and the
        // next one starts with 255 that are appended after the loop.
        for (; seg < h.Segments && packet < count; ++seg) {
            const uint8_t l = h.LacingValues[seg];
            if (!inPacket) {
                out.PacketStart[packet] = bodyPos + static_cast<int64_t>(offset);
                inPacket = true;
                from = offset;
            }
            offset += l;
            if (l < 255) {
                out.Packets[packet].append(body.substr(from, offset - from));
                out.Complete[packet++] = true;
                inPacket = false;
            }
        }
        // When the loop stopped because count was reached, inPacket is false, so Packets is not
        // indexed past the wanted packets.
        if (inPacket) out.Packets[packet].append(body.substr(from, offset - from));
        out.DataAfterLastPacket = packet == count && seg < h.Segments;
        pos = out.End = bodyPos + bodySize;
    }
    // True says only that a page was read. Packets may still be unfinished, so callers have to
    // look at Complete.
    return !out.Pages.empty();
}

bool FindLastOggPage(TQFDStream& stream, int64_t start, uint32_t serial, TOggPageHeader& last) {
    const int64_t size = stream.GetSize();
    // A small window first: the last page of a file is seldom large.
    for (const int64_t window : {int64_t(8192), int64_t(TOggPageHeader::kMaxSize + 8192)}) {
        const int64_t from = std::max(start, size - window);
        if (from >= size) return false;
        stream.Seek(from, TSeekOrigin::soBeginning);
        const std::string tail = stream.ReadBytes(static_cast<uint64_t>(size - from));
        // The capture pattern can also occur by chance inside a body, so a match counts only if it
        // parses, has the right serial number and fits completely into the tail. A last page that
        // is cut short thus gives way to the one before it. The search ends at 0 because at - 1
        // would wrap to npos and start again from the end.
        for (size_t at = tail.rfind(kCapture); at != std::string::npos;
             at = at == 0 ? std::string::npos : tail.rfind(kCapture, at - 1)) {
            TOggPageHeader h;
            if (!ParseOggPageHeader(std::string_view(tail).substr(at), h)) continue;
            if (h.Serial != serial || at + h.PageSize() > tail.size()) continue;
            last = h;
            return true;
        }
        // The window already reached back to start, so a larger one would read the same bytes
        // again.
        if (from == start) break;
    }
    return false;
}

} // namespace zelvic
