#pragma once

#include "tags/AbstractTagClass.h"
#include "tags/TagFieldInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

class TQFDAudioFile;

// A tag found in a file, with every existing field in file order.
struct TTagInfo {
    std::string Name;
    std::string Version;
    int64_t Offset = 0;
    int64_t Size = 0;
    std::vector<TTagFieldInfo> Fields;
};

// asInFile: the fields as the file holds them (ID3v2.3's TYER and TDAT where the
// model keeps one TDRC), not as the program keeps them.
TTagInfo DescribeTag(const TQFDAbstractTagClass& tag, bool asInFile = false);
// The tags the loaded file carries, in the order ID3v2, Vorbis comment, APEv2,
// Lyrics3v2, ID3v1, M4A, WAV, ASF. The pictures of an MP4 "covr" item are
// listed one by one.
std::vector<TTagInfo> DescribeTags(const TQFDAudioFile& file, bool asInFile = false);

// One resolved common property.
struct TPropertyInfo {
    std::string_view Name;
    std::optional<std::string> Text;
    std::optional<int64_t> Number;
    std::optional<double> Real;
};
// Every common property the loaded file has, in the order of the property
// table, then the replay gain values.
std::vector<TPropertyInfo> DescribeProperties(const TQFDAudioFile& file);

} // namespace zelvic
