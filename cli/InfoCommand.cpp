// zelvic info FILE... [--json]: what the audio file object knows about files.
#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"
#include "cli/Commands.h"
#include "cli/Messages.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zelvic::cli {

namespace {

using nlohmann::ordered_json;

constexpr int kSchemaVersion = 1;

ordered_json FieldJson(const TTagFieldInfo& f) {
    ordered_json j;
    j["key"] = f.Key;
    if (f.Description) j["description"] = *f.Description;
    if (f.Language) j["language"] = *f.Language;
    if (f.Owner) j["owner"] = *f.Owner;
    if (f.Content) j["content"] = *f.Content;
    if (f.Number) j["number"] = *f.Number;
    if (f.Rating) j["rating"] = *f.Rating;
    if (f.MIMEType) j["mimeType"] = *f.MIMEType;
    if (f.PictureType) j["pictureType"] = *f.PictureType;
    if (f.ByteSize) j["byteSize"] = *f.ByteSize;
    if (f.DataType) j["dataType"] = *f.DataType;
    return j;
}

ordered_json FileJson(const std::string& name, const TQFDAudioFile& f) {
    const TQFDAbstractFile& s = f.ActiveFileClass();
    ordered_json j;
    j["file"] = name;
    j["ok"] = true;
    j["container"] = FileTypeName(f.ActiveFileType());
    j["stream"] = {
        {"recognised", s.Exists() && !f.IsUnknownFile()},
        {"type", s.FileType()},
        {"format", s.Version()},
        {"profile", s.ProfileName()},
        {"length", s.Duration()},
        {"bitrate", s.Bitrate()},
        {"sampleRate", s.SampleRate()},
        {"channels", s.Channels()},
        {"vbr", s.IsVBR()},
        {"fileSize", s.FileSize()},
        {"audioStart", f.AudioStartPosition()},
        {"audioEnd", f.AudioEndPosition()},
    };
    ordered_json props = ordered_json::object();
    for (const TPropertyInfo& p : DescribeProperties(f)) {
        if (p.Text)
            props[std::string(p.Name)] = *p.Text;
        else if (p.Number)
            props[std::string(p.Name)] = *p.Number;
        else if (p.Real)
            props[std::string(p.Name)] = *p.Real;
    }
    j["properties"] = props;
    ordered_json tags = ordered_json::array();
    for (const TTagInfo& t : DescribeTags(f)) {
        ordered_json tag{
            {"type", t.Name}, {"version", t.Version}, {"offset", t.Offset}, {"size", t.Size}};
        ordered_json fields = ordered_json::array();
        for (const TTagFieldInfo& field : t.Fields)
            fields.push_back(FieldJson(field));
        tag["fields"] = fields;
        tags.push_back(tag);
    }
    j["tags"] = tags;
    return j;
}

// Multi-line contents are shown indented under their key.
std::string Indent(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out += "        ";
    }
    return out;
}

void PrintText(const std::string& name, const TQFDAudioFile& f) {
    const TQFDAbstractFile& s = f.ActiveFileClass();
    std::printf("%s\n", name.c_str());
    std::printf("  Container:    %s%s\n", FileTypeName(f.ActiveFileType()),
                s.Exists() && !f.IsUnknownFile() ? "" : " (not recognised)");
    std::printf("  Format:       %s\n", s.Version().c_str());
    std::printf("  Profile:      %s\n", s.ProfileName().c_str());
    std::printf("  Length:       %u s\n", s.Duration());
    std::printf("  Bit rate:     %u kbit/s%s\n", s.Bitrate(), s.IsVBR() ? " (VBR)" : "");
    std::printf("  Sample rate:  %u Hz\n", s.SampleRate());
    std::printf("  File size:    %llu bytes\n", static_cast<unsigned long long>(s.FileSize()));
    std::printf("  Audio:        bytes %llu to %llu\n",
                static_cast<unsigned long long>(f.AudioStartPosition()),
                static_cast<unsigned long long>(f.AudioEndPosition()));
    const auto props = DescribeProperties(f);
    if (!props.empty()) std::printf("  Properties:\n");
    for (const TPropertyInfo& p : props) {
        std::string value = p.Text     ? *p.Text
                            : p.Number ? std::to_string(*p.Number)
                                       : std::to_string(*p.Real);
        std::printf("    %.*s: %s\n", static_cast<int>(p.Name.size()), p.Name.data(),
                    Indent(value).c_str());
    }
    for (const TTagInfo& t : DescribeTags(f)) {
        std::printf("  %s %s (offset %lld, %lld bytes)\n", t.Name.c_str(), t.Version.c_str(),
                    static_cast<long long>(t.Offset), static_cast<long long>(t.Size));
        for (const TTagFieldInfo& field : t.Fields) {
            std::string line = field.Key;
            if (field.DataType) line += " (" + *field.DataType + ")";
            if (field.Description) line += " [" + *field.Description + "]";
            if (field.Owner) line += " <" + *field.Owner + ">";
            line += ":";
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

int RunInfoCommand(std::vector<std::string> args) {
    bool json = false;
    std::vector<std::string> files;
    bool optionsDone = false;
    for (const std::string& a : args) {
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a == "--json") {
            json = true;
        } else if (!optionsDone && (a == "--help" || a == "-h")) {
            std::printf(
                "Usage: zelvic info [--json] FILE...\n"
                "Shows the stream properties, the common properties and every tag field.\n");
            return 0;
        } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "zelvic info: unknown option '%s'\n", a.c_str());
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "Usage: zelvic info [--json] FILE...\n");
        return 2;
    }

    int status = 0;
    // Each result is out (and flushed) before the next file is tried, so that
    // nothing already known is lost to a file that fails or to an interruption.
    // The JSON document is written the way a whole dump would lay it out.
    if (json) std::printf("{\n  \"schema\": %d,\n  \"files\": [", kSchemaVersion);
    const char* separator = "\n";
    for (const std::string& name : files) {
        std::string error;
        // Whether the error is a text of the core that names the file itself.
        bool named = false;
        TQFDAudioFile f;
        try {
            if (!f.LoadFromFile(name))
                error = f.LoadError().empty() ? "cannot be opened" : f.LoadError();
        } catch (const std::exception& e) {
            // A missing file is reported by its cause; other failures by their text.
            error = f.LoadError();
            if (error.empty()) {
                error = OneLine(e.what());
                named = error.find(name) != std::string::npos;
            }
        }
        if (!error.empty()) status = 1;
        if (json) {
            const ordered_json entry =
                error.empty() ? FileJson(name, f)
                              : ordered_json{{"file", name}, {"ok", false}, {"error", error}};
            std::string text =
                "    " + entry.dump(2, ' ', false, ordered_json::error_handler_t::replace);
            for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 5))
                text.insert(at + 1, "    ");
            std::printf("%s%s", separator, text.c_str());
            separator = ",\n";
        } else if (!error.empty()) {
            // One line that names the file once.
            std::fprintf(stderr, "zelvic info: %s%s%s\n", named ? "" : name.c_str(),
                         named ? "" : ": ", error.c_str());
        } else {
            PrintText(name, f);
        }
        std::fflush(stdout);
    }
    if (json) {
        std::printf("\n  ]\n}\n");
        std::fflush(stdout);
    }
    return status;
}

} // namespace zelvic::cli
