#pragma once

#include "tags/AbstractTagClass.h"

#include <cstdint>
#include <string>

namespace zelvic {

// Title, artist, album and comment: single-byte text in the tag, UTF-8 here.
class TQFDID3v1TextField : public TQFDAbstractTextField {
  public:
    using TQFDAbstractTextField::TQFDAbstractTextField;
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    const char* ClassName() const override { return "TQFDID3v1TextField"; }
};

// Year and track; -1 when absent or not a number.
class TQFDID3v1ValueField : public TQFDAbstractValueField {
  public:
    using TQFDAbstractValueField::TQFDAbstractValueField;
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    const char* ClassName() const override { return "TQFDID3v1ValueField"; }
};

// The genre byte with its name from the shared genre list. It exists when the
// index is not 255; an index above 147 has no name but is kept as it is.
class TQFDID3v1GenreField : public TQFDAbstractTextField {
  public:
    using TQFDAbstractTextField::TQFDAbstractTextField;
    bool GetExists() const override { return FGenreIndex != 255; }
    // Sets the name; the index becomes that exact name's place in the list, or 255.
    void SetValue(const std::string& value) override;
    void SetGenreIndex(uint8_t index);
    uint8_t GenreIndex() const { return FGenreIndex; }
    void Describe(TTagFieldInfo& info) const override {
        info.Content = FContent;
        info.Number = FGenreIndex;
    }
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    const char* ClassName() const override { return "TQFDID3v1GenreField"; }

  private:
    uint8_t FGenreIndex = 255;
};

// The 128-byte tag at the end of a file, versions 1.0 and 1.1 (track number in
// the comment's last byte). Keys: Title, Artist, Album, Year, Comment, Track, Genre.
class TQFDID3v1Tag : public TQFDAbstractTagClass {
  public:
    static constexpr int64_t kTagSize = 128; // bytes, the whole tag

    TQFDID3v1Tag();

    std::string GetVersion() const override;
    int64_t GetSize() const override { return FExists ? kTagSize : 0; }
    // The position given is the start of the tag (-128 from the end where it
    // ends the file; other tags may follow it). A stream without a tag there
    // leaves the object empty.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    // Writes exactly 128 bytes at the current position.
    void SaveToStream(TQFDStream& stream) override;
    std::string GetContentByKey(std::string_view key) const override;
    int32_t GetContentByKeyAsInteger(std::string_view key) const override;
    bool GetIsEmpty() const override { return false; }
    // No field exists.
    bool TagIsEmpty() const;

    void SetContentByKey(std::string_view key, const std::string& value);
    // "Year" or "Track".
    void SetContentByKeyAsInteger(std::string_view key, int32_t value);
    void Clear();

    int MajVersion() const { return 1; }
    int MinVersion() const { return FMinVersion; }
    // The 128 bytes SaveToStream writes.
    std::string Render() const;

  private:
    void CreateFields();
    TQFDAbstractTagField* Field(std::string_view key) const;

    int FMinVersion = 0;
};

} // namespace zelvic
