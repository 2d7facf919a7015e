/*
 * Loads one audio file with the parser its name extension selects, then gathers the tags around
 * the audio. A load clears the parsers' Exists flags, reads a leading ID3v2 tag where the type
 * calls for it, runs the container parser with the unknown-file fallback behind it, and then
 * searches backwards from the end for further tags. The positions found there bound the audio and
 * correct bit rates and durations. Parser and tag objects are reused from load to load, so a
 * parser's Exists flag, not its pointer, tells whether it recognised the current file.
 */
#include "audiofile/AudioFile.h"

#include "audiofile/BufferedFileStream.h"
#include "base/FileIO.h"
#include "base/Log.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <sys/stat.h>

namespace zelvic {

namespace {

// Pairs an extension, dot included, with a container type. DetectFileType converts the file's
// extension to upper case before comparing, so an entry with lower-case letters would never match.
struct TExtension {
    const char* Ext;
    TQFDAudioFileFileTypes Type;
};

// In the order they are compared.
constexpr TExtension kExtensions[] = {
    {".MP3", aftMPEG}, {".MP2", aftMPEG},        {".MPC", aftMPEGPlus},    {".MP+", aftMPEGPlus},
    {".WMA", aftWMA},  {".APE", aftMonkey},      {".FLAC", aftFLAC},       {".FLA", aftFLAC},
    {".OGG", aftOGG},  {".ID32", aftID3v2Cache}, {".L3", aftLyrics3Cache}, {".M4B", aftM4A},
    {".MP4", aftM4A},  {".M4A", aftM4A},         {".M4P", aftM4A},         {".AAC", aftAAC},
    {".WAV", aftWAVE}, {".WAVE", aftWAVE},       {".WV", aftWavePack},     {".WVC", aftWavePack},
};

// Each container type's name in the program's data (and --json) and in the user's words.
struct TTypeName {
    const char* Name;
    const char* Words;
};
// Indexed by the numeric value of the type, so the rows must stay in the order of the enumeration.
constexpr TTypeName kTypeNames[] = {
    {"aftUnknown", "unknown"},
    {"aftMPEG", "MPEG audio"},
    {"aftOGG", "Ogg Vorbis"},
    {"aftFLAC", "FLAC"},
    {"aftMPEGPlus", "Musepack"},
    {"aftWMA", "Windows Media Audio"},
    {"aftMonkey", "Monkey's Audio"},
    {"aftAAC", "AAC"},
    {"aftID3v2Cache", "ID3v2 tag file"},
    {"aftM4A", "MPEG-4 audio"},
    {"aftCDA", "CD audio track"},
    {"aftLyrics3Cache", "Lyrics3 tag file"},
    {"aftCustomMedia", "other media"},
    {"aftWAVE", "Wave"},
    {"aftWavePack", "WavPack"},
};

// The tags each container may carry at its start and end, by container type.
struct TSupportedTags {
    bool ID3v2, ID3v1, Lyrics3v2, APEv2;
};
constexpr TSupportedTags kSupports[] = {
    /* aftUnknown      */ {false, false, false, false},
    /* aftMPEG         */ {true, true, true, true},
    /* aftOGG          */ {false, false, false, false},
    /* aftFLAC         */ {false, true, false, false},
    /* aftMPEGPlus     */ {false, true, false, true},
    /* aftWMA          */ {false, false, false, false},
    /* aftMonkey       */ {false, true, false, true},
    /* aftAAC          */ {false, true, false, true},
    /* aftID3v2Cache   */ {true, false, false, false},
    /* aftM4A          */ {false, false, false, false},
    /* aftCDA          */ {false, false, false, false},
    /* aftLyrics3Cache */ {false, false, true, false},
    /* aftCustomMedia  */ {false, false, false, false},
    /* aftWAVE         */ {false, false, false, false},
    /* aftWavePack     */ {false, true, false, true},
};
// The Supports methods index the table without a range check, so it has to reach exactly to
// aftWavePack; a row added or dropped by mistake stops the build here.
static_assert(std::size(kSupports) == aftWavePack + 1);

// Empty when there is a file to open (of any kind: opening decides), else why not.
std::string MissingFileCause(const std::string& fileName) {
    // stat follows symbolic links: a link whose target is gone fails with its errno text, and a
    // link to a folder counts as a folder.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return ErrnoReason(errno);
    return S_ISDIR(st.st_mode) ? "is a folder" : "";
}

} // namespace

const char* FileTypeName(TQFDAudioFileFileTypes type) {
    // A value beyond the table gets the row of aftUnknown instead of reading past the end.
    return kTypeNames[type < std::size(kTypeNames) ? type : aftUnknown].Name;
}

const char* FileTypeWords(TQFDAudioFileFileTypes type) {
    return kTypeNames[type < std::size(kTypeNames) ? type : aftUnknown].Words;
}

// Creates the parsers and tags up front; the load methods and GetTags dereference them without a
// null check.
TQFDAudioFile::TQFDAudioFile(bool giveAPE2Priority, bool fastScanID3v2, bool saveTrueID3v24)
    : FGiveAPE2Priority(giveAPE2Priority), FFastScanID3v2(fastScanID3v2),
      FSaveTrueID3v24(saveTrueID3v24), FFLACFile(std::make_unique<TQFDAudioFileFLACFile>()),
      FMPEGFile(std::make_unique<TQFDAudioFileMPEGFile>()),
      FWMAFile(std::make_unique<TQFDAudioFileWMAFile>()),
      FOGGFile(std::make_unique<TQFDAudioFileOGGVorbisFile>()),
      FMPCFile(std::make_unique<TQFDAudioFileMPCFile>()),
      FMonkeyFile(std::make_unique<TQFDAudioFileMonkeyFile>()),
      FWavePackFile(std::make_unique<TQFDAudioFileWavePackFile>()),
      FAACFile(std::make_unique<TQFDAACFile>()),
      FUnknownFile(std::make_unique<TQFDAudioFileUnknownFile>()),
      FID3v2Tag(std::make_unique<TQFDAudioFileID3v2TagClass>()),
      FID3v1Tag(std::make_unique<TQFDID3v1Tag>()),
      FLyrics3Tag(std::make_unique<TQFDLyrics3v2Tag>()),
      FVorbisTag(std::make_unique<TQFDAudioFileVorbisCommentTag>()),
      FM4AFile(std::make_unique<TM4AFile>()), FM4ATag(std::make_unique<TM4ATag>()),
      FWAVFile(std::make_unique<TQFDWAVFile>()), FWAVTag(std::make_unique<TQFDWavTag>()),
      FASFTag(std::make_unique<TQFDAudioFileASFTag>()),
      FAPEv2Tag(std::make_unique<TQFDAPEv2Tag>()) {
    if (saveTrueID3v24) FID3v2Tag->ID3v2TagModes.Include(tmSaveID3v24);
    FID3v2Tag->ID3v2TagModes.Include(tmCompatible);
}

TQFDAudioFile::~TQFDAudioFile() = default;

// Measures the tag without loading it into the model, and leaves the stream just behind it. A
// result of 0 means no tag and is at the same time the right start offset for the parser.
int64_t TQFDAudioFile::LeadingID3v2Size(TQFDStream& stream) const {
    int64_t size = 0;
    stream.Seek(0, TSeekOrigin::soBeginning);
    // A failed check may have left a value in size, which must not move the start of the audio.
    if (!FID3v2Tag->ID3v2TagExists(stream, size)) size = 0;
    stream.Seek(size, TSeekOrigin::soBeginning);
    return size;
}

// Goes by the name alone and never looks at the content: "Song.Mp3" becomes ".MP3" and gives
// aftMPEG. An empty argument stands for the active file. A file called just ".mp3" has no
// extension by the rules of std::filesystem and gives aftUnknown.
TQFDAudioFileFileTypes TQFDAudioFile::DetectFileType(const std::string& fileName) const {
    const std::string& name = fileName.empty() ? FActiveFilename : fileName;
    const std::string ext = text::UpperAscii(std::filesystem::path(name).extension().string());
    for (const TExtension& e : kExtensions)
        if (ext == e.Ext) return e.Type;
    return aftUnknown;
}

// Also turns the active type into aftMPEG, whose row in kSupports allows all four kinds of tag.
// The next load detects the type anew.
void TQFDAudioFile::SetForceSaveContentsFromID3v2(bool v) {
    FForceSaveContentsFromID3v2 = v;
    FActiveFileType = aftMPEG;
}

bool TQFDAudioFile::LoadFromFile(const std::string& fileName, bool skipID3v1) {
    return Load(fileName, TLoadKind::Full, skipID3v1);
}

// The light load leaves the contents of Vorbis, WMA, MP4 and Wave tags unread and has ID3v2
// decoded in its fast mode. It still looks for the tags at the end, because they bound the audio
// that bit rates and durations are computed from.
bool TQFDAudioFile::LoadFilePropertiesFromFile(const std::string& fileName) {
    return Load(fileName, TLoadKind::Light, false);
}

// The stream is already open, so fileName serves to select the parser and need not name an
// existing file. The result is true even when no parser recognised the data; ActiveFileClass tells
// what was found.
bool TQFDAudioFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                   bool skipID3v1) {
    FLoadError.clear();
    ResetForLoad(fileName, TLoadKind::Full);
    LoadOpened(stream, TLoadKind::Full, skipID3v1);
    return true;
}

// Fails in two ways. A missing path or a folder throws before the reset, so apart from FLoadError
// the previous file's state stays. A file that exists but cannot be opened returns false with the
// flags already reset and the cause in FLoadError.
bool TQFDAudioFile::Load(const std::string& fileName, TLoadKind kind, bool skipID3v1) {
    FLoadError = MissingFileCause(fileName);
    if (!FLoadError.empty()) throw EQFDAudioFile("File not found (" + fileName + ")");
    // Has to come before the opening, since the choice of window size below depends on the type
    // detected here.
    ResetForLoad(fileName, kind);

    std::unique_ptr<TQFDBufferedFileStream> stream;
    try {
        // FLAC and Ogg keep their tags in the first blocks or pages and their
        // pictures are read straight from the file; Musepack, Monkey's Audio
        // and WavPack need a few headers at the start and the tags at the end.
        // A small window spares reading audio nobody looks at (and reading it
        // twice when a short file's start and end windows overlap).
        const bool smallWindow = FActiveFileType == aftFLAC || FActiveFileType == aftOGG ||
                                 FActiveFileType == aftMPEGPlus || FActiveFileType == aftMonkey ||
                                 FActiveFileType == aftWavePack;
        stream = smallWindow ? std::make_unique<TQFDBufferedFileStream>(fileName, 4096)
                             : std::make_unique<TQFDBufferedFileStream>(fileName);
    } catch (const EQFDFileOpen& e) {
        FLoadError = e.Cause().empty() ? e.what() : e.Cause();
        LogWarning(e.what());
        return false;
    }
    LoadOpened(*stream, kind, skipID3v1);
    return true;
}

// Clears flags, not contents. ActiveFileClass tests the flags in a fixed order, so one left true
// from the previous file would make it answer with the wrong container. The ID3v2 tag is not reset
// here because LoadOpened either loads or clears it.
void TQFDAudioFile::ResetForLoad(const std::string& fileName, TLoadKind kind) {
    FActiveFilename = fileName;
    // For an empty name DetectFileType falls back to FActiveFilename, which was just overwritten,
    // so the result is aftUnknown and not the type of the previous file.
    FActiveFileType = DetectFileType(fileName);
    FFLACFile->SetExists(false);
    FMPEGFile->SetExists(false);
    FWMAFile->SetExists(false);
    FOGGFile->SetExists(false);
    FMPCFile->SetExists(false);
    FMonkeyFile->SetExists(false);
    FWavePackFile->SetExists(false);
    FAACFile->SetExists(false);
    FUnknownFile->SetExists(false);
    FVorbisTag->SetExists(false);
    FM4AFile->SetExists(false);
    FWAVFile->SetExists(false);
    FM4ATag->SetExists(false);
    FWAVTag->SetExists(false);
    if (kind == TLoadKind::Full) FErrorWMA = false;
    // Tags this type does not read keep their content but no longer exist.
    FID3v1Tag->SetExists(false);
    FLyrics3Tag->SetExists(false);
    FAPEv2Tag->SetExists(false);
}

// The order matters: the MPEG parser starts at the size of the ID3v2 tag, and the search at the
// end finishes by correcting values that the container parser has set.
void TQFDAudioFile::LoadOpened(TQFDStream& stream, TLoadKind kind, bool skipID3v1) {
    if (SupportsID3v2()) {
        FID3v2Tag->FastDecoding = kind == TLoadKind::Light || FFastScanID3v2;
        FID3v2Tag->LoadFromStream(stream, FActiveFilename, 0, TSeekOrigin::soBeginning);
    } else {
        FID3v2Tag->Clear();
    }
    LoadContainer(stream, kind);
    LoadTailTags(stream, kind, skipID3v1);
}

// Steps in when there is no parser or the parser did not recognise the data. The file size it
// records is then what AudioEndPosition starts from through ActiveFileClass.
void TQFDAudioFile::RunUnknownFallback(TQFDStream& stream, const TQFDAbstractFile* parser) {
    if (parser && parser->Exists()) return;
    stream.Seek(0, TSeekOrigin::soBeginning);
    FUnknownFile->LoadFromStream(stream, FActiveFilename, 0);
}

void TQFDAudioFile::LoadContainer(TQFDStream& stream, TLoadKind kind) {
    switch (FActiveFileType) {
    case aftMPEG:
        FMPEGFile->LoadFromStream(stream, FActiveFilename, FID3v2Tag->GetSize());
        RunUnknownFallback(stream, FMPEGFile.get());
        break;
    case aftFLAC: {
        // A leading ID3v2 tag is only marked; the model keeps no frames of it.
        const int64_t start = LeadingID3v2Size(stream);
        if (start != 0) {
            FID3v2Tag->SetExists(true);
            // Without its frames the tag still has its size: the audio starts behind it.
            FID3v2Tag->ID3v2Header.Exists = true;
            FID3v2Tag->ID3v2Header.Footer = false;
            // The ten bytes of the ID3v2 header are not part of the tag size: with the audio
            // starting at 2,058, the size set is 2,048.
            FID3v2Tag->ID3v2Header.AdjustTagSize(start - 10);
        }
        FFLACFile->LoadFromStream(stream, FActiveFilename, start);
        // The tag read is the file's own: nothing of an earlier file's stays.
        FVorbisTag->ClearAll();
        if (kind == TLoadKind::Full && FFLACFile->Exists()) LoadFLACTags(stream);
        RunUnknownFallback(stream, FFLACFile.get());
        break;
    }
    case aftOGG: {
        FOGGFile->LoadFromStream(stream, FActiveFilename, LeadingID3v2Size(stream));
        FVorbisTag->ClearAll();
        // Must run before the fallback, because a faulty comment packet makes LoadOggTags withdraw
        // the Exists flag of the Ogg parser.
        if (kind == TLoadKind::Full && FOGGFile->Exists()) LoadOggTags();
        RunUnknownFallback(stream, FOGGFile.get());
        break;
    }
    case aftMPEGPlus:
        // A leading ID3v2 tag is skipped for the stream (by the light load
        // too, or it would not find the stream) and never kept: Musepack
        // files carry APEv2.
        FMPCFile->LoadFromStream(stream, FActiveFilename, LeadingID3v2Size(stream));
        RunUnknownFallback(stream, FMPCFile.get());
        FID3v2Tag->Clear();
        break;
    case aftMonkey:
    case aftWavePack: {
        // kSupports has no ID3v2 for these two types, so LoadOpened has just cleared the tag. It
        // is read here because its size tells the parser where to start and later gives
        // AudioStartPosition.
        FID3v2Tag->FastDecoding = kind == TLoadKind::Light || FFastScanID3v2;
        FID3v2Tag->LoadFromStream(stream, FActiveFilename, 0, TSeekOrigin::soBeginning);
        TQFDAbstractFile& parser = FActiveFileType == aftMonkey
                                       ? static_cast<TQFDAbstractFile&>(*FMonkeyFile)
                                       : static_cast<TQFDAbstractFile&>(*FWavePackFile);
        stream.Seek(FID3v2Tag->GetSize(), TSeekOrigin::soBeginning);
        parser.LoadFromStream(stream, FActiveFilename, FID3v2Tag->GetSize());
        RunUnknownFallback(stream, &parser);
        break;
    }
    case aftAAC:
        stream.Seek(0, TSeekOrigin::soBeginning);
        FAACFile->LoadFromStream(stream, FActiveFilename, 0);
        RunUnknownFallback(stream, FAACFile.get());
        break;
    case aftWMA:
        LoadWMA(stream, kind);
        break;
    case aftM4A: {
        FM4AFile->LoadFromStream(stream, FActiveFilename, 0);
        // The light load reads no tag and has no fallback for MP4.
        if (kind == TLoadKind::Light) break;
        // The 8 bytes skipped are the atom's size and type fields: an atom at 1,000 has its
        // content from 1,008 on. Without the atom the tag keeps the Exists value of false from the
        // reset.
        if (const TM4AAtom* meta = FM4AFile->MetaAtom())
            FM4ATag->LoadFromStream(stream, FActiveFilename,
                                    static_cast<int64_t>(meta->Offset() + 8),
                                    TSeekOrigin::soBeginning);
        RunUnknownFallback(stream, FM4AFile.get());
        break;
    }
    case aftWAVE:
        FWAVFile->LoadFromStream(stream, FActiveFilename, 0);
        if (kind == TLoadKind::Full) {
            // Position 0 holds the file's own header and can never be a LIST chunk, so 0 serves as
            // "none". The tag is then cleared to drop the texts of an earlier Wave file.
            if (FWAVFile->LISTPosition() != 0) {
                FWAVTag->LoadInfoChunks(stream, FWAVFile->InfoChunks());
                FWAVTag->SetExists(true);
            } else {
                FWAVTag->Clear();
            }
        }
        RunUnknownFallback(stream, FWAVFile.get());
        break;
    default:
        break;
    }
}

void TQFDAudioFile::LoadWMA(TQFDStream& stream, TLoadKind kind) {
    // Whatever fails here is a WMA error of this file; the load goes on.
    const auto failed = [&](const std::exception& e) {
        LogWarning("The WMA file \"" + FActiveFilename + "\" could not be read: " + e.what());
        FWMAFile->SetExists(false);
    };
    try {
        FWMAFile->LoadFromStream(stream, FActiveFilename, 0);
        if (kind == TLoadKind::Full) {
            try {
                // The attributes are read once for both.
                if (FWMAFile->AttributesRead())
                    FASFTag->LoadFromManager(FWMAFile->Manager());
                else
                    FASFTag->LoadFromStream(stream, FActiveFilename);
            } catch (const std::bad_alloc&) {
                // Running out of memory says nothing about the file, so it goes on to the caller.
                // In both try blocks this handler must stand before the one for std::exception,
                // from which bad_alloc derives.
                throw;
            } catch (const std::exception& e) {
                failed(e);
            }
        }
        if (!FWMAFile->Valid()) {
            FErrorWMA = true;
            FWMAFile->SetExists(false);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        FErrorWMA = true;
        failed(e);
    }
    // The failure paths above have cleared the Exists flag, so a broken WMA file still ends up
    // with the fallback and its file size.
    RunUnknownFallback(stream, FWMAFile.get());
}

void TQFDAudioFile::LoadFLACTags(TQFDStream& stream) {
    if (FFLACFile->VorbisCommentsOffset() != -1) {
        FVorbisTag->LoadFromBlock(stream, FActiveFilename, FFLACFile->VorbisCommentsOffset(),
                                  FFLACFile->VorbisCommentsLength());
        // A faulty block leaves the profile name as the parser set it.
        if (!FVorbisTag->IsErrorFile) FFLACFile->SetProfileName(FVorbisTag->VendorName);
        FVorbisTag->SetExists(true);
    }
    // Pictures count even in a file without a comment block.
    if (FFLACFile->HasPictures()) {
        FVorbisTag->LoadPictures(stream, FFLACFile->PictureOffsets());
        FVorbisTag->SetExists(true);
    }
}

// A negative offset means that the stream has no comment packet. A Vorbis header packet opens with
// a type byte and "vorbis", seven bytes in all, so subtracting 7 turns an offset of 135 into the
// packet's start at 128.
void TQFDAudioFile::LoadOggTags() {
    if (FOGGFile->VorbisCommentsOffset() < 0) return;
    // The packet was read whole, whatever pages it spans: no second reading
    // is needed when a field holds "OggS".
    FVorbisTag->LoadFromPacket(FOGGFile->CommentPacket(), FActiveFilename,
                               FOGGFile->VorbisCommentsOffset() - 7);
    // An unreadable comment packet discredits the whole stream: with the flag withdrawn,
    // LoadContainer goes on to the fallback.
    if (FVorbisTag->IsErrorFile) {
        FOGGFile->SetExists(false);
        return;
    }
    FOGGFile->SetProfileName(FVorbisTag->VendorName);
    FVorbisTag->SetExists(true);
}

void TQFDAudioFile::LoadTailTags(TQFDStream& stream, TLoadKind kind, bool skipID3v1) {
    // The wish to skip ID3v1 counts for the full load only; the light load always looks for the
    // tag if the type supports it.
    bool id3v1 = SupportsID3v1() && (kind == TLoadKind::Light || !skipID3v1);
    bool lyrics3 = SupportsLyrics3v2();
    bool ape = SupportsAPEv2();
    if (kind == TLoadKind::Full) FAPEv2Tag->Iterator()->ClearAll();
    // The usual order is APEv2, Lyrics3v2, ID3v1, but taggers append their tag
    // behind whatever is there: each round looks for a tag that ends where
    // the tags found so far begin, so every order is read, each tag once.
    int64_t end = stream.GetSize();
    // One round for each kind of tag. Take 10,000 bytes with an APEv2 tag from 9,000 and an ID3v1
    // tag behind it: round one finds only ID3v1 and moves end to 9,872, round two finds the APEv2
    // tag ending there and moves end to 9,000, and round three finds nothing and stops.
    for (int round = 0; round < 3; ++round) {
        if (ape) {
            FAPEv2Tag->LoadFromStream(stream, FActiveFilename, end, TSeekOrigin::soBeginning);
            if (FAPEv2Tag->Exists()) {
                // A kind already found is not tried again, as another attempt would load over the
                // tag just read.
                ape = false;
                end = FAPEv2Tag->OffsetInStream();
                continue;
            }
        }
        if (lyrics3) {
            FLyrics3Tag->LoadFromStream(stream, FActiveFilename, end, TSeekOrigin::soBeginning);
            if (FLyrics3Tag->Exists()) {
                lyrics3 = false;
                end = FLyrics3Tag->OffsetInStream();
                continue;
            }
        }
        if (id3v1) {
            FID3v1Tag->LoadFromStream(stream, FActiveFilename, end - TQFDID3v1Tag::kTagSize,
                                      TSeekOrigin::soBeginning);
            if (FID3v1Tag->Exists()) {
                id3v1 = false;
                end = FID3v1Tag->OffsetInStream();
                continue;
            }
        }
        // Nothing ends at this position, and a further round would only test the same place again.
        break;
    }
    AfterTailTags(stream);
}

// The parsers ran before the tags at the end were known and could count them as audio. This step
// hands them the real bounds, so it must follow the search in LoadTailTags; it runs for light
// loads too.
void TQFDAudioFile::AfterTailTags(TQFDStream& stream) {
    // Clamps before narrowing: a plain cast would turn -1 into 4,294,967,295, and a size just
    // above 4 GiB into a tiny one.
    const auto size32 = [](int64_t v) {
        return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX));
    };
    const uint32_t ape = size32(FAPEv2Tag->SizeOnDisc());
    const uint32_t id3v1 = size32(FID3v1Tag->GetSize());
    switch (FActiveFileType) {
    case aftMPEGPlus:
        FMPCFile->RecalcualteBitrate(size32(FMPCFile->Offset()), ape, id3v1);
        break;
    case aftMonkey:
        FMonkeyFile->RecalcualteBitrate(size32(FID3v2Tag->GetSize()), ape, id3v1);
        break;
    case aftAAC:
        // The parser worked from the whole file. At 128,000 bit/s, 1,000,000 bytes give 62 seconds
        // (62.5 goes to the even neighbour); without 40,000 bytes of tags at the end, 60 remain.
        if (FAACFile->Exists()) FAACFile->RecalculateDuration(AudioDataSize());
        break;
    case aftWavePack:
        FWavePackFile->RecalculateBitrate(AudioDataSize());
        break;
    case aftFLAC:
        FFLACFile->RecalculateBitrate(AudioEndPosition());
        break;
    case aftMPEG:
        FMPEGFile->ExcludeTail(stream, AudioEndPosition());
        break;
    default:
        break;
    }
}

// A load runs one container parser after clearing the flags, so the order of the tests does not
// decide between rivals. When none is set the fallback is returned, whatever its own flag says.
// The reference is to a reused object, whose values change with the next load.
const TQFDAbstractFile& TQFDAudioFile::ActiveFileClass() const {
    if (FM4AFile->Exists()) return *FM4AFile;
    if (FWAVFile->Exists()) return *FWAVFile;
    if (FFLACFile->Exists()) return *FFLACFile;
    if (FOGGFile->Exists()) return *FOGGFile;
    if (FMPEGFile->Exists()) return *FMPEGFile;
    if (FWMAFile->Exists()) return *FWMAFile;
    if (FMonkeyFile->Exists()) return *FMonkeyFile;
    if (FWavePackFile->Exists()) return *FWavePackFile;
    if (FMPCFile->Exists()) return *FMPCFile;
    if (FAACFile->Exists()) return *FAACFile;
    return *FUnknownFile;
}

TContainedTags TQFDAudioFile::GetTags() const {
    TContainedTags t;
    t.ID3v2 = FID3v2Tag->Exists();
    t.ID3v1 = FID3v1Tag->Exists();
    t.Lyrics3v2 = FLyrics3Tag->Exists();
    t.VorbisComments =
        (FActiveFileType == aftOGG || FActiveFileType == aftFLAC) && FVorbisTag->Exists();
    // For MP4, Wave and WMA the flag reports a recognised container, not a tag that was read, so
    // it can be true after a light load.
    t.M4A = FM4AFile->Exists();
    t.WAV = FWAVFile->Exists();
    t.WMA = FWMAFile->Exists();
    t.APEv2 = FAPEv2Tag->Exists();
    return t;
}

bool TQFDAudioFile::IsProtectedFile() const {
    // The type is tested first because ResetForLoad does not touch the ASF tag, which may still
    // hold the attributes of an earlier WMA file.
    return FActiveFileType == aftWMA && (FASFTag->IsProtected() || FWMAFile->Protected());
}

void TQFDAudioFile::RemapWMAPicturesToID3v2() {
    // Straight into the model: no image file is written, so none is left behind.
    const TWMATagIterator* pictures = FASFTag->Iterator();
    // Pictures without data are passed over; the others are added in their stored order, and
    // nothing is removed from the ID3v2 tag beforehand.
    for (int i = 0; i < pictures->APICCount(); ++i)
        if (const auto* p = pictures->APIC(i); !p->Data().empty())
            AddAPICItemToID3v2List(p->PictureType(), p->Description(), *p);
}

// Decides what LoadOpened reads at the start. False does not rule out such a tag: LoadContainer
// deals with a leading one in FLAC, Ogg, Musepack, Monkey's Audio and WavPack files itself.
bool TQFDAudioFile::SupportsID3v2() const {
    return kSupports[FActiveFileType].ID3v2;
}
bool TQFDAudioFile::SupportsID3v1() const {
    return kSupports[FActiveFileType].ID3v1;
}
bool TQFDAudioFile::SupportsLyrics3v2() const {
    return kSupports[FActiveFileType].Lyrics3v2;
}
bool TQFDAudioFile::SupportsAPEv2() const {
    return kSupports[FActiveFileType].APEv2;
}

uint64_t TQFDAudioFile::AudioStartPosition() const {
    // A Musepack file's ID3v2 tag is dropped from the model, but its bytes are
    // no audio either.
    if (FActiveFileType == aftMPEGPlus) return static_cast<uint64_t>(FMPCFile->Offset());
    // A negative size is raised to 0 before the conversion, which would otherwise make it an
    // enormous unsigned position.
    return FID3v2Tag->Exists() ? static_cast<uint64_t>(std::max<int64_t>(0, FID3v2Tag->GetSize()))
                               : 0;
}

// Relies on the offsets found by LoadTailTags and tests Exists first, since a tag not found in
// this file may still hold an old offset. With 10,000 bytes, ID3v1 at 9,872 and APEv2 at 9,000,
// the end begins as 9,872 and drops to 9,000.
uint64_t TQFDAudioFile::AudioEndPosition() const {
    uint64_t end = FID3v1Tag->Exists() ? static_cast<uint64_t>(FID3v1Tag->OffsetInStream())
                                       : ActiveFileClass().FileSize();
    // The tags at the end may come in any order; the audio ends at the first.
    for (const TQFDAbstractTagClass* tag :
         {static_cast<const TQFDAbstractTagClass*>(FLyrics3Tag.get()),
          static_cast<const TQFDAbstractTagClass*>(FAPEv2Tag.get())})
        if (tag->Exists()) end = std::min(end, static_cast<uint64_t>(tag->OffsetInStream()));
    return end;
}

uint64_t TQFDAudioFile::AudioDataSize() const {
    // Tags that overlap each other must not make the size wrap around.
    const uint64_t start = AudioStartPosition(), end = AudioEndPosition();
    // With a start of 500 and an end of 300 the unsigned difference would be close to 2^64; the
    // result is 0 instead.
    return end > start ? end - start : 0;
}

// Loads the file into an object of its own, so no other loaded file is disturbed. ID3v2 is scanned
// in the fast mode because only positions are wanted. A missing file throws as in LoadFromFile.
void TQFDAudioFile::GetAudioStartAndEndPositionFromFile(const std::string& fileName,
                                                        int64_t& startPos, int64_t& endPos) {
    TQFDAudioFile probe(false, true, false);
    probe.LoadFromFile(fileName);
    startPos = static_cast<int64_t>(probe.AudioStartPosition());
    endPos = static_cast<int64_t>(probe.AudioEndPosition());
}

// dynamic_cast of a null pointer gives null, so a missing IMG field and one of another class both
// take the general route by key.
std::string TQFDAudioFile::GetLyrics3v2AddImages() const {
    if (const auto* image =
            dynamic_cast<const TQFDLyrics3v2ImageField*>(FLyrics3Tag->ItemByKey("IMG")))
        return image->Content();
    return FLyrics3Tag->GetContentByKey("IMG");
}

// Mirrors the getter: an existing image field is changed through its own class, and anything else
// is set by key.
void TQFDAudioFile::SetLyrics3v2AddImages(const std::string& value) {
    if (auto* image = dynamic_cast<TQFDLyrics3v2ImageField*>(FLyrics3Tag->ItemByKey("IMG")))
        image->SetContent(value);
    else
        FLyrics3Tag->SetContentByKey("IMG", value);
}

// Drops the chosen tags from memory and does not touch the file. Once ID3v1 or Lyrics3 is marked
// absent, AudioEndPosition no longer stops at it, so bounds that are still needed must be taken
// before this call.
void TQFDAudioFile::InvalidateTags(bool id3v1, bool lyrics3, bool ape2, bool vorbis, bool id3v2) {
    if (vorbis) {
        FVorbisTag->ClearAll();
        FVorbisTag->SetExists(false);
    }
    if (id3v1) {
        FID3v1Tag->Clear();
        FID3v1Tag->SetExists(false);
    }
    if (lyrics3) {
        FLyrics3Tag->Clear();
        FLyrics3Tag->SetExists(false);
    }
    if (ape2) FAPEv2Tag->ClearAll();
    if (id3v2) FID3v2Tag->Clear();
}

} // namespace zelvic
