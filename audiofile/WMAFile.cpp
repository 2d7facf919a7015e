/*
 * Reads the stream properties of an ASF file in two stages. TASFPropertyReader walks the objects
 * of the header and keeps what the file properties, the stream properties and the codec list tell.
 * TQFDAudioFileWMAFile runs that reader first, turns its fields into the common properties, and
 * loads the attributes through FManager only when the header proved to be valid audio. The codec
 * description, and after it attributes such as Duration and Bitrate, stand in for values that are
 * still zero at that point.
 */
#include "audiofile/WMAFile.h"

#include "tags/TextCodec.h"
#include "tags/asf/ASFAttribute.h"
#include "tags/asf/ASFGuid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelvic {

namespace {

// A codec list holds one short entry per stream; more is no codec list.
constexpr uint64_t kMaxCodecListSize = 512 * 1024;

// The number written just before word in part ("128" of "128 kbps"), its
// fraction left off; -1 when there is none.
int64_t NumberBefore(std::string_view part, std::string_view word) {
    // The callers have already found word in part, so find cannot return npos here and end is a
    // valid index.
    size_t end = part.find(word);
    while (end > 0 && part[end - 1] == ' ')
        --end;
    size_t begin = end;
    while (begin > 0 &&
           ((part[begin - 1] >= '0' && part[begin - 1] <= '9') || part[begin - 1] == '.'))
        --begin;
    const std::string_view number = part.substr(begin, end - begin);
    // -1 stands for "no digit yet", which keeps a missing number apart from a written 0. "44.1"
    // gives 44, while ".5" stops at the point before any digit and stays -1.
    int64_t value = -1;
    for (const char c : number) {
        if (c == '.') break;
        value = (value < 0 ? 0 : value) * 10 + (c - '0');
        // Checked after each digit, so a long run of digits is given up well before the 64-bit
        // value could overflow.
        if (value > std::numeric_limits<uint32_t>::max()) return -1;
    }
    return value;
}

// Codec descriptions give the rate in whole kHz, so 11, 22 and 44 have to be mapped back to 11025,
// 22050 and 44100. Anything else, including the -1 of NumberBefore, gives 0, which leaves the rate
// open for a later part to fill.
uint32_t SampleRateOfKHz(int64_t khz) {
    switch (khz) {
    case 8:
        return 8000;
    case 11:
        return 11025;
    case 12:
        return 12000;
    case 16:
        return 16000;
    case 22:
        return 22050;
    case 24:
        return 24000;
    case 32:
        return 32000;
    case 44:
        return 44100;
    case 48:
        return 48000;
    default:
        return 0;
    }
}

// The length counts UTF-16 units of two bytes each. The reader is taken by reference, so the
// caller's position moves on behind the text.
std::string Utf16Text(ByteReader& r, uint16_t characters) {
    return text::Trim(DecodeASFString(r.Bytes(uint64_t{characters} * 2)));
}

} // namespace

// Starts from a fresh object so that nothing of an earlier file survives, then checks the header's
// GUID and steps from object to object by their stated sizes. A file too short for the fixed
// header leaves the reader in its reset state.
void TASFPropertyReader::LoadFromStream(TQFDStream& stream) {
    *this = TASFPropertyReader();
    stream.Seek(0, TSeekOrigin::soBeginning);
    std::string start(asf::kHeaderObjectSize, '\0');
    if (stream.Read(start.data(), start.size()) != start.size()) return;
    ByteReader h(start);
    Header.FIDGUID = GuidToText(h.Bytes(16));
    Header.FObjectSize = h.U64LE();
    Header.FHeaderObjects = h.U32LE();
    Header.FReserved1 = h.U8();
    Header.FReserved2 = h.U8();
    FValidFile = IsGuid(start, asf::kHeaderObject);
    if (!FValidFile) return;
    FHeaderSize = Header.FObjectSize;

    // Objects are read within the header and the file; a size that would not
    // move forward or leave them ends the walk.
    const auto end = std::min<uint64_t>(
        Header.FObjectSize, static_cast<uint64_t>(std::max<int64_t>(0, stream.GetSize())));
    uint64_t pos = asf::kHeaderObjectSize;
    // A header smaller than its own fixed part holds no objects.
    for (uint32_t i = 0; i < Header.FHeaderObjects && end >= pos + asf::kObjectHeaderSize; ++i) {
        stream.Seek(static_cast<int64_t>(pos), TSeekOrigin::soBeginning);
        std::string head(asf::kObjectHeaderSize, '\0');
        if (stream.Read(head.data(), head.size()) != head.size()) break;
        TASFFrame frame;
        ByteReader r(head);
        const std::string_view guid = r.Bytes(16);
        frame.FIDGUID = GuidToText(guid);
        frame.FObjectSize = r.U64LE();
        // The lower bound keeps bodySize from wrapping below zero and makes pos advance on every
        // round; the upper one keeps the object inside end. The loop condition guarantees that end
        // - pos cannot wrap either.
        if (frame.FObjectSize < asf::kObjectHeaderSize || frame.FObjectSize > end - pos) break;
        const uint64_t bodySize = frame.FObjectSize - asf::kObjectHeaderSize;
        // Reads on from behind the object's header, where the stream now stands. The limits passed
        // below are the bytes each parser consumes: 80 for the file properties, 66 for the stream
        // properties up to the average byte rate.
        const auto body = [&](uint64_t atMost) {
            return stream.ReadBytes(std::min(bodySize, atMost));
        };
        if (IsGuid(guid, asf::kFileProperties)) {
            const std::string b = body(80);
            ReadFileProperties(ByteReader(b));
        } else if (IsGuid(guid, asf::kStreamProperties)) {
            const std::string b = body(66);
            ReadStreamProperties(ByteReader(b));
        } else if (IsGuid(guid, asf::kCodecList)) {
            const std::string b = body(kMaxCodecListSize);
            ReadCodecList(ByteReader(b));
        } else if (IsGuid(guid, asf::kContentEncryption) ||
                   IsGuid(guid, asf::kExtendedContentEncryption)) {
            // The presence of either object is enough; its body is not read.
            FProtected = true;
        }
        // The next round seeks to pos, so it does not matter how much of the body a parser has
        // read.
        pos += frame.FObjectSize;
    }
    // Without a codec list (it is optional) the audio stream tells the codec type.
    if (!FSawCodecList && FStreamType == GuidToText(asf::kAudioMedia)) FCodecType = ctAudio;
}

void TASFPropertyReader::ReadFileProperties(ByteReader r) {
    r.Skip(16); // file ID
    const uint64_t fileSize = r.U64LE();
    r.Skip(16); // creation date, data packets
    const uint64_t playDuration = r.U64LE();
    r.Skip(8); // send duration
    const uint64_t preroll = r.U64LE();
    r.Skip(12); // flags, packet sizes
    const uint32_t maxBitrate = r.U32LE();
    // The fields are assigned only after this check, so a body that is cut short changes none of
    // them.
    if (r.Failed()) return;
    FFileSize = fileSize;
    FBitrateFull = maxBitrate;
    // The play duration counts units of 100 ns and includes the preroll, which is in milliseconds:
    // 1830000000 and 3000 give 183 - 3 = 180 seconds.
    const double seconds =
        static_cast<double>(playDuration) / 1e7 - static_cast<double>(preroll) / 1000;
    // The range is tested before the cast, because converting a double that does not fit into
    // uint32_t is undefined.
    FDuration = seconds <= 0 ? 0
                : seconds >= std::numeric_limits<uint32_t>::max()
                    ? std::numeric_limits<uint32_t>::max()
                    : static_cast<uint32_t>(RoundHalfEven(seconds));
}

void TASFPropertyReader::ReadStreamProperties(ByteReader r) {
    const std::string_view type = r.Bytes(16);
    if (r.Failed()) return;
    FStreamType = GuidToText(type);
    // The type is kept for any kind of stream, but the bytes that follow are laid out as an audio
    // format only for audio streams.
    if (!IsGuid(type, asf::kAudioMedia)) return;
    r.Skip(16 + 8 + 4 + 4 + 2 + 4); // error correction type ... reserved
    r.Skip(2);                      // format tag
    const uint16_t channels = r.U16LE();
    const uint32_t samplesPerSecond = r.U32LE();
    if (r.Failed()) return;
    FWMAChannelMode = channels == 1 ? wmacmMono : channels == 2 ? wmacmStereo : wmacmUndefined;
    FSampleRate = samplesPerSecond;
    // Read after the other fields are stored, so a body ending here still yields channels and
    // sample rate. The limit keeps the multiplication by 8 from wrapping; 16000 bytes per second
    // become 128000 bit/s.
    const uint32_t bytesPerSecond = r.U32LE();
    if (!r.Failed() && bytesPerSecond <= UINT32_MAX / 8) FAudioBitrate = bytesPerSecond * 8;
}

void TASFPropertyReader::ReadCodecList(ByteReader r) {
    // Set before any check, so even a list that is rejected below turns off the fallback to the
    // stream type in LoadFromStream.
    FSawCodecList = true;
    FValidCodecObject = IsGuid(r.Bytes(16), asf::kCodecListReserved);
    // Only a list with exactly one entry is evaluated; with any other count the codec type, name
    // and description stay as they were.
    if (!FValidCodecObject || r.U32LE() != 1) return;
    const uint16_t type = r.U16LE();
    // The length is read as the argument, before Utf16Text takes the characters, so the order in
    // the data is kept. Name and description need separate statements for the same reason.
    std::string name = Utf16Text(r, r.U16LE());
    std::string description = Utf16Text(r, r.U16LE());
    if (r.Failed()) return;
    FCodecType = type == 1 ? ctVideo : type == 2 ? ctAudio : ctUndefined;
    FCodecName = std::move(name);
    FCodecDescription = std::move(description);
    ReadCodecDescription();
}

// Splits the description at its commas and fills only what is still unset. With nothing known yet,
// "128 kbps, 44 kHz, stereo" gives 128000 bit/s, 44100 Hz and stereo.
void TASFPropertyReader::ReadCodecDescription() {
    std::string_view rest = FCodecDescription;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string part = text::LowerAscii(text::Trim(rest.substr(0, comma)));
        if (FBitrateFull == 0 && part.find("kbps") != std::string::npos) {
            // The description counts in kbit/s, the field in bit/s.
            if (const int64_t kbps = NumberBefore(part, "kbps"); kbps > 0)
                FBitrateFull = static_cast<uint32_t>(
                    std::min<int64_t>(kbps * 1000, std::numeric_limits<uint32_t>::max()));
        } else if (FSampleRate == 0 && part.find("khz") != std::string::npos) {
            FSampleRate = SampleRateOfKHz(NumberBefore(part, "khz"));
        } else if (FWMAChannelMode == wmacmUndefined) {
            if (part == "stereo") FWMAChannelMode = wmacmStereo;
            if (part == "mono") FWMAChannelMode = wmacmMono;
        }
        // The last part has no comma behind it; leaving here also keeps comma + 1 from wrapping
        // round to 0.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
}

void TQFDAudioFileWMAFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                          int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    FFileSize = static_cast<uint64_t>(stream.GetSize());
    FExists = true;
    FProfileName = "WMA (Unknown Profile)";
    FVersion = "WMA (Unknown Version)";
    FIsVBR = false;
    FBitsPerSample = 0;
    FAttributesRead = false;

    FReader.LoadFromStream(stream);
    // The file size stays the stream's: the header's is 0 in broadcast files,
    // and taggers that grow the header often leave it as it was.
    FChannels = FReader.FWMAChannelMode == wmacmMono     ? 1
                : FReader.FWMAChannelMode == wmacmStereo ? 2
                                                         : 0;
    // A video codec, or a header without a usable codec type, makes the file invalid here even
    // though its objects could be read.
    FValid = FReader.FValidFile && FReader.FCodecType == ctAudio;
    FDuration = FReader.FDuration;
    // The stream's own average, as other readers show it: the file's maximum is far
    // above it for WMA Pro and variable-rate files.
    FBitrate = (FReader.FAudioBitrate ? FReader.FAudioBitrate : FReader.FBitrateFull) / 1000;
    FSampleRate = FReader.FSampleRate;
    FProfileName = FReader.FCodecName;
    // The properties set so far are kept for an invalid file, but FAttributesRead stays false.
    if (!FValid) return;

    FManager.ReadStream(stream, fileName);
    FAttributesRead = true;
    // A failure while loading the attributes withdraws the validity that the header alone had
    // given.
    FValid = !FManager.ErrorDuringLoad();
    const auto* codec = FManager.GetAttributeByName("WM/Codec");
    if (FProfileName.empty())
        FProfileName =
            codec && !codec->StringContent.empty() ? codec->StringContent : "WMA (Unknown Profile)";
    if (const auto* sdk = FManager.GetAttributeByName("WMFSDKVersion"))
        FVersion = "WMA (" + sdk->StringContent + ")";
    if (FDuration == 0)
        if (const auto* d = FManager.GetAttributeByName("Duration"))
            FDuration = static_cast<uint32_t>(std::max(0, d->IntegerContent));
    // The division above drops the fraction, so a rate below 1000 bit/s also counts as 0 and
    // reaches this fallback. A negative attribute value is taken as 0.
    if (FBitrate == 0)
        if (const auto* b = FManager.GetAttributeByName("Bitrate"))
            FBitrate = static_cast<uint32_t>(std::max(0, b->IntegerContent / 1000));
    if (const auto* vbr = FManager.GetAttributeByName("IsVBR")) FIsVBR = vbr->BooleanContent;
}

} // namespace zelvic
