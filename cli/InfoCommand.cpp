// zelvic info FILE... [--json]: what the audio file object knows about files.
#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/Messages.h"
#include "cli/OptionTable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zelvic::cli {

namespace {

// Written as "schema" ahead of the files, so a script can check it before it reads the rest.
constexpr int kSchemaVersion = 1;

// Details a field does not have are left out rather than written as null, so a reader must expect
// any member but "key" to be absent.
void WriteField(TJsonWriter& w, const TTagFieldInfo& f) {
    w.BeginObject();
    w.Member("key", f.Key);
    if (f.Description) w.Member("description", *f.Description);
    if (f.Language) w.Member("language", *f.Language);
    if (f.Owner) w.Member("owner", *f.Owner);
    if (f.Content) w.Member("content", *f.Content);
    if (f.Number) w.Member("number", *f.Number);
    if (f.Rating) w.Member("rating", *f.Rating);
    if (f.MIMEType) w.Member("mimeType", *f.MIMEType);
    if (f.PictureType) w.Member("pictureType", *f.PictureType);
    if (f.ByteSize) w.Member("byteSize", *f.ByteSize);
    if (f.DataType) w.Member("dataType", *f.DataType);
    w.EndObject();
}

// Needs an f that has loaded without error, and a writer standing inside the "files" array that
// RunInfoCommand opened.
void WriteFileObject(TJsonWriter& w, const std::string& name, const TQFDAudioFile& f) {
    const TQFDAbstractFile& s = f.ActiveFileClass();
    w.BeginObject();
    w.Member("file", name);
    w.Member("ok", true);
    w.Member("container", FileTypeName(f.ActiveFileType()));
    w.Key("stream");
    w.BeginObject();
    // Separate from "ok" above, which says only that the file could be read: a readable file of an
    // unknown kind has ok true and recognised false, and the other members are still written.
    w.Member("recognised", s.Exists() && !f.IsUnknownFile());
    w.Member("type", s.FileType());
    w.Member("format", s.Version());
    w.Member("profile", s.ProfileName());
    // Numbers go out bare, in the units that PrintText names: seconds here, then kbit/s and Hz.
    w.Member("length", s.Duration());
    w.Member("bitrate", s.Bitrate());
    w.Member("sampleRate", s.SampleRate());
    w.Member("channels", s.Channels());
    w.Member("vbr", s.IsVBR());
    w.Member("fileSize", s.FileSize());
    w.Member("audioStart", f.AudioStartPosition());
    w.Member("audioEnd", f.AudioEndPosition());
    w.EndObject();
    w.Key("properties");
    w.BeginObject();
    // The first value present decides the JSON type, text before whole number before real; a
    // property with none of them is left out.
    for (const TPropertyInfo& p : DescribeProperties(f)) {
        if (p.Text)
            w.Member(p.Name, *p.Text);
        else if (p.Number)
            w.Member(p.Name, *p.Number);
        else if (p.Real)
            w.Member(p.Name, *p.Real);
    }
    w.EndObject();
    w.Key("tags");
    w.BeginArray();
    for (const TTagInfo& t : DescribeTags(f, true)) {
        w.BeginObject();
        w.Member("type", t.Name);
        w.Member("version", t.Version);
        w.Member("offset", t.Offset);
        w.Member("size", t.Size);
        w.Key("fields");
        w.BeginArray();
        for (const TTagFieldInfo& field : t.Fields)
            WriteField(w, field);
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// Multi-line contents are shown indented under their key.
std::string Indent(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Dropping the carriage return makes CRLF text behave like LF text, and keeps the cursor
        // from jumping back over the line on a terminal. "a\r\nb" comes out as "a", a line break,
        // eight spaces and "b".
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out += "        ";
    }
    return out;
}

// The readers' "N/A" in the user's words.
std::string Shown(const std::string& value, const char* missing = "not present") {
    return value == kNotAvailable || value.empty() ? missing : value;
}

// The text counterpart of WriteFileObject, drawing on the same DescribeProperties and
// DescribeTags, so a new kind of value has to be added in both.
void PrintText(const std::string& name, const TQFDAudioFile& f) {
    const TQFDAbstractFile& s = f.ActiveFileClass();
    const bool recognised = s.Exists() && !f.IsUnknownFile();
    std::printf("%s\n", name.c_str());
    std::printf("  Container:    %s%s\n", FileTypeWords(f.ActiveFileType()),
                recognised ? "" : " (not recognised)");
    // The string from Shown() is a temporary that lives until printf returns, so its c_str() may
    // be used here but not kept.
    std::printf("  Format:       %s\n", recognised ? Shown(s.Version()).c_str() : "unknown");
    std::printf("  Profile:      %s\n", Shown(s.ProfileName()).c_str());
    std::printf("  Length:       %u s\n", s.Duration());
    std::printf("  Bit rate:     %u kbit/s%s\n", s.Bitrate(), s.IsVBR() ? " (VBR)" : "");
    std::printf("  Sample rate:  %u Hz\n", s.SampleRate());
    // printf cannot convert its arguments, so the casts make them the exact type that %llu reads.
    std::printf("  File size:    %llu bytes\n", static_cast<unsigned long long>(s.FileSize()));
    std::printf("  Audio:        bytes %llu to %llu\n",
                static_cast<unsigned long long>(f.AudioStartPosition()),
                static_cast<unsigned long long>(f.AudioEndPosition()));
    // Held in a variable so that the heading can be left out when there are no properties.
    const auto props = DescribeProperties(f);
    if (!props.empty()) std::printf("  Properties:\n");
    for (const TPropertyInfo& p : props) {
        // std::to_string writes a real number with six decimals, so 0.5 shows as 0.500000.
        std::string value = p.Text     ? *p.Text
                            : p.Number ? std::to_string(*p.Number)
                                       : std::to_string(*p.Real);
        // The name is printed by its length and need not end with a NUL.
        std::printf("    %.*s: %s\n", static_cast<int>(p.Name.size()), p.Name.data(),
                    Indent(value).c_str());
    }
    for (const TTagInfo& t : DescribeTags(f, true)) {
        // Vorbis comments, LIST INFO and ASF attributes have no version of their own.
        const std::string version = t.Version == kNotAvailable ? std::string() : " " + t.Version;
        std::printf("  %s%s (offset %lld, %lld bytes)\n", t.Name.c_str(), version.c_str(),
                    static_cast<long long>(t.Offset), static_cast<long long>(t.Size));
        for (const TTagFieldInfo& field : t.Fields) {
            // Qualifiers come before the colon and values after it: key "COMM" with description
            // "note" and content "hello" gives "COMM [note]: hello".
            std::string line = field.Key;
            if (field.DataType) line += " (" + *field.DataType + ")";
            if (field.Description) line += " [" + *field.Description + "]";
            if (field.Owner) line += " <" + *field.Owner + ">";
            line += ":";
            // A field with a MIME type is shown as a picture, for example "image/jpeg, type 3,
            // 51200 bytes"; other fields with a size show the size alone.
            if (field.MIMEType)
                line += " " + *field.MIMEType + ", type " + std::to_string(*field.PictureType) +
                        ", " + std::to_string(*field.ByteSize) + " bytes";
            else if (field.ByteSize)
                line += " " + std::to_string(*field.ByteSize) + " bytes";
            if (field.Content) line += " " + Indent(*field.Content);
            if (field.Number) line += " " + std::to_string(*field.Number);
            if (field.Rating) line += " rating " + std::to_string(*field.Rating);
            std::printf("    %s\n", line.c_str());
        }
    }
}

} // namespace

// The same table drives the parsing and, through kInfoCommandLine, the help text. A new option
// also needs a Has() call in RunInfoCommand to take effect.
const TOption kInfoOptions[] = {
    {"json", 0, nullptr, "print one JSON document instead of text"},
    {"null", '0', nullptr, "the names read from standard input (\"-\") end with NUL bytes"},
    {"help", 'h', nullptr, "show this help"},
};

// The last text promises the exit codes that RunInfoCommand returns, so the two have to change
// together.
const TCommandLine kInfoCommandLine = {
    "info",
    "[--json] FILE...|-",
    "Shows the stream properties, the common properties and every tag field of each\n"
    "file. \"-\" reads the names from standard input, one per line (with -0,\n"
    "NUL-separated).\n"
    "\n",
    kInfoOptions,
    "0 when every file could be read, 1 when one could not, 2 for a usage error.\n",
};

// Usage errors return 2 before anything goes to stdout. After that a file that fails only sets the
// status to 1, and the loop goes on to the next name.
int RunInfoCommand(std::vector<std::string> args) {
    bool json = false;
    std::vector<std::string> files;
    try {
        const TParsedArgs a = ParseCommandLine(args, kInfoOptions);
        // Tested before the operands are expanded, so --help needs no file and does not wait for
        // standard input.
        if (a.Has("help")) {
            std::fputs(HelpText(kInfoCommandLine).c_str(), stdout);
            return 0;
        }
        json = a.Has("json");
        // Inside the try block, so a TUsageError from the expansion is reported like one from the
        // parsing.
        files = ExpandStdinOperand(a.Operands, a.Has("null"));
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "zelvic info: %s (try --help)\n", e.what());
        return 2;
    }
    // Tested after the expansion, so what counts is the final list of names and not the operands
    // as typed.
    if (files.empty()) {
        std::fprintf(stderr, "Usage: zelvic info [--json] FILE...\n");
        return 2;
    }

    int status = 0;
    // Each result is out (and flushed) before the next file is tried, so that
    // nothing already known is lost to a file that fails or to an interruption, and
    // memory does not grow with the number of files.
    std::string text;
    // One writer serves all files: it appends to text and keeps track of the open array, while
    // flush empties text between files.
    TJsonWriter w(text);
    const auto flush = [&] {
        std::fwrite(text.data(), 1, text.size(), stdout);
        text.clear();
        std::fflush(stdout);
    };
    if (json) {
        // Opened here and closed after the loop, so a return from inside the loop would leave the
        // JSON document incomplete.
        w.BeginObject();
        w.Member("schema", kSchemaVersion);
        w.Key("files");
        w.BeginArray();
    }
    for (const std::string& name : files) {
        std::string error;
        // Whether the error is a text of the core that names the file itself.
        bool named = false;
        // A new object for each file, so nothing carries over from the one before. It is declared
        // outside the try block because the handler still asks it for LoadError().
        TQFDAudioFile f;
        try {
            // A load can fail in two ways, by returning false or by throwing; both end in a
            // non-empty error, which is the sign of failure from here on.
            if (!f.LoadFromFile(name))
                error = f.LoadError().empty() ? "cannot be opened" : f.LoadError();
        } catch (const std::exception& e) {
            // A missing file is reported by its cause; other failures by their text.
            error = f.LoadError();
            if (error.empty()) {
                error = OneLine(e.what());
                // If the exception says "cannot open a.mp3" and the name is "a.mp3", the stderr
                // line below leaves out its own "a.mp3: " prefix.
                named = error.find(name) != std::string::npos;
            }
        }
        if (!error.empty()) status = 1;
        if (json) {
            if (error.empty()) {
                WriteFileObject(w, name, f);
            } else {
                // In JSON mode a failure goes to stdout as an entry of the array, so the entries
                // still match the names in number and order.
                w.BeginObject();
                w.Member("file", name);
                w.Member("ok", false);
                w.Member("error", error);
                w.EndObject();
            }
            flush();
        } else if (!error.empty()) {
            // One line that names the file once.
            std::fprintf(stderr, "zelvic info: %s%s%s\n", named ? "" : name.c_str(),
                         named ? "" : ": ", error.c_str());
        } else {
            PrintText(name, f);
            std::fflush(stdout);
        }
    }
    if (json) {
        // Closes the array and then the outer object, the reverse of how they were opened; the
        // last flush sends out the ending, which no file's flush has covered.
        w.EndArray();
        w.EndObject();
        text += '\n';
        flush();
    }
    return status;
}

} // namespace zelvic::cli
