#include "engine/TagTranscoder.h"

#include "audiofile/AudioFile.h"
#include "audiofile/ModelConversion.h"
#include "audiofile/TagWriter.h"
#include "base/Ascii.h"
#include "base/FileIO.h"
#include "base/XmlEscape.h"
#include "engine/EncodeParams.h"
#include "engine/OutputNaming.h"
#include "engine/TagTransferEnv.h"
#include "tags/PropertyTable.h"
#include "tags/Stream.h"

#include <bitset>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace zelvic {

namespace {

namespace fs = std::filesystem;

std::string ClassName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : typeid(e).name();
}

// The container whose writer tags file: an output format's own, else the one its
// extension names.
TQFDAudioFileFileTypes TagWriterOf(const TQFDAudioFile& work, const std::string& file) {
    if (const auto* f = FindEncoderFormatByExtension(fs::path(file).extension().string()))
        return f->TagWriter;
    return work.DetectFileType(file);
}

bool IsMPEG(TQFDAudioFileFileTypes t) {
    return t == aftMPEG;
}

// Files whose ID3v2 tag, when they have one, comes first of their tags.
bool ID3v2IsTheModel(TQFDAudioFileFileTypes t) {
    return t == aftMPEG || t == aftWAVE || t == aftAAC || t == aftMonkey || t == aftWavePack;
}

// Removes the caches that exist; a cache that stays behind is only logged.
void DeleteCaches(std::initializer_list<const std::string*> caches) {
    for (const std::string* c : caches) {
        if (c->empty()) continue;
        std::error_code ec;
        fs::remove(*c, ec);
        if (ec) tagenv::Log("Cannot delete the tag cache " + *c + ": " + ec.message());
    }
}

TTagTransferResult Failed(std::string error) {
    TTagTransferResult r;
    r.Ok = false;
    r.Error = std::move(error);
    return r;
}

// Moves what the file's own tags hold into the ID3v2 model, where every target's
// writer and the comparison below find it.
void FoldIntoModel(TQFDAudioFile& f) {
    const TQFDAudioFileFileTypes type = f.ActiveFileType();
    // Where the ID3v2 tag comes first, it is the model already: its values
    // (several of a frame among them) stay as they are, and what it lacks
    // comes from the file's other tags. Every other file's tags are copied in
    // whole; the merge then only adds the ID3v1 year as the recording date.
    if (ID3v2IsTheModel(type)) {
        const bool hadID3v2 = f.ID3v2Tag().Exists();
        f.MergeTagContentsIntoID3v2();
        if (!hadID3v2) f.RemapSeveralValuesToID3v2();
    } else {
        f.RemapTagContentsToID3v2();
        f.RemapSeveralValuesToID3v2();
        f.MergeTagContentsIntoID3v2();
    }
    // An ID3v1 tag that the container's own tags leave unread (a FLAC file's)
    // still fills what nothing else holds.
    if (f.ID3v1Tag().Exists()) f.CopyID3v1ToID3v2(false);
    // Unknown fields and pictures of every Vorbis comment (FLAC and Ogg alike),
    // and the pictures of the other native tags, travel in the model too.
    if (type == aftFLAC || type == aftOGG) {
        f.RemapVorbisCommentsToID3v2();
        f.RemapVorbisPicturesToID3v2();
    } else if (type == aftWMA) {
        f.RemapUserFieldsToID3v2(tfASF);
        f.RemapWMAPicturesToID3v2();
    } else if (type == aftM4A) {
        f.RemapUserFieldsToID3v2(tfM4A);
        f.RemapM4APicturesToID3v2();
    } else if (f.APEv2Tag().Exists()) {
        if (!IsMPEG(type)) f.RemapUserFieldsToID3v2(tfAPEv2);
        f.RemapAPEPicturesToID3v2();
    }
}

// The text properties of the ID3v2 model that sit in a TXXX frame other than
// the one they are written to move to their write key.
void MoveToWriteKeys(TQFDAudioFile& f) {
    TQFDAudioFileID3v2TagClass& tag = f.ID3v2Tag();
    for (const TPropertyDef& def : kProperties) {
        const TPropertyKeys& keys = Keys(tfID3v2, def.Id);
        // A field of the program's own stays where it is.
        if (def.Kind != TPropertyKind::Text || keys.Write.find("#Zelvic") != std::string_view::npos)
            continue;
        bool moved = false;
        const std::string value = tag.PropertyGetter()->GetText(def.Id);
        AnyKey(keys.Read, [&](std::string_view key) {
            if (key.starts_with("TXXX:") && key != keys.Write &&
                tag.Iterator()->FindTXXXFrame(key.substr(5))) {
                tag.SetContentByKey(key, "");
                moved = true;
            }
            return false;
        });
        if (moved && !value.empty()) f.SetText(def.Id, value);
    }
}

// What a file shows a reader: which properties have a value, how many pictures.
struct TTagContents {
    std::bitset<pPropertyCount> Has;
    int Pictures = 0;
    bool TrackGain = false;
    bool AlbumGain = false;
    // The user-defined fields by their names in upper case (Vorbis names are).
    std::set<std::string> UserFields;
};

TTagContents ContentsOf(const TQFDAudioFile& f) {
    TTagContents c;
    for (const TPropertyDef& p : kProperties) {
        switch (p.Kind) {
        case TPropertyKind::Text:
        case TPropertyKind::Lines:
        case TPropertyKind::Custom:
            c.Has[p.Id] = !f.GetText(p.Id).empty();
            break;
        case TPropertyKind::Track:
            c.Has[p.Id] = f.GetNumber(p.Id) > 0;
            break;
        case TPropertyKind::Byte:
        case TPropertyKind::Enumeration:
            c.Has[p.Id] = f.GetNumber(p.Id) != 0;
            break;
        case TPropertyKind::Date:
            c.Has[p.Id] = f.GetDate(p.Id).Year > 0;
            break;
        case TPropertyKind::Featured:
            // Made from the artist; it has no field of its own to lose.
            break;
        }
    }
    // A list the artist's own values make is not a field a reader would miss.
    if (ArtistsOnlyRepeatArtist(f)) c.Has[pMultipleArtists] = false;
    c.Pictures = f.ID3v2Tag().Iterator()->APICCount();
    c.TrackGain = f.ReplayTrackGain() != 0 || f.ReplayTrackPeak() != 0;
    c.AlbumGain = f.ReplayAlbumGain() != 0 || f.ReplayAlbumPeak() != 0;
    for (const auto& [name, value] : ModelUserFields(f))
        c.UserFields.insert(text::UpperAscii(name));
    return c;
}

// The names of what the source has and the written output does not show.
std::vector<std::string> NotHeld(const TTagContents& source, const std::string& output) {
    TQFDAudioFile out;
    if (!out.LoadFromFile(output, false))
        throw std::runtime_error("the written tags could not be read back: " + out.LoadError());
    FoldIntoModel(out);
    const TTagContents held = ContentsOf(out);
    std::vector<std::string> lost;
    for (const TPropertyDef& p : kProperties)
        if (source.Has[p.Id] && !held.Has[p.Id]) lost.emplace_back(p.Name);
    if (source.Pictures > held.Pictures) {
        const int n = source.Pictures - held.Pictures;
        lost.push_back(std::to_string(n) + (n == 1 ? " picture" : " pictures"));
    }
    if (source.TrackGain && !held.TrackGain) lost.emplace_back("ReplayGain (track)");
    if (source.AlbumGain && !held.AlbumGain) lost.emplace_back("ReplayGain (album)");
    for (const std::string& name : source.UserFields)
        if (!held.UserFields.count(name)) lost.push_back(name);
    return lost;
}

} // namespace

TTagTransferResult TTagTranscoder::TranscodeTags(const std::string& source,
                                                 const std::string& destination) {
    TQFDAudioFile src;
    TQFDAudioFile dst;
    src.InvalidateTags(true, true, true, true, true);
    dst.InvalidateTags(true, true, true, true, true);
    const TQFDAudioFileFileTypes dstType = TagWriterOf(dst, destination);
    try {
        if (!src.LoadFromFile(source, false))
            return Failed("the tags of the source could not be read: " + src.LoadError());
    } catch (const std::exception& e) {
        return Failed(std::string("the tags of the source could not be read: ") + e.what());
    }
    FoldIntoModel(src);
    const TTagContents contents = ContentsOf(src);
    const bool iTunes = tagenv::SaveITunesTags();
    if (IsMPEG(dstType)) {
        // Files of older versions keep the comment, the album artist and more
        // in TXXX frames of their own: the frames every other reader looks at
        // take them over.
        MoveToWriteKeys(src);
        // Several artists stay apart in TPE1; a private list of them says no more.
        if (ArtistsOnlyRepeatArtist(src)) src.SetMultipleArtists("");
        src.ConvertReplayGainToID3v2(iTunes);
        if (iTunes) src.ConvertITunesTags();
    }
    // Every native target takes the values as the source had them.
    if (!IsMPEG(dstType)) src.MapReplayGain();

    std::string id3v2Cache = tagenv::CacheNameBeside(destination, ".ID32");
    std::string id3v1Cache;
    std::string lyrics3Cache;
    // Only an MPEG destination takes the cache as its tag; any other reads it
    // back, and version 2.4 keeps several values of a frame apart.
    if (!IsMPEG(dstType)) src.ID3v2Tag().ID3v2TagModes.Set(tmSaveID3v24, true);
    try {
        src.SaveID3v2CacheAsFile(id3v2Cache, true);
        if (src.ID3v1Tag().Exists() || IsMPEG(dstType)) {
            id3v1Cache = tagenv::CacheNameBeside(destination, ".ID31");
            src.SaveID3v1CacheAsFile(id3v1Cache, false, false);
        }
        if (src.Lyrics3Tag().Exists()) {
            lyrics3Cache = tagenv::CacheNameBeside(destination, ".L32");
            src.SaveLyrics3v2CacheAsFile(lyrics3Cache);
        }
    } catch (const std::exception& e) {
        // A cache that cannot be written (a full disc) fails the transfer only.
        DeleteCaches({&id3v2Cache, &id3v1Cache, &lyrics3Cache});
        return Failed(std::string("the tag cache could not be written: ") + e.what());
    }
    // Whatever the encoder put in (its name, say) gives way to the source's tags.
    try {
        TQFDAudioFile clear;
        clear.SetOverrideReadOnly(tagenv::IgnoreReadOnly());
        clear.ClearTags(destination, {});
    } catch (const std::exception& e) {
        // The writer below meets the same fault and reports it.
        tagenv::Log("Could not clear the tags of " + destination + ": " + e.what());
    }
    tagenv::SetForceSubtrackConversion();
    std::string error;
    if (!TThrededTagUpdateManager::ApplyCachedTags(destination, id3v2Cache, id3v1Cache,
                                                   lyrics3Cache, tagenv::UseAPE2AndID3v1(),
                                                   tagenv::IgnoreReadOnly(), &error)) {
        const std::string apeCache = fs::path(id3v2Cache).replace_extension(".ape2").string();
        DeleteCaches({&id3v2Cache, &id3v1Cache, &lyrics3Cache, &apeCache});
        return Failed(error);
    }
    // Nothing is dropped silently: what the format could not take is named.
    TTagTransferResult result;
    try {
        result.NotHeld = NotHeld(contents, destination);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
    return result;
}

bool TThrededTagUpdateManager::ApplyCachedTags(const std::string& file,
                                               const std::string& id3v2Cache,
                                               const std::string& id3v1Cache,
                                               const std::string& lyrics3Cache, bool useAPE2OnMPEG,
                                               bool ignoreReadOnly, std::string* error) {
    tagenv::Log("TThrededTagUpdateManager.ApplyCachedTags(1)");
    TQFDAudioFile work;
    // The APEv2 cache is named after the ID3v2 cache.
    const std::string apeCache =
        fs::path(id3v2Cache.empty() ? tagenv::CacheNameBeside(file, ".ID32") : id3v2Cache)
            .replace_extension(".ape2")
            .string();
    const TQFDAudioFileFileTypes type = TagWriterOf(work, file);
    if (type == aftCDA) return true;
    const ITagWriter& writer = TagWriterFor(type, useAPE2OnMPEG);
    const bool id3Writer = &writer == &MPEGTagWriter();
    try {
        if (id3Writer) {
            tagenv::Log("TThrededTagUpdateManager.ApplyCachedTags(2)");
            tagenv::Log("TThrededTagUpdateManager.ApplyCachedTags(3)");
        }
        writer.Write(file, {id3v2Cache, id3v1Cache, lyrics3Cache, apeCache}, ignoreReadOnly);
        if (id3Writer) {
            tagenv::Log("TThrededTagUpdateManager.ApplyCachedTags(5)");
            tagenv::Log("Tags Applied");
        }
    } catch (const std::exception& e) {
        DumpCallstack(file, e, true);
        tagenv::Log("Could not apply tags to file: " + file + ". Message: " + e.what() +
                        ", Class: " + ClassName(e),
                    true);
        if (error) *error = e.what();
        // The caches stay for a look at what failed (the caller decides).
        return false;
    }
    DeleteCaches({&id3v2Cache, &id3v1Cache, &lyrics3Cache, &apeCache});
    return true;
}

std::string TThrededTagUpdateManager::DumpCallstack(const std::string& file,
                                                    const std::exception& e, bool save) {
    std::string report = "Exception whilst saving file: " + file + "\n";
    report += "Exception: " + std::string(e.what()) + "\n";
    report += "Exception-class: " + ClassName(e) + "\n";
    report += "<callstack-items>\n";
    // Where the report was made: the frames of this thread, names demangled.
    void* frames[99];
    const int n = ::backtrace(frames, 99);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n),
                                                         &std::free);
    for (int i = 0; symbols && i < n; ++i) {
        std::string entry = symbols.get()[i];
        std::string unit = entry.substr(0, entry.find('('));
        std::string procedure;
        if (const size_t open = entry.find('('), plus = entry.find('+', open);
            open != std::string::npos && plus != std::string::npos) {
            procedure = entry.substr(open + 1, plus - open - 1);
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> name(
                abi::__cxa_demangle(procedure.c_str(), nullptr, nullptr, &status), &std::free);
            if (status == 0 && name) procedure = name.get();
        }
        if (unit.empty()) continue;
        report += "<item>\n<unitname>" + XmlEscape(unit) + "</unitname>\n<class></class>\n" +
                  "<procedure>" + XmlEscape(procedure) + "</procedure>\n<line>0</line>\n</item>\n";
    }
    report += "</callstack-items>";
    if (save) {
        if (const std::string logs = tagenv::LogsFolder(); !logs.empty()) {
            char when[64];
            const std::time_t now = std::time(nullptr);
            std::tm tm{};
            localtime_r(&now, &tm);
            std::strftime(when, sizeof when, "%x %X", &tm);
            const std::string name =
                logs + ReplaceIllegalChars("tagexception " + std::string(when), "_") + ".txt";
            const TFileStatus st = ReplaceFile(
                name, [&](int fd) { return WriteAll(fd, report.data(), report.size(), name); });
            if (!st) tagenv::Log("Cannot write the exception report: " + st.Error);
        }
    }
    return report;
}

} // namespace zelvic
