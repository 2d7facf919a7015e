/*
 * Swaps the comment header of an Ogg Vorbis stream by writing a complete new file that takes the
 * old one's place. The three header packets are read and checked first, then the caller's function
 * turns the old comment packet into the new one and libvorbis has to accept the result; nothing is
 * written before that. The comment and setup packets go onto fresh pages, while the identification
 * page and whatever precedes it are copied. The change in page count becomes a delta: zero allows
 * a plain copy of the rest, another value sends it through renumbering.
 */
#include "tags/ogg/OggCommentWriter.h"

#include "base/FileIO.h"
#include "base/Log.h"
#include "tags/RewriteHelper.h"
#include "tags/Stream.h"
#include "tags/TagRecords.h"
#include "tags/ogg/OggPage.h"

#include <climits>
#include <fcntl.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <vector>
#include <vorbis/codec.h>

namespace zelvic {

namespace {

// One type byte and six letters make the length 7. The hex escape ends before the v, which is no
// hex digit.
constexpr std::string_view kIdentification("\x01vorbis", 7);
constexpr std::string_view kComment("\x03vorbis", 7);
constexpr std::string_view kSetup("\x05vorbis", 7);

// The switch over CheckHeaders relies on noreturn: its first case has no break after this call.
[[noreturn]] void Refuse(const std::string& fileName, const std::string& why) {
    throw EQFDAudioFile("Cannot write the tags of \"" + fileName + "\": " + why);
}

// The packet points into bytes instead of copying them, so the caller's buffer has to outlive its
// use.
ogg_packet Packet(std::string_view bytes, long number, bool first) {
    ogg_packet op{};
    // libogg and libvorbis only read the packet.
    op.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    op.bytes = static_cast<long>(bytes.size());
    op.b_o_s = first ? 1 : 0;
    op.granulepos = 0;
    op.packetno = number;
    return op;
}

// Whether libvorbis accepts the identification header and then the comment
// header: 1 identification refused, 2 comment refused, 0 both fine.
int CheckHeaders(std::string_view identification, std::string_view comment) {
    // Both header calls share vi and vc. libvorbis refuses a comment header until the
    // identification header has filled vi, so the order is fixed and a failed first call skips the
    // second.
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    // libvorbis takes an identification header only from a packet flagged as the beginning of the
    // stream.
    ogg_packet op = Packet(identification, 0, true);
    int result = vorbis_synthesis_headerin(&vi, &vc, &op) == 0 ? 0 : 1;
    if (result == 0) {
        op = Packet(comment, 1, false);
        if (vorbis_synthesis_headerin(&vi, &vc, &op) != 0) result = 2;
    }
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return result;
}

// The comment and setup headers on pages of up to 255 segments, numbered
// from firstNumber on; libogg sets the continuation flags and gives pages
// that end no packet granule position -1.
std::vector<std::string> Paginate(uint32_t serial, std::string_view identification,
                                  std::string_view comment, std::string_view setup,
                                  uint32_t firstNumber) {
    ogg_stream_state os;
    if (ogg_stream_init(&os, static_cast<int>(serial)) != 0)
        throw std::runtime_error("Cannot start an Ogg stream");
    std::vector<std::string> pages;
    ogg_page og;
    // The identification header makes the first page, which the file keeps.
    ogg_packet op = Packet(identification, 0, true);
    bool ok = ogg_stream_packetin(&os, &op) == 0;
    // The page made here is dropped, but the flush has to happen: it uses up the
    // beginning-of-stream flag and lets the comment header start on a page of its own.
    while (ok && ogg_stream_flush(&os, &og) != 0) {
    }
    op = Packet(comment, 1, false);
    ok = ok && ogg_stream_packetin(&os, &op) == 0;
    op = Packet(setup, 2, false);
    ok = ok && ogg_stream_packetin(&os, &op) == 0;
    // The fill limit is out of reach, so a page closes only at 255 segments or when the data runs
    // out. A comment of 70000 bytes takes 275 segments and a setup of 4000 takes 16; these 291
    // make one page of 255 and one of 36.
    while (ok && ogg_stream_flush_fill(&os, &og, INT_MAX) != 0) {
        std::string page(reinterpret_cast<const char*>(og.header),
                         static_cast<size_t>(og.header_len));
        page.append(reinterpret_cast<const char*>(og.body), static_cast<size_t>(og.body_len));
        // libogg counts from the dropped page and does not know firstNumber. The size is read
        // before the push, so the first page gets firstNumber itself. The checksum covers the
        // number and is renewed with it.
        SetOggPageNumber(page, firstNumber + static_cast<uint32_t>(pages.size()));
        pages.push_back(std::move(page));
    }
    ogg_stream_clear(&os);
    if (!ok) throw std::runtime_error("Cannot paginate the Vorbis headers");
    return pages;
}

// Copies the pages from pos to the end of the file, adding delta to the page
// numbers of the stream's pages (up to its last page) and setting their
// checksums. Pages with a wrong checksum, pages of other streams and bytes
// that are no page are copied as they are.
TFileStatus CopyRenumbered(int in, int outFd, int64_t pos, int64_t size, uint32_t serial,
                           uint32_t delta, const std::string& fileName) {
    TBufferedWriter out(outFd, fileName);
    std::string page(TOggPageHeader::kMaxSize, '\0');
    bool ended = false, warned = false;
    while (pos < size && !ended) {
        size_t got = 0;
        // Room for the longest header, 27 + 255 = 282 bytes, or whatever is left of the file.
        const size_t headerWant =
            static_cast<size_t>(std::min<int64_t>(TOggPageHeader::kFixedSize + 255, size - pos));
        if (auto s = ReadAt(in, page.data(), headerWant, pos, got, fileName); !s) return s;
        TOggPageHeader h;
        // A header whose page would run past the end of the file does not count as a page.
        if (ParseOggPageHeader(std::string_view(page.data(), got), h) &&
            pos + h.PageSize() <= size) {
            if (auto s = ReadAt(in, page.data(), h.PageSize(), pos, got, fileName); !s) return s;
            std::string bytes(page.data(), got);
            if (h.Serial == serial) {
                if (OggPageChecksumValid(bytes)) {
                    // The unsigned sum wraps, so a delta standing for -2 turns page 4 into page 2.
                    SetOggPageNumber(bytes, h.PageNumber + delta);
                } else if (!warned) {
                    // A damaged page keeps its damage: decoders drop it either way.
                    LogWarning("\"" + fileName + "\": a page at offset " + std::to_string(pos) +
                               " has a wrong checksum and is copied as it is");
                    warned = true;
                }
                ended = (h.TypeFlag & TOggPageHeader::kLast) != 0;
            }
            if (auto s = out.Write(bytes); !s) return s;
            pos += h.PageSize();
            continue;
        }
        // No page here: the bytes up to the next capture pattern go as they are.
        int64_t next = size;
        for (int64_t at = pos + 1; at < size;) {
            const size_t want = static_cast<size_t>(std::min<int64_t>(65536, size - at));
            if (auto s = ReadAt(in, page.data(), want, at, got, fileName); !s) return s;
            const size_t found = std::string_view(page.data(), got).find("OggS");
            if (found != std::string_view::npos) {
                next = at + static_cast<int64_t>(found);
                break;
            }
            // Keep three bytes: the pattern may straddle two reads.
            at += got > 3 ? static_cast<int64_t>(got - 3) : static_cast<int64_t>(got);
            if (got < want) break;
        }
        // CopyRange writes to outFd directly; pages still in the buffer have to go out first to
        // keep the order.
        if (auto s = out.Flush(); !s) return s;
        if (auto s = CopyRange(in, outFd, pos, static_cast<uint64_t>(next - pos), fileName); !s)
            return s;
        pos = next;
    }
    if (auto s = out.Flush(); !s) return s;
    // After the stream's last page (a chained stream may follow) nothing changes.
    return pos < size ? CopyRange(in, outFd, pos, static_cast<uint64_t>(size - pos), fileName)
                      : TFileStatus{};
}

} // namespace

// The lowest bit of the byte at fieldsEnd decides. In a packet of 50 bytes, fieldsEnd 49 on a byte
// 0x01 returns that byte; fieldsEnd 50 or a negative one lies outside and gives a new framing
// byte.
std::string CommentPacketTail(std::string_view packet, int64_t fieldsEnd) {
    if (fieldsEnd < 0 || static_cast<uint64_t>(fieldsEnd) >= packet.size() ||
        (packet[static_cast<size_t>(fieldsEnd)] & 1) == 0)
        return "\x01";
    return std::string(packet.substr(static_cast<size_t>(fieldsEnd)));
}

void ReplaceVorbisCommentPacket(const std::string& fileName, int64_t streamStart,
                                const TCommentPacketMaker& make, bool modifyTime) {
    TOggHeaderPackets h;
    {
        TQFDFileStream file(fileName, TQFDFileStream::TMode::fmOpenRead);
        if (!ReadOggHeaderPackets(file, streamStart, 3, h, true))
            Refuse(fileName, "there is no Ogg page at offset " + std::to_string(streamStart));
    }
    if (!h.Complete[0] || !h.Packets[0].starts_with(kIdentification))
        Refuse(fileName, "the file is not an Ogg Vorbis stream");
    if (!h.Complete[1] || !h.Packets[1].starts_with(kComment))
        Refuse(fileName, "the second packet is not a complete Vorbis comment header");
    // The first page is copied unchanged, so a comment header starting on it could not be
    // replaced. The size test comes first because it guards Pages[1].
    if (h.Pages.size() < 2 || h.PacketStart[1] < h.Pages[1].Position)
        Refuse(fileName, "the first page holds more than the identification header");
    if (!h.Complete[2] || !h.Packets[2].starts_with(kSetup))
        Refuse(fileName, "the Vorbis setup header is missing or cut short");
    // Everything from the second page up to h.End gives way to the new pages, so foreign pages in
    // that range would be lost, as would audio on the last header page.
    if (h.ForeignPages) Refuse(fileName, "pages of other streams lie between the Vorbis headers");
    if (h.BrokenContinuation) Refuse(fileName, "the Vorbis header pages do not join up");
    if (h.DataAfterLastPacket) Refuse(fileName, "audio begins on the last header page");
    // The new pages get fresh checksums, which would make damaged header bytes look intact.
    for (const TOggPageInfo& p : h.Pages)
        if (!p.ChecksumValid)
            Refuse(fileName, "the header page at offset " + std::to_string(p.Position) +
                                 " has a wrong checksum");

    const std::string packet = make(h.Packets[1]);
    switch (CheckHeaders(h.Packets[0], packet)) {
    case 1:
        Refuse(fileName, "libvorbis does not accept its identification header");
    case 2:
        throw EQFDAudioFile("Cannot write the tags of \"" + fileName +
                            "\": the new comment header is not valid");
    default:
        break;
    }
    const uint32_t first = h.Pages[0].Header.PageNumber + 1;
    const std::vector<std::string> pages =
        Paginate(h.Serial, h.Packets[0], packet, h.Packets[2], first);
    // New last header page number minus the old one. With first = 1, old header pages 1 to 3 and
    // one new page, this is 1 + 1 - 1 - 3 = -2, held modulo 2^32.
    const uint32_t delta =
        first + static_cast<uint32_t>(pages.size()) - 1 - h.Pages.back().Header.PageNumber;

    TFd in;
    if (auto s = OpenRegularFile(fileName, O_RDONLY, in); !s) throw EQFDFileWrite(s.Error);
    // Taken before the replacement, because KeepFileTimes needs the old file's times.
    struct stat old {};
    if (::fstat(in.get(), &old) != 0)
        throw EQFDFileWrite(FileFailure("Cannot read", fileName, errno).Error);
    const int64_t size = old.st_size;
    const TFileStatus s = ReplaceFile(fileName, [&](int fd) -> TFileStatus {
        // Whatever precedes the stream, and the first page, as they are.
        if (auto r =
                CopyRange(in.get(), fd, 0, static_cast<uint64_t>(h.Pages[1].Position), fileName);
            !r)
            return r;
        TBufferedWriter out(fd, fileName);
        for (const std::string& page : pages)
            if (auto r = out.Write(page); !r) return r;
        if (auto r = out.Flush(); !r) return r;
        // With an unchanged page count the later numbers still fit, and no page has to be parsed.
        TFileStatus r =
            delta == 0
                ? CopyRange(in.get(), fd, h.End, static_cast<uint64_t>(size - h.End), fileName)
                : CopyRenumbered(in.get(), fd, h.End, size, h.Serial, delta, fileName);
        if (!r) return r;
        // The times are set last, since a later write would change them again.
        return modifyTime ? TFileStatus{} : KeepFileTimes(fd, old, fileName);
    });
    if (!s) throw EQFDFileWrite(s.Error);
}

} // namespace zelvic
