/*
 * Pins the tables and texts that turn encoder settings into file extensions, bitrate estimates,
 * descriptions and command-line arguments. Most tests fill one settings record, step its preset
 * through the valid range and then past it, so the fallback for a bad value is fixed as well. The
 * words used in descriptions are state shared by the whole process, so the test that replaces them
 * puts them back. No encoder is run and no file is read.
 */
#include "engine/EncodeParams.h"

#include "audiofile/AudioFile.h"
#include "base/Ascii.h"
#include "engine/ReplayGainTags.h"
#include "engine/ToolFileList.h"

#include <gtest/gtest.h>
#include <map>

namespace zelvic::test {

TEST(EncodeParams, FormatTableMapsListIndexesExtensionsAndEstimates) {
    struct Row {
        int index;
        TEncoderMode mode;
        const char* ext;
    };
    // The index is the position in a list of formats, so the order of these rows is part of what
    // is checked: the mapping has to hold in both directions.
    const Row rows[] = {{0, emToAAC, ".aac"}, {1, emToFLAC, ".flac"}, {2, emToM4A, ".m4a"},
                        {3, emToMP3, ".mp3"}, {4, emToMP4, ".mp4"},   {5, emToMPC, ".mpc"},
                        {6, emToOgg, ".ogg"}, {7, emToWAVE, ".wav"},  {8, emToWAVPack, ".wv"},
                        {9, emToWMA, ".wma"}};
    for (const auto& r : rows) {
        EXPECT_EQ(EncoderModeFromListIndex(r.index), r.mode) << r.index;
        EXPECT_EQ(ListIndexOfEncoderMode(r.mode), r.index);
        EXPECT_EQ(TEncodingHelpers::GetFileExtByType(r.mode), r.ext);
    }
    // One step outside either end of the ten rows gives emUnknown, which in turn has an empty
    // extension.
    EXPECT_EQ(EncoderModeFromListIndex(-1), emUnknown);
    EXPECT_EQ(EncoderModeFromListIndex(10), emUnknown);
    EXPECT_EQ(TEncodingHelpers::GetFileExtByType(emUnknown), "");

    TEncodeParams j;
    // These modes give a fixed estimate with the records left at their defaults; 128 is also the
    // answer when no format is chosen.
    const std::map<TEncoderMode, int> fixed{
        {emUnknown, 128}, {emToWAVE, 1411}, {emToFLAC, 900}, {emToWAVPack, 700}};
    for (auto [mode, kbps] : fixed) {
        j.EncoderMode = mode;
        EXPECT_EQ(TEncodingHelpers::GetActiveEncodingBitrate(j), kbps) << int(mode);
    }
    j.EncoderMode = emToM4A;
    // The AAC and M4A records have the same quality field, so they are set to opposite ends:
    // quality 10 is estimated at 305, while reading the AAC record by mistake would give 30.
    j.M4AEncodeParams.VBRQuality = 10;
    j.AACEncodeParams.VBRQuality = 0;
    EXPECT_EQ(TEncodingHelpers::GetActiveEncodingBitrate(j), 305) << "takes the M4A record";
}

// A format's row must agree with what the tag library makes of its outputs: the
// container chosen by the extension is the one whose writer tags them.
TEST(EncodeParams, EachFormatsRowAgreesWithTheTagLibrary) {
    TQFDAudioFile probe;
    for (const auto& f : EncoderFormats()) {
        SCOPED_TRACE(f.Name);
        const std::string output = std::string("out") + f.Extension;
        // The search is given the extension in capitals, so it must ignore case. Comparing
        // addresses proves that it returns this very row, which also means no two formats can
        // share an extension.
        EXPECT_EQ(FindEncoderFormatByExtension(text::UpperAscii(f.Extension)), &f);
        EXPECT_EQ(probe.DetectFileType(output), f.TagWriter);
        EXPECT_EQ(HoldsReplayGain(output), f.HoldsReplayGain);
        // Comparing two conditions checks both directions: a format encoded by a command-line tool
        // names the tool and has a setup function, and a format encoded otherwise has neither.
        EXPECT_EQ(f.Encoder == TEncoderKind::Tool, f.Tool != TEncoderTool::None);
        EXPECT_EQ(f.Encoder == TEncoderKind::Tool, f.Setup != nullptr);
        EXPECT_TRUE(f.Describe && f.Bitrate);
        // A gain getter and a gain tool come together or not at all.
        EXPECT_EQ(f.GainOf != nullptr, f.Gain.Tool != TEncoderTool::None);
        // Each command-line option lands in the settings; --gain only with a gain tool
        // (and every format's --gain can ask for the loudness step).
        for (const auto& o : f.Options) {
            // An entry without a name is an unused slot in the options.
            if (!o.Name) continue;
            SCOPED_TRACE(o.Name);
            if (std::string_view(o.Name) == "gain") {
                // The option exists even for formats without a gain tool, but only those with one
                // have a setter for it.
                EXPECT_EQ(o.SetNumber != nullptr, f.GainOf != nullptr);
                // The loudness choice has to stay last in the list of choices.
                EXPECT_EQ(std::string_view(o.Choices[o.ChoiceCount - 1]), "loudness");
            } else {
                // Each comparison counts as 0 or 1, so the sum demands exactly one way of storing
                // the value: none would drop the option, two would be ambiguous.
                EXPECT_EQ((o.SetNumber != nullptr) + (o.SetText != nullptr) +
                              (o.ConstantRate != nullptr),
                          1);
            }
        }
    }
    EXPECT_EQ(FindEncoderFormatByExtension(".ape"), nullptr);
}

TEST(EncodeParams, EstimatedBitrates) {
    TMP3EncodeParams mp3;
    mp3.EncodeInCBR = true;
    // The last value belongs to index 6, one past the presets, where the estimate is 0.
    const int cbr[] = {96, 128, 160, 192, 256, 320, 0};
    for (int i = 0; i <= 6; ++i) {
        mp3.CBRPreset = i;
        EXPECT_EQ(EstimatedBitrate(mp3), cbr[i]) << i;
    }
    mp3.CBRPreset = -1;
    EXPECT_EQ(EstimatedBitrate(mp3), 0);
    mp3.EncodeInCBR = false;
    // Each estimate is the middle of the range passed to LAME for the same preset: preset 0 runs
    // from 96 to 128, which gives 112. Preset 5 does not exist and gives 0.
    const int vbr[] = {112, 144, 176, 224, 288, 0};
    for (int i = 0; i <= 5; ++i) {
        mp3.VBRPreset = i;
        EXPECT_EQ(EstimatedBitrate(mp3), vbr[i]) << i;
    }

    TMPCEncodeParams mpc;
    const int mpcRates[] = {90, 130, 180, 210, 240, 0};
    for (int i = 0; i <= 5; ++i) {
        mpc.Quality = i;
        EXPECT_EQ(EstimatedBitrate(mpc), mpcRates[i]);
    }

    TOggEncodeParams ogg;
    const int oggRates[] = {72, 88, 104, 120, 144, 176, 204, 240, 288, 410, 750};
    for (int i = 0; i <= 10; ++i) {
        ogg.OggQuality = i;
        EXPECT_EQ(EstimatedBitrate(ogg), oggRates[i]);
    }
    // Outside 0 to 10 the estimate falls back to that of quality 4, not to 0 as for MP3 and MPC.
    ogg.OggQuality = 11;
    EXPECT_EQ(EstimatedBitrate(ogg), 144);
    ogg.OggQuality = -1;
    EXPECT_EQ(EstimatedBitrate(ogg), 144);

    TAACEncodeParams aac;
    const int aacRates[] = {30, 70, 130, 180, 215, 235, 255, 270, 280, 290, 305};
    for (int i = 0; i <= 10; ++i) {
        aac.VBRQuality = i;
        EXPECT_EQ(EstimatedBitrate(aac), aacRates[i]);
    }
    // The fallback here is 192, a value that no valid quality gives.
    aac.VBRQuality = 42;
    EXPECT_EQ(EstimatedBitrate(aac), 192);

    // The fields are frequency, channels, constant rate flag, bitrate and quality. In variable
    // mode the quality number itself is returned as the estimate, hence 90.
    TWMAEncodeParams wma{44100, 2, true, 160, 90};
    EXPECT_EQ(EstimatedBitrate(wma), 160);
    wma.IsCBR = false;
    EXPECT_EQ(EstimatedBitrate(wma), 90);
}

TEST(EncodeParams, Descriptions) {
    TMP3EncodeParams mp3;
    mp3.EncodeInCBR = true;
    mp3.CBRPreset = 5;
    EXPECT_EQ(Description(mp3), "Constant bitrate, 320 kbps");
    mp3.EncodeInCBR = false;
    mp3.VBRPreset = 1;
    mp3.UseMP3Gain = true;
    mp3.UseMP3TrackGain = true;
    EXPECT_EQ(Description(mp3), "Variable bitrate, ~128-160 kbps, normalize volume (track)");
    mp3.UseMP3TrackGain = false;
    // An unknown preset leaves the range empty but keeps the text around it.
    mp3.VBRPreset = 9;
    EXPECT_EQ(Description(mp3), "Variable bitrate, ~ kbps, normalize volume (album)");
    // The gain flags are still set from above, so this shows that custom parameters replace the
    // whole description.
    mp3.CustomLameParams = "-V 2 --lowpass 19";
    EXPECT_EQ(Description(mp3), "Custom: -V 2 --lowpass 19") << "no gain suffix";

    TFLACEncodeParams flac;
    flac.FLACCompression = 8;
    EXPECT_EQ(Description(flac), "Compression 8");
    flac.UseFLACGain = true;
    EXPECT_EQ(Description(flac), "Compression 8, normalize volume");
    // FLAC and WavPack only say that custom settings are in use, while the MP3, Ogg, MPC and AAC
    // records quote them.
    flac.CustomString = "-5 --verify";
    EXPECT_EQ(Description(flac), "Custom settings");

    TOggEncodeParams ogg;
    ogg.OggQuality = 10;
    EXPECT_EQ(Description(ogg), "Variable bitrate, 500-1000 kbps");
    ogg.OggQuality = 0;
    ogg.UseVorbisGain = true;
    ogg.UseVorbisTrackGain = false;
    EXPECT_EQ(Description(ogg), "Variable bitrate, 64-80 kbps, normalize volume (album)");
    ogg.CustomString = "-b 200";
    EXPECT_EQ(Description(ogg), "Custom: -b 200");

    TMPCEncodeParams mpc;
    mpc.Quality = 4;
    EXPECT_EQ(Description(mpc), "Variable bitrate, ~240 kbps");
    mpc.CustomString = "--quality 6 -";
    EXPECT_EQ(Description(mpc), "Custom: --quality 6 -");

    TWAVPackEncodeParams wv;
    wv.Quality = 0;
    EXPECT_EQ(Description(wv), "Fast mode");
    wv.Quality = 1;
    wv.UseWVPackGain = true;
    wv.UseWVPackTrackGain = true;
    EXPECT_EQ(Description(wv), "High quality, normalize volume (track)");
    // Quality 2 has no text of its own, and with the gain switched off nothing is left to show.
    wv.Quality = 2;
    wv.UseWVPackGain = false;
    EXPECT_EQ(Description(wv), "");
    wv.CustomString = "-x";
    EXPECT_EQ(Description(wv), "Custom settings");

    TWMAEncodeParams wma{44100, 2, false, 128, 90};
    EXPECT_EQ(Description(wma), "Variable bitrate, quality: 90, 44100 Hz, 2 channels");
    wma = {48000, 6, true, 192, 0};
    EXPECT_EQ(Description(wma), "Constant bitrate, 192 kbps, 48000 Hz, 5.1 channels");
    // Only 6 and 8 have names of their own; a count such as 1 falls back to "2 channels".
    for (auto [ch, text] : std::map<int, std::string>{
             {2, "2 channels"}, {6, "5.1 channels"}, {8, "7.1 channels"}, {1, "2 channels"}}) {
        wma.Channels = ch;
        EXPECT_EQ(ChannelsText(wma), text);
    }

    TAACEncodeParams aac;
    aac.VBRQuality = 0;
    EXPECT_EQ(Description(aac), "~25-35 kbps");
    aac.VBRQuality = 10;
    EXPECT_EQ(Description(aac), "~285-320 kbps");
    aac.CustomString = "-q 120 -o";
    EXPECT_EQ(Description(aac), "Custom: -q 120 -o");

    TEncodeParams j;
    // The format comes from the argument, not from the job's own EncoderMode, which is left unset
    // here.
    EXPECT_EQ(Description(j, emToWAVE), "Wave");
    j.M4AEncodeParams.VBRQuality = 3;
    EXPECT_EQ(Description(j, emToM4A), "~175-205 kbps");
}

TEST(EncodeParams, WordsAreReplacedFromTheLanguage) {
    // A copy of the current words, kept so that they can be restored at the end.
    const TEncoderWords english = EncoderWords();
    // The loader asks for each word by number and keeps the present one when the answer is empty.
    // Answering "w" plus the number shows which number feeds which word: 63 is the quality label
    // and 64 the compression label.
    LoadEncoderWords([](int number) -> std::string {
        if (number == 56) return "VBR";
        if (number == 62) return "Kanäle";
        if (number == 65) return ""; // missing in the language file: keep the word
        return "w" + std::to_string(number);
    });
    TWMAEncodeParams wma{44100, 2, false, 0, 75};
    EXPECT_EQ(Description(wma), "VBR, w63: 75, 44100 Hz, 2 Kanäle");
    EXPECT_EQ(EncoderWords().NormalizeVolume, "normalize volume");
    EXPECT_EQ(EncoderWords().Compression, "w64");
    // Without this, later tests in the same process would see the replaced words. The checks above
    // are EXPECTs, which do not leave the test, so this line is reached even when one fails.
    SetEncoderWords(english);
    EXPECT_EQ(Description(wma), "Variable bitrate, quality: 75, 44100 Hz, 2 channels");
}

TEST(EncodeParams, EncoderArguments) {
    TMP3EncodeParams mp3;
    mp3.EncodeInCBR = true;
    // Index 6 is out of range and gets the arguments of preset 2, 160 kbps, so a bad preset still
    // yields a usable command. The variable table below does the same with its last entry.
    const char* cbr[] = {"-h -b 96",  "-h -b 128", "-h -b 160", "-h -b 192",
                         "-h -b 256", "-h -b 320", "-h -b 160"};
    for (int i = 0; i <= 6; ++i) {
        mp3.CBRPreset = i;
        EXPECT_EQ(LAMEArguments(mp3), cbr[i]);
    }
    mp3.EncodeInCBR = false;
    const char* vbr[] = {"-h --vbr-new -b 96 -B 128",  "-h --vbr-new -b 128 -B 160",
                         "-h --vbr-new -b 160 -B 192", "-h --vbr-new -b 192 -B 256",
                         "-h --vbr-new -b 256 -B 320", "-h --vbr-new -b 160 -B 192"};
    for (int i = 0; i <= 5; ++i) {
        mp3.VBRPreset = i;
        EXPECT_EQ(LAMEArguments(mp3), vbr[i]);
    }
    // A negative preset takes the same fallback as one that is too high.
    mp3.VBRPreset = -3;
    EXPECT_EQ(LAMEArguments(mp3), vbr[5]);
    // The outer spaces show that custom text is passed on without trimming.
    mp3.CustomLameParams = " -V 0 ";
    EXPECT_EQ(LAMEArguments(mp3), " -V 0 ") << "unchanged";

    TMPCEncodeParams mpc;
    // The lone dash is part of every result; an unknown quality drops only the profile switch.
    const char* profiles[] = {"--thumb - ",   "--radio - ",  "--standard - ",
                              "--extreme - ", "--insane - ", " - "};
    for (int i = 0; i <= 5; ++i) {
        mpc.Quality = i;
        EXPECT_EQ(ProfileSwitch(mpc), profiles[i]);
    }

    TWAVPackEncodeParams wv;
    const char* modes[] = {"-i -f - ", "-i -h - ", " - "};
    for (int i = 0; i <= 2; ++i) {
        wv.Quality = i;
        EXPECT_EQ(ModeSwitch(wv), modes[i]);
    }

    TAACEncodeParams aac;
    // The steps are 50 apart except at 0, which gives 10. Index 11 is out of range and falls back
    // to 100, the value of quality 2.
    const int q[] = {10, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 100};
    for (int i = 0; i <= 11; ++i) {
        aac.VBRQuality = i;
        EXPECT_EQ(QualityValue(aac), q[i]);
        EXPECT_EQ(QualityArgument(aac), "-q " + std::to_string(q[i]));
    }
}

TEST(EncodeParams, JobIsAValueThatDoesNotOwnItsFileList) {
    TToolFileList list;
    TEncodeParams a;
    a.FileList = &list;
    a.OggEncodeParams.CustomString = "-q 3";
    // The copy has its own strings but shares the pointer, so the list has to outlive every job
    // that refers to it.
    TEncodeParams b = a;
    b.OggEncodeParams.CustomString = "-q 9";
    EXPECT_EQ(a.OggEncodeParams.CustomString, "-q 3");
    EXPECT_EQ(b.FileList, &list);
}

} // namespace zelvic::test
