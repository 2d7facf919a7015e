/*
 * Finds the encoder programs and turns a job into the commands that run them. The format's table
 * row, looked up by encoder mode, gives the setup and a layout, and from these the display text
 * and the argument vector are built side by side. The vector is what gets executed, so the quoting
 * in the text has no effect on it. The gain step follows the same pattern over the file list's
 * outputs; in album mode it lists the folder when it is built, so the outputs must already be
 * there.
 */
#include "engine/EncoderCommand.h"

#include "app/ShellWords.h"
#include "base/Ascii.h"
#include "engine/ToolFileList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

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

// For display texts alone: a quote inside the name is not escaped, and the argument vector takes
// names without quotes.
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Output and gain file names are absolute in practice; a relative one that starts with
// a dash would be read as an option.
std::string PathArgument(const std::string& path) {
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

// The template's {exe}, {sw} and {out} filled in, in one pass.
std::string Fill(const char* layout, const std::string& exe, const std::string& sw,
                 const std::string& out) {
    // Inserted text is not scanned again, so an output named "{sw}.mp3" keeps its name. With exe
    // "lame" and sw "-b 128", the layout "{exe} {sw}" gives "lame -b 128".
    std::string s;
    for (const char* c = layout; *c;) {
        if (std::strncmp(c, "{exe}", 5) == 0) {
            s += exe;
            c += 5;
        } else if (std::strncmp(c, "{sw}", 4) == 0) {
            s += sw;
            c += 4;
        } else if (std::strncmp(c, "{out}", 5) == 0) {
            s += out;
            c += 5;
        } else {
            s += *c++;
        }
    }
    return s;
}

std::vector<std::string> Words(const std::string& text) {
    // Only called on texts that are either checked already or made by the program.
    return SplitShellWords(text).Words;
}

} // namespace

const std::array<TEncoderToolInfo, 10>& EncoderTools() {
    return kTools;
}

const TEncoderToolInfo& EncoderToolInfo(TEncoderTool tool) {
    for (const auto& t : kTools)
        if (t.Tool == tool) return t;
    throw std::invalid_argument("unknown encoder tool");
}

bool IsExecutableFile(const std::string& path) {
    // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
    // because folders usually carry the execute bit too.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string ResolveEncoderExecutable(const std::string& fileName, const std::string& encodersFolder,
                                     const std::string& searchPath) {
    const std::string local = (fs::path(encodersFolder) / fileName).string();
    if (IsExecutableFile(local)) return local;
    std::size_t start = 0;
    // With "/usr/bin:/bin", 13 characters long, the colon at 8 ends the first entry and start
    // becomes 9; the second ends at 13, start becomes 14 and the loop stops. Relative entries are
    // passed over like empty ones.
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
    // Three formats share this one program, so it is looked up once.
    const std::string faac = at(TEncoderTool::Faac);
    j.AACEncodeParams.FAACLocation = faac;
    j.MP4EncodeParams.FAACLocation = faac;
    j.M4AEncodeParams.FAACLocation = faac;
}

std::string ActiveCustomArguments(const TEncodeParams& j) {
    const TEncoderFormat* f = FindEncoderFormat(j.EncoderMode);
    return f && f->Setup ? f->Setup(j).Custom : std::string();
}

std::string CheckCustomArguments(const TEncodeParams& j) {
    const auto split = SplitShellWords(ActiveCustomArguments(j));
    return split.Ok ? std::string() : split.Error;
}

std::string GetEncoderString(const TEncodeParams& j, const std::string& out,
                             const TRunLogSink& log) {
    if (log) log("GetEncoderString: " + out);
    // Only the display text is returned. Whoever wants to run the command, or to know why it
    // cannot be built, has to call BuildEncoderCommand.
    std::string s = BuildEncoderCommand(j, out).Display;
    if (log) {
        if (const auto* f = FindEncoderFormat(j.EncoderMode)) log(f->LogTag);
    }
    return s;
}

TEncoderCommand BuildEncoderCommand(const TEncodeParams& j, const std::string& out) {
    TEncoderCommand c;
    const TEncoderFormat* f = FindEncoderFormat(j.EncoderMode);
    // An unknown mode gives a command whose Ok() is true but whose Argv is empty, so callers must
    // test both before running it.
    if (!f) return c;
    if (f->Encoder != TEncoderKind::Tool) {
        // The name stays unquoted because the converter passes this text on as the file to write.
        c.Display = out;
        return c;
    }
    const TEncoderSetup setup = f->Setup(j);
    // Custom arguments replace the switches altogether and select their own layout; the two sets
    // are not mixed.
    const bool custom = !setup.Custom.empty();
    if (custom) {
        const auto split = SplitShellWords(setup.Custom);
        // Building goes on after a failed split, so that the display text can still be logged.
        if (!split.Ok) c.Error = split.Error;
    }
    const std::string& sw = custom ? setup.Custom : setup.Switches;
    const TCommandLayout& layout = custom ? f->CustomLayout : f->Layout;
    c.Display = Fill(layout.Display, setup.Exe, sw, Quoted(out));
    // The executable goes in as one element without being split, so a path with blanks stays
    // whole.
    std::vector<std::string> argv{setup.Exe};
    for (auto& w : Words(sw))
        argv.push_back(std::move(w));
    // Null entries are unused places in the fixed-size array. Only an element that is exactly
    // "{out}" is replaced, and it stays one argument even if the name holds blanks.
    for (const char* arg : layout.Args)
        if (arg) argv.push_back(std::strcmp(arg, "{out}") == 0 ? PathArgument(out) : arg);
    // With an error set, Argv stays empty, so a partly split argument list cannot be run.
    if (c.Ok()) c.Argv = std::move(argv);
    return c;
}

std::string GainToolPath(const TEncodeParams& j) {
    const TEncoderFormat* f = FindEncoderFormat(j.EncoderMode);
    // The same conditions as at the start of BuildGainStep; the two must be changed together, or
    // the tool named here would differ from the one that runs.
    if (j.LoudnessGain || !f || !f->GainOf) return {};
    const TGainChoice g = f->GainOf(j);
    return g.Use ? g.Exe : std::string();
}

namespace {

// The work folder's files with the extension, letter case ignored as the designed
// wildcard did, sorted so that the tool sees them in a stable order.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& ext) {
    std::vector<std::string> files;
    std::error_code ec;
    // Only the file's extension is lowered, so ext must come in lower case: ".mp3" then finds
    // "A.MP3". A folder that cannot be opened gives an empty list instead of an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec) && text::LowerAscii(it->path().extension().string()) == ext)
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TGainStep BuildGainStep(const TEncodeParams& j, const TToolFileList& list) {
    TGainStep g;
    const TEncoderFormat* f = FindEncoderFormat(j.EncoderMode);
    // Measured loudness takes the place of the tools.
    if (j.LoudnessGain || !f || !f->GainOf) return g;
    const TGainTool& t = f->Gain;
    const TGainChoice choice = f->GainOf(j);
    // The flags are filled in even when the step does not run; Runs tells whether they matter.
    g = {choice.Use, choice.Track, choice.Show, {}};
    // The check for an empty list also protects the access to the first item in album mode.
    if (!g.Runs || list.Count() == 0) return g;
    auto argvOf = [&](const std::array<const char*, 2>& args) {
        std::vector<std::string> argv{choice.Exe};
        for (const char* a : args)
            if (a) argv.emplace_back(a);
        return argv;
    };
    if (g.IsTrackGain) {
        for (const auto& e : list.Items()) {
            TEncoderCommand c;
            // Nothing is added between the three parts, so any blanks around the tool's options
            // have to come from the table's text.
            c.Display = choice.Exe + t.DisplayTrack + Quoted(e.OldFilename);
            c.Argv = argvOf(t.TrackArgs);
            c.Argv.push_back(PathArgument(e.OldFilename));
            g.Commands.push_back(std::move(c));
        }
        return g;
    }
    // The first entry's folder stands for all of them, so the outputs must have been gathered in
    // one folder before. For "/work/a.mp3" the result is "/work/".
    std::string folder = fs::path(list.Item(0).OldFilename).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    TEncoderCommand c;
    c.Display = choice.Exe + t.DisplayAlbum + folder + "*" + t.Ext;
    // In place of the wildcard the tool gets the files themselves; no shell expands it.
    const auto files = FilesWithExtension(folder, t.Ext);
    // Without a matching file the command keeps its display text but has an empty Argv, which
    // means there is nothing to run.
    if (!files.empty()) {
        c.Argv = argvOf(t.AlbumArgs);
        c.Argv.insert(c.Argv.end(), files.begin(), files.end());
    }
    g.Commands.push_back(std::move(c));
    return g;
}

} // namespace zelvic
