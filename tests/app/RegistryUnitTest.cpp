/*
 * Drives TACRegistryUnit through real option files in a temporary folder and checks what it reads,
 * converts, stores and logs. A unit starts out holding its defaults; LoadSettings lays the file's
 * values over them, and SaveSettings renders the items back to the same path. Successive runs of
 * the program are played by building several units over one path and one shared map of secrets.
 * Because a load may correct values or move the file aside, the tests look at the file on disk and
 * the captured log lines as well as at the getters.
 */
#include "app/RegistryUnit.h"

#include "app/Logger.h"
#include "app/SecretStore.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <regex>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Fixed inputs make the computed defaults predictable. The day 45000.5 becomes 45000, and the
// first-run test expects NextUpdateCheck 30 above it, 45030. The music folder has no trailing
// slash here, but SaveToFolder is expected with one.
TRegistryEnvironment TestEnv() {
    TRegistryEnvironment env;
    env.MusicFolder = "/home/u/Music";
    env.InstallerLanguage = "/usr/share/zelvic/Languages/de.xml";
    env.Now = 45000.5; // a half: rounds to the even day
    return env;
}

// Records what reaches the secret store.
struct RecordingSecrets : TSecretStore {
    // Not owned: the map belongs to the fixture and outlives the store, so a later unit finds what
    // an earlier one stored.
    std::map<std::string, std::string>* values;
    explicit RecordingSecrets(std::map<std::string, std::string>* v) : values(v) {}
    bool Persistent() const override { return true; }
    // Uses find rather than operator[], so asking for a missing key adds nothing to the map, and
    // "not stored" stays distinct from a stored empty text.
    std::optional<std::string> Lookup(const std::string& key) override {
        auto it = values->find(key);
        return it == values->end() ? std::nullopt : std::optional(it->second);
    }
    // Replaces an older value under the same key. It reports success every time, so these tests do
    // not cover a store that refuses.
    bool Store(const std::string& key, const std::string& value) override {
        (*values)[key] = value;
        return true;
    }
};

// GoogleTest builds a new fixture for each test, so the folder, the secrets and the log start out
// empty every time. Units made here keep pointers to the fixture's secrets and log and must not
// outlive it.
class RegistryUnitTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Built from dir, so it has to be declared after it. The cfg folder does not exist yet: a save
    // has to create it, and a test that writes the file itself must create it first.
    std::filesystem::path options = dir / "cfg" / "Options.dat";
    std::map<std::string, std::string> secrets;
    TLogger log;

    // Capturing starts before any unit exists, so warnings from the first load are already there
    // to be read.
    RegistryUnitTest() { log.SetCapture(true); }
    // Returns a unit that has not loaded anything and so holds defaults only. Further calls give
    // new units over the same file, secrets and log, which is how a restart is played.
    std::unique_ptr<TACRegistryUnit> Make() {
        return std::make_unique<TACRegistryUnit>(
            options, TestEnv(), std::make_unique<RecordingSecrets>(&secrets), &log);
    }
    // Puts the given bytes in place as the options file and loads them. The file may be gone on
    // return, since a load moves a broken one aside.
    std::unique_ptr<TACRegistryUnit> Load(const std::string& fileText) {
        std::filesystem::create_directories(options.parent_path());
        WriteFile(options, fileText);
        auto reg = Make();
        reg->LoadSettings();
        return reg;
    }
    // Wraps items in the head and tail that a save writes. The items go in unescaped, so callers
    // escape them themselves or break the XML on purpose.
    static std::string File(const std::string& items) {
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n" + items +
               "</items>\r\n";
    }
};

TEST_F(RegistryUnitTest, FirstRunDefaults) {
    auto reg = Make();
    reg->LoadSettings(); // no file: nothing changes
    struct Row {
        const char* key;
        TRegValueType type;
        const char* text;
    };
    // Values are held as text whatever their type, with booleans as "-1" for true and "0" for
    // false. That is why one GetString comparison serves for every row.
    const Row rows[] = {
        {"SaveToFolder", rtString, "/home/u/Music/"},
        {"ActiveEncoderType", rtInteger, "3"},
        {"OutputToSameFolder", rtBoolean, "0"},
        {"ConflictingFilename", rtInteger, "1"},
        {"AutoCheckForUpdates", rtBoolean, "-1"},
        {"NextUpdateCheck", rtInteger, "45030"},
        {"ProxyPort", rtInteger, "80"},
        {"ActiveLanguage", rtString, "/usr/share/zelvic/Languages/de.xml"},
        {"TempPath", rtString, ""},
        {"WMA_Frequency", rtInteger, "44100"},
        {"WarnMixedFileModes", rtBoolean, "-1"},
        {"VerifyOutputs", rtBoolean, "-1"},
        {"Jobs", rtInteger, "0"},
        {"KeepFolderStructure", rtBoolean, "0"},
        {"OutputNamePattern", rtString, ""},
        {"LoudnessGain", rtBoolean, "0"},
        {"MP3_VerboseGain", rtBoolean, "0"},
        {"FLAC_VerboseGain", rtBoolean, "0"},
        {"OGG_VerboseGain", rtBoolean, "0"},
        {"WAVPACK_VerboseGain", rtBoolean, "0"},
        {"AddFolderFormats", rtString,
         "*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;*.mp4;*.m4b;*.wav;"
         "*.wave;*.wv;*.wvc;*.aac"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(reg->GetString(r.key), r.text) << r.key;
        EXPECT_EQ(reg->GetValueType(r.key), r.type) << r.key;
    }
    // The table, the four gain windows, WebHost, VerifyOutputs, Jobs, KeepFolderStructure,
    // OutputNamePattern and LoudnessGain.
    EXPECT_EQ(reg->Items().size(), 53u);
    // Before anything else is set, the items are just the defaults; the two drift apart only when
    // unknown keys are loaded or set.
    EXPECT_EQ(reg->Defaults().size(), reg->Items().size());
    EXPECT_TRUE(reg->GetBoolean("MP3_EncodeInCBR"));
    EXPECT_FALSE(reg->GetBoolean("MP3_UseMP3Gain"));
    EXPECT_EQ(reg->GetInteger("FLAC_Compression", -1), 4);
    // Keys without a default read as empty, false or the caller's default.
    EXPECT_EQ(reg->GetString("Unknown"), "");
    EXPECT_FALSE(reg->GetBoolean("Unknown"));
    // The -1 passed in comes back unchanged, and the read must not register the key, as the next
    // check shows.
    EXPECT_EQ(reg->GetInteger("Unknown", -1), -1);
    EXPECT_FALSE(reg->PropertyExists("Unknown"));
}

// 45001.5 goes up to the even 45002, giving 45032, while 45001.49 goes down to 45001, giving
// 45031. With 45000.5 giving 45030 in the first-run test, this rules out both cutting off the
// fraction and always rounding halves up.
TEST_F(RegistryUnitTest, NextUpdateCheckRoundsHalvesToEven) {
    auto env = TestEnv();
    env.Now = 45001.5;
    EXPECT_EQ(TACRegistryUnit(options, env).GetInteger("NextUpdateCheck", -1), 45032);
    env.Now = 45001.49;
    EXPECT_EQ(TACRegistryUnit(options, env).GetInteger("NextUpdateCheck", -1), 45031);
}

// Saves without loading first, so the file must hold every default even though no value was ever
// set.
TEST_F(RegistryUnitTest, SaveWritesEveryKeyInTheFileFormat) {
    auto reg = Make();
    ASSERT_TRUE(reg->SaveSettings());
    const std::string text = ReadFile(options);
    EXPECT_EQ(text, reg->RenderSettings());
    ASSERT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n", 0), 0u);
    // Guards the next line: for a shorter text, size() - 10 would wrap round and substr would
    // throw.
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text.substr(text.size() - 10), "</items>\r\n");
    // CR LF everywhere, no bare LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(text.begin(), text.end(), '\r'));
    // The value is compared as it stands, without escaping. A new default holding a character that
    // the writer escapes, such as & or @, would fail here although the file is right.
    for (const auto& [key, item] : reg->Defaults()) {
        const std::string line = "<item name=\"" + key + "\" type=\"" +
                                 std::to_string(int(item.ValueType)) + "\">" + item.Value +
                                 "</item>\r\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_NE(text.find("<item name=\"GenerateCueFile\" type=\"3\">-1</item>"), std::string::npos);
    EXPECT_NE(text.find("<item name=\"PostAnalyse\" type=\"3\">0</item>"), std::string::npos);
    // Nothing left behind from the temporary file.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(options.parent_path()))
        ++files;
    // Only the options file itself may be in the folder.
    EXPECT_EQ(files, 1);
}

// Covers markup characters, control characters, a non-ASCII letter and a key that needs escaping
// too. The text in the file is checked first and then what a second unit reads, so that a matching
// mistake in writer and reader cannot hide.
TEST_F(RegistryUnitTest, EscapedValuesRoundTrip) {
    auto reg = Make();
    reg->SetString("Special", "a&b<c>d'e\"f@g");
    reg->SetString("Breaks", "one\r\ntwo\tthree");
    reg->SetString("Accent", "caf\xC3\xA9");
    reg->SetString("Key & <name>", "x");
    ASSERT_TRUE(reg->SaveSettings());
    const std::string text = ReadFile(options);
    EXPECT_NE(text.find(">a&amp;b&lt;c&gt;d&apos;e&quot;f&#64;g<"), std::string::npos);
    // Line breaks and tabs are the user's: kept as references, not dropped.
    EXPECT_NE(text.find(">one&#13;&#10;two&#9;three<"), std::string::npos);
    // The two UTF-8 bytes C3 A9 are one character, U+00E9, and so become the single reference 233
    // rather than one for each byte.
    EXPECT_NE(text.find(">caf&#233;<"), std::string::npos);
    // The bytes are taken as unsigned: where char is signed, 0xC3 would read as -61 and pass the
    // check.
    for (unsigned char c : text)
        EXPECT_LT(c, 128) << "the file holds ASCII only";

    auto again = Make();
    again->LoadSettings();
    EXPECT_EQ(again->GetString("Special"), "a&b<c>d'e\"f@g");
    EXPECT_EQ(again->GetString("Breaks"), "one\r\ntwo\tthree");
    EXPECT_EQ(again->GetString("Accent"), "caf\xC3\xA9");
    EXPECT_EQ(again->GetString("Key & <name>"), "x");
}

// A registered key keeps its own type whatever the file says, so ProxyPort stored as type 1 stays
// an integer. An unknown key takes the file's type: "x" reads as undefined, and 258, which is 256
// + 2, leaves 2, an integer. The nameless item and the XML comment must not make the file count as
// broken, or 8080 would not be read.
TEST_F(RegistryUnitTest, LoadKeepsRegisteredTypesAndAddsUnknownKeys) {
    auto reg = Load(File("<item name=\"ProxyPort\" type=\"1\">8080</item>\r\n"
                         "<item name=\"Foo\" type=\"3\">-1</item>\r\n"
                         "<item name=\"Bar\" type=\"x\">text</item>\r\n"
                         "<item name=\"Wide\" type=\"258\">w</item>\r\n"
                         "<other name=\"Elem\" type=\"2\">7</other>\r\n"
                         "<item type=\"2\">no name</item>\r\n"
                         "<!-- a comment -->\r\n"
                         "<item name=\"ConflictingFilename\" type=\"2\">abc</item>\r\n"));
    EXPECT_EQ(reg->GetInteger("ProxyPort", -1), 8080);
    EXPECT_EQ(reg->GetValueType("ProxyPort"), rtInteger);
    EXPECT_TRUE(reg->GetBoolean("Foo"));
    EXPECT_EQ(reg->GetValueType("Foo"), rtBoolean);
    EXPECT_EQ(reg->GetValueType("Bar"), rtUndefined);
    EXPECT_EQ(reg->GetValueType("Wide"), rtInteger); // only the low byte counts
    EXPECT_EQ(reg->GetInteger("Elem", -1), 7);       // element names play no part
    // A stored number that is no number gives way to the default when the file is read...
    EXPECT_EQ(reg->GetString("ConflictingFilename"), "1");
    // ...but text set during the run wins over the registered default.
    reg->SetString("ConflictingFilename", "abc");
    // Asked twice with different defaults: the registered default is 1 too, so only the second
    // call proves that the caller's value is returned.
    EXPECT_EQ(reg->GetInteger("ConflictingFilename", 1), 1);
    EXPECT_EQ(reg->GetInteger("ConflictingFilename", 2), 2);
    reg->SetInteger("ConflictingFilename", 1);

    ASSERT_TRUE(reg->SaveSettings());
    const std::string text = ReadFile(options);
    // The registered type is written, so the 1 that was read becomes 2 in the new file.
    EXPECT_NE(text.find("<item name=\"ProxyPort\" type=\"2\">8080</item>"), std::string::npos);
    EXPECT_NE(text.find("<item name=\"Foo\" type=\"3\">-1</item>"), std::string::npos);
    EXPECT_NE(text.find("<item name=\"Bar\" type=\"0\">text</item>"), std::string::npos);
}

TEST_F(RegistryUnitTest, TextConversions) {
    auto reg = Make();
    struct Row {
        const char* text;
        bool boolean;
        int integer; // with default -7
    };
    // Integers need a whole number with an optional sign that fits; anything else gives the
    // caller's default, here -7. Booleans are looser: a number other than zero is true even with a
    // fraction or beyond the integer range, so "1.5" and "99999999999" are true yet have no
    // integer value. A leading blank spoils both readings.
    const Row rows[] = {
        {"-1", true, -1},   {"0", false, 0},           {"2", true, 2},
        {"True", true, -7}, {"FALSE", false, -7},      {"yes", false, -7},
        {"1.5", true, -7},  {"0.0", false, -7},        {"", false, -7},
        {" 1", false, -7},  {"99999999999", true, -7}, {"+12", true, 12},
    };
    for (const auto& r : rows) {
        // The text goes in through SetString, so the getters have to convert from the text and not
        // from the stored type.
        reg->SetString("V", r.text);
        EXPECT_EQ(reg->GetBoolean("V"), r.boolean) << '"' << r.text << '"';
        EXPECT_EQ(reg->GetInteger("V", -7), r.integer) << '"' << r.text << '"';
    }
}

// A setter changes the text of a known key but not its type; a new key takes the type of the
// setter that made it. Setters do not apply the ranges used on loading: ProxyPort holds "-1" here.
TEST_F(RegistryUnitTest, SettersKeepTheTypeOfKnownKeys) {
    auto reg = Make();
    reg->SetString("ActiveEncoderType", "5");
    EXPECT_EQ(reg->GetValueType("ActiveEncoderType"), rtInteger);
    reg->SetBoolean("ProxyPort", true);
    EXPECT_EQ(reg->GetValueType("ProxyPort"), rtInteger);
    EXPECT_EQ(reg->GetString("ProxyPort"), "-1");
    reg->SetBoolean("NewFlag", false);
    reg->SetInteger("NewNumber", -42);
    reg->SetString("NewText", "t");
    EXPECT_EQ(reg->GetValueType("NewFlag"), rtBoolean);
    EXPECT_EQ(reg->GetString("NewFlag"), "0");
    EXPECT_EQ(reg->GetValueType("NewNumber"), rtInteger);
    EXPECT_EQ(reg->GetString("NewNumber"), "-42");
    EXPECT_EQ(reg->GetValueType("NewText"), rtString);
    // Setting a new key adds an item but no default.
    EXPECT_EQ(reg->Defaults().count("NewText"), 0u);
}

TEST_F(RegistryUnitTest, ProxyPasswordNeverReachesTheFile) {
    auto reg = Make();
    reg->SetString("ProxyPassword", "s3cret&pw");
    EXPECT_EQ(reg->GetString("ProxyPassword"), "s3cret&pw");
    EXPECT_EQ(secrets["ProxyPassword"], "s3cret&pw");
    ASSERT_TRUE(reg->SaveSettings());
    const std::string text = ReadFile(options);
    // Searches for the part before the ampersand, since the full password would appear escaped in
    // the file and a search for it would miss the leak.
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find("<item name=\"ProxyPassword\" type=\"1\"></item>"), std::string::npos);

    // A new run finds it in the store again.
    auto next = Make();
    // The file now holds an empty password item. Loading it must not wipe the stored secret or
    // hide it from the getter.
    next->LoadSettings();
    EXPECT_EQ(next->GetString("ProxyPassword"), "s3cret&pw");
}

TEST_F(RegistryUnitTest, PlainTextPasswordOfAnOldFileMovesToTheStore) {
    auto reg = Load(File("<item name=\"ProxyPassword\" type=\"1\">old</item>\r\n"));
    // The move happens during the load, before any save, so the password is in the store even if
    // the run ends without saving.
    EXPECT_EQ(secrets["ProxyPassword"], "old");
    EXPECT_EQ(reg->GetString("ProxyPassword"), "old");
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_EQ(ReadFile(options).find(">old<"), std::string::npos);
}

TEST_F(RegistryUnitTest, SessionStoreKeepsThePasswordForTheRunOnly) {
    TACRegistryUnit reg(options, TestEnv()); // no keyring given
    EXPECT_FALSE(reg.SecretsPersistent());
    reg.SetString("ProxyPassword", "pw");
    EXPECT_EQ(reg.GetString("ProxyPassword"), "pw");
    ASSERT_TRUE(reg.SaveSettings());
    // The first unit is still alive here, so the empty result also shows that the fallback store
    // belongs to one unit and is not shared.
    TACRegistryUnit next(options, TestEnv());
    next.LoadSettings();
    EXPECT_EQ(next.GetString("ProxyPassword"), "");
}

// The ProxyPort item before the break is well-formed, yet its 8080 must not be taken: a file is
// used whole or not at all, and the port stays at 80.
TEST_F(RegistryUnitTest, BrokenFileFallsBackToDefaultsAndIsKept) {
    const std::string broken = File("<item name=\"ProxyPort\" type=\"2\">8080</item>\r\n<item");
    auto reg = Load(broken);
    EXPECT_EQ(reg->GetInteger("ProxyPort", -1), 80);
    EXPECT_FALSE(std::filesystem::exists(options));
    EXPECT_EQ(ReadFile(options.string() + ".bad"), broken);
    const auto lines = log.Captured();
    // Exactly one line, so that a broken file does not also bring a warning for each setting. The
    // assertion also guards lines[0] below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[Warning] Options file"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Options.dat.bad"), std::string::npos) << lines[0];
    // The next save writes a fresh file and leaves the kept one alone.
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_EQ(ReadFile(options.string() + ".bad"), broken);
}

TEST_F(RegistryUnitTest, EmptyBinaryAndEntityFilesAreBroken) {
    // Entities that nest: a is 10 characters, b is ten of a, c is ten of b, so the value would
    // grow to 1000 characters. The file has to be refused rather than expanded.
    const std::string entities =
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE items [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<items><item name=\"ProxyPort\" type=\"2\">&c;</item></items>";
    // The length 4 is given because the text begins with a NUL, at which a plain C string would
    // end.
    for (const std::string& bytes : {std::string(), std::string("\0\xFF\xFE<", 4), entities}) {
        auto reg = Load(bytes);
        EXPECT_EQ(reg->GetInteger("ProxyPort", -1), 80);
        EXPECT_TRUE(std::filesystem::exists(options.string() + ".bad"));
    }
}

TEST_F(RegistryUnitTest, OversizedOrSpecialFileIsBrokenWithoutBeingRead) {
    const std::string item = "<item name=\"ProxyPort\" type=\"2\">8080</item>\r\n";
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n";
    const std::string tail = "</items>\r\n";
    // Well-formed files of the given size: blanks between the elements fill them up.
    const auto padded = [&](size_t size) {
        // The blanks make up exactly the rest of the size. It must be no smaller than the three
        // parts together, or the unsigned subtraction wraps round.
        return head + item + std::string(size - head.size() - item.size() - tail.size(), ' ') +
               tail;
    };
    // The limit itself is still accepted: 1048576 bytes load and give 8080, while one byte more
    // leaves the default 80.
    constexpr size_t kLimit = 1024 * 1024;
    struct Row {
        const char* what;
        std::function<void()> make;
        int port;
    };
    const Row rows[] = {
        {"at the limit", [&] { WriteFile(options, padded(kLimit)); }, 8080},
        {"one byte over", [&] { WriteFile(options, padded(kLimit + 1)); }, 80},
        // Sparse: costs no disk, but reading it would cost 8 GB of memory.
        {"huge",
         [&] {
             WriteFile(options, padded(kLimit));
             std::filesystem::resize_file(options, 8ull << 30);
         },
         80},
        // Reading it would never end.
        {"endless", [&] { std::filesystem::create_symlink("/dev/zero", options); }, 80},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Clears the file or link and the .bad copy of the row before. remove_all deletes a
        // symbolic link itself and does not follow it.
        std::filesystem::remove_all(dir.path() / "cfg");
        std::filesystem::create_directories(options.parent_path());
        r.make();
        // The log is shared by all rows, so the lines already there are counted now and cut off
        // after the load.
        const size_t before = log.Captured().size();
        auto reg = Make();
        reg->LoadSettings();
        EXPECT_EQ(reg->GetInteger("ProxyPort", -1), r.port);
        auto lines = log.Captured();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        if (r.port == 8080) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        const fs::path bad = options.string() + ".bad";
        // symlink_status looks at the link and not at its target. In the endless row the link
        // itself must have moved to the .bad name, while its target exists throughout.
        EXPECT_FALSE(fs::exists(fs::symlink_status(options)));
        EXPECT_TRUE(fs::exists(fs::symlink_status(bad)));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[Warning] Options file"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("kept as " + bad.string()), std::string::npos) << lines[0];
    }
}

// Every number that reaches an encoder's command line or a network setting, and every
// folder that reaches a path, is brought back into its range as the file is read.
TEST_F(RegistryUnitTest, LoadBringsOutOfRangeValuesBackWithOneLogLine) {
    struct Row {
        const char* key;
        const char* stored;
        const char* loaded;
        const char* says; // in the log line; nullptr: valid, kept, not logged
    };
    // A number outside a plain range goes to the nearer bound, so 999 becomes 8 for
    // FLAC_Compression, and text that is no number gives the default. A number too long for an
    // integer still counts as out of range, not as text: the twenty nines become 4, the upper
    // bound. An accepted value keeps its spelling, as "+1" does.
    const Row rows[] = {
        {"FLAC_Compression", "999", "8", "out of range 0..8; using 8"},
        {"OGG_Quality", "abc", "4", "not a number; using 4"},
        {"MP3_CBRPreset", "-1", "0", "out of range 0..5; using 0"},
        {"MP3_VBRPreset", "99999999999999999999", "4", "out of range 0..4; using 4"},
        {"MPC_Quality", " 2", "2", "not a number; using 2"},
        {"WAVPACK_Quality", "2", "1", "out of range 0..1; using 1"},
        {"AAC_VBRQuality", "11", "10", "out of range 0..10; using 10"},
        {"MP4_VBRQuality", "", "3", "not a number; using 3"},
        {"M4A_VBRQuality", "1.5", "3", "not a number; using 3"},
        {"WMA_Frequency", "22050", "44100", "not one of 44100, 48000; using 44100"},
        {"WMA_Channels", "6", "6", nullptr},
        {"WMA_CBRBitrate", "-1", "32", "out of range 32..320; using 32"},
        {"WMA_VBRBitrate", "0", "1", "out of range 1..100; using 1"},
        // Categories fall back to the default rather than to a neighbour: an unknown
        // conflict policy must not turn into overwriting.
        {"ConflictingFilename", "-2", "1", "not one of 0..2; using 1"},
        {"ActiveEncoderType", "12", "3", "not one of 0..9; using 3"},
        {"PrecheckOption", "+1", "+1", nullptr},
        {"UpdateCheckInterval", "0", "1", "out of range 1..365; using 1"},
        {"ProxyPort", "70000", "80", "not one of 1..65535; using 80"},
        // A temporary folder is stored only when chosen: empty means the run's own.
        {"TempPath", "", "", nullptr},
        {"SaveToFolder", "Music/", "/home/u/Music/",
         "not an absolute folder; using /home/u/Music/"},
        {"NextUpdateCheck", "-5", "-5", nullptr},
    };
    // All rows go into one file, so the corrections must not disturb one another. Type 2 is given
    // even for the folders, which does no harm as registered keys keep their own type.
    std::string items;
    for (const auto& r : rows)
        items += std::string("<item name=\"") + r.key + "\" type=\"2\">" + r.stored + "</item>";
    auto reg = Load(File(items));
    const auto lines = log.Captured();
    size_t logged = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(reg->GetString(r.key), r.loaded);
        // Holds the stored text as well as the key, so the log must name the value found in the
        // file and not only its replacement.
        const std::string start = std::string("Setting ") + r.key + "=" + r.stored + " is ";
        const auto about = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(start) != std::string::npos;
        });
        EXPECT_EQ(about, r.says ? 1 : 0);
        if (!r.says) continue;
        ++logged;
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(start) != std::string::npos;
        });
        // The count above is only an EXPECT, so the test goes on after a miss and the iterator may
        // be at the end.
        if (line != lines.end()) {
            EXPECT_NE(line->find(r.says), std::string::npos) << *line;
            EXPECT_NE(line->find("[Warning]"), std::string::npos) << *line;
        }
    }
    // Catches warnings that belong to no row, such as one for a setting that was not in the file
    // and kept its default.
    EXPECT_EQ(lines.size(), logged);
    // The file written at exit holds the sane values.
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_NE(ReadFile(options).find("<item name=\"FLAC_Compression\" type=\"2\">8</item>"),
              std::string::npos);
}

TEST_F(RegistryUnitTest, FailedSaveReportsAndLeavesNothing) {
    // The options file's folder is a regular file: nothing can be written there.
    WriteFile(dir / "cfg", "not a folder");
    auto reg = Make();
    // The failure comes back as false and not as an exception, so the caller can carry on.
    EXPECT_FALSE(reg->SaveSettings());
    const auto lines = log.Captured();
    // back() on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("[Error  ] Could not save the options file"), std::string::npos);
}

TEST_F(RegistryUnitTest, SaveWritesOnlyWhenTheFileWouldChange) {
    // Dated in the past, so that a rewrite (a new file renamed over it) shows.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // Marks the file with a known old time. Each check through rewritten() needs this mark to be
    // set after the last write, or it reports that earlier write.
    auto age = [&] { fs::last_write_time(options, past); };
    auto rewritten = [&] { return fs::last_write_time(options) != past; };

    ASSERT_TRUE(Make()->SaveSettings());
    age();
    auto reg = Make();
    reg->LoadSettings();
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_FALSE(rewritten()) << "nothing changed";
    // Setting a value is not enough to cause a write: what counts is whether the rendered content
    // differs.
    reg->SetInteger("ActiveEncoderType", reg->GetInteger("ActiveEncoderType", -1));
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_FALSE(rewritten()) << "set to the value it had";
    reg->SetInteger("ActiveEncoderType", 7);
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_TRUE(rewritten()) << "a value changed";
    age();
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_FALSE(rewritten()) << "the last save is the new reference";
    // Passes through another value and ends at 7, which is what the last save wrote.
    reg->SetInteger("ActiveEncoderType", 3);
    reg->SetInteger("ActiveEncoderType", 7);
    ASSERT_TRUE(reg->SaveSettings());
    EXPECT_FALSE(rewritten()) << "changed and changed back";

    // Files that do not hold what would be written are written once: a file of an
    // older version without today's keys, and a broken one.
    for (const std::string& text :
         {File("<item name=\"ProxyPort\" type=\"1\">8080</item>\r\n"), std::string("<items")}) {
        // No setter is called on this unit. The first file still differs from what would be
        // written, as it lacks the other keys and gives ProxyPort type 1.
        auto other = Load(text);
        // last_write_time throws for a missing file. Without the mark, the fresh file's own time
        // differs from the past one and shows the write.
        if (fs::exists(options)) age(); // a broken file is moved aside
        ASSERT_TRUE(other->SaveSettings());
        EXPECT_TRUE(rewritten()) << text;
        EXPECT_EQ(ReadFile(options), other->RenderSettings());
        age();
        ASSERT_TRUE(other->SaveSettings());
        EXPECT_FALSE(rewritten()) << text;
    }
}

// Found by the options-file fuzzer: a line break in a value was dropped on save.
TEST_F(RegistryUnitTest, ValuesWithLineBreaksSurviveASaveAndALoad) {
    // The first value begins with a bare line feed, which must not be trimmed. In the key the tab
    // has to be a reference: XML turns a bare tab in an attribute into a blank, and the key would
    // change.
    auto reg = Load(File("<item name=\"AddFolderFormats\" type=\"1\">\n.MP3;*.flac</item>"
                         "<item name=\"Tab&#9;Key\" type=\"1\">a&#9;b&#13;&#10;c</item>"));
    // Checks the load on its own, so that a later mismatch can only come from the save or the
    // second load.
    ASSERT_EQ(reg->GetString("AddFolderFormats"), "\n.MP3;*.flac");
    ASSERT_TRUE(reg->SaveSettings());
    auto again = Make();
    again->LoadSettings();
    EXPECT_EQ(again->GetString("AddFolderFormats"), "\n.MP3;*.flac");
    EXPECT_EQ(again->GetString("Tab\tKey"), "a\tb\r\nc");
}

TEST_F(RegistryUnitTest, SaveReplacesTheOldFileWhole) {
    // Makes the old file over 25000 bytes long, far more than the new one. Writing over it in
    // place without cutting it off would leave a tail of x behind.
    auto reg = Load(File(std::string(5000, ' ') + "<item name=\"Long\" type=\"1\">" +
                         std::string(20000, 'x') + "</item>\r\n"));
    reg->SetString("Long", "short");
    ASSERT_TRUE(reg->SaveSettings());
    const std::string text = ReadFile(options);
    EXPECT_EQ(text, reg->RenderSettings());
    // Looks for three in a row because a single x occurs in normal output, as in ProxyPort.
    EXPECT_EQ(text.find("xxx"), std::string::npos);
}

} // namespace
} // namespace zelvic
