// The APEv2 side of the audio file object: its pictures into the model, and
// the tag into the file.
#include "audiofile/AudioFile.h"
#include "audiofile/BufferedFileStream.h"
#include "audiofile/SaveGuard.h"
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

} // namespace zelvic
