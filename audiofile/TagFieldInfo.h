#pragma once

#include "tags/AbstractTagClass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvic {

class TQFDAudioFile;

// A field of a tag in plain terms, for listings: the key, a text or number
// content, and the attributes the kind of field has. Pictures and binary
// fields carry their byte size instead of their data.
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
};

// A tag found in a file, with every existing field in file order.
struct TTagInfo {
    std::string Name;
    std::string Version;
    int64_t Offset = 0;
    int64_t Size = 0;
    std::vector<TTagFieldInfo> Fields;
};

TTagFieldInfo DescribeTagField(const TQFDAbstractTagField& field);
TTagInfo DescribeTag(const TQFDAbstractTagClass& tag);
// The tags the loaded file carries, in the order ID3v2, Lyrics3v2, ID3v1.
std::vector<TTagInfo> DescribeTags(const TQFDAudioFile& file);

// One resolved common property.
struct TPropertyInfo {
    std::string Name;
    std::optional<std::string> Text;
    std::optional<int64_t> Number;
    std::optional<double> Real;
};
// Every common property the loaded file has, in a fixed order.
std::vector<TPropertyInfo> DescribeProperties(const TQFDAudioFile& file);

} // namespace zelvic
