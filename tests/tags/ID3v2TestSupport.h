/*
 * Builds ID3v2 tags as raw byte strings and runs outside programs on files. Frame bodies go
 * through a frame builder and then Tag, which works out the header size; LoadBytes turns the
 * result into a tag object, and SaveBytes turns an object back into bytes. The process helpers
 * work on paths instead: one makes an untagged audio file, one runs a Python script and one gives
 * a digest of the decoded sound.
 */
#pragma once

// Byte builders and tool runners for the ID3v2 tests.

#include "support/TestSupport.h"
#include "tags/id3v2/ID3v2Tag.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace zelvic::test::id3 {

// Seven bits go into each byte, highest first, so the top bit stays clear: 257 becomes 0, 0, 2, 1.
// Bits above the 28th are dropped.
inline std::string SyncSafe(uint32_t n) {
    return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
}

inline std::string BigEndian(uint32_t n, int bytes = 4) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += char((n >> (8 * i)) & 0xFF);
    return s;
}

// A version 2.3 frame (plain size) or 2.4 frame (sync-safe size).
inline std::string Frame(const std::string& key, const std::string& body, int version = 3,
                         uint8_t formatFlags = 0) {
    return key +
           (version == 4 ? SyncSafe(uint32_t(body.size())) : BigEndian(uint32_t(body.size()))) +
           char(0) + char(formatFlags) + body;
}

// A frame whose size field says size, whatever the body.
inline std::string FrameWithSize(const std::string& key, uint32_t size, const std::string& body) {
    return key + BigEndian(size) + std::string(2, '\0') + body;
}

// A version 2.2 frame has a three-byte size and no flag bytes, so a five-byte body gets 00 00 05.
inline std::string Frame22(const std::string& key, const std::string& body) {
    return key + BigEndian(uint32_t(body.size()), 3) + body;
}

// The tag: header (size = frames + padding) and frames.
inline std::string Tag(int version, const std::string& frames, size_t padding = 0,
                       uint8_t flags = 0) {
    // The size leaves out the ten header bytes; the zero after the version is the revision.
    return std::string("ID3") + char(version) + char(0) + char(flags) +
           SyncSafe(uint32_t(frames.size() + padding)) + frames + std::string(padding, '\0');
}

// Encoding byte 0 and Latin-1 text.
inline std::string Text(const std::string& latin1) {
    return std::string(1, '\0') + latin1;
}

inline std::unique_ptr<TQFDAudioFileID3v2TagClass> LoadBytes(const std::string& bytes) {
    auto tag = std::make_unique<TQFDAudioFileID3v2TagClass>();
    tag->ID3v2TagModes.Include(tmCompatible);
    TQFDMemoryStream s(bytes);
    tag->LoadFromStream(s, "memory", 0, TSeekOrigin::soBeginning);
    return tag;
}

inline std::string SaveBytes(TQFDAudioFileID3v2TagClass& tag) {
    TQFDMemoryStream out;
    tag.SaveToStream(out);
    return out.Data();
}

inline std::string MutagenTool() {
    return std::string(ZELVIC_SOURCE_DIR) + "/tests/tags/mutagen_tool.py";
}

inline ProcessResult Mutagen(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", MutagenTool()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

// One second of sine as MPEG audio without any tag.
inline void MakeMp3(const std::filesystem::path& p) {
    // Version 0 turns the ID3v2 header off, and without the Xing frame the output holds no
    // information frame in front of the audio.
    const auto r = RunProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                               "-i", "sine=frequency=440:duration=1", "-id3v2_version", "0",
                               "-write_xing", "0", p.string()});
    if (r.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + r.err);
}

// MD5 of the decoded audio.
inline std::string DecodedMd5(const std::filesystem::path& p) {
    const auto r = RunProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", p.string(), "-map",
                               "0:a", "-f", "md5", "-"});
    // A failed run returns its error text, so a comparison with a good digest fails and shows the
    // cause.
    return r.exitCode == 0 ? r.out : "ffmpeg failed: " + r.err;
}

} // namespace zelvic::test::id3
