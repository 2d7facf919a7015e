#pragma once

#include "engine/EncodeParams.h"
#include "engine/EncoderSettings.h"
#include "ui/UIBaseForm.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace zelvic::ui {

// The common frame of the encoder dialogs: header, the format's controls, OK and Cancel.
// Each dialog shows one settings record and writes its controls back into it only on
// OK (Store); custom encoder arguments that the command line could not split are
// refused with the reason, and the dialog stays open.
class TEncoderSettingsForm : public TUIBaseForm {
    Q_OBJECT
  public:
    using TErrorBox = std::function<void(QWidget* parent, const QString& text)>;

    // How refusals are shown; a message box unless a caller puts its own here.
    TErrorBox ErrorBox;

    QLabel* HeaderLabel;
    QLineEdit* CustomEdit = nullptr;
    // The normalization group of the formats that have a gain tool.
    QGroupBox* NormalizationGroup = nullptr;
    QCheckBox* UseNormalizationCheckBox = nullptr;
    QRadioButton* TrackNormalizationRadioButton = nullptr;
    QRadioButton* AlbumNormalizationRadioButton = nullptr;

  public Q_SLOTS:
    void accept() override;

  protected:
    TEncoderSettingsForm(const char* name, QWidget* parent);

    // The format's rows go here, between header and buttons.
    QVBoxLayout* Body() const { return FBody; }
    // A label and a list in one row; items in list order.
    QComboBox* AddListRow(const char* labelName, const char* listName,
                          const std::vector<const char*>& items, QLabel** label = nullptr);
    // "Custom parameters" and its edit box; the edit is CustomEdit.
    void AddCustomRow(const char* labelName = "CustomLabel");
    // withChoices: track and album under the check box; the group is hidden (and the
    // dialog smaller) unless shown.
    void AddNormalization(bool withChoices, bool shown);
    // The check box on, and with it the choices (only when on) from the record.
    void LoadNormalization(bool use, bool track, bool album);
    // Builds the buttons, translates and fixes the size.
    void Finish();
    // The text that would go to the encoder, for the check in accept(); empty: none.
    virtual QString CustomArguments() const;
    // Writes the controls into the record.
    virtual void Store() = 0;

  private:
    QVBoxLayout* FBody;
};

class TMP3SettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
  public:
    TMP3SettingsForm(QWidget* parent, TMP3EncodeParams& params, bool showNormalization);
    static bool MP3Settings(QWidget* parent, TMP3EncodeParams& params, bool showNormalization);

    QRadioButton* CBRRadioButton;
    QComboBox* CBRPresetComboBox;
    QRadioButton* VBRRadioButton;
    QComboBox* VBRPresetComboBox;
    QRadioButton* CustomRadioButton;

  protected:
    QString CustomArguments() const override;
    void Store() override;

  private:
    void UpdateEnabled();
    TMP3EncodeParams& FParams;
};

class TFLACSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
  public:
    TFLACSettingsForm(QWidget* parent, TFLACEncodeParams& params, bool showNormalization);
    static bool FLACSettings(QWidget* parent, TFLACEncodeParams& params, bool showNormalization);

    QComboBox* CompressionComboBox;

  protected:
    void Store() override;

  private:
    TFLACEncodeParams& FParams;
};

class TOggSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
  public:
    TOggSettingsForm(QWidget* parent, TOggEncodeParams& params, bool showNormalization);
    static bool OggSettings(QWidget* parent, TOggEncodeParams& params, bool showNormalization);

    QComboBox* QualityComboBox;

  protected:
    void Store() override;

  private:
    TOggEncodeParams& FParams;
};

class TMPCSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
  public:
    TMPCSettingsForm(QWidget* parent, TMPCEncodeParams& params);
    static bool MPCSettings(QWidget* parent, TMPCEncodeParams& params);

    QComboBox* QualityComboBox;

  protected:
    void Store() override;

  private:
    TMPCEncodeParams& FParams;
};

class TWAVPackSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
  public:
    TWAVPackSettingsForm(QWidget* parent, TWAVPackEncodeParams& params, bool showNormalization);
    static bool WavPackSettings(QWidget* parent, TWAVPackEncodeParams& params,
                                bool showNormalization);

    QComboBox* QualityComboBox;

  protected:
    void Store() override;

  private:
    TWAVPackEncodeParams& FParams;
};

// One dialog for AAC, MP4 and M4A: the mode chooses caption and header.
class TAACSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
  public:
    TAACSettingsForm(QWidget* parent, TAACEncodeParams& params, TEncoderMode mode);
    static bool AACSettings(QWidget* parent, TAACEncodeParams& params, TEncoderMode mode);

    QLabel* ToolNameLabel;
    QComboBox* QualityComboBox;

  protected:
    void Store() override;

  private:
    TAACEncodeParams& FParams;
};

// The constant bit rates (bits per second) or, with quality set, the quality numbers
// the WMA encoder accepts for a frequency and a channel count; empty when it accepts
// none.
using TWMARateQuery = std::function<std::vector<int>(int frequency, int channels, bool quality)>;
// The answer of the decoding layer's encoder.
std::vector<int> EngineWMARates(int frequency, int channels, bool quality);

class TWMASettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
  public:
    TWMASettingsForm(QWidget* parent, TWMAEncodeParams& params,
                     TWMARateQuery rates = EngineWMARates);
    static bool WMASettings(QWidget* parent, TWMAEncodeParams& params);

    QRadioButton* CBRRadioButton;
    QLabel* BitrateLabel;
    QComboBox* BitrateComboBox;
    QRadioButton* VBRRadioButton;
    QLabel* QualityLabel;
    QComboBox* QualityComboBox;
    QComboBox* FrequencyComboBox;
    QComboBox* ChannelsComboBox;

  protected:
    void Store() override;

  private:
    void FillRates();
    void UpdateEnabled();
    int ChosenFrequency() const;
    int ChosenChannels() const;

    TWMAEncodeParams& FParams;
    TWMARateQuery FRates;
    bool FSuspended = false;
};

// The dialog of the format (nothing for Wave); true when OK was pressed.
bool ShowEncoderSettings(QWidget* parent, TEncoderMode mode, TEncoderSettings& settings);

} // namespace zelvic::ui
