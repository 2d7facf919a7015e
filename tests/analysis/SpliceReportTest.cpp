// Streams glued together, tags with wrong sizes and streams that are clean but
// unusual, each checked through the command line: the text line, the JSON and
// the HTML page must tell the same findings at the same byte offsets.

#include "analysis/AnalysisFixtures.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

std::string Lame(const fs::path& dir, const std::string& name, double seconds,
                 const std::vector<std::string>& args) {
    MakeLameMp3(dir / name, seconds, args);
    return ReadFile(dir / name);
}

// ffmpeg first mixes tone and noise into a wave file beside the target, then twolame encodes it. A
// failure of either throws, so it shows up here and not as a puzzling report later.
std::string TwoLame(const fs::path& dir, const std::string& name,
                    const std::vector<std::string>& args) {
    // Noise over the tone, so that the VBR mode varies its rates.
    const fs::path wave = dir / (name + ".wav");
    const ProcessResult made = RunProcess(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-f",
         "lavfi", "-i", "anoisesrc=duration=6:color=pink:amplitude=0.1", "-filter_complex",
         "amix=inputs=2,aformat=channel_layouts=stereo", wave.string()});
    if (made.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + made.err);
    std::vector<std::string> argv = {"twolame", "--quiet"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(wave.string());
    argv.push_back((dir / name).string());
    const ProcessResult r = RunProcess(argv);
    if (r.exitCode != 0) throw std::runtime_error("twolame failed: " + r.err);
    return ReadFile(dir / name);
}

// "LAME 3.100" for the installed lame.
std::string LameName() {
    const std::string out = RunProcess({"lame", "--version"}).out;
    // Skips the 8 characters of "version " and takes what follows up to the next space: from
    // "version 3.100 (" it keeps "3.100".
    const size_t at = out.find("version ") + 8;
    return "LAME " + out.substr(at, out.find(' ', at) - at);
}

// ID3v2 writes its tag size with 7 bits in each byte, highest first, leaving the top bit clear so
// that a size cannot look like a frame sync. For 1300 this gives 00 00 0A 14, as 10 * 128 + 20 =
// 1300.
std::string SyncSafe(uint32_t n) {
    std::string s;
    for (int shift = 21; shift >= 0; shift -= 7)
        s += static_cast<char>((n >> shift) & 0x7F);
    return s;
}

void PutLE32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An APEv2 tag with header and footer whose header lost its preamble.
std::string APEv2WithBadHeader() {
    // The item is the value length 5, flags 0, then key, NUL and value. The length 11 has to be
    // passed because the NUL inside the literal would otherwise end the string after "Title". With
    // the two numbers the item takes 19 bytes.
    std::string item;
    PutLE32(item, 5);
    PutLE32(item, 0);
    item += std::string("Title\0hello", 11);
    // Builds a 32 byte header or footer: 8 bytes of preamble, four numbers and 8 reserved zero
    // bytes. The size field counts the items and the footer but not the header, here 19 + 32 = 51,
    // while the whole tag is 83 bytes long.
    const auto block = [&](const char* preamble, uint32_t flags) {
        std::string b = preamble;
        PutLE32(b, 2000);
        PutLE32(b, static_cast<uint32_t>(item.size() + 32));
        PutLE32(b, 1);
        PutLE32(b, flags);
        return b + std::string(8, '\0');
    };
    // Just the last letter of the first preamble is wrong. Bit 31 in both flag words says that the
    // tag has a header, and bit 29 marks the block that is the header, so the intact footer still
    // announces a header in front of the items.
    return block("APETAGEY", 0xA0000000u) + item + block("APETAGEX", 0x80000000u);
}

struct TSources {
    TempDir dir;
    std::string Cbr, Mono, Cbr48, C320, CbrInfo, Vbr, Crc, Free, Layer2, Layer2VBR;
    std::vector<uint64_t> CbrFrames, C320Frames;
    TSources() {
        // Long enough that five odd frames are under 1 % of them.
        Cbr = Lame(dir.path(), "cbr.mp3", 15, {"-t"});
        // -t leaves out LAME's Info header. A joined stream then has no stored counts to
        // contradict, so the splice cases show just the finding they are made for.
        Mono = Lame(dir.path(), "mono.mp3", 3, {"-t", "-m", "m"});
        Cbr48 = Lame(dir.path(), "cbr48.mp3", 3, {"-t", "--resample", "48"});
        C320 = Lame(dir.path(), "c320.mp3", 2, {"-t", "-b", "320"});
        CbrInfo = Lame(dir.path(), "info.mp3", 3, {});
        Vbr = Lame(dir.path(), "vbr.mp3", 3, {"-V", "4"});
        Crc = Lame(dir.path(), "crc.mp3", 3, {"-p"});
        Free = Lame(dir.path(), "free.mp3", 3, {"--freeformat", "-b", "400"});
        Layer2 = TwoLame(dir.path(), "l2.mp2", {"-b", "192"});
        Layer2VBR = TwoLame(dir.path(), "l2vbr.mp2", {"-v"});
        CbrFrames = PacketOffsets(dir / "cbr.mp3");
        C320Frames = PacketOffsets(dir / "c320.mp3");
    }
};

struct TCase {
    const char* Name;
    std::string File;
    std::string Bytes;
    const char* Rating;
    // Offsets the JSON member holds, in order; empty members must be empty.
    std::vector<std::pair<const char*, std::vector<uint64_t>>> Offsets;
    std::vector<std::string> TextHas;
    std::vector<std::string> PageHas;
    // Where the last frame is; ffprobe's last packet when not given.
    std::optional<uint64_t> LastFrame = {};
    // What else this case must show: the JSON entry and the page.
    std::function<void(const nlohmann::json&, const std::string&)> Check = {};
};

// The bit rates of the page's distribution table.
std::vector<std::string> PageRates(const std::string& html) {
    // A cell counts only if " kbps" comes before the next tag opens, so a cell with other text
    // cannot borrow the rate of a later cell. The 4 is the length of the opening tag.
    std::vector<std::string> rates;
    for (size_t at = html.find("<td>"); at != std::string::npos; at = html.find("<td>", at + 1))
        if (const size_t end = html.find(" kbps</td>", at);
            end != std::string::npos && end < html.find('<', at + 4))
            rates.push_back(html.substr(at + 4, end - at - 4));
    return rates;
}

// Each case is compared against all five members, so a finding that turns up where the row names
// none fails as well.
const char* const kOffsetMembers[] = {"syncErrorOffsets", "crcErrorOffsets",
                                      "sampleRateChangeOffsets", "channelModeChangeOffsets",
                                      "otherBitrateFrameOffsets"};

class SpliceReport : public ::testing::Test {
  protected:
    TempDir home;
    ProcessResult Zelvic(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZelvicExe().string(), "analyse"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                 "HOME=" + home.path().string(),
                                 "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    }
};

} // namespace

TEST_F(SpliceReport, TextJsonAndPageAgreeOnEveryFinding) {
    const TSources s;
    // A frame boundary well inside the stream. Inserting there leaves the frames on both sides
    // whole, so the inserted bytes are the one thing to report. 15 seconds at 44.1 kHz make about
    // 574 frames of 1152 samples, so index 300 exists.
    const uint64_t at = s.CbrFrames[300];
    std::string odd;
    for (size_t i = 20; i < 25; ++i)
        odd += s.C320.substr(s.C320Frames[i], s.C320Frames[i + 1] - s.C320Frames[i]);
    // Moves the offsets from the 320 kbit/s file to where the frames land: the distance from frame
    // 20 is kept and the insertion point is added, so the first odd frame lies exactly there.
    std::vector<uint64_t> oddAt;
    for (size_t i = 20; i < 25; ++i)
        oddAt.push_back(at + s.C320Frames[i] - s.C320Frames[20]);
    std::string withOdd = s.Cbr;
    withOdd.insert(at, odd);
    // The letter j is 0x6A and a frame header starts with 0xFF, so the junk holds no chance header
    // and must give exactly one sync error, at its first byte.
    std::string withJunk = s.Cbr;
    withJunk.insert(at, std::string(300, 'j'));

    // The tag says it is 1000 bytes longer than it is: the first frames lie inside it.
    std::string body = std::string("TIT2") + std::string("\0\0\0\x06\0\0\0hello", 11);
    // Zero bytes fill the tag body to 300 as ID3v2 padding. With the 10 byte header the tag really
    // ends at 310, while its size field says 1300.
    body.resize(300, '\0');
    const std::string tooLong =
        std::string("ID3\x03\x00\x00", 6) + SyncSafe(uint32_t(body.size() + 1000)) + body;

    // A frame cut out of a file with an Info header: its counts no longer match.
    std::string cut = s.CbrInfo;
    const std::vector<uint64_t> infoFrames = PacketOffsets(s.dir / "info.mp3");
    // Removes one whole frame, so the frames around the gap still follow each other without a sync
    // error and the counts in the Info header have to give the cut away.
    cut.erase(infoFrames[40], infoFrames[41] - infoFrames[40]);
    // A byte of the side information of a protected frame changed.
    std::string crc = s.Crc;
    const std::vector<uint64_t> crcFrames = PacketOffsets(s.dir / "crc.mp3");
    // The 4 header bytes and the 2 CRC bytes come first, so offset 8 is the third byte of the side
    // information. Flipping one bit there leaves the frame length untouched: the walk goes on to
    // the next frame and only the checksum fails.
    crc[crcFrames[30] + 8] = static_cast<char>(crc[crcFrames[30] + 8] ^ 0x10);
    // Its row below uses the file name free.mp3, because the check against ffprobe is skipped by
    // that name.
    const std::string freeCrc =
        Lame(s.dir.path(), "freecrc.mp3", 3, {"--freeformat", "-b", "320", "-p", "-t"});

    const std::string lame = LameName();
    const std::vector<TCase> cases = {
        {"clean CBR", "cbr.mp3", s.Cbr, "good", {}, {}, {lame}},
        {"clean CBR with an Info header", "info.mp3", s.CbrInfo, "good", {}, {}, {lame}},
        {"clean VBR", "vbr.mp3", s.Vbr, "good", {}, {}, {lame}},
        {"clean, CRC protected", "crc.mp3", s.Crc, "good", {}, {}, {}},
        {"clean, free format",
         "free.mp3",
         s.Free,
         "good",
         {},
         {},
         {"400 kbps"},
         {},
         [](const nlohmann::json& f, const std::string& html) {
             // A free format header names no bit rate, so 400 has to come from the distance
             // between frames.
             EXPECT_EQ(f["averageBitrate"], 400);
             EXPECT_EQ(PageRates(html), std::vector<std::string>{"400"});
         }},
        {"clean, free format, CRC protected", "free.mp3", freeCrc, "good", {}, {}, {}},
        {"a frame cut out behind an Info header",
         "cut.mp3",
         cut,
         "bad",
         {},
         {"Info header does not match the stream"},
         {"Info header does not match the stream"}},
        {"a CRC error",
         "crcerror.mp3",
         crc,
         "medium",
         {{"crcErrorOffsets", {crcFrames[30]}}},
         {"1 CRC error at byte " + std::to_string(crcFrames[30]) + " (side information)"},
         {}},
        {"clean Layer II", "l2.mp2", s.Layer2, "good", {}, {}, {"unknown"}},
        {"clean Layer II VBR: a note, not damage",
         "l2vbr.mp2",
         s.Layer2VBR,
         "good",
         {},
         {"note: variable bit rate without a VBR header"},
         {"as usual for Layer I and II"}},
        {"stereo, then mono",
         "mode.mp3",
         s.Cbr + s.Mono,
         "medium",
         {{"channelModeChangeOffsets", {s.Cbr.size()}}},
         {"channel mode changes at byte " + std::to_string(s.Cbr.size())},
         {"Channel mode changes"}},
        {"44.1 kHz, then 48 kHz",
         "rate.mp3",
         s.Cbr + s.Cbr48,
         "medium",
         {{"sampleRateChangeOffsets", {s.Cbr.size()}}},
         {"sample rate changes at byte " + std::to_string(s.Cbr.size())},
         {"Sample rate changes"},
         {},
         [](const nlohmann::json& f, const std::string& html) {
             // The 48 kHz frames are walked as frames, not as junk with chance headers.
             EXPECT_EQ(f["averageBitrate"], 128);
             // Both parts run at 128 kbit/s, so a second row in the table would mean that frames
             // were misread.
             EXPECT_EQ(PageRates(html), std::vector<std::string>{"128"});
         }},
        {"five frames at 320 kbit/s in a 128 kbit/s stream",
         "odd.mp3",
         withOdd,
         "medium",
         {{"otherBitrateFrameOffsets", oddAt}},
         {"5 frames at another bit rate at byte " + std::to_string(oddAt[0])},
         {"Frames at another bit rate"}},
        {"junk inside the stream",
         "junk.mp3",
         withJunk,
         "medium",
         {{"syncErrorOffsets", {at}}},
         {"1 sync error at byte " + std::to_string(at)},
         {}},
        {"an ID3v2 size that reaches into the audio",
         "tag.mp3",
         tooLong + s.Cbr,
         "bad",
         {},
         {"the frames start at byte " + std::to_string(tooLong.size())},
         {"the frames start at"}},
        {"a damaged APEv2 tag is not audio",
         "ape.mp3",
         s.Cbr + APEv2WithBadHeader(),
         "good",
         {},
         {"damaged APEv2 tag"},
         {"damaged (" + std::to_string(APEv2WithBadHeader().size()) + " bytes)",
          "<td class=\"bc\">" + std::to_string(s.Cbr.size()) + "</td>"},
         s.CbrFrames.back()},
    };
    // Later rows may overwrite the file of an earlier one, as the second free format row does, so
    // everything about a row is checked before the next is written.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = home / c.File;
        WriteFile(file, c.Bytes);
        const fs::path reports = home / "reports";
        const ProcessResult json = Zelvic({"--json", "--report", reports.string(), file.string()});
        const ProcessResult text = Zelvic({file.string()});
        const auto doc = nlohmann::json::parse(json.out);
        ASSERT_EQ(doc["files"].size(), 1u) << json.out << json.err;
        const auto& f = doc["files"][0];
        EXPECT_EQ(f["rating"], c.Rating) << text.out;
        EXPECT_TRUE(text.out.starts_with(file.string() + ": " + c.Rating)) << text.out;
        for (const std::string& has : c.TextHas)
            EXPECT_NE(text.out.find(has), std::string::npos) << has << "\n" << text.out;

        const fs::path page = f["report"].get<std::string>();
        const ProcessResult lint = RunProcess({"xmllint", "--html", "--noout", page.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
        const std::string html = ReadFile(page);
        for (const std::string& has : c.PageHas)
            EXPECT_NE(html.find(has), std::string::npos) << has;

        for (const char* member : kOffsetMembers) {
            std::vector<uint64_t> expected;
            for (const auto& [name, offsets] : c.Offsets)
                if (std::string(name) == member) expected = offsets;
            EXPECT_EQ(f[member].get<std::vector<uint64_t>>(), expected) << member;
            // Text (its first few) and page give the same positions as the JSON.
            for (size_t i = 0; i < expected.size(); ++i) {
                const uint64_t o = expected[i];
                // The text line is held to the first three positions; of the five odd frames the
                // last two are checked in the JSON and the page alone.
                if (i < 3) {
                    EXPECT_NE(text.out.find(std::to_string(o)), std::string::npos) << member;
                }
                // The bracket before and the closing tag after make the whole cell match, so 417
                // is not found inside 1417 or 4170.
                EXPECT_NE(html.find(">" + std::to_string(o) + "</td>"), std::string::npos)
                    << member;
            }
        }
        // A stream walked as what it is ends where ffprobe's last packet is
        // (ffprobe walks no free format).
        if (c.LastFrame) {
            EXPECT_EQ(f["lastFrameOffset"], *c.LastFrame);
        } else if (c.File != "free.mp3") {
            EXPECT_EQ(f["lastFrameOffset"], PacketOffsets(file).back());
        }
        if (c.Check) c.Check(f, html);
        EXPECT_FALSE(f["truncatedLastFrame"].get<bool>());
        EXPECT_FALSE(f["noAudioFrames"].get<bool>());
        if (std::string(c.Rating) == "good") {
            EXPECT_EQ(f["syncErrors"], 0);
            // Holds for the Layer II VBR row as well: its missing header is a note in the text,
            // while this flag stays false.
            EXPECT_FALSE(f["vbrWithoutHeader"].get<bool>());
        }
    }
}

} // namespace zelvic::test
