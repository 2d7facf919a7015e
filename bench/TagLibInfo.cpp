// The peer of `zelvic info --json` in bench/info.sh: TagLib reads each MPEG file
// (audio properties, ID3v2 and ID3v1) and every field is printed as JSON, one
// object per file, as soon as the file is read.
//
//   taglib_info FILE...

#include <cstdio>
#include <string>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

namespace {

// Writes the JSON by appending to one string that main clears and reuses for each file. Field and
// Number build on Quote, which escapes quotes, backslashes and control characters, so text from a
// tag cannot end a JSON string early. Commas are placed by hand, since nothing here tracks the
// nesting: whoever adds a member must know whether it comes first in its object.
void Quote(std::string& out, const std::string& s) {
    out += '"';
    // Unsigned, so the bytes of a UTF-8 letter (0x80 and up) stay above 0x20 and are copied as
    // they are.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void Field(std::string& out, const char* key, const std::string& value, bool first = false) {
    if (!first) out += ", ";
    Quote(out, key);
    out += ": ";
    Quote(out, value);
}

// Has no first flag: it starts with a comma, so a Field must open the object before it.
void Number(std::string& out, const char* key, long long value) {
    out += ", ";
    Quote(out, key);
    out += ": " + std::to_string(value);
}

} // namespace

int main(int argc, char** argv) {
    std::fputs("{\n  \"files\": [\n", stdout);
    std::string out;
    for (int i = 1; i < argc; ++i) {
        out.clear();
        out += i > 1 ? ",\n    {" : "    {";
        Field(out, "file", argv[i], true);
        TagLib::MPEG::File f(argv[i], true, TagLib::AudioProperties::Average);
        // A file TagLib finds invalid still gets a closed object of its own, so the array stays
        // well formed.
        if (!f.isValid()) {
            out += ", \"ok\": false}";
            std::fputs(out.c_str(), stdout);
            continue;
        }
        if (const auto* p = f.audioProperties()) {
            Number(out, "length", p->lengthInSeconds());
            Number(out, "bitrate", p->bitrate());
            Number(out, "sampleRate", p->sampleRate());
            Number(out, "channels", p->channels());
        }
        out += ", \"tags\": [";
        if (f.hasID3v2Tag()) {
            out += "{\"type\": \"ID3v2\", \"fields\": [";
            bool first = true;
            for (const auto* frame : f.ID3v2Tag()->frameList()) {
                out += first ? "{" : ", {";
                first = false;
                Field(out, "key", std::string(frame->frameID().data(), frame->frameID().size()),
                      true);
                // A picture is shown by its size in bytes, not by its data.
                if (const auto* pic =
                        dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
                    Field(out, "description", pic->description().to8Bit(true));
                    Field(out, "mimeType", pic->mimeType().to8Bit(true));
                    Number(out, "byteSize", pic->picture().size());
                } else {
                    Field(out, "content", frame->toString().to8Bit(true));
                }
                out += "}";
            }
            out += "]}";
        }
        if (f.hasID3v1Tag()) {
            const auto* t = f.ID3v1Tag();
            // A comma is due only when the ID3v2 object was written before this one.
            out += f.hasID3v2Tag() ? ", {" : "{";
            Field(out, "type", "ID3v1", true);
            Field(out, "title", t->title().to8Bit(true));
            Field(out, "artist", t->artist().to8Bit(true));
            Field(out, "album", t->album().to8Bit(true));
            Number(out, "year", t->year());
            out += "}";
        }
        out += "]}";
        std::fputs(out.c_str(), stdout);
    }
    std::fputs("\n  ]\n}\n", stdout);
    return 0;
}
