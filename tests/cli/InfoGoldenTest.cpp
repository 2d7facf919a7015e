// zelvic info against stored reference output: every change of what the command
// prints shows up as a diff of tests/data/info/ in review. The fixtures are made
// here with the real encoders and mutagen. After an intended change, rewrite the
// references with ZELVIC_UPDATE_GOLDEN=1 and read the diff.
#include "support/TestSupport.h"
#include "support/WMATestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// A folder in the source tree, not a temporary one: an update run writes its new references here.
const fs::path kReferenceDir = fs::path(ZELVIC_TESTDATA_DIR) / "info";

// Everything the reference depends on but the program's own work is fixed here:
// a two-second tone, lame at 128 kbit/s CBR, mutagen with fixed padding.
class InfoGolden : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so equal file names in two tests do
    // not collide.
    TempDir home;

    // The WAV name is the full MP3 name plus its own ending, so "v24 utf8.mp3" is made from "v24
    // utf8.mp3.wav", which is removed afterwards. ASSERT macros work only in functions returning
    // void, so failures here are recorded with EXPECT and the path is returned regardless.
    fs::path Tone(const std::string& name) {
        const fs::path wav = home / (name + ".wav"), mp3 = home / name;
        const auto made = RunProcess({"ffmpeg", "-v", "error", "-bitexact", "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=2", "-ac", "2", wav.string()});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        EXPECT_EQ(RunProcess({"lame", "--quiet", "-b", "128", wav.string(), mp3.string()}).exitCode,
                  0);
        fs::remove(wav);
        return mp3;
    }

    // The version is the minor number of ID3v2, and the encoding is the ID3 text encoding byte: 0
    // for Latin-1, 1 for UTF-16, 3 for UTF-8. A failed ASSERT leaves only this helper; the calling
    // test goes on to its comparison.
    void Mutagen(const fs::path& file, const std::string& version, const std::string& encoding) {
        const auto r =
            RunProcess({"/usr/bin/python3",
                        (fs::path(ZELVIC_SOURCE_DIR) / "tests/tags/mutagen_tool.py").string(),
                        "write", file.string(), version, encoding});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // Unlike the MP3 helper, this one keeps the WAV, because several encoders read the same file.
    fs::path Wave(const std::string& name) {
        const fs::path wav = home / name;
        const auto made = RunProcess({"ffmpeg", "-v", "error", "-bitexact", "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=2", "-ac", "2", wav.string()});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return wav;
    }

    // The first element is the program and is also used in the failure message, so the list must
    // not be empty.
    void Encode(const std::vector<std::string>& argv) {
        const auto r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
    }

    void ApeTag(const fs::path& file, const std::string& kind = "write") {
        const auto r = RunProcess(
            {"/usr/bin/python3", (fs::path(ZELVIC_SOURCE_DIR) / "tests/tags/ape_tool.py").string(),
             kind, file.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // Runs zelvic info with the temporary folder's name replaced, so that the
    // output does not depend on where the test ran.
    std::string Info(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZelvicExe().string(), "info"};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult r = RunProcess(argv, {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                                  "HOME=" + home.path().string(),
                                                  "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
        // Exit code and both streams go into one text, so a message that moves from one stream to
        // the other, or a changed exit code, also breaks the reference.
        std::string all = "exit " + std::to_string(r.exitCode) + "\n--- stdout\n" + r.out +
                          "--- stderr\n" + r.err;
        const std::string dir = home.path().string();
        // Each search starts again from the beginning. The loop ends because the replacement "DIR"
        // does not itself contain the folder's path.
        for (size_t at; (at = all.find(dir)) != std::string::npos;)
            all.replace(at, dir.size(), "DIR");
        return WithoutEncoderVersions(all);
    }

    // The encoders name their version in the files they write; a Debian update of one
    // must not fail the references while the program prints the same.
    static std::string WithoutEncoderVersions(std::string text) {
        // Static, so the patterns are compiled once. The number is required in each: "LAME" with
        // digits behind it, with or without a space, becomes "LAME VERSION", while the bare word
        // stays as it is.
        static const std::pair<std::regex, const char*> kVersions[] = {
            {std::regex(R"(LAME ?[0-9]+(\.[0-9]+)*[a-z]?)"), "LAME VERSION"},
            {std::regex(R"(libFLAC [0-9]+(\.[0-9]+)* [0-9]{8})"), "libFLAC VERSION"},
            {std::regex(R"(libVorbis I [0-9]{8})"), "libVorbis I VERSION"},
        };
        for (const auto& [pattern, replacement] : kVersions)
            text = std::regex_replace(text, pattern, replacement);
        return text;
    }

    // In update mode the text is written and nothing is compared, so such a run passes whatever
    // the command printed.
    void ExpectReference(const std::string& name, const std::string& actual) {
        const fs::path file = kReferenceDir / name;
        // Only the presence of the variable counts: an empty value or 0 also switches to
        // rewriting.
        if (std::getenv("ZELVIC_UPDATE_GOLDEN")) {
            fs::create_directories(kReferenceDir);
            WriteFile(file, actual);
            return;
        }
        ASSERT_TRUE(fs::exists(file)) << file << " is missing; run with ZELVIC_UPDATE_GOLDEN=1";
        EXPECT_EQ(ReadFile(file), actual) << "zelvic info output differs from " << file;
    }

    // Each case has two references from two separate runs over the same files: "id3v2" is compared
    // with id3v2.txt and id3v2.json. A missing text reference does not keep the JSON one from
    // being checked.
    void Check(const std::string& name, const std::vector<std::string>& files) {
        std::vector<std::string> json = {"--json"};
        json.insert(json.end(), files.begin(), files.end());
        ExpectReference(name + ".txt", Info(files));
        ExpectReference(name + ".json", Info(json));
    }
};

// Lyrics3 v2.00 fields in front of an ID3v1.1 tag, as hand-written bytes.
std::string Lyrics3AndID3v1() {
    // A field is a three-letter name, a length of five digits and the text, so this one holds the
    // two characters "10". The loop below builds the others alike: the 13 characters of the title
    // give "ETT00013Lyrics3 title".
    std::string fields = "IND00002"
                         "10";
    for (const auto& [id, text] :
         std::vector<std::pair<std::string, std::string>>{{"ETT", "Lyrics3 title"},
                                                          {"EAR", "Lyrics3 artist"},
                                                          {"LYR", "[00:01]la la\r\nla"},
                                                          {"INF", "Lyrics3 comment"},
                                                          {"IMG", "cover.jpg||front||[00:00]"}}) {
        // Five digits and the closing zero byte fill the buffer; a text of 100000 bytes or more
        // would have its length cut short.
        char size[6];
        std::snprintf(size, sizeof size, "%05zu", text.size());
        fields += id + size + text;
    }
    // The size counts from LYRICSBEGIN to the end of the last field, but neither its own six
    // digits nor the end marker. Here that is 11 + 133 = 144 bytes, written as "000144". A reader
    // finds the start by going back this far from the digits, so it must follow any change to the
    // fields.
    const std::string body = "LYRICSBEGIN" + fields;
    char size[7];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    std::string v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, 8, "v1 title");
    v1.replace(63, 8, "v1 album");
    v1.replace(93, 4, "1999");
    v1.replace(97, 10, "v1 comment");
    // The comment ends well before byte 125, which stays zero. In ID3v1.1 that zero marks byte 126
    // as the track number, here 7; the last byte is the genre index.
    v1[126] = 7;
    v1[127] = 17;
    return body + size + "LYRICS200" + v1;
}

} // namespace

TEST_F(InfoGolden, ID3v2Versions) {
    const fs::path v23 = Tone("v23 utf16.mp3"), v24 = Tone("v24 utf8.mp3"),
                   latin = Tone("v23 latin1.mp3");
    // The three calls cover UTF-16 in version 2.3, UTF-8 in version 2.4 and Latin-1 in version
    // 2.3, so the reference shows the same kind of tag in each of these encodings.
    Mutagen(v23, "3", "1");
    Mutagen(v24, "4", "3");
    Mutagen(latin, "3", "0");
    Check("id3v2", {v23.string(), v24.string(), latin.string()});
}

TEST_F(InfoGolden, TagsAtTheEnd) {
    const fs::path mp3 = Tone("end tags.mp3");
    // The block has to be the last thing in the file, because ID3v1 is looked for in the final 128
    // bytes and Lyrics3 directly in front of it.
    WriteFile(mp3, ReadFile(mp3) + Lyrics3AndID3v1());
    Check("end-tags", {mp3.string()});
}

TEST_F(InfoGolden, FLACAndOggVorbis) {
    const fs::path wav = home / "tone.wav", flac = home / "tagged.flac", ogg = home / "tagged.ogg";
    const auto made = RunProcess({"ffmpeg", "-v", "error", "-bitexact", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=2", "-ac", "2", wav.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(RunProcess({"flac", "--silent", "-o", flac.string(), wav.string()}).exitCode, 0);
    // The fixed serial number matters: oggenc otherwise picks a random one, and the file would
    // differ from run to run.
    ASSERT_EQ(
        RunProcess({"oggenc", "--quiet", "-s", "1", "-o", ogg.string(), wav.string()}).exitCode, 0);
    fs::remove(wav);
    // Both files get their tags from the same script and mode, so differences between them in the
    // reference come from the container or the encoder.
    for (const fs::path& f : {flac, ogg}) {
        const auto r =
            RunProcess({"/usr/bin/python3",
                        (fs::path(ZELVIC_SOURCE_DIR) / "tests/tags/vorbis_tool.py").string(),
                        "sample", f.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    Check("vorbis", {flac.string(), ogg.string()});
}

TEST_F(InfoGolden, MP4AndWAV) {
    const fs::path m4a = home / "tagged.m4a", wav = home / "info.wav";
    // These flags act on the output file, so they must stand after the input and before the output
    // name, which is why the name is pushed last. They keep FFmpeg's version strings out of the
    // file.
    const std::vector<std::string> bitexact = {"-fflags", "+bitexact", "-flags:a", "+bitexact"};
    std::vector<std::string> argv = {
        "ffmpeg", "-v", "error", "-f",  "lavfi", "-i",  "sine=frequency=440:duration=2",
        "-ac",    "2",  "-c:a",  "aac", "-b:a",  "128k"};
    argv.insert(argv.end(), bitexact.begin(), bitexact.end());
    argv.push_back(m4a.string());
    ASSERT_EQ(RunProcess(argv).exitCode, 0);
    const auto tagged = RunProcess(
        {"/usr/bin/python3", (fs::path(ZELVIC_SOURCE_DIR) / "tests/tags/mutagen_mp4.py").string(),
         "tag", m4a.string()});
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err;
    // The assignment discards the MP4 command, so the flags and the output name have to be added
    // again below. The title is given as UTF-8 bytes, C3 AF being the letter ï.
    argv = {"ffmpeg",
            "-v",
            "error",
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=440:duration=2",
            "-ac",
            "2",
            "-metadata",
            "title=T\xC3\xAFtle",
            "-metadata",
            "artist=Artist",
            "-metadata",
            "date=2004",
            "-metadata",
            "track=5"};
    argv.insert(argv.end(), bitexact.begin(), bitexact.end());
    argv.push_back(wav.string());
    ASSERT_EQ(RunProcess(argv).exitCode, 0);
    Check("mp4-wav", {m4a.string(), wav.string()});
}

TEST_F(InfoGolden, WMAAttributes) {
    const fs::path wma = home / "tagged.wma", plain = home / "plain.wma";
    MakeWma(wma, 2);
    MakeWma(plain, 1.5, 22050, 1, 32);
    // Only the first file goes through the tool; the second, made with other values, shows the
    // output without that step.
    AsfTool({"small", wma.string()});
    Check("wma", {wma.string(), plain.string()});
}

// APEv2 tags written by mutagen behind MP3 (before and behind an ID3v1 tag),
// Musepack, WavPack, raw AAC and a hand-made Monkey's Audio header.
TEST_F(InfoGolden, APEv2Containers) {
    std::string v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, 8, "v1 title");
    // 255 lies outside the genre list and means that no genre is set.
    v1[127] = static_cast<char>(255);
    const fs::path apeFirst = Tone("ape then v1.mp3"), v1First = Tone("v1 then ape.mp3");
    // The order of these calls sets the order of the tags: the first file gets its APE tag and
    // then the raw ID3v1 bytes, the second the other way round.
    ApeTag(apeFirst);
    WriteFile(apeFirst, ReadFile(apeFirst) + v1);
    WriteFile(v1First, ReadFile(v1First) + v1);
    ApeTag(v1First, "small");

    const fs::path wav = Wave("tone.wav");
    const fs::path mpc = home / "tone.mpc", wv = home / "tone.wv", aac = home / "tone.aac",
                   ape = home / "header.ape";
    Encode({"mpcenc", "--silent", wav.string(), mpc.string()});
    Encode({"wavpack", "-q", wav.string(), "-o", wv.string()});
    // This encoder is taken from the program's own build folder, while the other two are called by
    // bare name.
    Encode({(fs::path(ZELVIC_BIN_DIR) / "Encoders" / "faac").string(), "-o", aac.string(),
            wav.string()});
    // Both helpers write the low byte first: 3990 is 0x0F96 and becomes 96 0F, and 73728 is
    // 0x00012000 and becomes 00 20 01 00.
    const auto u16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    const auto u32 = [&](uint32_t v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); };
    // The sizes written into the file must match its layout: the first part, up to the sixteen
    // 0x11 bytes, is 52 bytes long, and the part from 2000 to 44100 is 24. Adding or dropping a
    // value means changing them too. The rest is filler, not decodable audio.
    WriteFile(ape, "MAC " + u16(3990) + u16(0) + u32(52) + u32(24) + std::string(20, '\0') +
                       std::string(16, '\x11') + u16(2000) + u16(0) + u32(73728) + u32(14100) +
                       u32(2) + u16(16) + u16(2) + u32(44100) + std::string(20000, '\x33'));
    for (const fs::path& f : {mpc, wv, aac, ape})
        ApeTag(f, "small");
    Check("apev2", {apeFirst.string(), v1First.string(), mpc.string(), wv.string(), aac.string(),
                    ape.string()});
}

TEST_F(InfoGolden, UnreadableAndUnknownFiles) {
    // The missing file is never created, so its error and the exit code become part of the
    // reference, next to what is printed for an empty file and for one without any Ogg data.
    const fs::path empty = home / "empty.mp3", junk = home / "junk.ogg";
    WriteFile(empty, "");
    WriteFile(junk, std::string(3000, 'j'));
    Check("unreadable", {empty.string(), (home / "missing.mp3").string(), junk.string()});
}

} // namespace zelvic::test
