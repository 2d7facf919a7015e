/*
 * Puts name and value pairs into the tag that a file's container uses. WriteReplayGainTags picks a
 * branch by the detected type: most load the file, change its tag in memory and save it, while
 * MPEG files go through a cache file and WMA through an attribute manager. Failures below travel
 * as exceptions and end as the returned text.
 */
#include "engine/ReplayGainTags.h"

#include "audiofile/AudioFile.h"
#include "audiofile/TagWriter.h"
#include "audiofile/mp4/M4AWriter.h"
#include "base/Ascii.h"
#include "engine/TagTransferEnv.h"
#include "tags/asf/WMAManagerManaged.h"

#include <filesystem>

namespace zelvic {

namespace {

namespace fs = std::filesystem;

// Turns a failed load into an exception, so that no caller goes on to save a tag that was never
// read.
void Load(TQFDAudioFile& work, const std::string& file) {
    if (!work.LoadFromFile(file))
        throw EQFDAudioFile("Cannot open \"" + file + "\": " + work.LoadError());
}

void SetAPEv2(TQFDAudioFile& work, const TReplayGainFieldList& fields) {
    for (const auto& [name, value] : fields)
        work.APEv2Tag().SetContentByKey(name, value);
    work.SaveAPEv2Tag();
}

void WriteMPEG(const std::string& file, const TReplayGainFieldList& fields) {
    TQFDAudioFile work;
    Load(work, file);
    // Rewriting the ID3v2 tag neither adds nor removes an APEv2 tag.
    const bool hasAPEv2 = work.APEv2Tag().Exists();
    TQFDAudioFileID3v2TagClass& id3 = work.ID3v2Tag();
    for (const auto& [name, value] : fields) {
        // One frame of each name, whatever letter case an earlier writer chose.
        while (const auto* t = id3.Iterator()->FindTXXXFrame(name))
            id3.DeleteTXXXFrame(std::string(t->Description()));
        // The loop above has removed each frame found under the name, so this leaves a single one.
        id3.SetTXXX(name, value);
    }
    // The guard below is set up before the save, so the cache is removed even when the save or the
    // write throws. It refers to this string, which is declared first and so outlives it.
    const std::string cache = tagenv::CacheNameBeside(file, ".ID32");
    struct TRemove {
        const std::string& Name;
        ~TRemove() {
            std::error_code ec;
            fs::remove(Name, ec);
        }
    } removeCache{cache};
    work.SaveID3v2CacheAsFile(cache, true);
    MPEGTagWriter().Write(file, {.ID3v2 = cache}, false);
    // Readers that look at an APEv2 tag (mp3gain writes its values there) see the same;
    // the file is read again for it, as the rewrite moved the tag.
    if (!hasAPEv2) return;
    TQFDAudioFile ape;
    Load(ape, file);
    SetAPEv2(ape, fields);
}

} // namespace

bool HoldsReplayGain(const std::string& file) {
    const TQFDAudioFile probe;
    const TQFDAudioFileFileTypes type = probe.DetectFileType(file);
    // These three types reach the default branch of WriteReplayGainTags; a type added to its
    // switch has to pass here as well.
    return type != aftWAVE && type != aftUnknown && type != aftCDA;
}

std::string WriteReplayGainTags(const std::string& file, const TReplayGainFieldList& fields) {
    // Nothing to write counts as success for any type, and the file is not opened.
    if (fields.empty()) return "";
    try {
        TQFDAudioFile work;
        switch (work.DetectFileType(file)) {
        case aftMPEG:
            WriteMPEG(file, fields);
            break;
        case aftFLAC:
        case aftOGG: {
            Load(work, file);
            TQFDAudioFileVorbisCommentTag& tag = work.VorbisTag();
            for (const auto& [name, value] : fields)
                tag.SetContentByKey(name, value);
            // Both containers share the edit above; only the writer that puts the comments back
            // differs.
            if (work.ActiveFileType() == aftFLAC)
                TQFDAudioFileFLACFile::SaveTag(file, tag, true);
            else
                TQFDAudioFileOGGVorbisFile::SaveTag(file, tag, true);
            break;
        }
        case aftMPEGPlus:
        case aftMonkey:
        case aftAAC:
        case aftWavePack:
            Load(work, file);
            SetAPEv2(work, fields);
            break;
        case aftM4A:
            Load(work, file);
            for (const auto& [name, value] : fields)
                work.M4ATag().ReplaceCustomContentByKey(text::LowerAscii(name), value);
            TM4AWriter::SaveTag(file, work.M4ATag());
            break;
        case aftWMA: {
            TWMAManagerManaged attributes;
            attributes.ReadFile(file);
            // An unreadable header becomes an exception here, before ApplyChanges can touch the
            // file.
            if (attributes.ErrorDuringLoad())
                throw EQFDAudioFile("Cannot read the ASF header of \"" + file + "\"");
            for (const auto& [name, value] : fields)
                attributes.UpdateItem(text::LowerAscii(name), value, false);
            attributes.ApplyChanges(file);
            break;
        }
        default:
            return "this file type holds no ReplayGain values";
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace zelvic
