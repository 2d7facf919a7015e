/*
 * Decodes the four-byte header of an MPEG audio frame and the Xing/Info, VBRI and LAME headers
 * that may follow it, checks frame CRCs and renders the three tags as XML lines. DecodeFrameHeader
 * has to run first: it leaves the reader just behind the header and sets h_id, h_mode and
 * FPadding, from which DecodeXingHeader derives where to look. That one in turn leaves the reader
 * where DecodeLAMETag starts reading. Results travel in the TMPEGFrame the caller passes along,
 * and the XML writers go by its FIsXing, FIsVBRI and FIsLAME flags.
 */
#include "analysis/MPEGFrame.h"

#include "audiofile/MPEGHeader.h"
#include "base/XmlEscape.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace zelvic {

namespace {

uint32_t SamplesPerFrame(uint8_t version, uint8_t layer) {
    if (version == verMPEG_Reserved) return 0;
    switch (layer) {
    case layLayer1:
        return 384;
    case layLayer2:
        return 1152;
    case layLayer3:
        return version == verMPEG_1 ? 1152 : 576;
    default:
        return 0;
    }
}

// Goes through unsigned char because std::tolower is undefined for the negative values that bytes
// above 0x7F have where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const char* YesNo(bool v) {
    return v ? "yes" : "no";
}

// Inserts the string as it is, so text taken from the stream has to come through Text, which
// escapes it first.
std::string Value(const char* element, const std::string& escaped) {
    return std::string("<") + element + " value=\"" + escaped + "\"/>";
}

std::string Value(const char* element, uint64_t number) {
    return Value(element, std::to_string(number));
}

std::string Text(const char* element, std::string_view text) {
    return Value(element, XmlEscape(text));
}

// Reads bits, most significant first; past the end it reads zeros and fails.
class TBitReader {
  public:
    explicit TBitReader(std::string_view bytes) : FBytes(bytes) {}
    uint32_t Read(unsigned count) {
        uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i, ++FBit) {
            const size_t byte = FBit / 8;
            if (byte >= FBytes.size()) {
                // The position still advances, so Bits counts what was asked for, not what was
                // there. The failure sticks, which lets a caller check Failed once after a whole
                // run of reads.
                FFailed = true;
                v <<= 1;
                continue;
            }
            v = (v << 1) | ((static_cast<uint8_t>(FBytes[byte]) >> (7 - FBit % 8)) & 1);
        }
        return v;
    }
    size_t Bits() const { return FBit; }
    bool Failed() const { return FFailed; }

  private:
    std::string_view FBytes;
    size_t FBit = 0;
    bool FFailed = false;
};

// CRC-16 with the polynomial x^16 + x^15 + x^2 + 1 over bits, most significant
// first: whole bytes through a table (every protected frame is checked), the
// bits left over one by one.
constexpr std::array<uint16_t, 256> kCRC16Table = [] {
    std::array<uint16_t, 256> table{};
    // Each entry is the register after byte b has passed through it: b = 1 reaches the top bit
    // after seven shifts, and the eighth gives table[1] = 0x8005.
    for (unsigned b = 0; b < 256; ++b) {
        auto crc = static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        table[b] = crc;
    }
    return table;
}();

// Continues from crc, so separate pieces can be fed in several calls. bits must not exceed
// bytes.size() * 8; the caller has to check that.
uint16_t CRC16(uint16_t crc, std::string_view bytes, size_t bits) {
    size_t i = 0;
    for (; i + 8 <= bits; i += 8)
        crc = static_cast<uint16_t>(
            (crc << 8) ^ kCRC16Table[((crc >> 8) ^ static_cast<uint8_t>(bytes[i / 8])) & 0xFF]);
    for (; i < bits; ++i) {
        const unsigned bit = (static_cast<uint8_t>(bytes[i / 8]) >> (7 - i % 8)) & 1;
        const bool top = ((crc >> 15) & 1) != bit;
        crc = static_cast<uint16_t>(crc << 1);
        if (top) crc ^= 0x8005;
    }
    return crc;
}

// Layer II bit allocation: bits of the allocation field per subband, by the
// tables of the standard. Empty for a combination it has no table for.
std::vector<uint8_t> LayerIIAllocationBits(const TMPEGFrame& f) {
    // Expands runs of subband count and field width: {{2, 4}, {6, 3}} becomes eight entries, two
    // of 4 and six of 3. The size of the result is the number of subbands coded.
    auto run = [](std::initializer_list<std::pair<int, uint8_t>> parts) {
        std::vector<uint8_t> bits;
        for (const auto& [count, width] : parts)
            bits.insert(bits.end(), static_cast<size_t>(count), width);
        return bits;
    };
    if (f.FMPEGVersion != verMPEG_1) return run({{4, 4}, {7, 3}, {19, 2}});
    if (f.FBitrate == 0) return {};
    // The table depends on the bitrate per channel: 192 kbit/s in stereo is 96, which gives 30
    // subbands at 44100 Hz but 27 at 48000 Hz, so the 48000 Hz test has to come first.
    const uint32_t perChannel = f.h_mode == 3 ? f.FBitrate : f.FBitrate / 2;
    if ((f.FSampleRate == 48000 && perChannel >= 56) || (perChannel >= 56 && perChannel <= 80))
        return run({{11, 4}, {12, 3}, {4, 2}});
    if (perChannel >= 96) return run({{11, 4}, {12, 3}, {7, 2}});
    if (f.FSampleRate != 32000) return run({{2, 4}, {6, 3}});
    return run({{2, 4}, {10, 3}});
}

} // namespace

// Needs a frame already filled by DecodeFrameHeader. It first works out how many bits behind the
// stored CRC are protected, then runs the CRC over them. An empty result means no verdict, not a
// mismatch.
std::optional<bool> CheckFrameCRC(const TMPEGFrame& f, std::string_view bytes) {
    if (!f.FIsValid || !f.FCRCProtected || bytes.size() < 6) return std::nullopt;
    const int channels = f.h_mode == 3 ? 1 : 2;
    // Subbands from which joint stereo codes the channels together.
    const auto bound = [&](int subbands) {
        // The two mode extension bits in header byte 3 give 4, 8, 12 or 16. The minimum matters
        // for Layer II tables of 8 or 12 subbands, which a larger bound would overrun.
        return f.h_mode == 1
                   ? std::min(subbands, 4 + 4 * ((static_cast<uint8_t>(bytes[3]) >> 4) & 3))
                   : subbands;
    };
    const std::string_view data = bytes.substr(6);
    size_t bits = 0;
    switch (f.FMPEGLayer) {
    case layLayer3: {
        const size_t side =
            f.FMPEGVersion == verMPEG_1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
        bits = side * 8;
        break;
    }
    case layLayer1: {
        const int b = bound(32);
        // Four bits per channel below the bound, four shared by both above it: two channels with a
        // bound of 4 give 4 * (8 + 28) = 144 bits.
        bits = size_t(4) * size_t(b * channels + (32 - b));
        break;
    }
    case layLayer2: {
        const std::vector<uint8_t> widths = LayerIIAllocationBits(f);
        if (widths.empty()) return std::nullopt;
        const int limit = static_cast<int>(widths.size());
        const int b = bound(limit);
        // The protected length depends on the content here: the allocation fields must be read to
        // know which subbands have selection bits.
        TBitReader r(data);
        std::vector<uint32_t> allocation(size_t(limit) * 2, 0);
        for (int sb = 0; sb < limit; ++sb)
            for (int ch = 0; ch < (sb < b ? channels : 1); ++ch) {
                const uint32_t a = r.Read(widths[size_t(sb)]);
                allocation[size_t(sb) * 2 + size_t(ch)] = a;
                // A shared allocation counts for both channels, as the selection bits below are
                // still stored for each of them.
                if (sb >= b) allocation[size_t(sb) * 2 + 1] = a;
            }
        for (int sb = 0; sb < limit; ++sb)
            for (int ch = 0; ch < channels; ++ch)
                if (allocation[size_t(sb) * 2 + size_t(ch)]) r.Read(2);
        if (r.Failed()) return std::nullopt;
        bits = r.Bits();
        break;
    }
    default:
        return std::nullopt;
    }
    if (data.size() * 8 < bits) return std::nullopt;
    uint16_t crc = CRC16(0xFFFF, bytes.substr(2, 2), 16);
    crc = CRC16(crc, data, bits);
    const auto stored = static_cast<uint16_t>((static_cast<uint8_t>(bytes[4]) << 8) |
                                              static_cast<uint8_t>(bytes[5]));
    return crc == stored;
}

// Bit 7 is the sign, the rest a magnitude in steps of 1.5 dB: 0x83 gives "-4.5 dB". 0x80 is a
// negative zero and prints without the sign.
std::string LAMEGainText(uint8_t value) {
    char text[32];
    const double gain = (value & 0x7F) * 1.5;
    const bool negative = (value & 0x80) != 0 && value != 0x80;
    std::snprintf(text, sizeof text, negative ? "-%g dB" : "%g dB", gain);
    return text;
}

// The frame may still hold the previous header: FOffset and FIsXing are renewed on each call, the
// other header fields only if the four bytes differ or the last header was not valid.
void DecodeFrameHeader(TMPEGFrame& frame, ByteReader& data) {
    frame.FOffset = data.Position();
    frame.FIsXing = false;
    const std::string_view b = data.Bytes(4);
    if (b.size() < 4) {
        frame.FIsValid = false;
        // all_of is true for an empty range, so the exact end of the data counts as blank too.
        frame.FIsBlank = std::all_of(b.begin(), b.end(), [](char c) { return c == 0; });
        return;
    }
    const auto b0 = static_cast<uint8_t>(b[0]), b1 = static_cast<uint8_t>(b[1]),
               b2 = static_cast<uint8_t>(b[2]), b3 = static_cast<uint8_t>(b[3]);
    const uint32_t raw = RawFrameHeader(b.data());
    // Most frames of a stream repeat the header before them: what it says is known.
    if (frame.FIsValid && raw == frame.FRawHeader) return;
    frame.FRawHeader = raw;
    frame.FIsValid = b0 == 0xFF && b1 >= 0xE0;
    frame.FIsBlank = (b0 | b1 | b2 | b3) == 0;
    if (!frame.FIsValid) return;

    const TMPEGFrameData h = mpeg::DecodeHeader(b);
    frame.FMPEGVersion = static_cast<TMPEGVersion>(h.VersionID);
    frame.FMPEGLayer = static_cast<TMPEGLayer>(h.LayerID);
    frame.FCRCProtected = h.ProtectionBit;
    frame.FBitrate = mpeg::Bitrate(h);
    frame.FSampleRate = mpeg::SampleRate(h);
    frame.FPadding = h.PaddingBit;
    frame.FPrivate = h.PrivateBit;
    frame.FStereo = h.ModeID == 1;
    frame.FJointStereo = h.ModeExtensionID == 1;
    frame.FCopyright = h.CopyrightBit;
    frame.FOriginal = h.OriginalBit;
    frame.FEmphasis = h.EmphasisID;
    frame.h_id = h.VersionID & 1;
    frame.h_mode = h.ModeID;
    // Has to come before the divisions by the sample rate. Clearing FIsValid also keeps the
    // shortcut above from accepting the same header next time.
    if (frame.FSampleRate == 0) {
        frame.FIsValid = false;
        return;
    }
    frame.FSamplesPerFrame = SamplesPerFrame(h.VersionID, h.LayerID);
    if (frame.FMPEGLayer == layLayer1)
        // Layer I frames are made of whole four-byte slots.
        frame.FFrameLength = double(uint64_t(frame.FBitrate) * 12000 / frame.FSampleRate * 4) +
                             (frame.FPadding ? 4 : 0);
    else
        frame.FFrameLength = double(frame.FSamplesPerFrame) * frame.FBitrate * 1000.0 /
                                 (double(frame.FSampleRate) * 8) +
                             (frame.FPadding ? 1 : 0);
    frame.FFrameTime = double(frame.FSamplesPerFrame) * 1000.0 / frame.FSampleRate;
}

void DecodeVBRIHeader(TMPEGFrame& frame, ByteReader& data) {
    const size_t start = data.Position();
    // Peeks through a copy, so that DecodeXingHeader can still measure its offsets from the end of
    // the frame header.
    ByteReader r = data;
    r.Skip(32);
    if (r.Bytes(4) == "VBRI") {
        frame.FIsVBRI = true;
        frame.FVBRIVersion = r.U16BE();
        frame.FVBRIDelay = r.U16BE();
        frame.FVBRIQuality = r.U16BE();
        frame.FVBRIBytes = r.U32BE();
        frame.FVBRIFrames = r.U32BE();
        frame.FVBRITocEntries = r.U16BE();
        frame.FVBRIScale = r.U16BE();
        frame.FVBRISizePerEntry = r.U16BE();
        frame.FVBRIFramesPerEntry = r.U16BE();
        // 100 entries of 2 bytes make 200. The cast keeps the product of two 16-bit values from
        // overflowing int.
        frame.FVBRITOCSize = uint32_t(frame.FVBRITocEntries) * frame.FVBRISizePerEntry;
    }
    data.Seek(start);
}

void DecodeXingHeader(TMPEGFrame& frame, ByteReader& data) {
    const size_t headerEnd = data.Position();
    const bool mono = frame.h_mode == 3;
    if (frame.h_id == 1)
        frame.FExpectedXingOffset = mono ? 17 : 32;
    else
        frame.FExpectedXingOffset = mono ? 9 : 17;
    const size_t pad = frame.FPadding ? 1 : 0;
    // Tests one place without moving data. It also sets FIsInfo, so the search has to stop at the
    // first hit: a further probe would overwrite it.
    auto idAt = [&](size_t offset) {
        ByteReader r = data;
        r.Skip(offset);
        const std::string_view id = r.Bytes(4);
        frame.FIsInfo = id == "Info";
        return id == "Xing" || id == "Info";
    };
    size_t found = 0;
    bool hit = false;
    if (idAt(frame.FExpectedXingOffset + pad)) {
        found = frame.FExpectedXingOffset + pad;
        hit = true;
    } else if (pad && idAt(frame.FExpectedXingOffset)) {
        // Encoders put the header behind the side information whatever the
        // padding bit says; that place is not a fault.
        found = frame.FExpectedXingOffset;
        hit = true;
    } else {
        // A header at an offset that belongs to another version or channel mode is still accepted,
        // but marked as misplaced. With padding the places tried are 10, 18 and 33.
        for (const size_t offset : {size_t(9), size_t(17), size_t(32)}) {
            if (idAt(offset + pad)) {
                found = offset + pad;
                hit = true;
                frame.FErrorInXingHeader = true;
                break;
            }
        }
    }
    if (!hit) {
        data.Seek(headerEnd);
        return;
    }
    frame.FIsXing = true;
    data.Seek(headerEnd + found + 4);
    const uint32_t flags = data.U32BE();
    frame.FXINGFlags = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
    // The optional fields keep this order and take no room when their flag is clear, so each read
    // depends on those before it. With all four the header takes 4 + 4 + 4 + 4 + 100 + 4 = 120
    // bytes.
    if (frame.FXINGFlags.Frames) frame.FXingFrames = data.U32BE();
    if (frame.FXINGFlags.Bytes) frame.FXingBytes = data.U32BE();
    if (frame.FXINGFlags.TOC) {
        const std::string_view toc = data.Bytes(100);
        std::copy(toc.begin(), toc.end(), frame.FXingToc.begin());
    }
    if (frame.FXINGFlags.Quality) frame.FXingQuality = data.U32BE();
    frame.FXingEndPos = data.Position();
}

// Reads 36 bytes in strict sequence; parts not used are skipped, or the later fields would shift.
// When the name does not match, FLAMEString still keeps the bytes read, so only FIsLAME tells
// whether there is a tag.
void DecodeLAMETag(TMPEGFrame& frame, ByteReader& data) {
    const size_t start = data.Position();
    frame.FLAMEString = std::string(data.Bytes(9));
    const std::string lower = Lower(frame.FLAMEString);
    frame.FIsLAME =
        lower.find("lame") != std::string::npos || lower.find("gogo") != std::string::npos;
    if (!frame.FIsLAME) {
        data.Seek(start);
        return;
    }
    const uint8_t revision = data.U8();
    switch (revision >> 4) {
    case 0:
        frame.FLameTagRevision = "rev0";
        break;
    case 1:
        frame.FLameTagRevision = "rev1";
        break;
    case 15:
        frame.FLameTagRevision = "reserved";
        break;
    default:
        frame.FLameTagRevision = "unknown";
    }
    static constexpr const char* kMethods[] = {"abr", "vbr old / vbr rh", "vbr mtrh", "vbr mt"};
    // The table begins at method 2, so 4 picks kMethods[2], "vbr mtrh". Values outside 2 to 5 have
    // no entry and become "unknown".
    const int method = revision & 0x0F;
    frame.FLameVBRMethod = method >= 2 && method <= 5 ? kMethods[method - 2] : "unknown";
    frame.FLameIsABR = method == 2;
    frame.FLameLowpass = data.U8() * 100u;
    data.Skip(8); // replay gain
    const uint8_t flags = data.U8();
    frame.FLame_nspsytune = (flags & 0x10) != 0;
    frame.FLame_nssafejoint = (flags & 0x20) != 0;
    frame.FLame_nogap_continued = (flags & 0x40) != 0;
    frame.FLame_nogap_continuation = (flags & 0x80) != 0;
    frame.FLameATH = flags & 0x0F;
    frame.FLameMinimumBitrate = data.U8();
    // Two 12-bit numbers share three bytes: 0x240480 splits into a delay of 576 and a padding of
    // 1152 samples.
    const uint32_t delays = data.U24BE();
    frame.FLameEncoderDelay = delays >> 12;
    frame.FLamePaddedSamples = delays & 0xFFF;
    // From the low end: two bits of noise shaping, three of stereo mode, the unwise flag, two of
    // input frequency. 0x4D gives 1, "joint", false and "44.1 khz".
    const uint8_t misc = data.U8();
    frame.FLameNoiseShaping = misc & 3;
    static constexpr const char* kStereoModes[] = {
        "mono", "stereo", "dual", "joint", "force", "auto", "intensity", "unidentified/different"};
    frame.FLameStereoMode = kStereoModes[(misc >> 2) & 7];
    frame.FLameUnwiseSettings = (misc & 0x20) != 0;
    static constexpr const char* kInputFreqs[] = {"32kHz or smaller", "44.1 khz", "48 kHz",
                                                  "higher than 48 kHz"};
    frame.FLameInputFreq = kInputFreqs[misc >> 6];
    frame.FLameGain = LAMEGainText(data.U8());
    const uint16_t preset = data.U16BE();
    switch ((preset >> 11) & 7) {
    case 1:
        frame.FLameSurroundInfo = "DPL encoding";
        break;
    case 2:
        frame.FLameSurroundInfo = "DPL2 encoding";
        break;
    case 3:
        frame.FLameSurroundInfo = "Ambisonic encoding";
        break;
    default:
        frame.FLameSurroundInfo = "no surround info";
    }
    frame.FLamePreset = preset & 0x7FF;
    frame.FLameLength = data.U32BE();
    data.Skip(4); // music CRC and tag CRC
}

void WriteLAMETagXML(const TMPEGFrame& f, std::vector<std::string>& lines) {
    if (!f.FIsLAME) return;
    lines.push_back("<lame-tag>");
    lines.push_back(Text("version", f.FLAMEString));
    lines.push_back(Text("tag-revision", f.FLameTagRevision));
    lines.push_back(Text("vbr-method", f.FLameVBRMethod));
    lines.push_back(Value("lowpass", f.FLameLowpass));
    lines.push_back(Value("nspsytune", YesNo(f.FLame_nspsytune)));
    lines.push_back(Value("nssafejoint", YesNo(f.FLame_nssafejoint)));
    lines.push_back(Value("nogap-continued", YesNo(f.FLame_nogap_continued)));
    lines.push_back(Value("nogap-continuation", YesNo(f.FLame_nogap_continuation)));
    lines.push_back(Value("ath", f.FLameATH));
    // is-abr is written as -1 or 0, not as yes or no like the other flags.
    lines.push_back("<minimum-bitrate value=\"" + std::to_string(f.FLameMinimumBitrate) +
                    "\" is-abr=\"" + (f.FLameIsABR ? "-1" : "0") + "\"/>");
    lines.push_back(Value("encoder-delay", f.FLameEncoderDelay));
    lines.push_back(Value("padded-samples", f.FLamePaddedSamples));
    lines.push_back(Value("noise-shaping", f.FLameNoiseShaping));
    lines.push_back(Text("stereo-mode", f.FLameStereoMode));
    lines.push_back(Value("unwise", YesNo(f.FLameUnwiseSettings)));
    lines.push_back(Text("input-freq", f.FLameInputFreq));
    lines.push_back(Text("gain", f.FLameGain));
    lines.push_back(Text("surround", f.FLameSurroundInfo));
    lines.push_back("</lame-tag>");
}

// Fields whose flag was clear are left out, so a missing count cannot be taken for 0. Of the table
// only its presence is reported.
void WriteXingTagXML(const TMPEGFrame& f, std::vector<std::string>& lines) {
    if (!f.FIsXing) return;
    lines.push_back("<xing-tag>");
    if (f.FXINGFlags.Frames) lines.push_back(Value("frames", f.FXingFrames));
    if (f.FXINGFlags.Bytes) lines.push_back(Value("bytes", f.FXingBytes));
    if (f.FXINGFlags.TOC) lines.push_back("<toc/>");
    if (f.FXINGFlags.Quality) lines.push_back(Value("quality", f.FXingQuality));
    lines.push_back("</xing-tag>");
}

// A VBRI header has no optional fields, so nothing is tested one by one. FVBRIDelay is decoded but
// not reported.
void WriteVBRITagXML(const TMPEGFrame& f, std::vector<std::string>& lines) {
    if (!f.FIsVBRI) return;
    lines.push_back("<vbri-tag>");
    lines.push_back(Value("version", f.FVBRIVersion));
    lines.push_back(Value("quality", f.FVBRIQuality));
    lines.push_back(Value("bytes", f.FVBRIBytes));
    lines.push_back(Value("frames", f.FVBRIFrames));
    lines.push_back(Value("toc-entries", f.FVBRITocEntries));
    lines.push_back(Value("scale", f.FVBRIScale));
    lines.push_back(Value("size", f.FVBRISizePerEntry));
    lines.push_back(Value("frames-per-entry", f.FVBRIFramesPerEntry));
    lines.push_back(Value("toc-size", f.FVBRITOCSize));
    lines.push_back("</vbri-tag>");
}

} // namespace zelvic
