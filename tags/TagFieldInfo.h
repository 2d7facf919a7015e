#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelvic {

// A field of a tag in plain terms, for listings (the info command, the tag
// examiner): the key, a text or number content, and the attributes the kind of
// field has. Pictures and binary fields carry their byte size, not their data.
// Each field class fills in what it has (TQFDAbstractTagField::Describe).
struct TTagFieldInfo {
    std::string Key;
    std::optional<std::string> Content;
    std::optional<int64_t> Number;
    std::optional<std::string> Description;
    std::optional<std::string> Language;
    std::optional<std::string> Owner; // UFID owner, POPM e-mail
    std::optional<std::string> MIMEType;
    std::optional<int> PictureType;
    std::optional<int> Rating;
    std::optional<uint64_t> ByteSize;
    // The stored data type where a format has several (ASF: "String", "DWORD", ...).
    std::optional<std::string> DataType;
};

} // namespace zelvic
