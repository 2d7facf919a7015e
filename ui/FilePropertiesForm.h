#pragma once

#include "ui/FilePropertiesModel.h"
#include "ui/UIBaseForm.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTemporaryFile;
class QTreeWidget;

namespace zelvic::ui {

// Every tag of a file with every field, in a tree: one header row per tag.
class TTagExaminerFrame : public QWidget {
    Q_OBJECT
  public:
    explicit TTagExaminerFrame(QWidget* parent = nullptr);

    // Reads the file here and now.
    void PopulateFromFile(const std::string& fileName);
    void Populate(const TFilePropertiesData& file);
    // The selected row as text: a header's caption, else name, content and extended
    // properties on lines of their own.
    QString SelectedText() const;

    QTreeWidget* Tree;
    QAction* CopyAction;
};

// The properties of one file: overview, tag examiner and pictures. It only reads.
class TFilePropertiesForm : public TUIBaseForm {
    Q_OBJECT
  public:
    TFilePropertiesForm(QWidget* parent, const std::string& fileName, bool pictureMode);
    ~TFilePropertiesForm() override;
    static void DisplayProperties(QWidget* parent, const std::string& fileName, bool pictureMode);

    // Whether the file has been read and shown.
    bool Loaded() const { return FLoaded; }
    // Writes picture index to target; an existing target is replaced only when
    // replaceExisting (the save dialog asked). Empty when written, else why not.
    std::string SavePictureTo(int index, const std::string& target, bool replaceExisting) const;
    // The temporary copy of picture index that View original opens; removed with the
    // window. Empty when it could not be written.
    std::string PictureFile(int index);

    QTabWidget* PageControl;
    QLineEdit* PathEdit;
    QLineEdit* FilenameEdit;
    QPushButton* ExploreButton;
    QLabel *CreatedValue, *ModifiedValue, *AccessedValue;
    QCheckBox* ReadOnlyCheckBox;
    QCheckBox* HiddenCheckBox;
    QLabel *LengthValue, *BitrateValue, *SampleRateValue, *FileSizeValue, *VBRValue, *FormatValue,
        *TrackGainValue, *AlbumGainValue;
    std::vector<QLabel*> TagSlots; // ID3v2, ID3v1, Vorbis, APEv2, Lyrics3v2, WMA, M4A, WAV
    TTagExaminerFrame* TagExaminer;
    QStackedWidget* PicturePage;
    QLabel* PictureMessage;
    QTreeWidget* PictureList;
    QAction* ViewOriginalAction;
    QAction* SavePictureAction;
    QLabel* LoadingLabel;

  private:
    void Populate(TFilePropertiesData loaded);
    void PopulateOverview();
    void PopulatePictures();
    void ViewOriginal();
    void SavePicture();
    int SelectedPicture() const;

    std::string FFilename;
    bool FNotAvailable = false;
    bool FLoaded = false;
    TFilePropertiesData FData;
    std::vector<std::unique_ptr<QTemporaryFile>> FTempFiles;
    std::vector<std::string> FPictureFiles; // by picture, once written
};

} // namespace zelvic::ui
