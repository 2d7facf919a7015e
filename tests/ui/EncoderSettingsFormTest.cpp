// The encoder dialogs: what they show of a record, what OK writes back, that Cancel
// writes nothing, and the WMA lists built from what the encoder accepts.

#include "ui/EncoderSettingsForm.h"

#include "ui/UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace zelvic::test {

namespace {

using EncoderDialogs = UiTest;

// Opens the form over a copy of before, lets change check and move the controls, then
// closes it with OK or Cancel and compares the record with what it should hold.
template <class Form, class Record, class... Extra>
void RoundTrip(const char* name, const Record& before, const std::function<void(Form&)>& change,
               const Record& after, Extra... extra) {
    // The change callback runs in both passes, so its checks of the opening state have to hold
    // twice. The record is copied afresh inside the loop, so what the Cancel pass does cannot
    // reach the OK pass.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(std::string(name) + (ok ? " OK" : " Cancel"));
        Record r = before;
        Form form(nullptr, r, extra...);
        // A message from the form becomes a test failure carrying its text, so this helper suits
        // only input the dialog accepts.
        form.ErrorBox = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
        change(form);
        if (ok)
            form.accept();
        else
            form.reject();
        EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_TRUE(r == (ok ? after : before));
    }
}

} // namespace

// Each block copies in to out and then sets the fields that the lambda's clicks should alter, so
// out reads as the list of expected changes. Arguments after out go to the form's constructor
// behind the record.
TEST_F(EncoderDialogs, EachDialogShowsItsRecordAndOnlyOkWritesBack) {
    {
        TMP3EncodeParams in;
        in.EncodeInCBR = true;
        in.CBRPreset = 4;
        in.VBRPreset = 1;
        in.UseMP3Gain = true;
        in.UseMP3AlbumGain = true;
        TMP3EncodeParams out = in;
        out.EncodeInCBR = false;
        out.VBRPreset = 3;
        out.UseMP3AlbumGain = false;
        out.UseMP3TrackGain = true;
        RoundTrip<ui::TMP3SettingsForm>(
            "MP3 presets", in,
            [](ui::TMP3SettingsForm& f) {
                EXPECT_TRUE(f.CBRRadioButton->isChecked());
                EXPECT_TRUE(f.CBRPresetComboBox->isEnabled());
                EXPECT_FALSE(f.VBRPresetComboBox->isEnabled());
                EXPECT_EQ(f.CBRPresetComboBox->currentText(), "256 kbps");
                EXPECT_TRUE(f.AlbumNormalizationRadioButton->isChecked());
                f.VBRRadioButton->setChecked(true);
                EXPECT_FALSE(f.CBRPresetComboBox->isEnabled());
                f.VBRPresetComboBox->setCurrentIndex(3);
                f.TrackNormalizationRadioButton->setChecked(true);
            },
            out, true);

        // Custom arguments win on opening; blanks alone are no arguments.
        in.CustomLameParams = "-V 2 --vbr-new";
        // Here in still holds EncodeInCBR true, CBRPreset 4 and the album flag from above. With
        // the custom choice selected and its text blank, OK must store an empty string and
        // EncodeInCBR false, not fall back to the CBR preset.
        out = in;
        out.CustomLameParams.clear();
        out.EncodeInCBR = false;
        // Just the main switch goes off; UseMP3AlbumGain stays true in out, so the album choice is
        // remembered while normalization is not used.
        out.UseMP3Gain = false;
        RoundTrip<ui::TMP3SettingsForm>(
            "MP3 custom", in,
            [](ui::TMP3SettingsForm& f) {
                EXPECT_TRUE(f.CustomRadioButton->isChecked());
                EXPECT_EQ(f.CustomEdit->text(), "-V 2 --vbr-new");
                // isHidden is asked and not isVisible because the form is never shown: isVisible
                // would be false for the group either way.
                EXPECT_FALSE(f.NormalizationGroup->isHidden());
                f.CustomEdit->setText("   ");
                f.UseNormalizationCheckBox->setChecked(false);
                EXPECT_FALSE(f.TrackNormalizationRadioButton->isEnabled());
            },
            out, true);
    }
    {
        TFLACEncodeParams in;
        in.FLACCompression = 5;
        TFLACEncodeParams out = in;
        out.FLACCompression = 8;
        // Expected with its outer blanks, so the FLAC dialog must not trim what was typed.
        out.CustomString = " -e ";
        out.UseFLACGain = true;
        RoundTrip<ui::TFLACSettingsForm>(
            "FLAC", in,
            [](ui::TFLACSettingsForm& f) {
                EXPECT_EQ(f.CompressionComboBox->currentText(), "5");
                f.CompressionComboBox->setCurrentIndex(8);
                f.CustomEdit->setText(" -e ");
                f.UseNormalizationCheckBox->setChecked(true);
            },
            out, true);
    }
    {
        TOggEncodeParams in;
        in.OggQuality = 6;
        in.CustomString = "--downmix";
        TOggEncodeParams out = in;
        out.OggQuality = 10;
        out.UseVorbisGain = true;
        out.UseVorbisAlbumGain = true;
        RoundTrip<ui::TOggSettingsForm>(
            "Ogg", in,
            [](ui::TOggSettingsForm& f) {
                EXPECT_EQ(f.QualityComboBox->currentText(), "6 (~192 kbps (192-224 kbps))");
                EXPECT_EQ(f.CustomEdit->text(), "--downmix");
                // The list index is the quality itself: 6 opened on the entry that starts with 6,
                // and index 10 is stored as OggQuality 10.
                f.QualityComboBox->setCurrentIndex(10);
                f.UseNormalizationCheckBox->setChecked(true);
                f.AlbumNormalizationRadioButton->setChecked(true);
            },
            out, true);
    }
    {
        TMPCEncodeParams in;
        in.Quality = 2;
        TMPCEncodeParams out = in;
        out.Quality = 4;
        out.CustomString = "--ms 3";
        RoundTrip<ui::TMPCSettingsForm>(
            "MPC", in,
            [](ui::TMPCSettingsForm& f) {
                EXPECT_EQ(f.QualityComboBox->currentText(), "High (~180 kbps)");
                f.QualityComboBox->setCurrentIndex(4);
                f.CustomEdit->setText("--ms 3");
            },
            out);
    }
    {
        TWAVPackEncodeParams in;
        in.Quality = 1;
        in.UseWVPackGain = true;
        in.UseWVPackTrackGain = true;
        TWAVPackEncodeParams out = in;
        out.Quality = 0;
        RoundTrip<ui::TWAVPackSettingsForm>(
            "WavPack", in,
            [](ui::TWAVPackSettingsForm& f) {
                EXPECT_EQ(f.QualityComboBox->currentText(), "High quality");
                EXPECT_TRUE(f.TrackNormalizationRadioButton->isChecked());
                f.QualityComboBox->setCurrentIndex(0);
            },
            out, true);
    }
    // One form and one record type serve three modes; the mode travels through RoundTrip's extra
    // arguments to the constructor and shows in the window title and the tool label.
    for (const auto& [mode, caption] :
         {std::pair{emToAAC, "AAC Encoding Options"}, std::pair{emToMP4, "MP4 Encoding Options"},
          std::pair{emToM4A, "M4A Encoding Options"}}) {
        TAACEncodeParams in;
        in.VBRQuality = 3;
        TAACEncodeParams out = in;
        out.VBRQuality = 10;
        out.CustomString = "-w";
        const QString expected = QString::fromUtf8(caption);
        RoundTrip<ui::TAACSettingsForm>(
            caption, in,
            [&](ui::TAACSettingsForm& f) {
                EXPECT_EQ(f.windowTitle(), expected);
                EXPECT_EQ(f.ToolNameLabel->text(), expected);
                EXPECT_EQ(f.QualityComboBox->currentText(), "~175-205 kbps");
                f.QualityComboBox->setCurrentIndex(10);
                f.CustomEdit->setText("-w");
            },
            out, mode);
    }
}

// Neither form is shown, so the heights compared are those that construction gave them; hiding the
// group has to shrink the dialog by then.
TEST_F(EncoderDialogs, NormalizationGroupHiddenMakesTheDialogSmaller) {
    TOggEncodeParams p;
    ui::TOggSettingsForm with(nullptr, p, true), without(nullptr, p, false);
    EXPECT_TRUE(without.NormalizationGroup->isHidden());
    EXPECT_LT(without.height(), with.height());
}

// A refusal must leave the record untouched and the form usable, so that the same form can be
// corrected and accepted. The errors list is shared by both forms, so its size counts refusals
// across the whole test.
TEST_F(EncoderDialogs, CustomArgumentsTheRunCannotSplitAreRefusedBeforeClosing) {
    TFLACEncodeParams flac;
    ui::TFLACSettingsForm form(nullptr, flac, true);
    std::vector<QString> errors;
    form.ErrorBox = [&](QWidget*, const QString& text) { errors.push_back(text); };
    form.CustomEdit->setText("--tag=\"ARTIST=x");
    form.accept();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("quote")) << errors[0].toStdString();
    // A QDialog that has not been closed has result 0, which is Rejected, so this shows that
    // accept() returned without finishing the dialog.
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(flac == TFLACEncodeParams());
    form.CustomEdit->setText("--tag=\"ARTIST=x\"");
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(flac.CustomString, "--tag=\"ARTIST=x\"");

    // MP3: only the custom choice's text counts.
    TMP3EncodeParams mp3;
    ui::TMP3SettingsForm mp3Form(nullptr, mp3, true);
    // The copied callback still refers to the same errors vector, so the refusal below brings its
    // size from 1 to 2.
    mp3Form.ErrorBox = form.ErrorBox;
    mp3Form.CustomRadioButton->setChecked(true);
    mp3Form.CustomEdit->setText("-V 'x");
    mp3Form.accept();
    EXPECT_EQ(errors.size(), 2u);
    // The unfinished quote is still in the edit field, but with VBR chosen it is neither refused
    // nor stored: accept() closes the form and CustomLameParams stays empty.
    mp3Form.VBRRadioButton->setChecked(true);
    mp3Form.accept();
    EXPECT_EQ(mp3Form.result(), QDialog::Accepted);
    EXPECT_EQ(mp3.CustomLameParams, "");
}

TEST_F(EncoderDialogs, WmaListsComeFromTheEncodersAnswer) {
    // Declared ahead of rates and cases because lambdas in both refer to it; it records each query
    // as frequency, channels and whether quality numbers were wanted.
    std::vector<std::tuple<int, int, bool>> asked;
    // 48 kHz stereo has a quality scale; everything else constant rates only.
    const ui::TWMARateQuery rates = [&](int freq, int chans, bool quality) {
        // Constant rates are answered in bits per second while the list and the record use kbps,
        // so 128000 appears as "128 kbps" and is stored as 128. Quality numbers are used as they
        // are.
        asked.emplace_back(freq, chans, quality);
        if (quality)
            return freq == 48000 && chans == 2 ? std::vector<int>{10, 50, 90} : std::vector<int>{};
        return chans == 2 ? std::vector<int>{64000, 128000, 192000}
                          : std::vector<int>{128000, 256000};
    };
    struct Case {
        const char* Name;
        TWMAEncodeParams In;
        std::function<void(ui::TWMASettingsForm&)> Change;
        TWMAEncodeParams Out;
    };
    const Case cases[] = {
        {"offered values are selected",
         {48000, 2, false, 128, 50},
         [&](ui::TWMASettingsForm& f) {
             EXPECT_EQ(f.BitrateComboBox->currentText(), "128 kbps");
             EXPECT_EQ(f.QualityComboBox->currentText(), "50");
             EXPECT_TRUE(f.VBRRadioButton->isEnabled());
             EXPECT_TRUE(f.QualityComboBox->isEnabled());
             EXPECT_FALSE(f.BitrateComboBox->isEnabled());
             f.QualityComboBox->setCurrentIndex(2);
         },
         {48000, 2, false, 128, 90}},
        {"values not offered store -1 and 100",
         {48000, 2, true, 96, 75},
         [&](ui::TWMASettingsForm& f) {
             // 96 is not among 64, 128 and 192, nor 75 among 10, 50 and 90, so nothing is
             // selected. OK then stores -1 for the rate and 100 for the quality, while Cancel
             // keeps 96 and 75.
             EXPECT_EQ(f.BitrateComboBox->currentIndex(), -1);
             EXPECT_EQ(f.QualityComboBox->currentIndex(), -1);
         },
         {48000, 2, true, -1, 100}},
        {"no quality numbers disable the variable choice",
         {44100, 6, true, 256, 50},
         [&](ui::TWMASettingsForm& f) {
             EXPECT_EQ(f.ChannelsComboBox->currentText(), "5.1 channels");
             // The quality query for six channels gives an empty list, so VBR cannot be chosen,
             // and OK replaces the 50 in the record by 100. The rate query gives 128 and 256, so
             // 256 is still found.
             EXPECT_FALSE(f.VBRRadioButton->isEnabled());
             EXPECT_FALSE(f.QualityComboBox->isEnabled());
             EXPECT_FALSE(f.QualityLabel->isEnabled());
             EXPECT_EQ(f.BitrateComboBox->currentText(), "256 kbps");
         },
         {44100, 6, true, 256, 100}},
        {"changing the channels asks again and selects the first rate",
         {48000, 2, true, 192, 10},
         [&](ui::TWMASettingsForm& f) {
             // Drops the queries made while the form was being built, so that the comparison sees
             // just those caused by the change of channels.
             asked.clear();
             f.ChannelsComboBox->setCurrentIndex(2);
             // Both lists are refilled, constant rates first. The old 192 is not offered for eight
             // channels, so the first entry, 128, is selected; on a freshly opened form the same
             // miss selects nothing.
             EXPECT_EQ(asked, (std::vector<std::tuple<int, int, bool>>{{48000, 8, false},
                                                                       {48000, 8, true}}));
             EXPECT_EQ(f.BitrateComboBox->currentText(), "128 kbps");
             EXPECT_FALSE(f.VBRRadioButton->isEnabled());
         },
         {48000, 8, true, 128, 100}},
    };
    for (const Case& c : cases) {
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (ok ? " OK" : " Cancel"));
            TWMAEncodeParams r = c.In;
            ui::TWMASettingsForm form(nullptr, r, rates);
            c.Change(form);
            ok ? form.accept() : form.reject();
            const TWMAEncodeParams& want = ok ? c.Out : c.In;
            EXPECT_EQ(r.Frequency, want.Frequency);
            EXPECT_EQ(r.Channels, want.Channels);
            EXPECT_EQ(r.IsCBR, want.IsCBR);
            EXPECT_EQ(r.CBRBitrate, want.CBRBitrate);
            EXPECT_EQ(r.VBRBitrate, want.VBRBitrate);
        }
    }
}

TEST_F(EncoderDialogs, WmaDialogOffersWhatTheRealEncoderOpens) {
    TWMAEncodeParams p{44100, 2, true, 128, 50};
    ui::TWMASettingsForm form(nullptr, p);
    // Stops the test on an empty list, over which the loop below would pass without checking
    // anything.
    ASSERT_GT(form.BitrateComboBox->count(), 0);
    // The encoder has no quality scale.
    EXPECT_EQ(form.QualityComboBox->count(), 0);
    EXPECT_FALSE(form.VBRRadioButton->isEnabled());
    for (int i = 0; i < form.BitrateComboBox->count(); ++i)
        EXPECT_TRUE(form.BitrateComboBox->itemText(i).endsWith(" kbps"));
}

} // namespace zelvic::test
