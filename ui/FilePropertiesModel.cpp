/*
 * Collects what a properties window and a tag examiner show of an audio file, in two steps that
 * meet in one plain struct. LoadFileProperties reads the file and puts stream facts, tag
 * descriptions and pictures into TFilePropertiesData; ExaminerRows later turns that struct into
 * header rows with children. Pictures go from FilePictures, which settles on one tag as the
 * source, through PicturesOf, which copies them out of the tag's fields, to MakeThumbnail, which
 * adds the size and a small image or an error text.
 */
#include "ui/FilePropertiesModel.h"

#include "app/Logger.h"
#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"
#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "engine/FileListRow.h"
#include "tags/apev2/APE2ImageField.h"
#include "tags/id3v2/ID3v2TagIterator.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/vorbis/FLACPicture.h"
#include "ui/QtText.h"

#include <QBuffer>
#include <QCollator>
#include <QImageReader>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zelvic::ui {

namespace {

constexpr int kThumbnailSize = 128;
// Placeholders of a few pixels are no pictures worth showing.
constexpr int kSmallestPicture = 4;

// The pictures of one tag, in field order.
std::vector<TPropertiesPicture> PicturesOf(const TQFDAbstractTagClass& tag) {
    std::vector<TPropertiesPicture> out;
    for (const auto& field : tag.TagList()) {
        if (!field->Exists()) continue;
        // The tag families have picture classes of their own, so the cast that succeeds decides
        // how the field is read; a field of another class is passed over. The last four members
        // stay blank here, because MakeThumbnail fills them.
        const TQFDAbstractTagField* f = field.get();
        if (const auto* p = dynamic_cast<const TQFDID3v2AttachedPictureField*>(f)) {
            out.push_back(
                {p->Description(), p->PictureType(), p->MIMEType(), p->Data(), {}, 0, 0, {}});
        } else if (const auto* flac = dynamic_cast<const TFLACPicture*>(f)) {
            out.push_back({flac->Description(),
                           static_cast<int>(flac->PictureType()),
                           flac->MIMEType(),
                           flac->Data(),
                           {},
                           0,
                           0,
                           {}});
        } else if (const auto* ape = dynamic_cast<const TQFDAPE2ImageField*>(f)) {
            out.push_back({ape->ImageDescription(),
                           ape->PictureType(),
                           ape->MIME(),
                           ape->Data(),
                           {},
                           0,
                           0,
                           {}});
        } else if (const auto* c = dynamic_cast<const TQFDM4APictureContainerAtom*>(f)) {
            // One M4A atom can hold several pictures. They get an empty description and type 3,
            // the front cover in ID3v2 numbering.
            for (const TQFDM4APicture& m : c->Pictures())
                out.push_back({{}, 3, m.MIMEType(), m.Data, {}, 0, 0, {}});
        }
    }
    return out;
}

// The pictures of the first source that has any, in the order the file type asks.
std::vector<TPropertiesPicture> FilePictures(const TQFDAudioFile& f, bool useAPE2AndID3v1) {
    const TQFDAudioFileFileTypes type = f.ActiveFileType();
    const TContainedTags tags = f.GetTags();
    // The order of the pushes is the order of preference. The pointers lead into f, while the
    // pictures finally returned hold their own strings.
    std::vector<const TQFDAbstractTagClass*> sources;
    if (type == aftM4A && tags.M4A) sources.push_back(&f.M4ATag());
    if ((type == aftFLAC || type == aftOGG) && tags.VorbisComments)
        sources.push_back(&f.VorbisTag());
    // An MPEG file with useAPE2AndID3v1 set is searched in the order APEv2, ID3v2; without it,
    // ID3v2 comes first and APEv2 is added behind it further down.
    const bool apeFirst = type == aftMonkey || type == aftMPEGPlus || type == aftWavePack ||
                          (type == aftMPEG && useAPE2AndID3v1);
    if (apeFirst && tags.APEv2) sources.push_back(&f.APEv2Tag());
    if (tags.WMA) sources.push_back(&f.ASFTag());
    if (tags.ID3v2) sources.push_back(&f.ID3v2Tag());
    if (type == aftMPEG && !apeFirst && tags.APEv2) sources.push_back(&f.APEv2Tag());
    // A tag that is present but has no picture does not end the search, and pictures of two tags
    // are not mixed.
    for (const auto* tag : sources)
        if (auto pictures = PicturesOf(*tag); !pictures.empty()) return pictures;
    return {};
}

// Reads the image from memory: Qt's own limits keep a huge one from exhausting memory.
void MakeThumbnail(TPropertiesPicture& p) {
    // fromRawData does not copy the bytes, so p.Data must stay unchanged until the reader is done
    // with them.
    QByteArray bytes =
        QByteArray::fromRawData(p.Data.data(), static_cast<qsizetype>(p.Data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    // On failure width and height stay 0 and the thumbnail stays null, which LoadFileProperties
    // uses to recognise undecodable data.
    if (image.isNull()) {
        p.LoadError = reader.errorString();
        return;
    }
    p.Width = image.width();
    p.Height = image.height();
    // Only larger pictures are scaled: 1000 x 500 becomes 128 x 64, while 100 x 50 is kept as it
    // is. Width and Height hold the original size in both cases.
    p.Thumbnail = image.width() > kThumbnailSize || image.height() > kThumbnailSize
                      ? image.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation)
                      : image;
}

// For a type outside this list LoadFileProperties does not search for pictures at all, even if one
// of the file's tags holds some.
bool CanCarryPictures(TQFDAudioFileFileTypes type) {
    switch (type) {
    case aftMPEG:
    case aftM4A:
    case aftFLAC:
    case aftOGG:
    case aftWMA:
    case aftMonkey:
    case aftMPEGPlus:
    case aftWavePack:
        return true;
    default:
        return false;
    }
}

} // namespace

// The range is checked before the tag library is asked, so callers may pass any number, such as
// the -1 that stands for a missing type.
std::string TPictureTypeList::Name(int type) {
    return type >= 0 && type <= 20 ? TQFDID3v2AttachedPictureField::GetPictureTypeDisplay(type)
                                   : std::string();
}

// Type 0 is text 20, type 3 is text 23 and type 20 is text 40.
QString TPictureTypeList::DisplayName(int type) {
    // The language files hold the names from Properties 20 on.
    return type >= 0 && type <= 20 ? PropText(20 + type) : QString();
}

// Compares exactly, case included, with the names that Name gives and not with the translated
// ones.
int TPictureTypeList::IndexOf(const std::string& name) {
    for (int i = 0; i <= 20; ++i)
        if (Name(i) == name) return i;
    return -1;
}

// One line per type in ascending order, so the position of a line is its type number.
QStringList TPictureTypeList::Lines() {
    QStringList out;
    for (int i = 0; i <= 20; ++i)
        out << ToQ(Name(i));
    return out;
}

TFilePropertiesData LoadFileProperties(const std::string& fileName, bool useAPE2AndID3v1) {
    TFilePropertiesData d;
    d.FileName = fileName;
    std::error_code ec;
    // With the error code passed in, a failing check does not throw but counts as a missing file.
    // A folder is no regular file and ends here too.
    d.Exists = std::filesystem::is_regular_file(fileName, ec);
    if (!d.Exists) return d;
    // Declared outside the try block, because the handler still asks it for its own error text.
    TQFDAudioFile f;
    // Frames as the file holds them, not as the model would rename them.
    f.SetNoAutoConversionID3v2(true);
    try {
        if (!f.LoadFromFile(fileName)) {
            // LoadError is what tells a failed load from a good one, so it must not stay empty
            // when the library gives no reason.
            d.LoadError = f.LoadError().empty() ? "cannot be opened" : f.LoadError();
            return d;
        }
    } catch (const std::exception& e) {
        // A file that vanished or broke between the check and the load.
        d.LoadError = f.LoadError().empty() ? e.what() : f.LoadError();
        Log("Properties of " + fileName + ": " + d.LoadError, TLogLevel::Warning);
        // Checked again, so that a file deleted during the load is reported as missing and not
        // just as unreadable.
        d.Exists = std::filesystem::is_regular_file(fileName, ec);
        return d;
    }
    const TQFDAbstractFile& s = f.ActiveFileClass();
    d.Version = s.Version();
    d.Profile = s.ProfileName();
    d.Duration = s.Duration();
    d.Bitrate = s.Bitrate();
    d.SampleRate = s.SampleRate();
    d.FileSize = s.FileSize();
    d.VBR = s.IsVBR();
    // The optional is left empty without a stored gain, which keeps "no gain" apart from a gain of
    // 0.
    if (f.HasReplayTrackGain()) d.TrackGain = f.ReplayTrackGain();
    if (f.HasReplayAlbumGain()) d.AlbumGain = f.ReplayAlbumGain();
    const TContainedTags t = f.GetTags();
    // The position in the array is the only label of a flag, so this order has to match the one
    // listed at the Tags member.
    d.Tags = {t.ID3v2, t.ID3v1, t.VorbisComments, t.APEv2, t.Lyrics3v2, t.WMA, t.M4A, t.WAV};
    // Copies of the result share this one list, and const keeps them from changing it under each
    // other.
    d.TagInfos = std::make_shared<const std::vector<TTagInfo>>(DescribeTags(f));
    // A null iterator or one of another class fails the cast and leaves the flag false.
    if (const auto* it = dynamic_cast<const TID3v2TagIterator*>(f.ID3v2Iterator()))
        d.ConvertedID3v23 = it->ContainsConvertedID3v23Tags;
    d.CanCarryPictures = CanCarryPictures(f.ActiveFileType());
    if (d.CanCarryPictures) {
        for (TPropertiesPicture& p : FilePictures(f, useAPE2AndID3v1)) {
            MakeThumbnail(p);
            // A placeholder of 4 x 4 or less is dropped, while 5 x 1 is kept because one side is
            // enough. A picture that could not be decoded has size 0 x 0 and is kept on purpose,
            // so that its LoadError can be shown.
            if (p.Thumbnail.isNull() || p.Width > kSmallestPicture || p.Height > kSmallestPicture)
                d.Pictures.push_back(std::move(p));
        }
    }
    return d;
}

QString TagCaption(const TTagInfo& tag) {
    // Only the part of the version before the first dot is used: "3.0" gives "ID3v2.3". Without a
    // dot the whole version is taken.
    if (tag.Name == "ID3v2")
        return QStringLiteral("ID3v2.") + ToQ(tag.Version.substr(0, tag.Version.find('.')));
    if (tag.Name == "VorbisComment") return QStringLiteral("Vorbis Comments");
    if (tag.Name == "ASF") return QStringLiteral("ASF/WMA");
    if (tag.Name == "M4A") return QStringLiteral("M4A/QuickTime");
    if (tag.Name == "WAV") return QStringLiteral("WAVE/RIFF");
    return ToQ(tag.Name);
}

namespace {

// The sort key for ExaminerRows: the position in this list, with 8 for an unknown name, which puts
// it last. A new name also needs the loop bound and the final 8 raised.
int TagRank(const TTagInfo& tag) {
    static const char* const order[] = {"ID3v1",         "ID3v2", "Lyrics3v2", "APEv2",
                                        "VorbisComment", "ASF",   "M4A",       "WAV"};
    for (int i = 0; i < 8; ++i)
        if (tag.Name == order[i]) return i;
    return 8;
}

TExaminerRow FieldRow(const TTagInfo& tag, const TTagFieldInfo& f, bool converted) {
    TExaminerRow r;
    // A copy, because the description in TagInfos is shared and must keep its own key.
    std::string key = f.Key;
    if (converted && tag.Name == "ID3v2") {
        // The 2.3 frames were read as their 2.4 kin; name them as the file has them.
        if (key == "TDRL")
            key = "TYER";
        else if (key == "TDOR")
            key = "TORY";
        else if (key == "TIPL")
            key = "IPLS";
    }
    r.Name = ToQ(key);
    // An owner together with a rating is shown as an email address, an owner alone as an id. The
    // description enters the name only when there is no owner.
    if (f.Owner && f.Rating) {
        r.Name = ToQ(key) + QStringLiteral(" (email: ") + ToQ(*f.Owner) + QLatin1Char(')');
    } else if (f.Owner) {
        r.Name = ToQ(key) + QStringLiteral(" (id: ") + ToQ(*f.Owner) + QLatin1Char(')');
    } else if (f.Description) {
        r.Name = PropText(14, {key, *f.Description});
    }
    // The first value found decides content and kind, so the order matters: a picture also has a
    // byte size and must be caught before the ByteSize branch. A missing picture type becomes -1,
    // for which DisplayName is empty.
    if (f.MIMEType) {
        r.Content = PropText(13, {static_cast<long long>(f.ByteSize.value_or(0))});
        r.Extended = PropText(
            16, {*f.MIMEType, FromQ(TPictureTypeList::DisplayName(f.PictureType.value_or(-1)))});
        r.Kind = TExaminerRow::rkBinary;
    } else if (f.Rating) {
        r.Content = QString::number(*f.Rating);
        r.Kind = TExaminerRow::rkNumber;
    } else if (f.Content) {
        r.Content = ToQ(*f.Content);
        r.Kind = TExaminerRow::rkText;
    } else if (f.Number) {
        r.Content = QString::number(*f.Number);
        r.Kind = TExaminerRow::rkNumber;
    } else if (f.ByteSize) {
        r.Content =
            tag.Name == "ASF" ? MiscText(70) : PropText(13, {static_cast<long long>(*f.ByteSize)});
        r.Kind = TExaminerRow::rkBinary;
    }
    // Set last, so a language replaces an extended text written above.
    if (f.Language) r.Extended = PropText(15, {*f.Language});
    return r;
}

TExaminerRow InfoRow(int name, const QString& content) {
    TExaminerRow r;
    r.Name = PropText(name);
    r.Content = content;
    r.Kind = TExaminerRow::rkFileInfo;
    return r;
}

} // namespace

std::vector<TExaminerRow> ExaminerRows(const TFilePropertiesData& d) {
    std::vector<TExaminerRow> out;
    // This block keeps the order written here; only the children of tags are sorted.
    TExaminerRow info;
    info.Header = true;
    info.Caption = PropText(1);
    const std::filesystem::path path(d.FileName);
    info.Children = {
        InfoRow(2, ToQ(path.parent_path().string())),
        InfoRow(3, ToQ(path.filename().string())),
        InfoRow(4, ToQ(SizeText(d.FileSize))),
        InfoRow(5, ToQ(LengthText(d.Duration))),
        InfoRow(6, ToQ(d.Version)),
        InfoRow(7, QStringLiteral("%1 kbps").arg(d.Bitrate)),
        InfoRow(8, PropText(d.VBR ? 9 : 10)),
        InfoRow(11, QStringLiteral("%1 Hz").arg(d.SampleRate)),
        InfoRow(12, ToQ(d.Profile)),
    };
    out.push_back(std::move(info));

    // Pointers are sorted instead of the descriptions, which belong to d. After a failed load
    // TagInfos is null and only the file information is returned.
    std::vector<const TTagInfo*> tags;
    if (d.TagInfos)
        for (const TTagInfo& t : *d.TagInfos)
            tags.push_back(&t);
    // Stable, so tags of equal rank, such as two unknown ones, stay in the order in which they
    // were described.
    std::stable_sort(tags.begin(), tags.end(), [](const TTagInfo* a, const TTagInfo* b) {
        return TagRank(*a) < TagRank(*b);
    });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    for (const TTagInfo* t : tags) {
        TExaminerRow header;
        header.Header = true;
        header.Caption = TagCaption(*t);
        for (const TTagFieldInfo& f : t->Fields)
            header.Children.push_back(FieldRow(*t, f, d.ConvertedID3v23));
        // Stable as well: several fields of one name keep their order within the tag.
        std::stable_sort(header.Children.begin(), header.Children.end(),
                         [&](const TExaminerRow& a, const TExaminerRow& b) {
                             return collator.compare(a.Name, b.Name) < 0;
                         });
        out.push_back(std::move(header));
    }
    // Done at the end, when the children are complete; the file information, for example, counts
    // 9.
    for (TExaminerRow& h : out)
        h.Content = MiscText(28, {static_cast<int>(h.Children.size())});
    return out;
}

} // namespace zelvic::ui
