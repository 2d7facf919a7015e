// zelvic convert: builds the conversion job from the command line and the user's
// settings, and runs it or shows the plan (--dry-run).

#include "app/ACGlobal.h"
#include "app/ShellWords.h"
#include "app/TextUtil.h"
#include "base/Ascii.h"
#include "cli/Commands.h"
#include "cli/ConvertJson.h"
#include "cli/ConvertRun.h"
#include "cli/OptionTable.h"
#include "engine/ConversionPlan.h"
#include "engine/ConversionStart.h"
#include "engine/EncoderCommand.h"
#include "engine/EncoderSettings.h"
#include "engine/NamePattern.h"
#include "engine/OutputNaming.h"
#include "engine/ToolFileList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace zelvic::cli {

namespace {

namespace fs = std::filesystem;

// Declared ahead of its body because the option table below stores its address, while the words
// themselves come from the engine's list of formats.
std::vector<std::string> FormatWords();
// These words only feed the option table. Convert parses --on-conflict against its own list in
// another order, because there the position of a word matters.
std::vector<std::string> ConflictWords() {
    return {"skip", "overwrite", "number"};
}
std::vector<std::string> ModeWords() {
    return {"cbr", "vbr"};
}
// The words of all formats together. What one format really accepts is decided by the choices in
// its own row, so "on" can be offered here and still be refused for MP3.
std::vector<std::string> GainWords() {
    return {"off", "track", "album", "on", "loudness"};
}
std::vector<std::string> ProfileWords() {
    return {"thumb", "radio", "standard", "extreme", "insane", "fast", "high"};
}

// ParseArgs finds these options by their long names as plain strings, so renaming a row means
// changing the lookup there too. A row that nothing there reads would be accepted and then have no
// effect. A new format option also needs its name in kFormatOptions.
const TOption kConvertOptions[] = {
    {"to", 't', "FORMAT",
     "AAC, FLAC, M4A, MP3, MP4, MPC, Ogg Vorbis (or ogg), Wave (or wav),\n"
     "WAVPack (or wv), WMA; any letter case",
     nullptr, FormatWords},
    {"out", 'o', "DIR",
     "write the outputs into DIR (created when the run starts);\n"
     "without --out or --beside the settings decide (by default\n"
     "the music folder)",
     nullptr, nullptr, true},
    {"beside", 0, nullptr, "write each output beside its source"},
    {"on-conflict", 0, "P",
     "when an output name exists: skip the source, overwrite the\n"
     "file, or number the new name \"name (1).ext\". A source is\n"
     "never replaced, nor the output of another source of the run:\n"
     "such a source is skipped (numbered with \"number\")",
     nullptr, ConflictWords},
    {"no-verify", 0, nullptr,
     "do not decode each output to compare it with its source (by\n"
     "default, and with the setting VerifyOutputs, an output whose\n"
     "length differs, or a lossless output whose audio differs,\n"
     "fails its file and is removed)"},
    {"delete-sources", 0, nullptr,
     "delete each source whose output was written and verified (not\n"
     "with --no-verify; only with this option, whatever the setting\n"
     "DeleteSourceFiles says)"},
    {"jobs", 'j', "N",
     "convert N files at once, each with its own encoder process\n"
     "(by default the setting Jobs; its 0 means one per processor\n"
     "the program may use); more than four per processor, or 64,\n"
     "is capped"},
    {"keep-structure", 0, nullptr,
     "outputs of the files found in a folder go into the same\n"
     "sub-folders below the output folder (A/x/y.flac given as A\n"
     "becomes OUT/x/y.mp3); files given by themselves go into the\n"
     "output folder (setting KeepFolderStructure)"},
    {"no-keep-structure", 0, nullptr, "all outputs straight into the output folder"},
    {"name", 0, "PATTERN",
     "output names from the source's tags, such as\n"
     "\"{albumartist}/{album}/{track:02} - {title}\" (setting\n"
     "OutputNamePattern; --name \"\" uses the source's name). Fields:\n"
     "{artist} {albumartist} {album} {title} {track} {disc} {year}\n"
     "{genre} {filename}; {track:NN} and {disc:NN} pad with zeros.\n"
     "Characters file systems refuse become \"_\", a missing tag\n"
     "\"Unknown Artist\", \"Unknown Album\", \"Unknown Title\", \"00\", ..."},
    {"json", 0, nullptr,
     "one JSON object per line for each file as it ends, then a\n"
     "summary object (nothing else on standard output)"},
    {"cancel-discards", 0, nullptr,
     "Ctrl+C or a polite kill keeps nothing of the run (by default\n"
     "the files converted before it are kept, with their tags; only\n"
     "the files in progress are discarded)"},
    {"dry-run", 'n', nullptr,
     "show the plan and change nothing: for each source its output\n"
     "name, the decision on an existing name and the exact command\n"
     "(as shell words) that will run"},
    {"quiet", 'q', nullptr,
     "no progress line and no closing lines on standard output\n"
     "(errors and warnings still go to standard error)"},
    {"verbose", 'v', nullptr,
     "one line for each file converted (source -> output) and the\n"
     "detailed run log"},
    {"null", '0', nullptr, "the names read from standard input (\"-\") end with NUL bytes"},
    {"help", 'h', nullptr, "show this help"},
    {"mode", 0, "cbr|vbr", "MP3, WMA: constant or variable bit rate",
     "Format options (each is refused for a format it does not apply to):", ModeWords},
    {"bitrate", 0, "KBPS",
     "MP3: 96, 128, 160, 192, 256 or 320 (implies cbr);\n"
     "WMA: the constant bit rate, 32-320 (implies cbr)"},
    {"vbr-range", 0, "R", "MP3: 96-128, 128-160, 160-192, 192-256 or 256-320 (implies vbr)"},
    {"quality", 0, "N",
     "Ogg Vorbis 0-10; AAC, MP4, M4A 0-10 (about 30 to 305 kbps);\n"
     "WMA: the variable-rate quality number (implies vbr)"},
    {"profile", 0, "P",
     "MPC: thumb, radio, standard, extreme, insane (or 0-4);\n"
     "WAVPack: fast or high (or 0-1)",
     nullptr, ProfileWords},
    {"compression", 0, "N", "FLAC: 0-8"},
    {"custom", 0, "ARGS",
     "MP3, FLAC, Ogg Vorbis, MPC, WAVPack, AAC, MP4, M4A: your own\n"
     "encoder arguments in place of the quality switches. They are\n"
     "split into words as a shell would (quotes, backslashes) but\n"
     "never expanded. The program adds the output name and, for\n"
     "FLAC and Ogg Vorbis, the output switch; for MPC and WAVPack\n"
     "your text must name standard input (\"-\"), for AAC, MP4 and M4A\n"
     "it must end with the output switch (\"-o\"). An empty text\n"
     "returns to the quality settings."},
    {"gain", 0, "G",
     "MP3, Ogg Vorbis, WAVPack: off, track or album;\n"
     "FLAC: off or on (replay gain per track);\n"
     "every format: loudness (EBU R128 measured while converting,\n"
     "written as ReplayGain 2.0 track and album tags; no gain tool\n"
     "runs; Wave files cannot hold the values). Without --gain the\n"
     "setting LoudnessGain decides.",
     nullptr, GainWords},
    {"frequency", 0, "HZ", "WMA: 44100 or 48000"},
    {"channels", 0, "C", "WMA: 2, 5.1 or 7.1"},
};

} // namespace

// Stands outside the unnamed namespaces because other sources refer to it. A const object at
// namespace scope is normally local to its file; the extern declaration in Commands.h is what
// gives this one external linkage.
const TCommandLine kConvertCommandLine = {
    "convert",
    "--to FORMAT [--out DIR | --beside]\n"
    "[--on-conflict skip|overwrite|number] [FORMAT OPTIONS]\n"
    "[--no-verify] [--delete-sources] [--jobs N] [--keep-structure]\n"
    "[--name PATTERN] [--json] [--cancel-discards] [--dry-run] [-q|-v]\n"
    "FILES|FOLDERS...|-",
    "Converts audio files into one output format. Folders are searched with all their\n"
    "subfolders for the file types of the setting AddFolderFormats (letter case does not\n"
    "matter). \"-\" reads the names of files and folders from standard input, one per\n"
    "line (with -0, separated by NUL bytes). Every option not given takes the value the\n"
    "program keeps in its settings, as the graphical user interface does; nothing given\n"
    "here is saved. On success the last line says where the outputs went.\n"
    "\n",
    kConvertOptions,
    "0 when every file was converted (skipped files do not count), 1 when\n"
    "a file failed or could not be read, 2 for a usage error, 130 after Ctrl+C,\n"
    "143 when ended by kill (the files converted before it are kept).\n",
};

namespace {

// The command line as typed, before any setting is looked at. An empty optional means "not given",
// which lets the stored setting stand; a plain bool is enough where no third state is needed.
struct TOptions {
    // Still raw text here. Convert checks each value later, after --help had its chance, so a bad
    // format name does not keep the help from being shown.
    std::optional<std::string> To, Out, OnConflict, Jobs;
    bool Beside = false, DryRun = false, Help = false, NoVerify = false, DeleteSources = false;
    bool Quiet = false, Verbose = false, NulSeparated = false, CancelDiscards = false;
    // Three states: true for --keep-structure, false for --no-keep-structure, unset to leave the
    // setting KeepFolderStructure alone.
    std::optional<bool> KeepStructure;
    // Unset and empty differ: unset keeps the pattern of the settings, while an empty text
    // replaces it and so turns naming by tags off.
    std::optional<std::string> NamePattern;
    bool Json = false;
    // One value per name, so an option repeated on the command line keeps its last value.
    std::map<std::string, std::string> Format; // format option name without "--" -> value
    std::vector<std::string> Inputs;
};

// Must name each format option of the table above. One left out would parse without complaint and
// then be dropped in ParseArgs, because only names found here reach TFormatOptions and its check
// for options that do not apply.
const std::set<std::string> kFormatOptions = {"mode",      "bitrate",     "vbr-range", "quality",
                                              "profile",   "compression", "custom",    "gain",
                                              "frequency", "channels"};

// Turns the generic parse result into TOptions by looking up each long name. Apart from --quiet
// with --verbose, contradictions between options are left to Convert.
TOptions ParseArgs(const std::vector<std::string>& args) {
    const TParsedArgs a = ParseCommandLine(args, kConvertOptions);
    TOptions o;
    o.Help = a.Has("help");
    o.DryRun = a.Has("dry-run");
    o.NoVerify = a.Has("no-verify");
    o.DeleteSources = a.Has("delete-sources");
    o.Beside = a.Has("beside");
    o.Json = a.Has("json");
    o.Quiet = a.Has("quiet");
    o.Verbose = a.Has("verbose");
    o.NulSeparated = a.Has("null");
    o.CancelDiscards = a.Has("cancel-discards");
    o.To = a.Value("to");
    o.Out = a.Value("out");
    o.OnConflict = a.Value("on-conflict");
    o.Jobs = a.Value("jobs");
    o.NamePattern = a.Value("name");
    // Walked in sequence rather than looked up by name, so that the later of --keep-structure and
    // --no-keep-structure wins, and a later format option replaces an earlier one of the same
    // name.
    for (const auto& g : a.Given) {
        const std::string name = g.Option->Long;
        if (name == "keep-structure" || name == "no-keep-structure")
            o.KeepStructure = name == "keep-structure";
        else if (kFormatOptions.count(name))
            o.Format[name] = g.Value;
    }
    // Thrown before Convert looks at Help, so this pair is a usage error even together with
    // --help.
    if (o.Quiet && o.Verbose) throw TUsageError("--quiet and --verbose exclude each other");
    o.Inputs = a.Operands;
    return o;
}

// What a shell completes after --to: every name of one word that --to takes.
std::vector<std::string> FormatWords() {
    std::vector<std::string> words;
    for (const auto& f : EncoderFormats()) {
        // A name with a space would not complete as one word, so such a format is offered by its
        // short names only: "ogg" rather than "Ogg Vorbis".
        if (std::string_view(f.Name).find(' ') == std::string_view::npos)
            words.push_back(text::LowerAscii(f.Name));
        // Unused places in ShortNames are null and must be passed over.
        for (const char* other : f.ShortNames)
            if (other) words.push_back(other);
    }
    // std::unique drops only equal neighbours, so the sort has to come first. Duplicates arise
    // when a short name equals the lower-case form of a full name.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// Accepts the full name or a short name in any letter case. Only the user's text and the full
// names are lowered, so short names must be stored in lower case to match: "OGG" becomes "ogg" and
// is then compared as it is.
TEncoderMode ParseFormat(const std::string& text) {
    const std::string t = text::LowerAscii(text);
    std::string names;
    for (const auto& f : EncoderFormats()) {
        if (t == text::LowerAscii(f.Name)) return f.Mode;
        for (const char* other : f.ShortNames)
            if (other && t == other) return f.Mode;
        // Collected along the way for the error message. The list is complete whenever the throw
        // is reached, since that takes a full pass without a match.
        names += (names.empty() ? "" : ", ") + std::string(f.Name);
    }
    throw TUsageError("unknown output format '" + text + "' (" + names + ")");
}

// Parses the whole text as one number within low to high, both included. For "12x" std::stoi
// yields 12 but uses only two of three characters, so the length comparison refuses it.
int ParseInt(const std::string& option, const std::string& text, int low, int high) {
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        // std::stoi throws for text without a number, for an empty text and for a value too large
        // for int. A count of zero sends them all to the usage error below.
        used = 0;
    }
    if (used == 0 || used != text.size() || v < low || v > high)
        throw TUsageError("--" + option + " needs a whole number from " + std::to_string(low) +
                          " to " + std::to_string(high) + ", not '" + text + "'");
    return v;
}

// --jobs N: at least one; more than the machine can use is capped, with a note.
int ParseJobs(const std::string& text) {
    // Only digits pass, so a sign, a blank or a decimal point is refused here and std::stoi below
    // cannot meet text it would not understand.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw TUsageError("--jobs needs a whole number of files to convert at once, not '" + text +
                          "'");
    // Leading zeros are left out of the length test below, so "00000008" counts as one digit and
    // means 8. When no other digit exists the number is zero, which is refused.
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string::npos)
        throw TUsageError("--jobs needs at least 1 (leave it out to take the setting Jobs)");
    // With more than six digits left the text is not converted at all, as std::stoi would throw on
    // a number beyond int. It becomes cap + 1, enough to reach the note: "99999999" has eight
    // digits and ends as cap, while "0012" is converted as "12".
    const int cap = MaxJobs();
    // Longer than the cap's digits: above it, however large.
    const int wanted = text.size() - first > 6 ? cap + 1 : std::stoi(text.substr(first));
    if (wanted <= cap) return wanted;
    std::fprintf(stderr,
                 "zelvic convert: note: --jobs %s is more than this machine can use; %d "
                 "files are converted at once\n",
                 text.c_str(), cap);
    return cap;
}

// The index of text among choices (any letter case), else a whole number in range.
int ParseChoice(const std::string& option, const std::string& text,
                const std::vector<std::string>& choices, bool numbersToo) {
    // Only the user's text is lowered, so choices must be in lower case. The order of choices
    // carries meaning, because callers use the index as a value: with thumb, radio, standard, the
    // word "Standard" gives 2.
    for (std::size_t k = 0; k < choices.size(); ++k)
        if (text::LowerAscii(text) == choices[k]) return static_cast<int>(k);
    // Where numbers are allowed, a text of digits is the index itself, so "2" equals the third
    // word. ParseInt then reports one out of range; other text falls through to the message that
    // lists the words.
    if (numbersToo && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return ParseInt(option, text, 0, static_cast<int>(choices.size()) - 1);
    std::string list;
    for (const auto& c : choices)
        list += (list.empty() ? "" : ", ") + c;
    throw TUsageError("--" + option + " takes one of " + list + ", not '" + text + "'");
}

// The format options of one command line, taken one by one; what is left at
// the end does not apply to the chosen format. Only the options the format lists
// can be taken, with the ranges and choices it gives them.
class TFormatOptions {
  public:
    // Both arguments are kept by reference and must outlive this object.
    TFormatOptions(const TOptions& o, const TEncoderFormat& format)
        : FOptions(o), FFormat(format) {}

    // Null means either that the format has no such option or that it was not given. In the first
    // case the name is not marked as used, which is how RefuseTheRest finds it later. The pointer
    // leads into the map of TOptions and holds only as long as that map does.
    const std::string* Take(const char* name) {
        if (!FindFormatOption(FFormat, name)) return nullptr;
        const auto it = FOptions.Format.find(name);
        if (it == FOptions.Format.end()) return nullptr;
        FUsed.insert(name);
        return &it->second;
    }
    // A whole number in the option's range, or the index of one of its choices.
    std::optional<int> TakeNumber(const char* name) {
        const auto* v = Take(name);
        if (!v) return std::nullopt;
        // The lookup cannot come back null here: Take returned a value, and it does so only after
        // finding the same row.
        const TFormatOption& o = *FindFormatOption(FFormat, name);
        if (!o.Choices) return ParseInt(name, *v, o.Low, o.High);
        // The pair of pointers builds a vector from the row's array. The result is a position in
        // that array, so the order of the row's choices fixes what the number means to its setter.
        return ParseChoice(name, *v, {o.Choices, o.Choices + o.ChoiceCount}, o.NumbersToo);
    }
    // --mode comes first: the options of one rate mode must agree with it.
    void SetRateMode(bool cbr) { FCbr = cbr; }
    // The first option that depends on a rate mode sets it, and later ones must agree. With
    // --bitrate and --vbr-range both given, whichever row comes second in the format's table is
    // refused, whatever the order on the command line.
    void RequireRateMode(bool cbr, const char* by) {
        if (FCbr && *FCbr != cbr)
            throw TUsageError(std::string("--") + by + " needs --mode " + (cbr ? "cbr" : "vbr"));
        FCbr = cbr;
    }
    // Leaves the flag as the settings had it when neither --mode nor an option that implies a mode
    // was given.
    void ApplyRateMode(bool& cbr) const {
        if (FCbr) cbr = *FCbr;
    }
    // Set when --gain chose for or against measuring the loudness.
    std::optional<bool> Loudness;
    // To be called after each row of the format had its turn; earlier it would refuse options that
    // are merely not taken yet. It reports one option, the first in alphabetical order.
    void RefuseTheRest(const std::string& formatName) const {
        for (const auto& [name, value] : FOptions.Format)
            if (!FUsed.count(name))
                throw TUsageError("--" + name + " does not apply to " + formatName);
    }

  private:
    const TOptions& FOptions;
    const TEncoderFormat& FFormat;
    std::set<std::string> FUsed;
    // Unset until --mode or an option bound to one mode decides; true means constant bit rate.
    std::optional<bool> FCbr;
};

// Applies the format options to the settings of the chosen format, each where its
// row puts it; the loudness choice of --gain, when it made one.
std::optional<bool> ApplyFormatOptions(const TOptions& o, TEncoderMode mode, TEncoderSettings& s) {
    // The mode comes from ParseFormat, which returns only modes of rows in EncoderFormats(), so a
    // row is expected to exist.
    const TEncoderFormat& format = *FindEncoderFormat(mode);
    TFormatOptions f(o, format);
    // Gives access to the constant-rate flag inside the settings for formats that have one. It is
    // kept for the end, when the options have settled the mode.
    bool& (*rateFlag)(TEncoderSettings&) = nullptr;
    // Row order matters: the --mode row must come before rows with NeedsRate. SetRateMode
    // overwrites without checking, so a later --mode would silently replace a mode that another
    // option had already implied.
    for (const TFormatOption& option : format.Options) {
        if (!option.Name) continue;
        if (option.SetText) {
            if (const auto* v = f.Take(option.Name)) option.SetText(s, *v);
            continue;
        }
        // Remembered even when --mode itself was not given, since --bitrate alone must still be
        // able to switch the flag.
        if (option.ConstantRate) rateFlag = option.ConstantRate;
        const auto v = f.TakeNumber(option.Name);
        if (!v) continue;
        // Index 1 of the row's choices stands for constant rate. The order of ModeWords, where
        // "cbr" comes first, has no bearing on this.
        if (option.ConstantRate) f.SetRateMode(*v == 1);
        // A positive NeedsRate asks for constant and a negative one for variable rate; zero ties
        // the option to neither.
        if (option.NeedsRate) f.RequireRateMode(option.NeedsRate > 0, option.Name);
        // Any --gain value makes a choice: "loudness" gives true, and words such as "off" or
        // "track" give false, which later overrides the setting LoudnessGain. Without --gain the
        // result stays unset.
        if (std::string_view(option.Name) == "gain")
            f.Loudness = std::string_view(option.Choices[*v]) == "loudness";
        if (option.SetNumber) option.SetNumber(s, *v);
    }
    // Written after the loop because an option further down the table may have implied the mode.
    if (rateFlag) f.ApplyRateMode(rateFlag(s));
    f.RefuseTheRest(format.Name);
    return f.Loudness;
}

// Absolute and tidy, without resolving links: the name the user meant.
std::string AbsolutePath(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    std::string s = a.lexically_normal().string();
    // Normalising keeps a trailing slash, and parent_path() of "/m/out/" would then be "/m/out"
    // instead of "/m". The size test leaves the root "/" intact.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// An input that cannot be used: its absolute path and why.
struct TUnusableInput {
    std::string Source, Reason;
};

// The files to convert: files as given (known audio types only), folders searched.
// An input that cannot be used is reported and left out.
std::vector<TUnusableInput> CollectInputs(const std::vector<std::string>& inputs,
                                          const std::string& masks, const std::string& audioMasks,
                                          const std::string& outFolder, TToolFileList& list) {
    // Kept parallel to inputs: the Index of a refused source selects from both, the name as typed
    // for the message and the absolute path for the caller.
    std::vector<std::string> paths;
    for (const auto& input : inputs)
        paths.push_back(AbsolutePath(input));
    std::vector<TUnusableInput> unusable;
    for (const auto& p : AddSources(paths, masks, audioMasks, outFolder, list)) {
        std::fprintf(stderr, "zelvic convert: %s: %s\n", inputs[p.Index].c_str(), p.Reason.c_str());
        unusable.push_back({paths[p.Index], p.Reason});
    }
    return unusable;
}

// Empty when folder can receive files, now or once it is created; else why not.
std::string OutputFolderProblem(const std::string& folder, bool& willCreate) {
    willCreate = false;
    fs::path p(folder);
    std::error_code ec;
    while (!fs::exists(p, ec)) {
        willCreate = true;
        // The root is its own parent, so without this stop the loop would not end if even the root
        // could not be seen.
        if (!p.has_relative_path()) break;
        p = p.parent_path();
    }
    if (!fs::is_directory(p, ec)) return "'" + p.string() + "' is not a folder";
    // Creating an entry in a folder takes both write and search permission on it.
    if (::access(p.c_str(), W_OK | X_OK) != 0) return "cannot write into '" + p.string() + "'";
    return {};
}

std::string PolicyName(TConflictPolicy p) {
    return p == cpOverwrite ? "overwrite" : p == cpAppendNumber ? "number" : "skip";
}

// The plan of one source as the dry run shows it.
struct TPlanEntry {
    TPlannedFile File;
    // This and Command stay empty for a source that is skipped. A converting source with an empty
    // Argv is one the program writes itself, without an encoder process.
    std::string TempName;
    TEncoderCommand Command;
};

// The engine's plan, with the temporary name and the command of each source that
// converts.
std::vector<TPlanEntry> BuildPlan(TToolFileList& list, const TEncodeParams& job,
                                  const std::string& workFolder) {
    std::vector<TPlanEntry> plan;
    const auto files = BuildConversionPlan(list, job);
    // The same index serves files and list, which relies on the plan having one entry per source
    // in list order.
    for (std::size_t i = 0; i < files.size(); ++i) {
        TPlanEntry p{files[i], {}, {}};
        if (p.File.Converts()) {
            p.TempName = NewTemporaryOutputName(workFolder, job.EncoderMode);
            // The item and the encoder command must carry the same temporary name, otherwise the
            // run would look for a file the encoder did not write.
            list.Item(i).OldFilename = p.TempName;
            p.Command = BuildEncoderCommand(job, p.TempName);
        }
        plan.push_back(std::move(p));
    }
    return plan;
}

// Every folder the plan writes into must take files, beside the sources too;
// false (each folder named) when one cannot.
bool OutputFoldersWritable(const std::vector<TPlanEntry>& plan) {
    // A set, so that a folder shared by many outputs is tested and reported once. Kept sub-folders
    // and name patterns can spread the outputs over several folders.
    std::set<std::string> folders;
    for (const auto& p : plan)
        if (p.File.Converts()) folders.insert(fs::path(p.File.FinalName).parent_path().string());
    bool ok = true;
    for (const auto& folder : folders) {
        bool willCreate = false;
        // The loop goes on after a problem so that the user sees each unusable folder in one go.
        if (const auto why = OutputFolderProblem(folder, willCreate); !why.empty()) {
            std::fprintf(stderr, "zelvic convert: output folder: %s\n", why.c_str());
            ok = false;
        }
    }
    return ok;
}

void PrintPlan(const std::vector<TPlanEntry>& plan, const TEncodeParams& job,
               const std::string& description, TConflictPolicy policy,
               const std::string& workFolder, bool willCreate, const TToolFileList& converting) {
    const auto* format = FindEncoderFormat(job.EncoderMode);
    std::size_t count = 0;
    // Converts() adds 0 or 1 per entry, so three sources with one skipped print as "2 of 3".
    for (const auto& p : plan)
        count += p.File.Converts();
    std::printf("Plan: %zu of %zu files to %s (%s)\n", count, plan.size(), format->Name,
                description.c_str());
    // An empty CustomFolder is the job's way of saying that each output goes beside its source.
    if (job.CustomFolder.empty())
        std::printf("Output folder: beside each source\n");
    else
        std::printf("Output folder: %s%s\n", job.CustomFolder.c_str(),
                    willCreate ? " (created when the run starts)" : "");
    std::printf("On conflict: %s\n", PolicyName(policy).c_str());
    std::printf("Work folder: %s (new for every run)\n", workFolder.c_str());
    for (const auto& p : plan) {
        std::printf("\n%s\n", p.File.Source.c_str());
        std::printf("  output:   %s\n", p.File.FinalName.c_str());
        std::printf("  decision: %s\n", PlanDecisionText(p.File.Decision).c_str());
        if (!p.File.Converts()) continue;
        if (p.Command.Argv.empty())
            std::printf("  encoder:  written by the program itself to %s\n", p.TempName.c_str());
        else
            std::printf("  argv:     %s\n", JoinShellWords(p.Command.Argv).c_str());
    }
    if (job.LoudnessGain)
        std::printf("\nGain step (loudness): EBU R128 measured while each file is encoded;"
                    " ReplayGain 2.0 track and album tags\n");
    // Built from the converting files rather than the whole list, so a skipped source is not shown
    // as part of the gain step.
    const TGainStep gain = BuildGainStep(job, converting);
    if (gain.Runs && !gain.Commands.empty()) {
        std::printf("\nGain step (%s):\n", gain.IsTrackGain ? "track" : "album");
        for (const auto& c : gain.Commands) {
            if (c.Argv.empty()) // album mode: the files exist only once encoded
                std::printf("  command:  %s (the wildcard stands for the files themselves;"
                            " no shell expands it)\n",
                            c.Display.c_str());
            else
                std::printf("  argv:     %s\n", JoinShellWords(c.Argv).c_str());
        }
    }
}

// The executables the job will start that are not there.
std::vector<std::string> MissingTools(const std::vector<TPlanEntry>& plan,
                                      const TEncodeParams& job) {
    // The sets keep the result free of duplicates and in a steady order for the messages.
    std::set<std::string> missing, checked;
    auto check = [&](const std::string& exe) {
        // Every file of a job runs the same encoder: look at it once.
        if (!exe.empty() && checked.insert(exe).second && !IsExecutableFile(exe))
            missing.insert(exe);
    };
    for (const auto& p : plan)
        if (p.File.Converts() && !p.Command.Argv.empty()) check(p.Command.Argv[0]);
    // The gain tool is no part of any file's command and needs its own look; an empty path is
    // ignored by check.
    check(GainToolPath(job));
    return {missing.begin(), missing.end()};
}

// "lame not found (Debian package lame)".
std::string MissingToolText(const std::string& exe) {
    const std::string name = fs::path(exe).filename().string();
    std::string package;
    // Only the file name is compared, so "/usr/bin/lame" matches "lame". If no row matches, or it
    // has no package, the text says that the tool is built with the program.
    for (const auto& t : EncoderTools())
        if (name == t.FileName) package = t.Package;
    return name + " not found" +
           (package.empty() ? " (built with the program into Encoders/)"
                            : " (Debian package " + package + ")");
}

// --keep-structure and --name over the settings KeepFolderStructure and
// OutputNamePattern; a pattern that cannot be used is a usage error.
void ApplyNamingOptions(const TOptions& o, TEncodeParams& job) {
    // Has to run before BuildPlan, because both values shape the output names.
    if (o.KeepStructure) job.KeepStructure = *o.KeepStructure;
    if (o.NamePattern) job.NamePattern = *o.NamePattern;
    // No pattern, from the settings or from --name "", means the source's own name, so there is
    // nothing to check.
    if (job.NamePattern.empty()) return;
    // A pattern from the settings is checked as well, and the prefix tells the user which of the
    // two to correct.
    if (const auto why = NamePatternProblem(job.NamePattern); !why.empty())
        throw TUsageError((o.NamePattern ? "--name: " : "setting OutputNamePattern: ") + why);
}

// Runs in stages: parse and check the options, lay them over a copy of the settings, collect the
// sources, build the job and its plan, then either print the plan or run it. Mistakes in the
// command line leave as TUsageError, while problems with files, folders or tools are printed and
// return 1. Up to the dry-run test both paths share the same steps, so the plan shown comes from
// the same job a real run would use.
int Convert(const std::vector<std::string>& args) {
    const TOptions o = ParseArgs(args);
    if (o.Help) {
        std::fputs(HelpText(kConvertCommandLine).c_str(), stdout);
        return 0;
    }
    // Comes after the help, so "--help -" does not wait for standard input.
    const std::vector<std::string> inputs = ExpandStdinOperand(o.Inputs, o.NulSeparated);
    if (!o.To) throw TUsageError("--to FORMAT is required");
    const TEncoderMode mode = ParseFormat(*o.To);
    if (o.Out && o.Beside) throw TUsageError("--out and --beside exclude each other");
    // 0: not given, the setting decides.
    const int jobs = o.Jobs ? ParseJobs(*o.Jobs) : 0;
    if (o.Json && o.DryRun) throw TUsageError("--json and --dry-run exclude each other");

    TACGlobal& g = ACGlobal();
    // A local copy; the options change only this, which is why nothing given on the command line
    // is saved.
    TEncoderSettings settings = LoadEncoderSettings(g.Reg());
    const std::optional<bool> loudness = ApplyFormatOptions(o, mode, settings);
    TConflictPolicy policy = settings.Conflict;
    // The index is cast straight to TConflictPolicy, so the words must stand in the order of its
    // enumerators. Reordering them to match ConflictWords would swap policies.
    if (o.OnConflict)
        policy = static_cast<TConflictPolicy>(
            ParseChoice("on-conflict", *o.OnConflict, {"overwrite", "skip", "number"}, false));

    // Stays empty when outputs go beside their sources, through --beside or the setting; --out
    // beats the setting. Later steps test for empty rather than for the options.
    std::string outFolder;
    if (o.Out)
        outFolder = AbsolutePath(*o.Out);
    else if (!o.Beside && !settings.OutputToSameFolder)
        outFolder = AbsolutePath(settings.SaveToFolder);
    if (o.Out && o.Out->empty()) throw TUsageError("--out needs a folder");
    if (inputs.empty()) throw TUsageError("no files or folders to convert");
    bool willCreate = false;
    // A folder that cannot take the outputs fails the run (it is not a mistake in
    // the command line), before any work is done.
    if (!outFolder.empty()) {
        if (const auto why = OutputFolderProblem(outFolder, willCreate); !why.empty()) {
            std::fprintf(stderr, "zelvic convert: output folder: %s\n", why.c_str());
            return 1;
        }
    }

    TToolFileList list;
    const auto unusable = CollectInputs(inputs, settings.AddFolderFormats,
                                        g.Session().AllAudioFilesFilter(), outFolder, list);
    // Each unusable input fails the run, after the others converted; --json names it too.
    const auto reportUnusable = [&](TConvertJsonReport* json, int status) {
        // Meant to be called once per run, as each call writes the unusable inputs again. It
        // raises a status of 0 to 1 if there were any and leaves other values alone.
        if (json)
            for (const auto& u : unusable)
                json->Unusable(u.Source, u.Reason);
        return status == 0 && !unusable.empty() ? 1 : status;
    };
    // Two cases: nothing was found, which is a usage error, or each input was refused, which
    // CollectInputs has already printed. In the second case --json still gets its objects and a
    // summary.
    if (list.Count() == 0) {
        if (unusable.empty()) throw TUsageError("no audio files found");
        if (!o.Json || o.DryRun) return 1;
        TConvertJsonReport json(stdout);
        const int status = reportUnusable(&json, 1);
        json.Summary(false);
        return status;
    }
    if (o.Verbose) g.Logger().SetDetailed(true);

    // getenv returns null when PATH is not set, and a std::string must not be built from null.
    const char* pathEnv = std::getenv("PATH");
    TEncodeParams job = BuildEncodeParams(settings, mode, outFolder, policy, &list,
                                          g.GetEncoderPaths(), pathEnv ? pathEnv : "");
    if (const auto why = CheckCustomArguments(job); !why.empty()) throw TUsageError(why);
    // Comes before the command-line overrides below; in the other order the stored settings would
    // replace them.
    ApplyRunSettings(g.Reg(), job);
    if (o.NoVerify) job.VerifyOutputs = false;
    if (loudness) job.LoudnessGain = *loudness;
    if (job.LoudnessGain && !FindEncoderFormat(mode)->HoldsReplayGain)
        std::fprintf(stderr, "zelvic convert: warning: Wave files hold no ReplayGain values; "
                             "the loudness is measured and logged only\n");
    // Assigned without a condition, so a setting that asks for deleting sources has no effect
    // here; only the option counts.
    job.DeleteSourceFile = o.DeleteSources;
    if (jobs > 0) job.Jobs = jobs;
    ApplyNamingOptions(o, job);

    const std::string workFolder = NewWorkFolderName(g.GetTempPath());
    const auto plan = BuildPlan(list, job, workFolder);
    TToolFileList converting;
    // BuildPlan must be done by now, because the items need the temporary names it stored in list.
    // The gain step and the run work from this second list.
    converting.CopyFromWithSkipCheck(list);

    // Worked out for both paths: a missing tool ends a real run before anything is written, but is
    // only a warning in a dry run.
    const auto missing = MissingTools(plan, job);
    if (!o.DryRun) {
        if (!missing.empty()) {
            for (const auto& exe : missing)
                std::fprintf(stderr, "zelvic convert: %s\n", MissingToolText(exe).c_str());
            return 1;
        }
        // Goes further than the earlier check of outFolder, as it covers the folders the plan
        // really writes to, also those beside the sources.
        if (!OutputFoldersWritable(plan)) return 1;
        std::optional<TConvertJsonReport> json;
        if (o.Json) json.emplace(stdout);
        TConvertJsonReport* const jsonReport = json ? &*json : nullptr;
        // Kept for the end: the usable files are still converted, and this 1 is returned only if
        // the run itself gives 0.
        const int inputsStatus = reportUnusable(jsonReport, 0);
        for (const auto& p : plan)
            if (!p.File.Converts()) {
                std::fprintf(stderr, "zelvic convert: skipped (%s): %s\n",
                             PlanSkipReason(p.File.Decision).c_str(), p.File.Source.c_str());
                if (json) json->Skipped(p.File.Source, PlanSkipReason(p.File.Decision));
            }
        // With nothing left to convert the command ends before the output folder is created.
        // Skipped files are no failure, so the status depends on the unusable inputs alone.
        if (converting.Count() == 0) {
            if (json) json->Summary(false);
            return inputsStatus;
        }
        std::string createdTop;
        if (!outFolder.empty()) {
            // Must be asked before create_directories, after which no level is missing. It lets
            // the cleanup after the run tell new folders from those that were there before.
            createdTop = FirstMissingLevel(outFolder);
            std::error_code ec;
            fs::create_directories(outFolder, ec);
            if (ec) {
                std::fprintf(stderr, "zelvic convert: output folder: cannot create '%s': %s\n",
                             outFolder.c_str(), ec.message().c_str());
                return 1;
            }
        }
        // The job pointed at the full list while the plan was built; the run must see only the
        // files that convert.
        job.FileList = &converting;
        TRunReporting reporting{{}, o.Quiet, o.Verbose, o.CancelDiscards, {}};
        if (json) {
            std::vector<std::string> sources;
            // Taken from the list the run uses, so that the names given to the hook belong to its
            // files and not to skipped ones.
            converting.GetFileList(sources);
            reporting.FileDone = json->FileHook(std::move(sources));
            // Set whatever --quiet and --verbose say, since any other line on standard output
            // would break the one-object-per-line form.
            reporting.QuietStdout = true; // the JSON lines only
            reporting.Verbose = false;
            // The lambda refers to json and does not own it, so json must live until RunConversion
            // returns, as it does in this scope.
            reporting.Warning = [&](const std::string& warning) { json->Warning(warning); };
        }
        const int status = RunConversion(job, EncodeFoldersFromContext(), reporting);
        // A status above 128 means ended by a signal, by the usual rule of 128 plus its number:
        // 130 for Ctrl+C (2) and 143 for a polite kill (15). A failed file gives 1 and does not
        // count as that.
        if (json) json->Summary(status > 128);
        // Runs whatever the status was, so a run that left no output does not leave its new
        // folders behind. With outputs beside the sources both names are empty.
        RemoveEmptyFoldersUpTo(outFolder, createdTop);
        // The status of the run goes first, so 130 or 143 is not hidden by the 1 for an unusable
        // input.
        return status == 0 ? inputsStatus : status;
    }
    PrintPlan(plan, job, Description(settings, mode), policy, workFolder, willCreate, converting);
    for (const auto& exe : missing)
        std::fprintf(stderr, "zelvic: warning: %s\n", MissingToolText(exe).c_str());
    return 0;
}

} // namespace

// The only place where a usage error becomes exit status 2, so the functions above can throw from
// any depth. Other exceptions are not caught here and go on to the caller.
int RunConvertCommand(std::vector<std::string> args) {
    try {
        return Convert(args);
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "zelvic convert: %s\n", e.what());
        return 2;
    }
}

} // namespace zelvic::cli
