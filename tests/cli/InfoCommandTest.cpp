/*
 * Runs the built program's info command as a child process on files made in a temporary folder,
 * then checks exit code, standard output and standard error. The fixture isolates the program's
 * settings and can build one MP3 that carries a tag at both ends, so a test can tell which tag a
 * reported property came from. One test reads the JSON of that MP3 in detail, and the others mix
 * readable files with empty, missing and damaged ones. Fixtures must be written before the command
 * starts, since the child process sees only what is on disk.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

class Info : public ::testing::Test {
  protected:
    TempDir home;

    // Home and config point into the temporary folder, and the session bus and runtime folder are
    // set empty, so the result does not hang on the desktop or settings of whoever runs the test.
    ProcessResult Zelvic(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZelvicExe().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                 "HOME=" + home.path().string(),
                                 "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    }

    // A lame VBR file tagged by mutagen, with an ID3v1.1 tag behind it.
    fs::path TaggedMP3() {
        const fs::path wav = home / "a.wav", mp3 = home / "song name.mp3";
        EXPECT_EQ(RunProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=4",
                              "-ac", "2", wav.string()})
                      .exitCode,
                  0);
        // Variable bit rate here is what the later check of the stream's vbr value relies on.
        EXPECT_EQ(RunProcess({"lame", "--quiet", "-V", "4", wav.string(), mp3.string()}).exitCode,
                  0);
        // The tag has no artist and no genre, which leaves those two to the ID3v1 tag added below.
        // The picture is 4 marker bytes plus 996 filler bytes, so 1000 is the size the command
        // must report.
        const ProcessResult tag = RunProcess(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom mutagen.id3 import ID3, TIT2, TRCK, APIC, TXXX, TYER\nt=ID3()\n"
             "t.add(TIT2(encoding=3, text='Caf\\u00e9'))\nt.add(TRCK(encoding=0, text='2/9'))\n"
             "t.add(TXXX(encoding=0, desc='Comment', text='note'))\n"
             "t.add(TYER(encoding=0, text='1999'))\n"
             "t.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='Front', "
             "data=b'\\xff\\xd8\\xff\\xe0' + b'x' * 996))\n"
             "t.save(sys.argv[1], v2_version=3)",
             mp3.string()});
        EXPECT_EQ(tag.exitCode, 0) << tag.err;
        // An ID3v1 tag is exactly 128 bytes with fixed offsets: the marker at 0, the artist at 33
        // and the genre index in the last byte, where 8 is Jazz. The title at 3 and the album at
        // 63 stay zero, so this tag offers neither.
        std::string v1(128, '\0');
        v1.replace(0, 3, "TAG");
        v1.replace(33, 9, "v1 artist");
        v1[127] = 8;
        WriteFile(mp3, ReadFile(mp3) + v1);
        return mp3;
    }
};

} // namespace

TEST_F(Info, JsonShowsStreamPropertiesAndEveryTagField) {
    const fs::path mp3 = TaggedMP3();
    const ProcessResult r = Zelvic({"info", "--json", mp3.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["schema"], 1);
    const auto& f = doc["files"][0];
    EXPECT_EQ(f["file"], mp3.string());
    EXPECT_EQ(f["ok"], true);
    EXPECT_EQ(f["container"], "aftMPEG");
    EXPECT_EQ(f["stream"]["format"], "MPEG 1 (Layer III)");
    EXPECT_EQ(f["stream"]["vbr"], true);
    EXPECT_EQ(f["stream"]["sampleRate"], 44100);
    EXPECT_NEAR(f["stream"]["length"].get<double>(), 4, 1);
    EXPECT_EQ(f["stream"]["fileSize"], fs::file_size(mp3));
    // The audio ends where the appended 128-byte ID3v1 tag starts.
    EXPECT_EQ(f["stream"]["audioEnd"], fs::file_size(mp3) - 128);

    EXPECT_EQ(f["properties"]["Title"], "Café");
    // The properties merge both tags: the title comes from ID3v2, while the artist and the genre
    // exist only in ID3v1.
    EXPECT_EQ(f["properties"]["Artist"], "v1 artist");
    EXPECT_EQ(f["properties"]["Comment"], "note");
    EXPECT_EQ(f["properties"]["CurrentTrack"], 2);
    EXPECT_EQ(f["properties"]["TotalTrack"], 9);
    EXPECT_EQ(f["properties"]["Genre"], "Jazz");
    // Neither tag has an album, and the key must then be absent, not present with an empty value.
    EXPECT_FALSE(f["properties"].contains("Album"));

    // This must stop the test on a mismatch, because indexing a const JSON array past its end, as
    // the lines below would, is undefined.
    ASSERT_EQ(f["tags"].size(), 2u);
    const auto& id3v2 = f["tags"][0];
    EXPECT_EQ(id3v2["type"], "ID3v2");
    EXPECT_EQ(id3v2["offset"], 0);
    // Both start as null. If no TYER frame turns up, reading its content from the null value gives
    // null, so the comparison fails without throwing.
    nlohmann::json picture, year;
    for (const auto& field : id3v2["fields"]) {
        if (field["key"] == "APIC") picture = field;
        // A version 2.3 tag shows its own frame, not the 2.4 key the program keeps.
        EXPECT_NE(field["key"], "TDRC");
        if (field["key"] == "TYER") year = field;
    }
    EXPECT_EQ(year["content"], "1999");
    EXPECT_EQ(f["properties"]["RecordingDate"], "1999");
    ASSERT_FALSE(picture.is_null());
    EXPECT_EQ(picture["mimeType"], "image/jpeg");
    EXPECT_EQ(picture["pictureType"], 3);
    EXPECT_EQ(picture["description"], "Front");
    EXPECT_EQ(picture["byteSize"], 1000);
    EXPECT_EQ(f["tags"][1]["type"], "ID3v1");
    // With the title bytes zero, the artist is the first field this tag has to show.
    EXPECT_EQ(f["tags"][1]["fields"][0]["key"], "Artist");
}

TEST_F(Info, BadFilesAreReportedAndTheOthersStillShown) {
    const fs::path empty = home / "empty.mp3", junk = home / "junk.flac";
    WriteFile(empty, "");
    WriteFile(junk, std::string(5000, 'j'));
    const ProcessResult r =
        Zelvic({"info", "--json", empty.string(), (home / "missing.mp3").string(), junk.string()});
    // One missing file is enough for exit code 1, yet the output still parses and holds three
    // entries in the order of the arguments.
    EXPECT_EQ(r.exitCode, 1);
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["files"].size(), 3u);
    EXPECT_EQ(doc["files"][0]["ok"], true);
    EXPECT_EQ(doc["files"][0]["stream"]["recognised"], false);
    EXPECT_EQ(doc["files"][0]["stream"]["format"], "N/A");
    EXPECT_EQ(doc["files"][1]["ok"], false);
    EXPECT_EQ(doc["files"][1]["error"], "no such file or folder");
    // Nothing in 5000 letters j says FLAC, so the container can only follow from the file name.
    EXPECT_EQ(doc["files"][2]["container"], "aftFLAC");
    EXPECT_EQ(doc["files"][2]["stream"]["fileSize"], 5000);

    const ProcessResult text = Zelvic({"info", empty.string()});
    EXPECT_EQ(text.exitCode, 0);
    // The user's words in the text; --json keeps the documented values.
    EXPECT_NE(text.out.find("  Container:    MPEG audio (not recognised)\n"
                            "  Format:       unknown\n"
                            "  Profile:      not present\n"),
              std::string::npos)
        << text.out;

    // Wrong usage has its own exit code, 2, even when a readable file is named beside the unknown
    // option.
    EXPECT_EQ(Zelvic({"info"}).exitCode, 2);
    EXPECT_EQ(Zelvic({"info", "--bogus", empty.string()}).exitCode, 2);
}

// A FIFO or a device named like audio is refused at once instead of blocking the
// open; every result is out before the next file is tried, and each error is one
// line that names the file once and says the cause.
TEST_F(Info, ErrorsSayTheCauseAndNeverHoldBackEarlierResults) {
    const fs::path good = home / "good.mp3", fifo = home / "pipe.mp3", missing = home / "none.mp3",
                   folder = home / "folder.mp3";
    // This is no real audio either; for this test it is enough that it is a regular file the
    // command can report on.
    WriteFile(good, std::string(4000, 'g'));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    // A tag whose second frame runs past the end of the file: the core's text
    // names the file itself and holds line breaks.
    const fs::path damaged = home / "damaged.mp3";
    // The first frame declares 5 bytes and has them: an encoding byte and "Kept". The second
    // declares 0x01F4, or 500, but only 4 follow. The explicit lengths 15 and 14 keep the zero
    // bytes, at which a plain string literal would be cut off.
    const std::string frames =
        std::string("TIT2\0\0\0\x05\0\0\0Kept", 15) + std::string("TALB\0\0\x01\xF4\0\0\0abc", 14);
    // The ten-byte header ends in a four-byte size with 7 bits used per byte. The frames take 15 +
    // 14 = 29 bytes, which is below 128, so the last byte alone can hold the size.
    WriteFile(damaged, std::string("ID3\x03\0\0\0\0\0", 9) + char(frames.size()) + frames);
    const std::string decodeError = "Unable to decode tags for the file: " + damaged.string() +
                                    " Original error message: Stream read error Original error "
                                    "class: EReadError";
    const struct {
        fs::path file;
        std::string cause;
        bool named; // the text names the file itself
    } errors[] = {{fifo, "not a regular file", false},
                  {missing, "no such file or folder", false},
                  {folder, "is a folder", false},
                  {"/dev/null", "not a regular file", false},
                  {damaged, decodeError, true}};

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        // Without the fix the FIFO blocks for good; the time limit only ends the test.
        std::vector<std::string> args{"timeout", "60", ZelvicExe().string(), "info"};
        if (json) args.push_back("--json");
        args.push_back(good.string());
        for (const auto& e : errors)
            args.push_back(e.file.string());
        const ProcessResult r = RunProcess(args, {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                                  "HOME=" + home.path().string()});
        // If the time limit strikes, timeout exits with 124, so a blocked run fails here before
        // its output is parsed.
        ASSERT_EQ(r.exitCode, 1) << r.out << r.err;
        if (json) {
            const auto doc = nlohmann::json::parse(r.out);
            ASSERT_EQ(doc["files"].size(), 1 + std::size(errors));
            EXPECT_EQ(doc["files"][0]["ok"], true);
            // Entry 0 belongs to the good file, so the error at index i is found in entry i + 1.
            for (size_t i = 0; i < std::size(errors); ++i) {
                EXPECT_EQ(doc["files"][i + 1]["file"], errors[i].file.string());
                EXPECT_EQ(doc["files"][i + 1]["ok"], false);
                EXPECT_EQ(doc["files"][i + 1]["error"], errors[i].cause);
            }
            continue;
        }
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the output begins with the good file's name.
        EXPECT_EQ(r.out.rfind(good.string() + "\n", 0), 0u) << r.out;
        std::string expected;
        for (const auto& e : errors)
            expected += "zelvic info: " + (e.named ? "" : e.file.string() + ": ") + e.cause + "\n";
        // Comparing the whole text also catches a repeated name, a stray line break or messages
        // out of argument order.
        EXPECT_EQ(r.err, expected);
    }
}

} // namespace zelvic::test
