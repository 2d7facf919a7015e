// The APEv2 side of the audio file object: its pictures into the model, and
// the tag into the file.
#include "audiofile/AudioFile.h"
#include "audiofile/BufferedFileStream.h"
#include "audiofile/ModelConversion.h"
#include "audiofile/SaveGuard.h"
#include "audiofile/TagWriter.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <algorithm>

namespace zelvic {

void TQFDAudioFile::RemapAPEPicturesToID3v2() {
    const TAPEv2TagIterator* it = FAPEv2Tag->Iterator();
    for (int i = 0; i < it->APICCount(); ++i) {
        const TQFDAPE2ImageField* picture = it->APIC(i);
        // Only JPEG and PNG pictures are carried, as only they can be named.
        const std::string mime = picture->StandardMIME();
        if (mime.empty()) continue;
        // Taken over directly: no picture file is written and left behind.
        TQFDID3v2AttachedPictureField& frame = APICOfTypeAndDescription(
            static_cast<uint8_t>(std::max(picture->PictureType(), 0)), picture->ImageDescription());
        frame.SetMIMEType(mime);
        frame.SetData(picture->Data());
    }
}

void TQFDAudioFile::SaveAPEv2Tag() {
    // Rendered first: a tag that cannot be written stops before the file is touched.
    WriteAPEv2Tail(FAPEv2Tag->HasNoItems() ? std::string() : FAPEv2Tag->Render(), std::nullopt);
}

void TQFDAudioFile::WriteAPEv2Tail(std::string tail, const std::optional<std::string>& id3v1) {
    const std::string& name = FActiveFilename;
    if (!SupportsAPEv2())
        throw EQFDAudioFile("\"" + name + "\" is not a file that carries an APEv2 tag");
    // The tail as it is on disc now, whatever this object holds in memory.
    TQFDAudioFile disc;
    if (!disc.LoadFilePropertiesFromFile(name))
        throw EQFDAudioFile("Cannot read \"" + name + "\": " + disc.LoadError());
    const TQFDAPEv2Tag& old = disc.APEv2Tag();
    if (old.Exists() && old.ReadOnly() && !FOverrideReadOnly)
        throw EQFDAudioFile("The APEv2 tag of \"" + name +
                            "\" is marked read-only; the file is left unchanged");

    TQFDBufferedFileStream stream(name);
    if (disc.ActiveFileClass().FileSize() != static_cast<uint64_t>(stream.GetSize()))
        throw EQFDAudioFile("\"" + name + "\" changed while its tags were read");
    const auto copy = [&](const TQFDAbstractTagClass& tag) {
        if (!tag.Exists()) return;
        stream.Seek(tag.OffsetInStream(), TSeekOrigin::soBeginning);
        tail += stream.ReadBytes(static_cast<uint64_t>(tag.GetSize()));
    };
    copy(disc.Lyrics3Tag());
    if (id3v1)
        tail += *id3v1;
    else
        copy(disc.ID3v1Tag());
    const uint64_t keep = disc.AudioEndPosition();
    const uint64_t size = static_cast<uint64_t>(stream.GetSize());
    const TSaveGuard guard(name, keep + tail.size(), FOverrideReadOnly);
    ReplaceFileTail(name, keep, tail, size);
}

namespace {

// FFmpeg reads a raw AAC stream on to the end of the file, past its last frame,
// and takes any twelve set bits it meets for the start of a frame.
bool HoldsADTSSync(std::string_view bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<uint8_t>(bytes[i]) == 0xFF &&
            (static_cast<uint8_t>(bytes[i + 1]) & 0xF0) == 0xF0)
            return true;
    return false;
}

// Builds the APEv2 tag, writes it to the APEv2 cache and applies that with
// ApplyCachedAPE2Tag. A leading ID3v2 tag stays.
class TAPEv2TagWriter : public ITagWriter {
  public:
    explicit TAPEv2TagWriter(bool withID3v1) : FWithID3v1(withID3v1) {}
    void Write(const std::string& fileName, const TTagCaches& caches,
               bool overrideReadOnly) const override {
        TQFDAudioFile work;
        work.SetOverrideReadOnly(overrideReadOnly);
        tagcache::RequireLoad(work, fileName);
        const auto model = tagcache::LoadModel(caches.ID3v2);
        Prepare(*model);
        ConvertModelToAPEv2Tag(*model, work.APEv2Tag(), false);
        work.SaveAPE2CacheAsFile(caches.APEv2);
        work.ApplyCachedAPE2Tag(fileName, FWithID3v1 ? caches.ID3v1 : std::string(), caches.APEv2);
    }

  protected:
    virtual void Prepare(TQFDAudioFile& /*model*/) const {}

  private:
    bool FWithID3v1;
};

// A raw AAC file: the APEv2 tag as for Monkey's Audio, but only with the
// pictures that hold no ADTS sync word (0xFFF): FFmpeg reads on past the last
// frame and decodes any other picture's bytes as frames. (A leading ID3v2 tag
// would keep them, but mutagen then takes the file for MP3 and fails.)
class TAACTagWriter final : public TAPEv2TagWriter {
  public:
    TAACTagWriter() : TAPEv2TagWriter(true) {}

  protected:
    void Prepare(TQFDAudioFile& model) const override {
        std::vector<TQFDID3v2AttachedPictureField> kept;
        const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
        for (int i = 0; i < it.APICCount(); ++i)
            if (!HoldsADTSSync(it.APIC(i)->Data())) kept.emplace_back().AssignFromAPIC(*it.APIC(i));
        model.ClearPictures();
        for (const TQFDID3v2AttachedPictureField& p : kept)
            model.AddAPICItemToID3v2List(p.PictureType(), p.Description(), p);
    }
};

} // namespace

const ITagWriter& APEv2TagWriter() {
    static const TAPEv2TagWriter writer(true);
    return writer;
}

const ITagWriter& APEv2OnlyTagWriter() {
    static const TAPEv2TagWriter writer(false);
    return writer;
}

const ITagWriter& AACTagWriter() {
    static const TAACTagWriter writer;
    return writer;
}

} // namespace zelvic
