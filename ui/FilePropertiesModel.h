#pragma once

// What the properties window shows of a file, read once (on a worker when it takes a
// while) from the same description the info command prints: the stream facts, every
// tag with every field, and the pictures of the first source that has any.

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvic {
// The tag library's names clash with the settings store's, so its types stay out of
// this header.
struct TTagInfo;
} // namespace zelvic

namespace zelvic::ui {

// The names of the picture types, by type number 0 to 20.
class TPictureTypeList {
  public:
    // Empty outside 0 to 20.
    static std::string Name(int type);
    // The name in the user's language; empty outside 0 to 20.
    static QString DisplayName(int type);
    // -1 when no type has that name.
    static int IndexOf(const std::string& name);
    static QStringList Lines();
};

struct TPropertiesPicture {
    std::string Description;
    int Type = 0;
    std::string MIMEType;
    std::string Data;
    // Made on the worker: scaled to fit 128 x 128 (smaller ones as they are); null
    // when the data is no image Qt can read.
    QImage Thumbnail;
    int Width = 0, Height = 0;
    QString LoadError;
};

struct TFilePropertiesData {
    std::string FileName;
    bool Exists = false;
    std::string LoadError; // the file is there but could not be read
    std::string Version, Profile;
    uint32_t Duration = 0, Bitrate = 0, SampleRate = 0;
    uint64_t FileSize = 0;
    bool VBR = false;
    // Empty when the file has no such gain.
    std::optional<double> TrackGain, AlbumGain;
    // ID3v2, ID3v1, Vorbis comments, APEv2, Lyrics3v2, WMA, M4A, WAV.
    std::array<bool, 8> Tags{};
    std::shared_ptr<const std::vector<TTagInfo>> TagInfos;
    // The ID3v2 tag held version 2.3 frames that were read as their 2.4 kin.
    bool ConvertedID3v23 = false;
    bool CanCarryPictures = false;
    std::vector<TPropertiesPicture> Pictures;
};

// Reads fileName; never throws for a missing, unreadable or broken file.
TFilePropertiesData LoadFileProperties(const std::string& fileName, bool useAPE2AndID3v1);

// One row of the tag examiner.
struct TExaminerRow {
    enum TKind { rkPlain, rkText, rkNumber, rkBinary, rkFileInfo };
    QString Caption; // header rows
    bool Header = false;
    QString Name, Content, Extended;
    TKind Kind = rkPlain;
    std::vector<TExaminerRow> Children;
};

// The file information, then one header per tag in the examiner's order, children
// sorted by name.
std::vector<TExaminerRow> ExaminerRows(const TFilePropertiesData& data);
// The caption of a tag's header row ("ID3v2.3", "Vorbis Comments", ...).
QString TagCaption(const TTagInfo& tag);

} // namespace zelvic::ui
