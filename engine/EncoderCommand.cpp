/*
 * Turns a job's settings into the command lines for the external encoders and gain tools.
 * SetEncoderPaths puts the tool locations into the job, and BuildEncoderCommand and BuildGainStep
 * read them from there, so it has to run first unless the job already holds paths. A command has
 * two forms: Display, one line of text to show or log, and Argv, the separate words to run. They
 * are assembled side by side and may differ in switches, so a change to one usually needs its
 * counterpart in the other. No process is started here; the disk is read only to find executables
 * and to list files for an album gain.
 */
#include "engine/EncoderCommand.h"

#include "app/ShellWords.h"
#include "base/Ascii.h"
#include "engine/ToolFileList.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

// Rows are found by their Tool value, so their order is free. The count is part of the array type
// and is repeated in the return type of EncoderTools, so a new row means changing both.
constexpr std::array<TEncoderToolInfo, 10> kTools{{
    {TEncoderTool::Lame, "lame", "lame"},
    {TEncoderTool::MP3Gain, "mp3gain", "mp3gain"},
    {TEncoderTool::MPCEnc, "mpcenc", "musepack-tools"},
    {TEncoderTool::WavPack, "wavpack", "wavpack"},
    {TEncoderTool::WVGain, "wvgain", "wavpack"},
    {TEncoderTool::OggEnc, "oggenc", "vorbis-tools"},
    {TEncoderTool::VorbisGain, "vorbisgain", "vorbisgain"},
    {TEncoderTool::Flac, "flac", "flac"},
    {TEncoderTool::MetaFlac, "metaflac", "flac"},
    // The project's own AAC encoder, installed into the encoders folder.
    {TEncoderTool::Faac, "faac", ""},
}};

// For Display only. Quotes inside s are left as they are, and Argv takes the bare path instead,
// since its words are never joined and split again.
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Output and gain file names are absolute in practice; a relative one that starts with
// a dash would be read as an option.
std::string PathArgument(const std::string& path) {
    // "-a.mp3" becomes "./-a.mp3", which names the same file. The test for empty has to come first
    // because path[0] is read next.
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

struct TPieces {
    std::string Exe;
    std::string Custom; // empty: the designed quality or mode switches
};

// MP3 goes through ActiveCustomArguments, which in turn calls PiecesOf for the other modes. That
// does not loop because ActiveCustomArguments answers MP3 itself; keep that branch there. Modes
// without an external encoder get two empty strings.
TPieces PiecesOf(const TEncodeParams& j) {
    switch (j.EncoderMode) {
    case emToMP3:
        return {j.MP3EncodeParams.LameLocation, ActiveCustomArguments(j)};
    case emToFLAC:
        return {j.FLACEncodeParams.FLACLocation, j.FLACEncodeParams.CustomString};
    case emToOgg:
        return {j.OggEncodeParams.OggLocation, j.OggEncodeParams.CustomString};
    case emToMPC:
        return {j.MPCEncodeParams.MPCEncLocation, j.MPCEncodeParams.CustomString};
    case emToWAVPack:
        return {j.WAVPackEncodeParams.WAVPackLocation, j.WAVPackEncodeParams.CustomString};
    case emToAAC:
        return {j.AACEncodeParams.FAACLocation, j.AACEncodeParams.CustomString};
    case emToMP4:
        return {j.MP4EncodeParams.FAACLocation, j.MP4EncodeParams.CustomString};
    case emToM4A:
        return {j.M4AEncodeParams.FAACLocation, j.M4AEncodeParams.CustomString};
    default:
        return {};
    }
}

// The three modes share a record type but keep separate settings. Null for the other modes, so
// dereference the result only under these case labels.
const TAACEncodeParams* AACRecord(const TEncodeParams& j) {
    switch (j.EncoderMode) {
    case emToAAC:
        return &j.AACEncodeParams;
    case emToMP4:
        return &j.MP4EncodeParams;
    case emToM4A:
        return &j.M4AEncodeParams;
    default:
        return nullptr;
    }
}

std::vector<std::string> Words(const std::string& text) {
    // Only called on texts that are either checked already or made by the program.
    return SplitShellWords(text).Words;
}

void Append(std::vector<std::string>& argv, std::initializer_list<std::string> more) {
    argv.insert(argv.end(), more);
}

} // namespace

const std::array<TEncoderToolInfo, 10>& EncoderTools() {
    return kTools;
}

// The reference points into the static table and stays valid for the whole program. A tool without
// a row throws.
const TEncoderToolInfo& EncoderToolInfo(TEncoderTool tool) {
    for (const auto& t : kTools)
        if (t.Tool == tool) return t;
    throw std::invalid_argument("unknown encoder tool");
}

// The regular file test is needed because folders usually carry the execute bit too and would pass
// access(). stat() follows symbolic links, so a link to an executable counts.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The encoders folder wins over the search path, whose folders are tried from left to right. When
// nothing is found the path inside the encoders folder is returned anyway, so a result does not
// prove that the tool exists; IsExecutableFile tells.
std::string ResolveEncoderExecutable(const std::string& fileName, const std::string& encodersFolder,
                                     const std::string& searchPath) {
    const std::string local = (fs::path(encodersFolder) / fileName).string();
    if (IsExecutableFile(local)) return local;
    std::size_t start = 0;
    // For "/a:/b" (size 5) the first round takes "/a" and sets start to 3, the second finds no
    // colon, takes "/b" and sets start to 6, which ends the loop. An empty path or a trailing
    // colon gives one more round with an empty entry, which is skipped.
    while (start <= searchPath.size()) {
        auto end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string dir = searchPath.substr(start, end - start);
        // An empty entry means the current folder, which a converter should not search.
        if (!dir.empty() && dir[0] == '/') {
            const std::string candidate = (fs::path(dir) / fileName).string();
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return local;
}

std::string ResolveEncoderExecutable(const std::string& fileName,
                                     const std::string& encodersFolder) {
    const char* path = std::getenv("PATH");
    // getenv returns null when PATH is unset, and a std::string must not be made from null. With
    // the empty text only the encoders folder is tried.
    return ResolveEncoderExecutable(fileName, encodersFolder, path ? path : "");
}

void SetEncoderPaths(TEncodeParams& j, const std::string& encodersFolder,
                     const std::string& searchPath) {
    auto at = [&](TEncoderTool tool) {
        return ResolveEncoderExecutable(EncoderToolInfo(tool).FileName, encodersFolder, searchPath);
    };
    j.MP3EncodeParams.LameLocation = at(TEncoderTool::Lame);
    j.MP3EncodeParams.MP3GainPath = at(TEncoderTool::MP3Gain);
    j.MPCEncodeParams.MPCEncLocation = at(TEncoderTool::MPCEnc);
    j.WAVPackEncodeParams.WAVPackLocation = at(TEncoderTool::WavPack);
    j.WAVPackEncodeParams.WVPackGainPath = at(TEncoderTool::WVGain);
    j.OggEncodeParams.OggLocation = at(TEncoderTool::OggEnc);
    j.OggEncodeParams.VorbisGainPath = at(TEncoderTool::VorbisGain);
    j.FLACEncodeParams.FLACLocation = at(TEncoderTool::Flac);
    j.FLACEncodeParams.MetaFlacPath = at(TEncoderTool::MetaFlac);
    // Looked up once, so the three AAC records hold the same path.
    const std::string faac = at(TEncoderTool::Faac);
    j.AACEncodeParams.FAACLocation = faac;
    j.MP4EncodeParams.FAACLocation = faac;
    j.M4AEncodeParams.FAACLocation = faac;
}

// For MP3 the preset stands in when there are no custom parameters, so a preset is handled as
// custom text from here on. For the other formats an empty result means that BuildEncoderCommand
// makes the switches from the settings.
std::string ActiveCustomArguments(const TEncodeParams& j) {
    if (j.EncoderMode == emToMP3)
        return j.MP3EncodeParams.CustomLameParams.empty() ? j.MP3EncodeParams.LamePreset
                                                          : j.MP3EncodeParams.CustomLameParams;
    return PiecesOf(j).Custom;
}

// Splits the same text as BuildEncoderCommand, so a job can be checked before an output name is
// known. An empty result means no error.
std::string CheckCustomArguments(const TEncodeParams& j) {
    const auto split = SplitShellWords(ActiveCustomArguments(j));
    return split.Ok ? std::string() : split.Error;
}

// Returns the Display text alone; a splitting error stays in the command's Error and is not passed
// on. The sink may be empty, and a mode without a format entry logs no tag.
std::string GetEncoderString(const TEncodeParams& j, const std::string& out,
                             const TRunLogSink& log) {
    if (log) log("GetEncoderString: " + out);
    std::string s = BuildEncoderCommand(j, out).Display;
    if (log) {
        if (const auto* f = FindEncoderFormat(j.EncoderMode)) log(f->LogTag);
    }
    return s;
}

// Argv starts with the executable, then the switches, then the output and, where the tool needs
// it, "-" for standard input. An unknown mode returns an empty command.
TEncoderCommand BuildEncoderCommand(const TEncodeParams& j, const std::string& out) {
    TEncoderCommand c;
    const TPieces p = PiecesOf(j);
    const bool custom = !p.Custom.empty();
    if (custom) {
        const auto split = SplitShellWords(p.Custom);
        if (!split.Ok) c.Error = split.Error;
    }
    const std::string outArg = PathArgument(out);
    std::vector<std::string> argv{p.Exe};
    auto add = [&](const std::string& text) {
        for (auto& w : Words(text))
            argv.push_back(std::move(w));
    };

    switch (j.EncoderMode) {
    case emUnknown:
        return c;
    // No external encoder runs for these two: Display is just the output name and Argv stays
    // empty, which is not an error here.
    case emToWAVE:
    case emToWMA:
        c.Display = out;
        return c;
    case emToMP3:
        c.Display = p.Exe + " " + p.Custom + " - " + Quoted(out);
        add(p.Custom);
        Append(argv, {"-", outArg});
        break;
    // Compression 5 gives "-5". The -f lets flac overwrite an existing output, which it otherwise
    // refuses.
    case emToFLAC: {
        const std::string sw =
            custom ? p.Custom : "-" + std::to_string(j.FLACEncodeParams.FLACCompression);
        c.Display = p.Exe + " " + sw + " -f -o " + Quoted(out) + " -";
        add(sw);
        Append(argv, {"-f", "-o", outArg, "-"});
        break;
    }
    case emToOgg: {
        // Quality 6 gives the single text "-q 6" for Display, which add() splits into the two
        // words "-q" and "6" for Argv.
        const std::string sw =
            custom ? p.Custom : "-q " + std::to_string(j.OggEncodeParams.OggQuality);
        c.Display = p.Exe + " " + sw + " -o " + Quoted(out) + " -";
        add(sw);
        Append(argv, {"-o", outArg, "-"});
        break;
    }
    case emToMPC: {
        const std::string sw = custom ? p.Custom : ProfileSwitch(j.MPCEncodeParams);
        c.Display = p.Exe + " " + sw + " " + Quoted(out);
        add(sw);
        argv.push_back(outArg);
        break;
    }
    case emToWAVPack: {
        const std::string sw = custom ? p.Custom : ModeSwitch(j.WAVPackEncodeParams);
        c.Display = p.Exe + " " + sw + " " + Quoted(out);
        add(sw);
        // This wavpack reads standard input only when the output comes with -o.
        Append(argv, {"-o", outArg});
        break;
    }
    case emToAAC:
    case emToMP4:
    case emToM4A: {
        // Custom text is followed directly by the output name. Neither -o nor -w is added, so the
        // text has to bring them itself where they are wanted.
        if (custom) {
            c.Display = p.Exe + " " + p.Custom + " " + Quoted(out) + " -";
            add(p.Custom);
        } else {
            const std::string q = QualityArgument(*AACRecord(j));
            const char* container = j.EncoderMode == emToAAC ? "" : " -w";
            c.Display = p.Exe + " " + q + container + " -o " + Quoted(out) + " -";
            add(q);
            if (j.EncoderMode != emToAAC) argv.push_back("-w");
            argv.push_back("-o");
        }
        Append(argv, {outArg, "-"});
        break;
    }
    }
    // A failed split leaves Argv empty, so the half-read switches gathered above are dropped,
    // while Display is still filled.
    if (c.Ok()) c.Argv = std::move(argv);
    return c;
}

namespace {

// The work folder's files with the extension, letter case ignored as the designed
// wildcard did, sorted so that the tool sees them in a stable order.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& ext) {
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code forms keep this from throwing: a folder that cannot be opened gives an empty
    // list, and an error on the way ends the loop with the files found so far. The extension to
    // match must be lower case with its dot, so ".mp3" also finds "A.MP3".
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec) && text::LowerAscii(it->path().extension().string()) == ext)
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What the gain step of one format runs: the designed switches for the display, and
// the Linux tools' own spellings for the argv.
struct TGainTool {
    // Filled by position in GainToolOf, so the field order matters. The display switches carry
    // their own spaces because they are joined directly to the path.
    bool Use, Track, Show;
    std::string Exe;
    const char* DisplayTrack;
    const char* DisplayAlbum;
    const char* Ext;
    std::vector<std::string> TrackArgs, AlbumArgs;
};

// Returns false and leaves t untouched for formats without a gain tool.
bool GainToolOf(const TEncodeParams& j, TGainTool& t) {
    const auto& m = j.MP3EncodeParams;
    const auto& f = j.FLACEncodeParams;
    const auto& o = j.OggEncodeParams;
    const auto& w = j.WAVPackEncodeParams;
    switch (j.EncoderMode) {
    case emToMP3:
        t = {m.UseMP3Gain, m.UseMP3TrackGain, m.VerboseMP3Gain, m.MP3GainPath, " /r /c ", " /a /c ",
             ".mp3",       {"-r", "-c"},      {"-a", "-c"}};
        return true;
    case emToFLAC: // no album mode
        // Track is fixed to true, so BuildGainStep never reaches its album part for FLAC and the
        // empty extension and album switches go unread.
        t = {f.UseFLACGain,
             true,
             f.VerboseFLACGain,
             f.MetaFlacPath,
             " --add-replay-gain ",
             "",
             "",
             {"--add-replay-gain"},
             {}};
        return true;
    case emToOgg:
        t = {o.UseVorbisGain,
             o.UseVorbisTrackGain,
             o.VerboseVorbisGain,
             o.VorbisGainPath,
             " ",
             " -a ",
             ".ogg",
             {},
             {"-a"}};
        return true;
    case emToWAVPack:
        t = {w.UseWVPackGain,
             w.UseWVPackTrackGain,
             w.VerboseWVPackGain,
             w.WVPackGainPath,
             " ",
             " -a ",
             ".wv",
             {},
             {"-a"}};
        return true;
    default:
        return false;
    }
}

} // namespace

// The entries' OldFilename must name the finished outputs at this point. Album mode lists the
// folder during this call, so files written later are missed.
TGainStep BuildGainStep(const TEncodeParams& j, const TToolFileList& list) {
    TGainStep g;
    TGainTool t;
    // Measured loudness takes the place of the tools.
    if (j.LoudnessGain || !GainToolOf(j, t)) return g;
    g = {t.Use, t.Track, t.Show, {}};
    if (!g.Runs || list.Count() == 0) return g;
    auto argvOf = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{t.Exe};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    };
    // One command for each entry, so every file is measured by itself.
    if (g.IsTrackGain) {
        for (const auto& e : list.Items()) {
            TEncoderCommand c;
            c.Display = t.Exe + t.DisplayTrack + Quoted(e.OldFilename);
            c.Argv = argvOf(t.TrackArgs);
            c.Argv.push_back(PathArgument(e.OldFilename));
            g.Commands.push_back(std::move(c));
        }
        return g;
    }
    // "/w/run/01.ogg" gives "/w/run/". Only the first entry decides the folder, so album mode
    // relies on the outputs lying together; whatever else there has the extension is included.
    std::string folder = fs::path(list.Item(0).OldFilename).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    TEncoderCommand c;
    c.Display = t.Exe + t.DisplayAlbum + folder + "*" + t.Ext;
    // In place of the wildcard the tool gets the files themselves; no shell expands it.
    const auto files = FilesWithExtension(folder, t.Ext);
    // All files go into one call, since an album gain is worked out across them. Without files
    // Argv stays empty instead of naming a tool with nothing to work on, but the command is still
    // added with its Display text.
    if (!files.empty()) {
        c.Argv = argvOf(t.AlbumArgs);
        c.Argv.insert(c.Argv.end(), files.begin(), files.end());
    }
    g.Commands.push_back(std::move(c));
    return g;
}

} // namespace zelvic
