/*
 * Follows the encoder options from stored items to a command line. LoadEncoderSettings fills a
 * settings struct from the registry unit, SaveEncoderSettings writes it back, BuildEncodeParams
 * turns it into a job, and BuildEncoderCommand turns the job into arguments. Each test makes its
 * own Store, so nothing stored by one is seen by another. Missing, mistyped and out-of-range
 * values are fed in, and the checks fix what they become in the struct and in the arguments.
 */
#include "engine/EncoderSettings.h"

#include "app/RegistryUnit.h"
#include "engine/EncoderCommand.h"
#include "engine/ToolFileList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace {

// The order of the members matters: reg builds its path from dir, so dir has to be constructed
// first and destroyed last.
struct Store {
    TempDir dir;
    TACRegistryUnit reg{dir / "Options.dat", [] {
                            TRegistryEnvironment env;
                            env.MusicFolder = "/home/u/Music/";
                            return env;
                        }()};
};

} // namespace

TEST(EncoderSettings, FirstRunDefaults) {
    Store s;
    // The folder is new and holds no Options.dat, so what is checked below are defaults.
    // SaveToFolder gets its default from the MusicFolder of the environment above.
    const auto e = LoadEncoderSettings(s.reg);
    EXPECT_EQ(e.ActiveMode, emToMP3);
    EXPECT_EQ(e.SaveToFolder, "/home/u/Music/");
    EXPECT_FALSE(e.OutputToSameFolder);
    EXPECT_EQ(e.Conflict, cpSkip);
    EXPECT_TRUE(e.MP3.EncodeInCBR);
    EXPECT_EQ(e.MP3.CBRPreset, 5);
    EXPECT_EQ(e.MP3.VBRPreset, 4);
    EXPECT_FALSE(e.MP3.UseMP3Gain);
    EXPECT_TRUE(e.MP3.UseMP3TrackGain);
    EXPECT_FALSE(e.MP3.UseMP3AlbumGain);
    EXPECT_FALSE(e.MP3.VerboseMP3Gain);
    EXPECT_EQ(e.FLAC.FLACCompression, 4);
    EXPECT_EQ(e.MPC.Quality, 2);
    EXPECT_EQ(e.Ogg.OggQuality, 4);
    EXPECT_EQ(e.WAVPack.Quality, 1);
    EXPECT_TRUE(e.WAVPack.UseWVPackTrackGain);
    EXPECT_EQ(e.AAC.VBRQuality, 3);
    EXPECT_EQ(e.MP4.VBRQuality, 3);
    EXPECT_EQ(e.M4A.VBRQuality, 3);
    const TWMAEncodeParams wma{44100, 2, true, 128, 100};
    EXPECT_EQ(Description(e.WMA), Description(wma));
    EXPECT_EQ(Description(e, emToMP3), "Constant bitrate, 320 kbps");
}

TEST(EncoderSettings, OddStoredValuesAndRoundTrip) {
    Store s;
    s.reg.SetInteger("ActiveEncoderType", 12);
    // A text stored where a number is expected: it loads as -1, which is no preset, and
    // LAMEArguments then falls back to 160 kbps.
    s.reg.SetString("MP3_CBRPreset", "abc");
    s.reg.SetInteger("ConflictingFilename", 7);
    s.reg.SetBoolean("OGG_UseTrackGain", false);
    auto e = LoadEncoderSettings(s.reg);
    EXPECT_EQ(e.ActiveMode, emToMP3) << "a format outside the list selects MP3";
    EXPECT_EQ(e.MP3.CBRPreset, -1) << "integers are read with the default -1";
    EXPECT_EQ(LAMEArguments(e.MP3), "-h -b 160");
    EXPECT_EQ(e.Conflict, cpSkip);
    // No album item was stored. The flag follows from OGG_UseTrackGain being false.
    EXPECT_TRUE(e.Ogg.UseVorbisAlbumGain);

    e.ActiveMode = emToWAVPack;
    e.WMA.Channels = 8;
    e.FLAC.VerboseFLACGain = true;
    e.SaveToFolder = "/srv/out/";
    SaveEncoderSettings(e, s.reg);
    // The fallback -1 differs from the 8 expected, so an item that was not saved would fail here.
    EXPECT_EQ(s.reg.GetInteger("ActiveEncoderType", -1), 8);
    const auto back = LoadEncoderSettings(s.reg);
    EXPECT_EQ(back.ActiveMode, emToWAVPack);
    EXPECT_EQ(back.WMA.Channels, 8);
    EXPECT_TRUE(back.FLAC.VerboseFLACGain);
    EXPECT_EQ(back.SaveToFolder, "/srv/out/");
}

TEST(EncoderSettings, JobIsBuiltAsTheMainWindowBuildsIt) {
    Store s;
    auto e = LoadEncoderSettings(s.reg);
    e.Ogg.VerboseVorbisGain = true;
    TToolFileList list;
    // The policy comes from the argument: the loaded settings say cpSkip, yet the job has to
    // number.
    TEncodeParams j = BuildEncodeParams(e, emToOgg, "/srv/out", cpAppendNumber, &list,
                                        "/opt/zelvic/Encoders", "/nonexistent");
    EXPECT_EQ(j.CustomFolder, "/srv/out/");
    EXPECT_EQ(j.EncoderMode, emToOgg);
    EXPECT_EQ(j.FileList, &list);
    EXPECT_TRUE(j.AppendNumberOnExistingFiles);
    EXPECT_FALSE(j.OverwriteExistingFiles);
    EXPECT_EQ(j.MP3EncodeParams.LamePreset, "-h -b 320");
    EXPECT_FALSE(j.OggEncodeParams.VerboseVorbisGain);
    EXPECT_EQ(j.OggEncodeParams.OggLocation, "/opt/zelvic/Encoders/oggenc");
    EXPECT_EQ(j.ActiveBitrate, 0);
    EXPECT_EQ(j.ActiveBitrateMode, tbmUndefined);
    EXPECT_FALSE(j.SplitMode || j.JoinMode || j.CDRipMode || j.DeleteSourceFile);
    EXPECT_EQ(j.SplitList, nullptr);

    e.MP3.CustomLameParams = "-V 0";
    // An empty folder has to stay empty. With a separator added it would name the root folder.
    j = BuildEncodeParams(e, emToMP3, "", cpOverwrite, &list, "/e", "");
    EXPECT_EQ(j.CustomFolder, "") << "beside the sources";
    EXPECT_TRUE(j.OverwriteExistingFiles);
    EXPECT_EQ(j.MP3EncodeParams.LamePreset, "-V 0");
    EXPECT_EQ(j.MP3EncodeParams.CustomLameParams, "");
}

TEST(EncoderSettings, OutOfRangeOptionsNeverReachACommandLine) {
    Store s;
    WriteFile(s.dir / "Options.dat", "<items><item name=\"FLAC_Compression\" type=\"2\">999</item>"
                                     "<item name=\"OGG_Quality\" type=\"2\">abc</item>"
                                     "<item name=\"SaveToFolder\" type=\"1\"></item></items>");
    // The registry unit was built before the file was written, so without this call the test would
    // see defaults only.
    s.reg.LoadSettings();
    const auto e = LoadEncoderSettings(s.reg);
    EXPECT_EQ(e.SaveToFolder, "/home/u/Music/") << "not the current folder";
    TToolFileList list;
    // Runs the whole chain from the same settings, so two results differ by the mode alone.
    const auto argv = [&](TEncoderMode mode) {
        const auto job = BuildEncodeParams(e, mode, e.SaveToFolder, cpSkip, &list, "/e", "");
        return BuildEncoderCommand(job, "/home/u/Music/a").Argv;
    };
    // 999 ends at the highest level, 8, and not at the default 4.
    EXPECT_EQ(argv(emToFLAC),
              (std::vector<std::string>{"/e/flac", "-8", "-f", "-o", "/home/u/Music/a", "-"}));
    EXPECT_EQ(argv(emToOgg),
              (std::vector<std::string>{"/e/oggenc", "-q", "4", "-o", "/home/u/Music/a", "-"}));
}

} // namespace zelvic::test
