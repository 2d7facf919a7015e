#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zelvic::cli {

// Writes one JSON document piece by piece into a text the caller empties when it
// likes (e.g. after each file), so that nothing grows with the document. The
// layout is nlohmann::json's dump(2): two spaces per level, "key": value, empty
// objects and arrays as {} and []. A compact writer puts everything on one line
// ("key": value, ...), for one document per line.
class TJsonWriter {
  public:
    explicit TJsonWriter(std::string& out, bool compact = false) : FOut(out), FCompact(compact) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next value of the open object.
    void Key(std::string_view key);

    void String(std::string_view value);
    void Bool(bool value);
    void Int(std::int64_t value);
    void UInt(std::uint64_t value);
    void Real(double value);
    void Null();

    template <class T> void Member(std::string_view key, const T& value) {
        Key(key);
        Value(value);
    }

    // value as a JSON string with its quotes: escapes as nlohmann::json does with
    // ensure_ascii off, and invalid UTF-8 becomes U+FFFD (one per broken sequence).
    static void AppendQuoted(std::string& out, std::string_view value);

  private:
    void Value(std::string_view v) { String(v); }
    void Value(const std::string& v) { String(v); }
    void Value(const char* v) { String(v); }
    void Value(bool v) { Bool(v); }
    void Value(double v) { Real(v); }
    template <class T> void Value(T v) {
        if constexpr (std::is_signed_v<T>)
            Int(v);
        else
            UInt(v);
    }

    // Starts a value: the separator and indent its place needs.
    void Place();
    void Open(char bracket);
    void Close(char bracket);

    struct TLevel {
        bool Empty = true;
    };
    std::string& FOut;
    std::vector<TLevel> FLevels;
    bool FAfterKey = false;
    bool FCompact = false;
};

} // namespace zelvic::cli
