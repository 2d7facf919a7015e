/*
 * Runs the built converter as a child process with its convert command and checks the exit code,
 * the two output streams and the files left on disk. The fixture gives a test its own temporary
 * home with settings, music and temp folders, and the command is pointed at them through
 * environment variables. Tests create their sources and, where needed, a settings file first, then
 * run the command, because it reads both from disk. Dry-run tests turn the printed plan back into
 * data with ParsePlan and compare outputs, decisions and encoder arguments. The tests of tags,
 * verification, source deletion and damaged files do real conversions and also need tools such as
 * flac, ffmpeg, ffprobe and Python with mutagen.
 */
#include "app/ShellWords.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// What the plan says about one source.
struct PlannedFile {
    // A field stays empty when the plan prints no such line for the source. Tests rely on that: an
    // empty argv means that no encoder is started, either because the file is skipped or because
    // the program writes the format itself.
    std::string output, decision, argvText;
    // The words of argvText after shell splitting. The raw text is kept beside them for failure
    // messages, where wrong quoting would otherwise be hard to see.
    std::vector<std::string> argv;
};

// Reads the plan as blocks parted by blank lines. The first line of a block names its source, and
// lines indented by two blanks hold "key: value" details for it. The result is keyed by the full
// source path as printed, so callers look files up by absolute path.
std::map<std::string, PlannedFile> ParsePlan(const std::string& out) {
    std::map<std::string, PlannedFile> plan;
    std::istringstream in(out);
    std::string line, source;
    // False at the start, so a heading before the first blank line opens no block. With source
    // still empty, its lines are ignored.
    bool blockStart = false;
    while (std::getline(in, line)) {
        if (line.empty()) {
            blockStart = true;
            continue;
        }
        if (blockStart) {
            // Clearing source for a block that is not a file keeps its indented lines from being
            // credited to the file before it. The bare plan[source] makes an entry even when no
            // details follow, so the map's size counts the files listed.
            source = line[0] == '/' ? line : ""; // a source, or the gain step
            if (!source.empty()) plan[source];
        } else if (!source.empty() && line.rfind("  ", 0) == 0) {
            // Only the first colon splits the line, so colons inside a path or command survive: "
            // output:  /a: b.mp3" gives the key "output" and the value "/a: b.mp3". Text must
            // follow the colon, since without any the search yields npos and substr throws, which
            // fails the test.
            const auto colon = line.find(':');
            const std::string key = line.substr(2, colon - 2);
            const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
            auto& f = plan[source];
            if (key == "output") f.output = value;
            if (key == "decision") f.decision = value;
            if (key == "argv") {
                f.argvText = value;
                // Splitting the printed command back into words tests its quoting too: a path with
                // blanks or quotes must come back as one word.
                f.argv = SplitShellWords(value).Words;
            }
        }
        blockStart = false;
    }
    // A source that is listed twice ends up as one entry, with the later values in place of the
    // earlier ones.
    return plan;
}

} // namespace

// Shared setup for the convert tests. GoogleTest builds a new object for each test, so settings
// and files from one test are not seen by the next.
class Convert : public ::testing::Test {
  protected:
    // Must stay the first member: the paths below are computed from it, and members are
    // initialised in the order of their declaration.
    TempDir home;
    fs::path config = home / "config";
    // Where the program looks for Options.dat. SetUp does not create it, so a test that stores
    // settings has to make the folder first, and the others run on built-in defaults.
    fs::path base = config / "Quenford Software" / "Zelvic Audio Converter";
    fs::path music = home / "music";
    fs::path tmp = home / "tmp";

    void SetUp() override {
        fs::create_directories(config);
        fs::create_directories(tmp);
        fs::create_directories(music);
    }

    // Puts the executable and "convert" in front of args. The environment sends settings, home and
    // temporary files into the fixture's folders, so the run sees only settings the test wrote,
    // and temp outputs can be recognised by their path under tmp.
    ProcessResult Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZelvicExe().string(), "convert"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, {"XDG_CONFIG_HOME=" + config.string(),
                                 "HOME=" + home.path().string(), "TMPDIR=" + tmp.string(),
                                 "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    }

    // Creates a file below music, with any parent folders, and returns its full path. The default
    // bytes are not real audio: that is enough for a dry run, but a real conversion rejects them
    // as an unrecognised format. Tests that convert for real use MakeWave or an external tool
    // instead.
    fs::path Source(const std::string& relative, const std::string& bytes = "audio") {
        const fs::path p = music / relative;
        fs::create_directories(p.parent_path());
        WriteFile(p, bytes);
        return p;
    }

    // Everything below the home folder but the settings and logs the program keeps.
    std::vector<std::string> Tree() {
        // Holds paths only, so comparing two results shows entries added, removed or renamed, but
        // not changed contents.
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(home.path()))
            if (e.path().string().rfind(config.string(), 0) != 0) names.push_back(e.path());
        // Directory iteration has no fixed order, so without sorting two listings of the same tree
        // could compare as different.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Convert, DryRunPlansAMixedFolderWithHostileNamesAndTouchesNothing) {
    // The names cover blanks, an upper-case extension, both kinds of quotes, shell substitution, a
    // semicolon, non-ASCII letters, a hidden folder and a double extension.
    const std::vector<std::string> names = {
        "plain.flac",         "with blanks.OGG",  "It's \"quoted\".wav",  "$(touch pwned).mp3",
        "semi;colon `id`.wv", "Björk — Jóga.m4a", "sub/.hidden/deep.ape", "sub/Live.mp3.flac",
    };
    for (const auto& n : names)
        Source(n);
    // This empty file, the picture and the text file must stay out of the plan, which is why its
    // size is later compared with the number of names alone.
    Source("sub/empty.mp3", "");
    Source("cover.jpg");
    Source("notes.txt");
    const fs::path out = home / "out dir";
    // Taken after the sources exist and while the output folder does not, so creating that folder
    // during the dry run would change the listing.
    const auto before = Tree();

    const auto r = Run({"--to", "mp3", "--out", out.string(), "--dry-run", music.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(Tree(), before) << "a dry run creates and changes nothing";

    const auto plan = ParsePlan(r.out);
    EXPECT_EQ(plan.size(), names.size()) << r.out;
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        const std::string src = (music / n).string();
        ASSERT_TRUE(plan.count(src)) << r.out;
        const auto& f = plan.at(src);
        // Subfolders are not repeated under the output folder, and only the last extension is
        // replaced: "sub/.hidden/deep.ape" becomes "deep.mp3" and "sub/Live.mp3.flac" becomes
        // "Live.mp3.mp3".
        const std::string expected =
            (out / fs::path(n).filename()).replace_extension(".mp3").string();
        EXPECT_EQ(f.output, expected);
        EXPECT_EQ(f.decision, "new file");
        // Six words are the encoder, four arguments and the temp output. This has to be an ASSERT,
        // as the lines below index into argv and cut off both its ends.
        ASSERT_EQ(f.argv.size(), 6u) << f.argvText;
        EXPECT_EQ(fs::path(f.argv[0]).filename(), "lame");
        EXPECT_EQ(std::vector<std::string>(f.argv.begin() + 1, f.argv.end() - 1),
                  (std::vector<std::string>{"-h", "-b", "320", "-"}))
            << "the stored defaults: constant 320 kbps";
        // The encoder writes into the run's work folder under the temporary folder.
        EXPECT_EQ(fs::path(f.argv.back()).parent_path().parent_path(), tmp);
        EXPECT_EQ(fs::path(f.argv.back()).extension(), ".mp3");
    }
    EXPECT_NE(r.out.find("Output folder: " + out.string() + "/ (created when the run starts)"),
              std::string::npos)
        << r.out;
    // A file of this name would mean that the "$(touch pwned)" in a source name had been executed
    // instead of being treated as text.
    EXPECT_FALSE(fs::exists(home / "pwned"));
    EXPECT_FALSE(fs::exists(out));
}

// Checks the three policies first against files already on disk, then between two sources of one
// run that want the same name.
TEST_F(Convert, ConflictPolicies) {
    // Song.flac and Song.ogg both want Song.mp3. That name and "Song (1).mp3" exist in the output
    // folder, so numbering has to look past a taken number as well.
    Source("Song.flac");
    Source("Song.ogg");
    Source("Other.flac");
    Source("Same.mp3");
    const fs::path out = home / "out";
    fs::create_directories(out);
    WriteFile(out / "Song.mp3", "old");
    WriteFile(out / "Song (1).mp3", "old");
    WriteFile(out / "Same.mp3", "old");

    struct Case {
        // The expectations of one policy. A source that is left out of the map is not checked for
        // it, as with Song.ogg under overwrite.
        std::string policy;
        std::map<std::string, std::pair<std::string, std::string>>
            expected; // source -> output, decision
    };
    const std::string o = out.string() + "/";
    // Numbering counts names claimed earlier in the run as taken: Song.flac finds the plain name
    // and (1) on disk and gets (2), then Song.ogg gets (3). Same.mp3 only meets the plain name and
    // gets (1).
    const Case cases[] = {
        {"skip",
         {{"Song.flac", {o + "Song.mp3", "skip: the output exists"}},
          {"Song.ogg", {o + "Song.mp3", "skip: the output exists"}},
          {"Other.flac", {o + "Other.mp3", "new file"}},
          {"Same.mp3", {o + "Same.mp3", "skip: the output exists"}}}},
        {"overwrite",
         {{"Song.flac", {o + "Song.mp3", "overwrite: replaces the existing file"}},
          {"Other.flac", {o + "Other.mp3", "new file"}}}},
        {"number",
         {{"Song.flac", {o + "Song (2).mp3", "number: the name is taken"}},
          {"Song.ogg", {o + "Song (3).mp3", "number: the name is taken"}},
          {"Same.mp3", {o + "Same (1).mp3", "number: the name is taken"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        // The upper-case format name also checks that case does not matter, as other tests pass
        // "mp3".
        const auto r = Run({"--to", "MP3", "--out", out.string(), "--on-conflict", c.policy,
                            "--dry-run", music.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto plan = ParsePlan(r.out);
        for (const auto& [src, want] : c.expected) {
            const auto& f = plan.at((music / src).string());
            EXPECT_EQ(f.output, want.first) << src;
            EXPECT_EQ(f.decision, want.second) << src;
            // Ties the command to the decision in both directions: a skipped file must show no
            // encoder command, and a file to be converted must show one.
            EXPECT_EQ(f.argv.empty(), want.second.rfind("skip", 0) == 0) << src;
        }
    }
    // Two sources, one final name: the second follows the policy against the first and
    // never replaces its output.
    fs::remove(out / "Song.mp3");
    // With Song.mp3 gone from disk, the first source is a plain new file and only the clash within
    // the run is left. The two files are passed by name rather than as a folder, which fixes which
    // of them comes first.
    for (const auto& [policy, decision] : std::map<std::string, std::string>{
             {"skip", "skip: another file of this run has the same output name"},
             {"overwrite", "skip: another file of this run has the same output name"},
             {"number", "number: the name is taken"}}) {
        const auto r =
            Run({"--to", "mp3", "--out", out.string(), "--on-conflict", policy, "--dry-run",
                 (music / "Song.flac").string(), (music / "Song.ogg").string()});
        const auto plan = ParsePlan(r.out);
        EXPECT_EQ(plan.at((music / "Song.flac").string()).decision, "new file") << policy;
        EXPECT_EQ(plan.at((music / "Song.ogg").string()).decision, decision) << policy;
    }
    // The runs above were all dry runs, so the file on disk must still hold its old contents, even
    // after the overwrite policy.
    EXPECT_EQ(ReadFile(out / "Song (1).mp3"), "old");
}

// Beside its source, an MP3 converted to MP3 has the source's own path as output. Without a policy
// it is skipped because that file exists, and even overwrite must refuse, since it would destroy
// the input.
TEST_F(Convert, BesideTheSourceOfTheSameFormat) {
    const auto src = Source("a b/Song.mp3").string();
    auto r = Run({"--to", "mp3", "--beside", "--dry-run", src});
    EXPECT_EQ(ParsePlan(r.out).at(src).decision, "skip: the output exists") << r.out;
    EXPECT_NE(r.out.find("Plan: 0 of 1 files"), std::string::npos);
    r = Run({"--to", "mp3", "--beside", "--on-conflict", "overwrite", "--dry-run", src});
    EXPECT_EQ(ParsePlan(r.out).at(src).decision, "skip: the output would replace the source");
    EXPECT_NE(r.out.find("Plan: 0 of 1 files"), std::string::npos);
}

// Walks the format options through a dry run and checks two results for each: the encoder's
// arguments and the human-readable description in the plan.
TEST_F(Convert, FormatOptionsReachEveryEncoderSetting) {
    const auto src = Source("x.ape").string(); // no output format has its extension
    struct Case {
        std::vector<std::string> args;
        // Left empty for formats that are written without an external encoder. The loop then
        // expects an empty argv and the note saying so.
        std::string argvTail;    // the argv after the executable, temp output as OUT
        std::string description; // as the plan's first line shows it
    };
    // Custom settings are trimmed and then completed with the input and output arguments, without
    // doubling what the user already typed: "-hh -" becomes "-hh - -o OUT", and "-q 80 -w -o"
    // becomes "-q 80 -w -o OUT -". The cases also mix format names, aliases and letter case, such
    // as "Ogg Vorbis", "wavpack" and "WAVE".
    const Case cases[] = {
        {{"--to", "mp3", "--bitrate", "128"}, "-h -b 128 - OUT", "Constant bitrate, 128 kbps"},
        {{"--to", "mp3", "--vbr-range", "192-256", "--gain", "album"},
         "-h --vbr-new -b 192 -B 256 - OUT",
         "Variable bitrate, ~192-256 kbps, normalize volume (album)"},
        {{"--to", "mp3", "--mode", "vbr"},
         "-h --vbr-new -b 256 -B 320 - OUT",
         "Variable bitrate, ~256-320 kbps"},
        {{"--to", "mp3", "--custom", "  -V 2 --tt 'A B'  "},
         "-V 2 --tt 'A B' - OUT",
         "Custom: -V 2 --tt 'A B'"},
        {{"--to", "FLAC", "--compression", "8", "--gain", "on"},
         "-8 -f -o OUT -",
         "Compression 8, normalize volume"},
        {{"--to", "flac", "--custom", "-5 --verify"}, "-5 --verify -f -o OUT -", "Custom settings"},
        {{"--to", "ogg", "--quality", "9", "--gain", "track"},
         "-q 9 -o OUT -",
         "Variable bitrate, 320-500 kbps, normalize volume (track)"},
        {{"--to", "Ogg Vorbis", "--custom", "-b 200"}, "-b 200 -o OUT -", "Custom: -b 200"},
        {{"--to", "mpc", "--profile", "insane"}, "--insane - OUT", "Variable bitrate, ~240 kbps"},
        {{"--to", "MPC", "--profile", "0"}, "--thumb - OUT", "Variable bitrate, ~90 kbps"},
        {{"--to", "wv", "--profile", "fast"}, "-i -f - -o OUT", "Fast mode"},
        {{"--to", "wavpack", "--custom", "-hh -"}, "-hh - -o OUT", "Custom settings"},
        {{"--to", "aac", "--quality", "0"}, "-q 10 -o OUT -", "~25-35 kbps"},
        {{"--to", "mp4", "--quality", "10"}, "-q 500 -w -o OUT -", "~285-320 kbps"},
        {{"--to", "m4a"}, "-q 150 -w -o OUT -", "~175-205 kbps"},
        {{"--to", "m4a", "--custom", "-q 80 -w -o"}, "-q 80 -w -o OUT -", "Custom: -q 80 -w -o"},
        {{"--to", "WMA", "--quality", "90", "--frequency", "48000", "--channels", "5.1"},
         "",
         "Variable bitrate, quality: 90, 48000 Hz, 5.1 channels"},
        {{"--to", "wma", "--bitrate", "192"},
         "",
         "Constant bitrate, 192 kbps, 44100 Hz, 2 channels"},
        {{"--to", "wav"}, "", "Wave"},
        {{"--to", "WAVE"}, "", "Wave"},
    };
    for (const auto& c : cases) {
        // Needs at least two arguments in a case, the option and the format. The third is
        // optional, as for plain "--to m4a".
        SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : ""));
        auto args = c.args;
        args.insert(args.end(), {"--beside", "--dry-run", src});
        const auto r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The closing bracket and line break pin the end of the description, so extra words after
        // the expected ones would fail.
        EXPECT_NE(r.out.find("(" + c.description + ")\n"), std::string::npos) << r.out;
        // Taken by value on purpose: the parsed map is a temporary, and a reference into it would
        // dangle after this statement.
        const auto f = ParsePlan(r.out).at(src);
        if (c.argvTail.empty()) {
            EXPECT_TRUE(f.argv.empty());
            EXPECT_NE(r.out.find("written by the program itself"), std::string::npos);
            continue;
        }
        ASSERT_FALSE(f.argv.empty()) << r.out;
        auto tail = std::vector<std::string>(f.argv.begin() + 1, f.argv.end());
        // The temp output lies in a work folder directly under tmp, so its grandparent is tmp.
        // Replacing it with a fixed word allows an exact comparison although the folder's name is
        // not known beforehand.
        for (auto& w : tail)
            if (fs::path(w).parent_path().parent_path() == tmp) w = "OUT";
        EXPECT_EQ(tail, SplitShellWords(c.argvTail).Words) << f.argvText;
    }
}

TEST_F(Convert, DefaultsComeFromTheSettingsStore) {
    fs::create_directories(base);
    // These values differ from the built-in defaults seen in other tests: variable instead of
    // constant bitrate, track gain on, output beside the source, and conflict policy 2, which
    // shows as "number". The flags are stored as 0 for off and -1 for on.
    WriteFile(base / "Options.dat", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"
                                    "<item name=\"MP3_EncodeInCBR\" type=\"3\">0</item>\r\n"
                                    "<item name=\"MP3_VBRPreset\" type=\"2\">1</item>\r\n"
                                    "<item name=\"MP3_UseMP3Gain\" type=\"3\">-1</item>\r\n"
                                    "<item name=\"MP3_UseTrackGain\" type=\"3\">-1</item>\r\n"
                                    "<item name=\"OutputToSameFolder\" type=\"3\">-1</item>\r\n"
                                    "<item name=\"ConflictingFilename\" type=\"2\">2</item>\r\n"
                                    "<item name=\"AddFolderFormats\" type=\"1\">*.FLAC;</item>\r\n"
                                    "</items>\r\n");
    const auto flac = Source("a.flac").string();
    Source("b.ogg");
    const auto r = Run({"--to", "mp3", "--dry-run", music.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto plan = ParsePlan(r.out);
    // The stored mask "*.FLAC;" picks a.flac despite the difference in case and leaves out b.ogg,
    // so one file remains.
    ASSERT_EQ(plan.size(), 1u) << "only the stored masks are searched";
    EXPECT_EQ(plan.at(flac).output, (music / "a.mp3").string()) << "beside, as stored";
    EXPECT_NE(r.out.find("On conflict: number"), std::string::npos);
    EXPECT_NE(r.out.find("Variable bitrate, ~128-160 kbps, normalize volume (track)"),
              std::string::npos);
    EXPECT_NE(r.out.find("Gain step (track):"), std::string::npos) << r.out;
    // The gain step is no source block, so ParsePlan drops it and the raw text is searched from
    // its heading on. The command is looked for only there, not in the plan before it.
    const auto gainLine = r.out.substr(r.out.find("Gain step"));
    EXPECT_NE(gainLine.find("mp3gain -r -c "), std::string::npos) << gainLine;
    // The command line never changes what is stored.
    EXPECT_NE(ReadFile(base / "Options.dat").find(">2</item>"), std::string::npos);
}

// Stores the path of a small language file as the active language and expects its words in the
// plan's description.
TEST_F(Convert, DescriptionWordsComeFromTheActiveLanguage) {
    const fs::path language = home / "deutsch.xml";
    // The first string differs from the built-in "Variable bitrate" only by its capital B, which
    // is enough to show that the text came from this file. The other two have German letters, so
    // the UTF-8 output is checked as well.
    WriteFile(language, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>"
                        "<metadata><name>Deutsch</name><language>Deutsch</language></metadata>"
                        "<categories><category name=\"MiscStrings\">"
                        "<string index=\"56\">Variable Bitrate</string>"
                        "<string index=\"62\">Kanäle</string>"
                        "<string index=\"63\">Qualität</string>"
                        "</category></categories></language>");
    fs::create_directories(base);
    WriteFile(base / "Options.dat", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"
                                    "<item name=\"ActiveLanguage\" type=\"1\">" +
                                        language.string() + "</item>\r\n</items>\r\n");
    const auto src = Source("x.flac").string();
    const auto r = Run({"--to", "wma", "--quality", "75", "--beside", "--dry-run", src});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("(Variable Bitrate, Qualität: 75, 44100 Hz, 2 Kanäle)"), std::string::npos)
        << r.out;
}

// Separates two kinds of failure: a wrong command line exits with 2, while inputs or folders that
// cannot be used exit with 1. In both, stdout must stay empty so that nothing looks like a plan.
TEST_F(Convert, BadInputGivesAClearErrorAndNoPlan) {
    const auto src = Source("x.flac").string();
    const auto txt = Source("x.txt").string();
    const fs::path file = home / "a file";
    WriteFile(file, "x");
    const fs::path fifo = home / "pipe.mp3";
    // The .mp3 name gets the pipe past a check of the extension, so it has to be rejected for its
    // file type. Opening a pipe for reading would block while nobody writes to it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Most cases omit --dry-run, so the mistake has to be found before conversion starts. The
    // --jobs cases tell a number that is too small ("0", "00") from text that is no whole number
    // ("two", "-1" or nothing after the equals sign). "-qv" checks that bundled short options are
    // taken apart.
    const Case cases[] = {
        {{"--beside", src}, "--to FORMAT is required"},
        {{"--to", "mp5", src}, "unknown output format 'mp5'"},
        {{"--to", "mp3", "--beside"}, "no files or folders"},
        {{"--to", "mp3", "--out", "/x", "--beside", src}, "exclude each other"},
        {{"--to", "mp3", "--beside", "--bitrate", "100", src}, "--bitrate takes one of"},
        {{"--to", "mp3", "--beside", "--mode", "vbr", "--bitrate", "128", src}, "needs --mode cbr"},
        {{"--to", "mp3", "--beside", "--quality", "3", src}, "--quality does not apply to MP3"},
        {{"--to", "flac", "--beside", "--compression", "9", src}, "from 0 to 8"},
        {{"--to", "flac", "--beside", "--gain", "album", src}, "--gain takes one of"},
        {{"--to", "ogg", "--beside", "--quality", "x", src}, "whole number"},
        {{"--to", "ogg", "--beside", "--custom", "--comment 'T=it", src}, "closing quote"},
        {{"--to", "mp3", "--beside", "--custom", "-V 2 \\", src}, "lone backslash"},
        {{"--to", "wav", "--beside", "--custom", "-x", src}, "does not apply to Wave"},
        {{"--to", "mp3", "--beside", "--on-conflict", "ask", src}, "--on-conflict takes one of"},
        {{"--to", "mp3", "--beside", "--frobnicate", src}, "unknown option '--frobnicate'"},
        {{"--to"}, "--to needs a value"},
        {{"--to", "mp3", "--dry-run=yes", src}, "takes no value"},
        {{"--to", "mp3", "--beside", "--jobs", "0", src}, "--jobs needs at least 1"},
        {{"--to", "mp3", "--beside", "--jobs", "00", src}, "--jobs needs at least 1"},
        {{"--to", "mp3", "--beside", "--jobs", "two", src}, "--jobs needs a whole number"},
        {{"--to", "mp3", "--beside", "--jobs", "-1", src}, "--jobs needs a whole number"},
        {{"--to", "mp3", "--beside", "--jobs=", src}, "--jobs needs a whole number"},
        {{"--to", "mp3", src, "--jobs"}, "--jobs needs a value"},
        {{"-t", "mp3", "-x", src}, "unknown option '-x'"},
        {{"-t", "mp3", "-qv", src}, "--quiet and --verbose exclude each other"},
        {{"-t", "mp3", src, "-j"}, "-j needs a value"},
    };
    for (const auto& c : cases) {
        const auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // Inputs that cannot be read and folders that cannot take the outputs are no
    // mistakes of the command line: the run fails (1), before any work.
    const Case failures[] = {
        {{"--to", "mp3", "--beside", (music / "nope.flac").string()},
         (music / "nope.flac").string() + ": no such file or folder"},
        {{"--to", "mp3", "--beside", txt}, txt + ": not an audio file"},
        {{"--to", "mp3", "--beside", fifo.string()}, fifo.string() + ": not a regular file"},
        {{"--to", "mp3", "--beside", "/dev/null"}, "/dev/null: not a regular file"},
        {{"--to", "mp3", "--out", (file / "sub").string(), src},
         "output folder: '" + file.string() + "' is not a folder"},
        {{"--to", "mp3", "--out", "/proc/zelvic-out", src}, "output folder: cannot create"},
    };
    for (const auto& c : failures) {
        const auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        // The program's prefix is part of the search, so the message has to follow it directly.
        EXPECT_NE(r.err.find("zelvic convert: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // Root is not held back by permission bits, so these two checks mean something only for an
    // ordinary user.
    if (::geteuid() != 0) {
        const fs::path locked = home / "locked";
        fs::create_directories(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        const auto r = Run({"--to", "mp3", "--out", (locked / "new").string(), src});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("cannot write into"), std::string::npos) << r.err;
        // The same words as zelvic info for a file that cannot be read.
        fs::permissions(src, fs::perms::none);
        // The source has lost its permissions by now, so this has to stay behind the checks that
        // need to read it.
        const auto unreadable = Run({"--to", "mp3", "--beside", src});
        EXPECT_EQ(unreadable.exitCode, 1);
        EXPECT_NE(unreadable.err.find(src + ": permission denied"), std::string::npos)
            << unreadable.err;
    }
}

// Covers a real run on a file with an audio extension but no audio in it, together with the two
// ways to attach a value to --to.
TEST_F(Convert, ARunOfNoAudioFailsAndChangesNothing) {
    const auto src = Source("x.flac").string();
    const auto before = Tree();
    // As a separate argument the value keeps its equals sign and names no format. In "--to=mp3"
    // below, the sign splits option and value, and "--" ends the options.
    const auto r = Run({"--to", "=mp3", "--beside", src});
    EXPECT_EQ(r.exitCode, 2) << "'=mp3' is no format";
    const auto r2 = Run({"--to=mp3", "--beside", "--", src});
    EXPECT_EQ(r2.exitCode, 1);
    // Compared as a whole, so a second message or warning would fail too.
    EXPECT_EQ(r2.err,
              "zelvic convert: " + src + ": The file's format is not recognised/supported.\n");
    // The temp folder lies inside the listed tree, so this also shows that the failed run left no
    // work folder behind.
    EXPECT_EQ(Tree(), before);
}

// The tags and the cover of a source reach the output where other readers see them.
TEST_F(Convert, OutputsCarryTheTagsOfTheirSources) {
    const fs::path wav = music / "tone.wav";
    MakeWave(wav, 0.5);
    const fs::path flac = music / "tagged.flac";
    const fs::path png = music / "cover.png";
    ASSERT_EQ(RunProcess({"flac", "-s", "-f", "-o", flac.string(), wav.string()}).exitCode, 0);
    ASSERT_EQ(RunProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:s=16x16",
                          "-frames:v", "1", png.string()})
                  .exitCode,
              0);
    // Writes the title, artist and picture with a separate library, so the test does not depend on
    // the converter's own tag code. Picture type 3 is the front cover.
    const auto tagged = RunProcess({"/usr/bin/python3", "-c", R"(
import sys
from mutagen.flac import FLAC, Picture
f = FLAC(sys.argv[1]); f["TITLE"] = "Carried"; f["ARTIST"] = "Someone"
p = Picture(); p.type = 3; p.mime = "image/png"; p.data = open(sys.argv[2], "rb").read()
f.add_picture(p); f.save()
)",
                                    flac.string(), png.string()});
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err;

    const fs::path out = home / "out";
    for (const char* to : {"mp3", "m4a", "wma"}) {
        SCOPED_TRACE(to);
        const auto r = Run({"--to", to, "--out", out.string(), flac.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no warning";
        // ffprobe acts as the independent reader. It reports an embedded picture as a stream of
        // its own, so codec_name=png shows that the cover arrived and is still a PNG.
        const auto probe = RunProcess({"ffprobe", "-v", "quiet", "-show_entries",
                                       "format_tags=title,artist:stream=codec_name", "-of",
                                       "compact", (out / (std::string("tagged.") + to)).string()});
        EXPECT_NE(probe.out.find("tag:title=Carried"), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find("tag:artist=Someone"), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find("codec_name=png"), std::string::npos) << "cover: " << probe.out;
    }
}

// An encoder that reads all its input but writes less (here told to skip the first
// second) gives an output that looks fine; the check catches it before it is kept.
TEST_F(Convert, AnOutputShorterThanItsSourceFailsAndIsNotKept) {
    const fs::path wav = music / "tone.wav";
    MakeWave(wav, 2.0);
    const fs::path out = home / "out";
    // Skipping one second of the two-second tone leaves about half the length, a clear mismatch
    // with the source.
    const auto r =
        Run({"--to", "flac", "--custom", "--skip=0:01", "--out", out.string(), wav.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(wav.string() + ": The output does not match the source: the output's "
                                        "length"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out / "tone.flac"));

    // The same command without verification succeeds, which shows that the length check caused the
    // failure above. That run must have left no tone.flac, or this one would meet a name conflict.
    const auto unchecked = Run({"--to", "flac", "--custom", "--skip=0:01", "--no-verify", "--out",
                                out.string(), wav.string()});
    EXPECT_EQ(unchecked.exitCode, 0) << unchecked.err;
    EXPECT_TRUE(fs::exists(out / "tone.flac"));
}

// A source goes only when its output was written and verified.
TEST_F(Convert, DeleteSourcesTakesOnlySourcesOfVerifiedOutputs) {
    // The three runs share this source and build on each other, so their order matters: the first
    // two must leave it in place for the last to convert and delete.
    const fs::path wav = music / "tone.wav";
    MakeWave(wav, 1.0);
    const std::string out = (home / "out").string();
    // A short output fails and its source stays; so does every source of a run
    // whose outputs were not decoded.
    auto r = Run({"--to", "flac", "--custom", "--skip=0:0.5", "--delete-sources", "--out", out,
                  wav.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(fs::exists(wav));
    r = Run({"--to", "flac", "--no-verify", "--delete-sources", "--out", out, wav.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("sources kept: the outputs were not verified"), std::string::npos);
    EXPECT_TRUE(fs::exists(wav));

    // The run before left tone.flac in the output folder. Without overwrite this one would skip
    // the file, and there would be no verified output to delete the source for.
    r = Run({"--to", "flac", "--delete-sources", "--on-conflict", "overwrite", "--out", out,
             wav.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_TRUE(fs::exists(home / "out" / "tone.flac"));
}

// A source that cannot be deleted (a read-only file system) is a warning, on stderr and
// in the JSON summary; the conversion itself stands.
TEST_F(Convert, ASourceThatCannotBeDeletedIsAWarning) {
    // Deleting a file needs write access to its folder, so the source gets a folder of its own
    // that can be made read-only while the output goes elsewhere.
    const fs::path ro = home / "ro";
    fs::create_directories(ro);
    MakeWave(ro / "tone.wav", 0.3);
    // Binding the folder onto itself makes it a mount of its own, which can then be made read-only
    // without touching the rest of the file system. Linux ignores the read-only flag on the first
    // bind, hence the separate remount below.
    const bool mounted = ::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) == 0;
    // Undoes the mount and the permissions on every way out, including the return inside
    // GTEST_SKIP. As a local it is destroyed before the fixture removes the home folder, which a
    // read-only mount would prevent. It keeps a reference, so ro has to be declared before it.
    struct TUnmount {
        const fs::path& At;
        bool Mounted;
        ~TUnmount() {
            if (Mounted) ::umount2(At.c_str(), MNT_DETACH);
            ::chmod(At.c_str(), 0755);
        }
    } unmount{ro, mounted};
    // Where mounting is not allowed, an ordinary user falls back to a folder without write
    // permission. That would not stop root, so root without a mount skips the test.
    if (mounted) {
        if (::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            GTEST_SKIP() << "cannot make a read-only mount here";
    } else if (::geteuid() != 0) {
        ::chmod(ro.c_str(), 0555);
    } else {
        GTEST_SKIP() << "neither a read-only mount nor permissions hold back this user";
    }
    const std::string out = (home / "out").string();
    const std::string source = (ro / "tone.wav").string();
    auto r = Run({"--to", "flac", "--delete-sources", "--out", out, source});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(ro / "tone.wav"));
    EXPECT_NE(r.err.find("warning: " + source + ": source not deleted: "), std::string::npos)
        << r.err;
    // Repeats the run for the JSON form. Overwrite is needed because the first run already wrote
    // tone.flac.
    r = Run({"--to", "flac", "--delete-sources", "--on-conflict", "overwrite", "--json", "--out",
             out, source});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Limiting the position to the length turns a missing summary into an empty string. The check
    // below then fails with the output shown, whereas substr with npos would throw.
    const auto summary = r.out.substr(std::min(r.out.find("\"summary\""), r.out.size()));
    EXPECT_NE(summary.find("\"warnings\": [\"" + source + ": source not deleted: "),
              std::string::npos)
        << r.out;
}

// A damaged file is named for what is wrong with it, not for a fault of the machine
// or the encoder that its damage led to.
TEST_F(Convert, ADamagedSourceSaysWhatIsWrongWithIt) {
    // Patches the 32-bit field at offset after the first box or chunk named tag.
    auto patch = [](const fs::path& file, const std::string& tag, size_t offset, uint32_t value,
                    bool bigEndian) {
        // The offset counts from the first letter of the tag, so the tag's own four bytes are
        // included. The loop writes the value byte by byte in the wanted order: 9612356 is
        // 0x0092AC44 and is stored little-endian as 44 AC 92 00.
        std::string bytes = ReadFile(file);
        const size_t at = bytes.find(tag);
        ASSERT_NE(at, std::string::npos) << tag;
        for (size_t i = 0; i < 4; ++i)
            bytes[at + offset + i] =
                static_cast<char>(value >> (bigEndian ? 8 * (3 - i) : 8 * i) & 0xFF);
        WriteFile(file, bytes);
    };
    const fs::path m4a = music / "huge table.m4a", wav = music / "fast.wav";
    ASSERT_EQ(RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.5",
                          "-c:a", "aac", m4a.string()})
                  .exitCode,
              0);
    // In an MP4 box the name is followed by four bytes of version and flags, which puts the count
    // at 4 + 4 = 8. The file is far too small to hold that many entries.
    patch(m4a, "stco", 8, 0xFFFFFFFF, true); // entry count
    MakeWave(wav, 0.3);
    // After the four-byte chunk name come its size (4), the format code (2) and the channel count
    // (2), which puts the rate at 12. The blank belongs to the name, and WAV numbers are
    // little-endian.
    patch(wav, "fmt ", 12, 9612356, false); // sample rate
    struct {
        fs::path Source;
        const char* Says;
    } cases[] = {{m4a, "damaged MP4 header"}, {wav, "unsupported sample rate 9612356 Hz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        const auto r = Run({"--to", "mp3", "--out", (home / "out").string(), c.Source.string()});
        EXPECT_EQ(r.exitCode, 1);
        // The line break after the message means that nothing may be added to it, such as a
        // follow-on error from the encoder.
        EXPECT_NE(r.err.find(c.Source.string() + ": " + c.Says + "\n"), std::string::npos) << r.err;
    }
}

TEST_F(Convert, TooManyJobsAreCappedWithANote) {
    const auto src = Source("x.flac").string();
    // The last number does not fit into 64 bits. It must be capped like the others and repeated in
    // the note exactly as typed, not rejected or wrapped round.
    for (const char* jobs : {"65", "1000", "99999999999999999999"}) {
        const auto r = Run({"--to", "mp3", "--beside", "--jobs", jobs, "--dry-run", src});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("note: --jobs ") + jobs + " is more than"),
                  std::string::npos)
            << r.err;
    }
    const auto r = Run({"--to", "mp3", "--beside", "--jobs", "1", "--dry-run", src});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("note"), std::string::npos) << r.err;

    // On one processor of the machine (taskset) the cap is four, whatever it has.
    cpu_set_t mask;
    // The test may itself be limited to some processors, and taskset fails on one that is not
    // allowed. So the first processor in the current mask is used rather than number 0.
    ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &mask))
        ++cpu;
    // Calls RunProcess directly because taskset has to come before the executable. Five jobs is
    // one more than the cap of four, the smallest request that must be reduced.
    const auto narrowed =
        RunProcess({"taskset", "-c", std::to_string(cpu), ZelvicExe().string(), "convert", "-t",
                    "mp3", "--beside", "-j", "5", "-n", src},
                   {"XDG_CONFIG_HOME=" + config.string(), "HOME=" + home.path().string()});
    EXPECT_EQ(narrowed.exitCode, 0) << narrowed.err;
    EXPECT_NE(narrowed.err.find("4 files are converted at once"), std::string::npos)
        << narrowed.err;
}

TEST_F(Convert, HelpDocumentsEveryOption) {
    const auto r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // Besides the options, the list holds a stored setting's name and format aliases, which the
    // help text must mention too.
    for (const char* option : {"--to",
                               "--out",
                               "--beside",
                               "--on-conflict",
                               "--dry-run",
                               "--mode",
                               "--bitrate",
                               "--vbr-range",
                               "--quality",
                               "--profile",
                               "--compression",
                               "--custom",
                               "--gain",
                               "--frequency",
                               "--channels",
                               "--no-verify",
                               "--delete-sources",
                               "--jobs",
                               "AddFolderFormats",
                               "Ogg Vorbis (or ogg)",
                               "(or wav)",
                               "(or wv)"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // The general help is asked for without Run, which would insert "convert" and show the
    // command's own help again.
    const auto top = RunProcess({ZelvicExe().string(), "--help"});
    EXPECT_NE(top.out.find("convert"), std::string::npos);
}

} // namespace zelvic::test
