/*
 * Checks the application context TACGlobal: where it puts folders and files, how it keeps
 * settings, texts, templates and logs, and how it opens documents. The fixture gives it a folder
 * tree of its own and a logger that keeps its lines, so tests read results from getters, from disk
 * and from the log. Destroying a context saves its settings, so a test plays a restart by ending
 * one context and making the next on the same folders. The logger is shared by the contexts that
 * Make builds in a test, and its lines pile up across them.
 */
#include "app/ACGlobal.h"

#include "app/Version.h"
#include "support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class ACGlobalTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::shared_ptr<TLogger> log = std::make_shared<TLogger>();
    fs::path base = dir / "config" / "Quenford Software" / "Zelvic Audio Converter";

    // The nested file shows whether seeding goes into subfolders. No Languages folder is made, so
    // a context starts without a native language file unless a test puts one there.
    ACGlobalTest() {
        log->SetCapture(true);
        fs::create_directories(dir / "share" / "templates" / "sub");
        WriteFile(dir / "share" / "templates" / "mpega.xsl", "xsl");
        WriteFile(dir / "share" / "templates" / "sub" / "deep.txt", "deep");
    }
    TACPaths Paths() {
        TACPaths p;
        p.ConfigHome = dir / "config";
        p.ShareFolder = dir / "share";
        p.ExecutableFolder = dir / "bin";
        p.TempFolder = dir / "tmp";
        p.MusicFolder = dir / "Music";
        return p;
    }
    std::unique_ptr<TACGlobal> Make() {
        return std::make_unique<TACGlobal>(Paths(), log, std::make_unique<TSessionSecretStore>());
    }
    // Finds the part anywhere in the lines captured so far, including those of contexts already
    // gone. A check that something is not logged yet must therefore come before the step that logs
    // it.
    bool Logged(const std::string& part) const {
        for (const auto& l : log->Captured())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ACGlobalTest, FoldersAndFiles) {
    auto g = Make();
    const std::string b = base.string() + "/";
    EXPECT_EQ(g->GetUserBasePath(true), (dir / "config" / "Quenford Software").string() + "/");
    EXPECT_EQ(g->GetUserBasePath(), b);
    EXPECT_EQ(g->GetLogsFolder(), b + "logs/");
    EXPECT_TRUE(fs::is_directory(base / "logs"));
    EXPECT_EQ(g->GetTemplatePath(), b + "Templates/");
    EXPECT_EQ(g->ColumnsFilename(), b + "columns.dat");
    EXPECT_EQ(g->OptionsFilename(), b + "Options.dat");
    EXPECT_EQ(g->Reg().SettingsFilename(), b + "Options.dat");
    EXPECT_EQ(g->GetEncoderPaths(), (dir / "bin" / "Encoders").string() + "/");
    EXPECT_EQ(g->GetLanguagePath(), (dir / "bin" / "Languages").string() + "/");
    EXPECT_EQ(g->GetTempPath(), (dir / "tmp").string() + "/");
    // The run's temporary folder is not a choice: saved, it stays out of the settings,
    // and the next run follows its own $TMPDIR; a folder chosen in Options holds.
    ASSERT_TRUE(g->Reg().SaveSettings());
    EXPECT_EQ(ReadFile(base / "Options.dat").find((dir / "tmp").string()), std::string::npos);
    g.reset();
    TACPaths moved = Paths();
    moved.TempFolder = dir / "tmp2";
    g = std::make_unique<TACGlobal>(moved, log, std::make_unique<TSessionSecretStore>());
    EXPECT_EQ(g->GetTempPath(), (dir / "tmp2").string() + "/");
    g->Reg().SetString("TempPath", "/chosen/");
    EXPECT_EQ(g->GetTempPath(), "/chosen/");
    g->Reg().SetString("TempPath", "");
    EXPECT_EQ(g->Reg().GetString("SaveToFolder"), (dir / "Music").string() + "/");
    EXPECT_EQ(g->Session().FLACPath(), g->GetEncoderPaths() + "flac");
    EXPECT_FALSE(g->Session().DetailedLogging());
    // The log file of the run lies in the logs folder.
    EXPECT_EQ(log->FileName().parent_path().string() + "/", b + "logs/");
    // The texts are read when first asked for. A missing native language file does
    // not stop the context; the status tells the user interface that it cannot start.
    const std::string missing =
        "[Error  ] File not found: " + (dir / "bin" / "Languages" / "native.xml").string();
    // Has to come before TranslationStatus, the call that loads the texts and logs the error. The
    // level in the brackets is padded to seven letters, the length of Warning, hence the two
    // blanks after Error.
    EXPECT_FALSE(Logged(missing));
    EXPECT_EQ(g->TranslationStatus().Status, TTranslationLoadResult::tlsNativeMissing);
    EXPECT_TRUE(Logged(missing));
    // A text that is not there comes back as a message naming its category and id, so callers
    // still get a string to show.
    EXPECT_EQ(g->TM().MiscString(1), "Missing category:MiscStrings id: 1");
}

TEST_F(ACGlobalTest, LanguageFilesLoadAndTheChosenLanguageAppliesAtTheNextStart) {
    const fs::path languages = dir / "bin" / "Languages";
    fs::create_directories(languages);
    for (const char* name : {"native.xml", "deutsch.xml"})
        fs::copy_file(fs::path(ZELVIC_SOURCE_DIR) / "data" / "Languages" / name, languages / name);
    {
        auto g = Make();
        EXPECT_TRUE(g->TranslationStatus().OK());
        EXPECT_EQ(g->TM().MPEGAString(2), "Good");
        EXPECT_TRUE(Logged("Native: " + (languages / "native.xml").string()));
        g->Reg().SetString("ActiveLanguage", (languages / "deutsch.xml").string());
        EXPECT_EQ(g->TM().MPEGAString(2), "Good"); // not before the restart
    }
    auto g = Make();
    EXPECT_EQ(g->ActiveLanguage(), (languages / "deutsch.xml").string());
    EXPECT_EQ(g->TM().MPEGAString(2), "Gut");
    EXPECT_EQ(g->TM().LanguageManager().Language(), "Deutsch");

    // A broken native file: the parser's report is logged and there are no texts.
    WriteFile(languages / "native.xml", "<language><categories>");
    auto broken = Make();
    EXPECT_EQ(broken->TranslationStatus().Status, TTranslationLoadResult::tlsNativeUnreadable);
    EXPECT_TRUE(Logged("Code: "));
    EXPECT_EQ(broken->TM().MPEGAString(2), "Gut"); // the language file still loads
}

TEST_F(ACGlobalTest, TemplatesAreSeededOnceWithoutOverwriting) {
    auto g = Make();
    const fs::path t = base / "Templates";
    EXPECT_EQ(ReadFile(t / "mpega.xsl"), "xsl");
    EXPECT_EQ(ReadFile(t / "sub" / "deep.txt"), "deep");
    // The user's changes survive later starts: nothing is copied while Templates exists.
    WriteFile(t / "mpega.xsl", "mine");
    // A deleted template is a change by the user too and must not come back while the folder
    // exists.
    fs::remove(t / "sub" / "deep.txt");
    g.reset();
    g = Make();
    g->GetUserBasePath();
    EXPECT_EQ(ReadFile(t / "mpega.xsl"), "mine");
    EXPECT_FALSE(fs::exists(t / "sub" / "deep.txt"));
    // Without Templates it seeds again, keeping files that are there.
    fs::remove_all(t);
    fs::create_directories(t.parent_path());
    g->GetUserBasePath();
    EXPECT_EQ(ReadFile(t / "sub" / "deep.txt"), "deep");
}

TEST_F(ACGlobalTest, UniqueNamesTakeFreshGuids) {
    auto g = Make();
    // Braces, upper case digits in groups of 8, 4, 4, 4 and 12, with a 4 for the version of a
    // random GUID and 8, 9, A or B for its variant.
    const std::string guid =
        R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})";
    // The path goes into a pattern, so characters with a meaning there get a backslash: /tmp/a.b
    // becomes /tmp/a\.b, and the dot matches just a dot.
    const std::string tmp =
        std::regex_replace(g->GetTempPath(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    EXPECT_TRUE(std::regex_match(g->GetNewGUID(), std::regex(guid)));
    EXPECT_TRUE(std::regex_match(g->GetUniqueID32Filename(), std::regex(tmp + guid + R"(\.ID32)")));
    EXPECT_TRUE(std::regex_match(g->GetUniqueID31Filename(), std::regex(tmp + guid + R"(\.ID31)")));
    EXPECT_TRUE(
        std::regex_match(g->GetUniqueLyrics3Filename(), std::regex(tmp + guid + R"(\.L32)")));
    EXPECT_TRUE(std::regex_match(g->GetUniquePictureFilename("jpg", "cover"),
                                 std::regex(tmp + "cover" + guid + R"(\.jpg)")));
    // A TempPath stored without a trailing separator still gives a name inside it.
    g->Reg().SetString("TempPath", "/scratch");
    // rfind with position 0 looks only at the start, so this is a prefix test. The brace after the
    // slash shows that the separator was added.
    EXPECT_EQ(g->GetUniqueID32Filename().rfind("/scratch/{", 0), 0u);
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.insert(g->GetUniqueID32Filename());
    EXPECT_EQ(names.size(), 1000u);
}

TEST(ACGlobalCompare, NaturalOrder) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    };
    // Runs of digits compare by value: track2 comes before track10 because 2 < 10, although the
    // character 2 sorts after 1. Leading zeros do not count, so a01 equals a1. The 30 digit row is
    // beyond a 64 bit integer, so the value cannot be compared through one. Letters compare
    // without case, also outside ASCII.
    const Row rows[] = {
        {"track2.mp3", "track10.mp3", -1},
        {"Track10.mp3", "track10.MP3", 0},
        {"x9y", "x10a", -1},
        {"a01", "a1", 0},
        {"a007b", "a7c", -1},
        {"abc", "abcd", -1},
        {"", "a", -1},
        {"", "", 0},
        {"10", "9", 1},
        {"a99", "a123456789012345678901234567890", -1},
        {"1 - Intro", "1 - intro", 0},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0}, // Été / éTÉ
        {"\xD0\x90\xD0\xB1", "\xD0\xB0\xD0\x91", 0},   // Cyrillic Аб / аБ
        {"z", "\xC3\xA9", -1},
        {"2", "a", -1},
    };
    for (const auto& r : rows) {
        const int c = TACGlobal::CompareString(r.a, r.b);
        const int back = TACGlobal::CompareString(r.b, r.a);
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " vs " << r.b;
        EXPECT_EQ((back > 0) - (back < 0), -r.sign) << r.b << " vs " << r.a;
    }
}

TEST_F(ACGlobalTest, DocumentsAndFoldersOpenWithoutAShell) {
    auto g = Make();
    std::vector<std::vector<std::string>> calls;
    // Records the argument lists in place of starting programs. Each inner vector is one call, so
    // an argument with blanks or shell characters shows up as one element.
    g->SetLauncher([&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        return true;
    });
    // An address goes to xdg-open whatever the case of its scheme, and the parameters are dropped:
    // /SILENT is missing in the expected call.
    g->ExecuteDocument("HTTP://Example.COM/Page", "/SILENT");
    g->ExecuteDocument("https://example.com/report", "");
    g->ExecuteDocument("/tmp/report $(rm -rf ~); x.html");
    // A local file with parameters is started itself and not through xdg-open. Quotes keep two
    // words together and are removed.
    g->ExecuteDocument("/tmp/setup.bin", "/SILENT \"two words\"");
    const fs::path music = dir / "My Music";
    fs::create_directories(music);
    EXPECT_TRUE(g->ExploreFolder(music.string()));
    const std::vector<std::vector<std::string>> expected = {
        {"xdg-open", "HTTP://Example.COM/Page"},
        {"xdg-open", "https://example.com/report"},
        {"xdg-open", "/tmp/report $(rm -rf ~); x.html"},
        {"/tmp/setup.bin", "/SILENT", "two words"},
        {"xdg-open", music.string()},
    };
    EXPECT_EQ(calls, expected);

    // A folder that is gone is not handed to the desktop; one the desktop cannot open
    // is a failure too.
    EXPECT_FALSE(g->ExploreFolder("/nowhere"));
    EXPECT_EQ(calls.size(), expected.size());
    EXPECT_TRUE(Logged("[Warning] Could not open the folder /nowhere: it does not exist"));
    g->SetLauncher([](const std::vector<std::string>&) { return false; });
    EXPECT_FALSE(g->ExploreFolder(music.string()));
    EXPECT_TRUE(Logged("[Warning] Could not open the folder " + music.string()));
}

// The desktop's opener tells by its exit status whether it could open the folder.
TEST_F(ACGlobalTest, ExploreFolderHearsWhetherTheDesktopOpenedIt) {
    auto g = Make();
    // This folder becomes the whole PATH, so xdg-open can only be the script written here. That is
    // why the scripts name /bin/sh and /bin/sleep by full path.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    ::setenv("PATH", bin.c_str(), 1);
    // Exit status 3 must give false and 0 true. The third script runs for three seconds before it
    // ends, and a slow opener counts as success too.
    for (const auto& [script, opened] :
         {std::pair{"exit 3", false}, std::pair{"exit 0", true}, std::pair{"/bin/sleep 3", true}}) {
        SCOPED_TRACE(script);
        WriteFile(bin / "xdg-open", std::string("#!/bin/sh\n") + script + "\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        EXPECT_EQ(g->ExploreFolder(dir.path().string()), opened);
    }
    ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(ACGlobalTest, DefaultLauncherStartsAndReapsTheProgram) {
    auto g = Make();
    const fs::path marker = dir / "opened";
    const fs::path script = dir / "opener";
    WriteFile(script, "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    fs::permissions(script, fs::perms::owner_all);
    g->ExecuteDocument(script.string(), "arg;1");
    // ExecuteDocument may return before the script has run, so this polls for up to 200 * 20 ms =
    // 4 seconds.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFile(marker), "arg;1\n");
}

// The setters write plain fields and centred counts the calls, so a test can see what was applied.
// The 400 by 300 start is the design size that the rows below fall back to.
struct FakeForm : IFormDimensions {
    std::string name = "TOptionsForm";
    bool sizeable = true, maximized = false;
    int width = 400, height = 300, centred = 0;
    std::string FormName() const override { return name; }
    bool IsSizeable() const override { return sizeable; }
    int FormWidth() const override { return width; }
    int FormHeight() const override { return height; }
    bool IsMaximized() const override { return maximized; }
    void SetFormWidth(int w) override { width = w; }
    void SetFormHeight(int h) override { height = h; }
    void SetMaximized(bool m) override { maximized = m; }
    void CenterOnScreen() override { ++centred; }
};

TEST_F(ACGlobalTest, FormDimensionsRestore) {
    auto g = Make();
    struct Row {
        const char* stored; // nullptr: nothing stored
        bool sizeable;
        int width, height;
        bool maximized;
    };
    // The stored form is width|height|maximized|. Each field falls back by itself: in abc|600|x|
    // the width stays 400, the height becomes 600 and x means not maximized. With a missing third
    // field the window is not maximized either.
    const Row rows[] = {
        {"800|600|1|", true, 800, 600, true},
        {"800|600|1|", false, 400, 300, false}, // fixed border: only centred
        {"800|600|0|", true, 800, 600, false},
        {"800|600|", true, 800, 600, false},
        {"abc|600|x|", true, 400, 600, false},
        {"-1|-1|1|", true, 400, 300, true}, // size never known: keep the design size
        {"", true, 400, 300, false},
        {nullptr, true, 400, 300, false},
    };
    for (const auto& r : rows) {
        FakeForm f;
        // The row's index makes the name, and so the settings key: Form0, Form1 and so on. With a
        // shared name the row that stores nothing would find the value of an earlier one.
        f.name = "Form" + std::to_string(&r - rows);
        f.sizeable = r.sizeable;
        if (r.stored) g->Reg().SetString(f.name, r.stored);
        g->SetFormDimensions(f);
        EXPECT_EQ(f.width, r.width) << (r.stored ? r.stored : "none");
        EXPECT_EQ(f.height, r.height) << (r.stored ? r.stored : "none");
        EXPECT_EQ(f.maximized, r.maximized) << (r.stored ? r.stored : "none");
        EXPECT_EQ(f.centred, 1);
    }
}

TEST_F(ACGlobalTest, FormDimensionsStore) {
    auto g = Make();
    FakeForm f;
    f.maximized = true;
    // Nothing is stored yet and the current size is that of the maximized window, so -1 marks the
    // normal size as unknown. Read back, it leaves the design size alone.
    g->StoreFormDimensions(f);
    EXPECT_EQ(g->Reg().GetString("TOptionsForm"), "-1|-1|1|");
    f.maximized = false;
    f.width = 1024;
    f.height = 768;
    g->StoreFormDimensions(f);
    EXPECT_EQ(g->Reg().GetString("TOptionsForm"), "1024|768|0|");
    f.maximized = true;
    f.width = 1920;
    // The width 1920 belongs to the maximized window and is not stored: 1024|768 from the call
    // before stays, so leaving the maximized state can return to it.
    g->StoreFormDimensions(f);
    EXPECT_EQ(g->Reg().GetString("TOptionsForm"), "1024|768|1|");
}

TEST_F(ACGlobalTest, WebAddressesTakeTheHostFromTheSettings) {
    auto g = Make();
    const std::string v = VersionUrlText();
    g->Reg().SetString("WebHost", "updates.example.org");
    EXPECT_EQ(g->GetBaseURL(), "https://updates.example.org/zelvic-audio-converter");
    EXPECT_EQ(g->GetUpdatesURL(), "https://updates.example.org/zelvic-audio-converter/"
                                  "application_check_updates.php?zvl_version=" +
                                      v +
                                      "&custom_build_id=1&product_version_state_id=1&product_id=8");
    EXPECT_EQ(g->GetAppSiteURL(), "https://updates.example.org/?utm_source=ZelvicAudioConverter"
                                  "&utm_medium=software&utm_content=" +
                                      v + "&utm_campaign=ZelvicAudioConverter");
    // A value that is no host cannot redirect the program elsewhere.
    g->Reg().SetString("WebHost", "evil.example/x?y=");
    EXPECT_EQ(g->GetBaseURL().rfind("https://www.quenford-software.example/", 0), 0u);
}

TEST_F(ACGlobalTest, SettingsAreSavedWhenTheContextGoes) {
    {
        auto g = Make();
        g->Reg().SetInteger("ActiveEncoderType", 7);
        g->AddToLog("hello");
        g->AddToLog("detail", true);
    }
    EXPECT_TRUE(Logged("[Info   ] hello"));
    EXPECT_FALSE(Logged("detail"));
    auto g = Make();
    EXPECT_EQ(g->Reg().GetInteger("ActiveEncoderType", -1), 7);
}

TEST_F(ACGlobalTest, BrokenOptionsFileIsKeptAside) {
    fs::create_directories(base);
    WriteFile(base / "Options.dat", "<items><item name=");
    {
        auto g = Make();
        // 3 and not the -1 passed here: the defaults are filled in when the file cannot be read.
        EXPECT_EQ(g->Reg().GetInteger("ActiveEncoderType", -1), 3);
        EXPECT_TRUE(Logged("Options.dat.bad"));
    }
    EXPECT_EQ(ReadFile(base / "Options.dat.bad"), "<items><item name=");
    EXPECT_NE(ReadFile(base / "Options.dat").find("ActiveEncoderType"), std::string::npos);
}

TEST_F(ACGlobalTest, UnusableConfigFolderIsNoCrash) {
    WriteFile(dir / "config", "a file where the folder should be");
    auto g = Make();
    EXPECT_FALSE(log->IsOpen());
    g->Reg().SetString("X", "y");
    EXPECT_EQ(g->Reg().GetString("X"), "y");
    g.reset(); // saving fails quietly into the log
    EXPECT_TRUE(Logged("Could not save the options file"));
}

TEST_F(ACGlobalTest, OnlyTheNewestRunLogsAreKept) {
    const fs::path logs = base / "logs";
    fs::create_directories(logs);
    // 120 logs of earlier runs, a minute apart; the names run against the times, so
    // that only ordering by time keeps the right ones.
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> old;
    // Log i is 200 - i minutes old, so index 0 is the oldest, while its name has the highest
    // number, 119. Every tenth name has a prefix and must still count as a run log.
    for (int i = 0; i < 120; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%sqrt-log_2020-01-01 00_%02d_00.mjf",
                      i % 10 == 0 ? "Copy of (1) " : "", 119 - i);
        old.push_back(logs / name);
        WriteFile(old.back(), "run");
        // Set after the write, which would otherwise leave the present time on the file.
        fs::last_write_time(old.back(), now - std::chrono::minutes(200 - i));
    }
    // Each name lacks part of the form the run logs above have, such as the underscore after
    // qrt-log or the .mjf ending. The files are newer than the old logs, so counting them would
    // push out four more of those.
    const std::vector<std::string> others = {"transcodelog.txt", "qrt-log_notes.txt",
                                             "other_2020.mjf", "qrt-log.mjf"};
    for (const auto& name : others)
        WriteFile(logs / name, "keep");
    fs::create_directories(logs / "qrt-log_folder.mjf");

    // The file name is copied before the temporary context goes at the end of this statement, and
    // its end also finishes the removal. 120 old logs and this one make 121, so 21 go and old[21]
    // is the first to stay.
    const fs::path current = Make()->Logger().FileName();
    ASSERT_EQ(current.parent_path(), logs);
    // This run's log and the 99 newest before it stay.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(fs::exists(old[i]), i >= 21) << old[i];
    EXPECT_TRUE(fs::exists(current));
    for (const auto& name : others)
        EXPECT_TRUE(fs::exists(logs / name)) << name;
    EXPECT_TRUE(fs::is_directory(logs / "qrt-log_folder.mjf"));

    // The next run with a log of its own keeps 100 too: the oldest survivor goes.
    // The old logs are removed beside the start, done when the context goes.
    TACGlobal(Paths(), std::make_shared<TLogger>(), std::make_unique<TSessionSecretStore>());
    EXPECT_FALSE(fs::exists(old[21]));
    EXPECT_TRUE(fs::exists(old[22]));
    EXPECT_TRUE(fs::exists(current));
}

TEST_F(ACGlobalTest, ProcessWideAccess) {
    // Relies on no other test in this process leaving a scope open.
    EXPECT_EQ(ACGlobalOrNull(), nullptr);
    EXPECT_THROW(ACGlobal(), std::logic_error);
    Log("nobody listens"); // no context: nothing happens
    {
        TACGlobalScope scope(Make());
        EXPECT_EQ(&ACGlobal(), &scope.Global());
        // The failed second scope must leave the first in place, which the next lines show.
        EXPECT_THROW(TACGlobalScope second(Make()), std::logic_error);
        Log("through the context", TLogLevel::Action);
        EXPECT_TRUE(Logged("[Action ] through the context"));
    }
    EXPECT_EQ(ACGlobalOrNull(), nullptr);
    EXPECT_TRUE(fs::exists(base / "Options.dat"));
}

} // namespace
} // namespace zelvic
