#pragma once

#include "tags/AbstractTagClass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelvic {

// The text of every field but the image links; its key is the field ID.
class TQFDLyrics3v2TextField : public TQFDAbstractTextField {
  public:
    using TQFDAbstractTextField::TQFDAbstractTextField;
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    const char* ClassName() const override { return "TQFDLyrics3v2TextField"; }
};

// One image link: file name, description and time stamp.
struct TInternalLyrics3ImageItem {
    std::string Filename;
    std::string Description;
    std::string TimeStamp;
    // The item as one line: "" without a file name; the time stamp only when it
    // is set and not [00:00].
    std::string GetEncodedString() const;
};

// The "IMG" field: one link a line, parts separated by "||".
class TQFDLyrics3v2ImageField : public TQFDAbstractTagField {
  public:
    TQFDLyrics3v2ImageField() : TQFDAbstractTagField("IMG", true) {}
    bool GetExists() const override { return !FItems.empty(); }
    void Clear() override { FItems.clear(); }
    // Replaces the items by the lines of text (CR LF separated).
    void SetContent(const std::string& text);
    // The non-empty lines of the items, each ended by CR LF, trailing blanks and
    // line breaks removed.
    std::string Content() const;
    std::string ContentText() const override { return Content(); }
    void Describe(TTagFieldInfo& info) const override { info.Content = Content(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::vector<TInternalLyrics3ImageItem>& Items() const { return FItems; }

    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDLyrics3v2ImageField"; }

  private:
    std::vector<TInternalLyrics3ImageItem> FItems;
};

// The Lyrics3 version 2.00 tag that sits before an ID3v1 tag or at the very end.
// Field IDs: IND, LYR, INF, AUT, EAL, EAR, ETT, IMG.
class TQFDLyrics3v2Tag : public TQFDAbstractTagClass {
  public:
    TQFDLyrics3v2Tag();

    std::string GetVersion() const override { return "2.0"; }
    // The whole tag including its size and end marker; 0 when none was read.
    int64_t GetSize() const override { return FTagSize; }
    // The position given is the end of the tag (the start of an ID3v1 tag, or
    // the end of the file).
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    // Throws EQFDAudioFile, before anything is written, when the fields make a
    // tag larger than its six-digit size can say (999999 bytes).
    void SaveToStream(TQFDStream& stream) override;
    // The text of a text field; "" for the image field and when absent.
    std::string GetContentByKey(std::string_view key) const override;
    int32_t GetContentByKeyAsInteger(std::string_view) const override { return -1; }
    bool GetIsEmpty() const override { return false; }

    // The first field with that ID takes the value when it is a text field; a
    // missing field is appended as a text field.
    void SetContentByKey(std::string_view key, const std::string& value);
    void Clear();
    // The bytes SaveToStream writes; throws as SaveToStream does.
    std::string Render() const;

    int64_t TagSize() const { return FTagSize; }
    static bool IsKnownFieldID(std::string_view id);

  private:
    void Parse(ByteReader& fields);

    int64_t FTagSize = 0;
};

} // namespace zelvic
