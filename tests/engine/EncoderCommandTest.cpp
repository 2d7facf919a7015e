/*
 * Pins down how a job's settings turn into encoder and gain tool invocations, without starting any
 * tool. A command comes in two forms that are checked separately: a display string for people and
 * an argument vector, in which the output name is one element whatever characters it holds. Custom
 * argument text reaches that vector through the shell-word splitter, which has its own test here,
 * as does the lookup that fills in tool paths. Most tests start from one job with fixed tool
 * paths, choose a mode, set a few options and compare the result exactly.
 */
#include "engine/EncoderCommand.h"

#include "app/ShellWords.h"
#include "engine/ToolFileList.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zelvic::test {

namespace {

using Argv = std::vector<std::string>;

// Gives the tools recognisable fake paths, so an expected command shows which tool was picked.
// Nothing has to exist at them, because the tests in this file only build commands. AAC, MP4 and
// M4A have separate settings but share the same faac path.
TEncodeParams JobWithTools() {
    TEncodeParams j;
    j.MP3EncodeParams.LameLocation = "/enc/lame";
    j.MP3EncodeParams.MP3GainPath = "/enc/mp3gain";
    j.FLACEncodeParams.FLACLocation = "/enc/flac";
    j.FLACEncodeParams.MetaFlacPath = "/enc/metaflac";
    j.OggEncodeParams.OggLocation = "/enc/oggenc";
    j.OggEncodeParams.VorbisGainPath = "/enc/vorbisgain";
    j.MPCEncodeParams.MPCEncLocation = "/enc/mpcenc";
    j.WAVPackEncodeParams.WAVPackLocation = "/enc/wavpack";
    j.WAVPackEncodeParams.WVPackGainPath = "/enc/wvgain";
    j.AACEncodeParams.FAACLocation = "/enc/faac";
    j.MP4EncodeParams.FAACLocation = "/enc/faac";
    j.M4AEncodeParams.FAACLocation = "/enc/faac";
    return j;
}

// A name a shell would mangle in every way.
const std::string kOut = "/w/it's a \"$(rm -rf ~)\"; `x` é.out";

} // namespace

// WAVE, WMA and unknown modes still count as Ok although their argv is empty. An empty argv
// therefore does not mean failure by itself; callers have to look at Ok() as well.
TEST(EncoderCommand, DisplayAndArgvOfEveryFormatAndMode) {
    struct Case {
        const char* name;
        TEncoderMode mode;
        // Applied after the mode is set, and changes only the options this case is about.
        std::function<void(TEncodeParams&)> set;
        // Spacing is part of the expectation: "--standard -  " keeps two blanks before the name,
        // and an absent WavPack switch leaves a gap after the program.
        std::string display;
        // Not always the display text cut into words: for WavPack the vector has "-o" before the
        // output name, which the display string leaves out.
        Argv argv;
    };
    // In the display form the name sits between double quotes with its own quotes left as they
    // are, so the argv cannot be recovered by splitting the display string. That is why each case
    // spells out both.
    const std::string q = "\"" + kOut + "\"";
    // Custom text replaces the numeric setting, but how much it must contain depends on the
    // format. LAME, FLAC and Ogg get the stdin dash and output switch added, so "-b 256" is
    // enough; MPC and WavPack text brings its own "-", and the faac formats bring their own "-o".
    // The faac cases expect quality times 50, so 4 gives 200 and 10 gives 500, while 0 gives 10.
    // WavPack quality 5 matches no switch and adds no argument, not even an empty one.
    const Case cases[] = {
        {"wave", emToWAVE, [](auto&) {}, kOut, {}},
        {"wma", emToWMA, [](auto&) {}, kOut, {}},
        {"unknown", emUnknown, [](auto&) {}, "", {}},
        {"mp3 cbr 320",
         emToMP3,
         [](auto& j) { j.MP3EncodeParams.LamePreset = "-h -b 320"; },
         "/enc/lame -h -b 320 - " + q,
         {"/enc/lame", "-h", "-b", "320", "-", kOut}},
        {"mp3 custom",
         emToMP3,
         [](auto& j) { j.MP3EncodeParams.CustomLameParams = "-V 2 --ta 'A B'"; },
         "/enc/lame -V 2 --ta 'A B' - " + q,
         {"/enc/lame", "-V", "2", "--ta", "A B", "-", kOut}},
        {"flac 8",
         emToFLAC,
         [](auto& j) { j.FLACEncodeParams.FLACCompression = 8; },
         "/enc/flac -8 -f -o " + q + " -",
         {"/enc/flac", "-8", "-f", "-o", kOut, "-"}},
        {"flac custom",
         emToFLAC,
         [](auto& j) { j.FLACEncodeParams.CustomString = "-5 -V"; },
         "/enc/flac -5 -V -f -o " + q + " -",
         {"/enc/flac", "-5", "-V", "-f", "-o", kOut, "-"}},
        {"ogg 6",
         emToOgg,
         [](auto& j) { j.OggEncodeParams.OggQuality = 6; },
         "/enc/oggenc -q 6 -o " + q + " -",
         {"/enc/oggenc", "-q", "6", "-o", kOut, "-"}},
        {"ogg custom",
         emToOgg,
         [](auto& j) { j.OggEncodeParams.CustomString = "-b 256"; },
         "/enc/oggenc -b 256 -o " + q + " -",
         {"/enc/oggenc", "-b", "256", "-o", kOut, "-"}},
        {"mpc standard",
         emToMPC,
         [](auto& j) { j.MPCEncodeParams.Quality = 2; },
         "/enc/mpcenc --standard -  " + q,
         {"/enc/mpcenc", "--standard", "-", kOut}},
        {"mpc custom",
         emToMPC,
         [](auto& j) { j.MPCEncodeParams.CustomString = "--quality 7 -"; },
         "/enc/mpcenc --quality 7 - " + q,
         {"/enc/mpcenc", "--quality", "7", "-", kOut}},
        {"wavpack high",
         emToWAVPack,
         [](auto& j) { j.WAVPackEncodeParams.Quality = 1; },
         "/enc/wavpack -i -h -  " + q,
         {"/enc/wavpack", "-i", "-h", "-", "-o", kOut}},
        {"wavpack odd quality",
         emToWAVPack,
         [](auto& j) { j.WAVPackEncodeParams.Quality = 5; },
         "/enc/wavpack  -  " + q,
         {"/enc/wavpack", "-", "-o", kOut}},
        {"wavpack custom",
         emToWAVPack,
         [](auto& j) { j.WAVPackEncodeParams.CustomString = "-hh -x3 -"; },
         "/enc/wavpack -hh -x3 - " + q,
         {"/enc/wavpack", "-hh", "-x3", "-", "-o", kOut}},
        {"aac",
         emToAAC,
         [](auto& j) { j.AACEncodeParams.VBRQuality = 4; },
         "/enc/faac -q 200 -o " + q + " -",
         {"/enc/faac", "-q", "200", "-o", kOut, "-"}},
        {"aac custom",
         emToAAC,
         [](auto& j) { j.AACEncodeParams.CustomString = "-q 90 -o"; },
         "/enc/faac -q 90 -o " + q + " -",
         {"/enc/faac", "-q", "90", "-o", kOut, "-"}},
        {"mp4",
         emToMP4,
         [](auto& j) { j.MP4EncodeParams.VBRQuality = 10; },
         "/enc/faac -q 500 -w -o " + q + " -",
         {"/enc/faac", "-q", "500", "-w", "-o", kOut, "-"}},
        {"mp4 custom",
         emToMP4,
         [](auto& j) { j.MP4EncodeParams.CustomString = "-q 80 -o"; },
         "/enc/faac -q 80 -o " + q + " -",
         {"/enc/faac", "-q", "80", "-o", kOut, "-"}},
        {"m4a",
         emToM4A,
         [](auto& j) { j.M4AEncodeParams.VBRQuality = 0; },
         "/enc/faac -q 10 -w -o " + q + " -",
         {"/enc/faac", "-q", "10", "-w", "-o", kOut, "-"}},
        {"m4a custom",
         emToM4A,
         [](auto& j) { j.M4AEncodeParams.CustomString = "-w -o"; },
         "/enc/faac -w -o " + q + " -",
         {"/enc/faac", "-w", "-o", kOut, "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh job for each case, so an option set by one cannot show up in the next.
        TEncodeParams j = JobWithTools();
        j.EncoderMode = c.mode;
        c.set(j);
        const auto cmd = BuildEncoderCommand(j, kOut);
        EXPECT_TRUE(cmd.Ok()) << cmd.Error;
        EXPECT_EQ(cmd.Display, c.display);
        EXPECT_EQ(cmd.Argv, c.argv);
        // The string-only function has to agree with the Display of the full builder, or the text
        // shown would drift from the command built.
        EXPECT_EQ(GetEncoderString(j, kOut), c.display);
    }
}

// The callback gets two separate lines in a fixed order, the output name first and the format tag
// second.
TEST(EncoderCommand, GetEncoderStringLogsNameAndFormatTag) {
    TEncodeParams j = JobWithTools();
    j.EncoderMode = emToOgg;
    std::vector<std::string> lines;
    GetEncoderString(j, "/w/x.ogg", [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(lines, (Argv{"GetEncoderString: /w/x.ogg", "ToOgg"}));
}

// The same fault must surface in two places: when the command is built, and in
// CheckCustomArguments, which can report it without an output name.
TEST(EncoderCommand, BadCustomArgumentsGiveAnErrorAndNoCommand) {
    // An open single quote, an open double quote, and a text whose last character is a lone
    // backslash with nothing to escape.
    for (const std::string bad : {"-b 'oops", "--comment \"half", "trailing\\"}) {
        SCOPED_TRACE(bad);
        TEncodeParams j = JobWithTools();
        j.EncoderMode = emToOgg;
        j.OggEncodeParams.CustomString = bad;
        const auto cmd = BuildEncoderCommand(j, "/w/x.ogg");
        EXPECT_FALSE(cmd.Ok());
        EXPECT_TRUE(cmd.Argv.empty()) << "never a half-built command";
        EXPECT_FALSE(CheckCustomArguments(j).empty());
    }
    TEncodeParams j = JobWithTools();
    j.EncoderMode = emToMP3;
    // The message has to say which kind of quote was left open, so a general "bad arguments" text
    // would fail here.
    j.MP3EncodeParams.CustomLameParams = "-V'";
    EXPECT_NE(CheckCustomArguments(j).find("single quote"), std::string::npos);
    // Three blanks are still a non-empty custom text, so they win over the preset: "-h -b 128"
    // does not appear, and splitting the blanks adds no words. Trimming the text before that
    // choice would bring the preset back.
    j.MP3EncodeParams.CustomLameParams = "   ";
    j.MP3EncodeParams.LamePreset = "-h -b 128";
    const auto blank = BuildEncoderCommand(j, "/w/x.mp3");
    EXPECT_TRUE(blank.Ok());
    EXPECT_EQ(blank.Argv, (Argv{"/enc/lame", "-", "/w/x.mp3"})) << "blanks are no arguments";
}

// A relative name starting with a dash gets "./" in front, so the encoder reads "-rf.flac" as a
// path and not as switches. The absolute names in the other tests pass through unchanged.
TEST(EncoderCommand, AnOutputNameThatLooksLikeAnOptionStaysAFileName) {
    TEncodeParams j = JobWithTools();
    j.EncoderMode = emToFLAC;
    j.FLACEncodeParams.FLACCompression = 5;
    EXPECT_EQ(BuildEncoderCommand(j, "-rf.flac").Argv,
              (Argv{"/enc/flac", "-5", "-f", "-o", "./-rf.flac", "-"}));
}

// The splitter knows quotes, backslashes and blanks and nothing else of the shell, since its words
// go straight into an argv.
TEST(ShellWords, SplitsAsAPosixShellWithoutExpanding) {
    struct Case {
        std::string text;
        Argv words;
    };
    // Touching pieces join, so a'b'"c"d is the single word abcd, while '' and "" each survive as
    // an empty word. Inside double quotes a backslash is dropped before a quote or a dollar sign
    // but kept before n; inside single quotes it is always kept. Dollar signs, backticks,
    // semicolons, pipes, stars and # are plain characters, so "$(rm -rf ~)" merely breaks at its
    // blanks into three words. A backslash before a newline removes both.
    const Case cases[] = {
        {"", {}},
        {"  \t\n ", {}},
        {"-V 2", {"-V", "2"}},
        {"  a   b  ", {"a", "b"}},
        {"'a b' \"c d\"", {"a b", "c d"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"'' \"\"", {"", ""}},
        {R"(a\ b \'x\')", {"a b", "'x'"}},
        {R"("a \"q\" \$HOME \n")", {R"(a "q" $HOME \n)"}},
        {R"('a\b')", {R"(a\b)"}},
        {"$(rm -rf ~) ; `id` | *.mp3 #c", {"$(rm", "-rf", "~)", ";", "`id`", "|", "*.mp3", "#c"}},
        {"line\\\ncontinued", {"linecontinued"}},
        {"--ta 'Björk'", {"--ta", "Björk"}},
    };
    for (const auto& c : cases) {
        const auto r = SplitShellWords(c.text);
        EXPECT_TRUE(r.Ok) << c.text;
        EXPECT_EQ(r.Words, c.words) << c.text;
        // Quoting each word and splitting again gives the words back.
        EXPECT_EQ(SplitShellWords(JoinShellWords(c.words)).Words, c.words) << c.text;
    }
    // In the last text the backslash escapes the second quote, so the first one is never closed.
    // On failure the words found so far are dropped: a "b must not return a.
    for (const std::string bad : {"'", "a \"b", "x\\", "'a'\"", "\"\\\""}) {
        const auto r = SplitShellWords(bad);
        EXPECT_FALSE(r.Ok) << bad;
        EXPECT_TRUE(r.Words.empty());
        EXPECT_FALSE(r.Error.empty());
    }
    // Words without special characters stay bare. A single quote cannot occur inside single
    // quotes, so it's is closed after "it", given an escaped quote, and reopened for the "s".
    EXPECT_EQ(JoinShellWords({"/usr/bin/lame", "-b", "a b", "it's"}),
              "/usr/bin/lame -b 'a b' 'it'\\''s'");
}

TEST(EncoderCommand, ExecutablesComeFromTheEncodersFolderThenPath) {
    TempDir dir;
    const auto enc = dir / "Encoders";
    const auto bin = dir / "bin";
    std::filesystem::create_directories(enc);
    std::filesystem::create_directories(bin);
    // The execute bit decides whether a file counts as a tool, so writing the file is not enough.
    auto makeExe = [](const std::filesystem::path& p) {
        WriteFile(p, "#!/bin/sh\n");
        ::chmod(p.c_str(), 0755);
    };
    makeExe(enc / "faac");
    makeExe(bin / "faac");
    makeExe(bin / "lame");
    // A file with the right name but no execute bit: the lookup has to pass over it in the first
    // folder and go on to bin/lame.
    WriteFile(enc / "lame", "not executable");
    // A relative entry comes before the useful folder and a missing one after it; neither may stop
    // the search or be chosen.
    const std::string path = "relative:" + bin.string() + ":/nonexistent";

    EXPECT_EQ(ResolveEncoderExecutable("faac", enc.string(), path), (enc / "faac").string());
    EXPECT_EQ(ResolveEncoderExecutable("lame", enc.string(), path), (bin / "lame").string());
    EXPECT_EQ(ResolveEncoderExecutable("oggenc", enc.string(), path), (enc / "oggenc").string())
        << "found nowhere: the designed place, so the failure names it";

    // Filling a whole job follows the same rule for each tool: faac from the Encoders folder, lame
    // from PATH, and the tools found nowhere as paths inside the Encoders folder.
    TEncodeParams j;
    SetEncoderPaths(j, enc.string(), path);
    EXPECT_EQ(j.M4AEncodeParams.FAACLocation, (enc / "faac").string());
    EXPECT_EQ(j.MP3EncodeParams.LameLocation, (bin / "lame").string());
    EXPECT_EQ(j.OggEncodeParams.VorbisGainPath, (enc / "vorbisgain").string());
    EXPECT_EQ(j.WAVPackEncodeParams.WVPackGainPath, (enc / "wvgain").string());
    EXPECT_EQ(j.FLACEncodeParams.MetaFlacPath, (enc / "metaflac").string());
    EXPECT_STREQ(EncoderToolInfo(TEncoderTool::OggEnc).Package, "vorbis-tools");
}

// The display string keeps slash switches such as "/r /c" for mp3gain, while the argv has "-r -c".
// Changing one form must leave the other alone.
TEST(GainStep, TrackModeRunsOncePerEntryWithLinuxSwitches) {
    TToolFileList list;
    // The two entries differ in the first flag, and both must still get a command. Their .mp3
    // names are used for every format below, so track mode has to pass paths on without looking at
    // the extension.
    list.AddFileEx("/w/{A}.mp3", "/m/one.flac", "", -1, true, true, false);
    list.AddFileEx("/w/{B} $x.mp3", "/m/two.flac", "", -1, false, true, false);

    struct Case {
        TEncoderMode mode;
        std::function<void(TEncodeParams&)> set;
        // Display is checked on the first entry and argv on the second, whose blank and dollar
        // sign must stay inside one argument.
        std::string display0;
        Argv argv1;
    };
    const Case cases[] = {
        {emToMP3,
         [](auto& j) {
             j.MP3EncodeParams.UseMP3Gain = true;
             j.MP3EncodeParams.UseMP3TrackGain = true;
         },
         "/enc/mp3gain /r /c \"/w/{A}.mp3\"",
         {"/enc/mp3gain", "-r", "-c", "/w/{B} $x.mp3"}},
        {emToFLAC,
         [](auto& j) { j.FLACEncodeParams.UseFLACGain = true; },
         "/enc/metaflac --add-replay-gain \"/w/{A}.mp3\"",
         {"/enc/metaflac", "--add-replay-gain", "/w/{B} $x.mp3"}},
        {emToOgg,
         [](auto& j) {
             j.OggEncodeParams.UseVorbisGain = true;
             j.OggEncodeParams.UseVorbisTrackGain = true;
         },
         "/enc/vorbisgain \"/w/{A}.mp3\"",
         {"/enc/vorbisgain", "/w/{B} $x.mp3"}},
        {emToWAVPack,
         [](auto& j) {
             j.WAVPackEncodeParams.UseWVPackGain = true;
             j.WAVPackEncodeParams.UseWVPackTrackGain = true;
             // The verbose option adds no switch to either form.
             j.WAVPackEncodeParams.VerboseWVPackGain = true;
         },
         "/enc/wvgain \"/w/{A}.mp3\"",
         {"/enc/wvgain", "/w/{B} $x.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TEncodeParams j = JobWithTools();
        j.EncoderMode = c.mode;
        c.set(j);
        const auto g = BuildGainStep(j, list);
        EXPECT_TRUE(g.Runs);
        EXPECT_TRUE(g.IsTrackGain);
        // Stops the test before the indexing below if a command is missing.
        ASSERT_EQ(g.Commands.size(), 2u) << "every entry, converted or not";
        EXPECT_EQ(g.Commands[0].Display, c.display0);
        EXPECT_EQ(g.Commands[1].Argv, c.argv1);
    }
    // FLAC has no album mode; the other formats and gain off run nothing.
    TEncodeParams j = JobWithTools();
    j.EncoderMode = emToFLAC;
    j.FLACEncodeParams.UseFLACGain = true;
    // UseFLACGain alone is enough to report track gain, with no separate track flag to set.
    EXPECT_TRUE(BuildGainStep(j, list).IsTrackGain);
    j.FLACEncodeParams.UseFLACGain = false;
    EXPECT_FALSE(BuildGainStep(j, list).Runs);
    j.EncoderMode = emToMPC;
    EXPECT_TRUE(BuildGainStep(j, list).Commands.empty());
}

// Without a shell nobody expands "*.mp3", so the builder lists the folder itself and only the
// display string keeps the wildcard.
TEST(GainStep, AlbumModePassesTheWorkFoldersFilesInsteadOfAWildcard) {
    TempDir dir;
    const std::string work = (dir / "{RUN}").string();
    std::filesystem::create_directories(work);
    // The upper-case extension must match too, and the .ogg file must stay out of the MP3 command.
    for (const char* n : {"{B}.mp3", "{A} it's.MP3", "{C}.ogg"})
        WriteFile(work + "/" + n, "x");
    TToolFileList list;
    // Only {B}.mp3 is in the list, yet {A} is expected in the argv as well: the entry just
    // supplies the folder, and the files come from disk, in sorted order.
    list.AddFileEx(work + "/{B}.mp3", "/m/b.flac", "", -1, true, true, false);

    TEncodeParams j = JobWithTools();
    j.EncoderMode = emToMP3;
    j.MP3EncodeParams.UseMP3Gain = true;
    j.MP3EncodeParams.UseMP3AlbumGain = true;
    auto g = BuildGainStep(j, list);
    EXPECT_FALSE(g.IsTrackGain);
    ASSERT_EQ(g.Commands.size(), 1u);
    EXPECT_EQ(g.Commands[0].Display, "/enc/mp3gain /a /c " + work + "/*.mp3");
    EXPECT_EQ(g.Commands[0].Argv,
              (Argv{"/enc/mp3gain", "-a", "-c", work + "/{A} it's.MP3", work + "/{B}.mp3"}));

    j.EncoderMode = emToOgg;
    // The track flag is left untouched, and that alone gives album mode.
    j.OggEncodeParams.UseVorbisGain = true;
    g = BuildGainStep(j, list);
    EXPECT_EQ(g.Commands[0].Display, "/enc/vorbisgain -a " + work + "/*.ogg");
    EXPECT_EQ(g.Commands[0].Argv, (Argv{"/enc/vorbisgain", "-a", work + "/{C}.ogg"}));

    j.EncoderMode = emToWAVPack;
    j.WAVPackEncodeParams.UseWVPackGain = true;
    g = BuildGainStep(j, list);
    EXPECT_EQ(g.Commands[0].Display, "/enc/wvgain -a " + work + "/*.wv");
    // The command is still in the list, with its display text but an empty argv, so whoever runs
    // the commands must check Argv first.
    EXPECT_TRUE(g.Commands[0].Argv.empty()) << "no .wv file: nothing to run";

    // With no entry there is no folder to look in, so not even a display-only command results.
    EXPECT_TRUE(BuildGainStep(j, TToolFileList()).Commands.empty());
}

} // namespace zelvic::test
