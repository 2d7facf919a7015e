#pragma once

// Small ASF files built byte by byte, for the cases real encoders never write:
// damaged sizes, lying counts, codec lists of several entries, protected files.
#include "tags/TextCodec.h"
#include "tags/asf/ASFGuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic::test::asfbytes {

inline std::string LE(uint64_t v, size_t bytes) {
    std::string out;
    for (size_t i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
    return out;
}

inline std::string Guid(const TASFGuid& g) {
    return std::string(reinterpret_cast<const char*>(g.data()), g.size());
}

// UTF-16LE with a zero character.
inline std::string Utf16z(std::string_view utf8) {
    return text::Utf8ToUtf16LE(utf8) + std::string(2, '\0');
}

// An object; size overrides the stored size when given.
inline std::string Object(const TASFGuid& g, const std::string& body, int64_t size = -1) {
    return Guid(g) + LE(size >= 0 ? uint64_t(size) : 24 + body.size(), 8) + body;
}

// File Properties: durations in 100 ns, preroll in ms, maximum bit rate in bit/s.
inline std::string FileProperties(uint64_t playDuration, uint64_t preroll, uint32_t maxBitrate,
                                  uint64_t fileSize = 0) {
    return Object(asf::kFileProperties, std::string(16, 'i') + LE(fileSize, 8) + LE(0, 8) +
                                            LE(10, 8) + LE(playDuration, 8) + LE(playDuration, 8) +
                                            LE(preroll, 8) + LE(2, 4) + LE(3200, 4) + LE(3200, 4) +
                                            LE(maxBitrate, 4));
}

// averageBytes: the wave format's average bytes per second (0: not given).
inline std::string AudioStream(uint16_t channels, uint32_t sampleRate, uint32_t averageBytes = 0) {
    const std::string format = LE(0x161, 2) + LE(channels, 2) + LE(sampleRate, 4) +
                               LE(averageBytes, 4) + LE(4096, 2) + LE(16, 2) + LE(0, 2);
    return Object(asf::kStreamProperties, Guid(asf::kAudioMedia) + std::string(16, 'e') + LE(0, 8) +
                                              LE(format.size(), 4) + LE(0, 4) + LE(1, 2) +
                                              LE(0, 4) + format);
}

struct TCodecEntry {
    uint16_t Type; // 1 video, 2 audio
    std::string Name, Description;
};
inline std::string CodecList(const std::vector<TCodecEntry>& entries, bool reservedOk = true) {
    std::string body = Guid(reservedOk ? asf::kCodecListReserved : asf::kCodecList);
    body += LE(entries.size(), 4);
    for (const TCodecEntry& e : entries) {
        body += LE(e.Type, 2) + LE(e.Name.size() + 1, 2) + Utf16z(e.Name);
        body += LE(e.Description.size() + 1, 2) + Utf16z(e.Description) + LE(2, 2) + "ab";
    }
    return Object(asf::kCodecList, body);
}

struct TDescriptor {
    std::string Name;
    uint16_t StoredType; // 0 text, 1 bytes, 2 BOOL, 3 DWORD, 4 QWORD, 5 WORD
    std::string Value;   // stored bytes
};
inline std::string ExtendedContent(const std::vector<TDescriptor>& descriptors,
                                   int64_t count = -1) {
    std::string body = LE(count >= 0 ? uint64_t(count) : descriptors.size(), 2);
    for (const TDescriptor& d : descriptors) {
        const std::string name = Utf16z(d.Name);
        body += LE(name.size(), 2) + name + LE(d.StoredType, 2) + LE(d.Value.size(), 2) + d.Value;
    }
    return Object(asf::kExtendedContentDescription, body);
}

// The header object around objects (count overrides the stored count), then a
// data object of dataSize bytes.
inline std::string File(const std::vector<std::string>& objects, int64_t count = -1,
                        size_t dataSize = 100) {
    std::string body;
    for (const std::string& o : objects)
        body += o;
    const std::string data(dataSize, 'D');
    return Guid(asf::kHeaderObject) + LE(30 + body.size(), 8) +
           LE(count >= 0 ? uint64_t(count) : objects.size(), 4) + "\x01\x02" + body +
           Object(asf::kDataObject, std::string(26, 'd') + data);
}

// A stereo 44.1 kHz audio file of 3 s (preroll 1 s) with one codec entry.
inline std::vector<std::string> AudioObjects(const std::string& description = "") {
    return {FileProperties(40'000'000, 1000, 128000), AudioStream(2, 44100, 16000),
            CodecList({{2, "Windows Media Audio 9.2", description}})};
}

} // namespace zelvic::test::asfbytes
