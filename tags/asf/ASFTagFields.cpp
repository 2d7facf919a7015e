/*
 * Supplies the data type names, the listing output and the 32-bit view of numbers for the ASF tag
 * fields. A value field keeps its number twice, whole for listings and limited for the properties.
 */
#include "tags/asf/ASFTagFields.h"

#include "tags/asf/ASFAttribute.h"

#include <limits>

namespace zelvic {

std::string ASFDataTypeName(uint16_t dataType) {
    // The stored type number is the index, so the order is fixed: 0 is DWORD, 1 is String and 6 is
    // GUID.
    static constexpr const char* kNames[] = {"DWORD", "String", "Binary", "BOOL",
                                             "QWORD", "WORD",   "GUID"};
    if (dataType < std::size(kNames)) return kNames[dataType];
    // A type at or above kUnknownTypeBase is shown without the base, so kUnknownTypeBase + 9 reads
    // "type 9".
    return "type " +
           std::to_string(dataType >= kUnknownTypeBase ? dataType - kUnknownTypeBase : dataType);
}

TQFDASFValueField::TQFDASFValueField(std::string key, uint16_t dataType, uint64_t value)
    : TQFDAbstractValueField(std::move(key), true), FDataType(dataType), FWhole(value) {
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    // The limit replaces wrapping to a negative number: 3000000000 is held as 2147483647 in
    // FContent, while FWhole keeps the full value.
    FContent = static_cast<int32_t>(value > kMax ? kMax : value);
}

std::string TQFDASFValueField::ToString() const {
    return "Key: " + FKey + ", Content: " + std::to_string(FWhole) +
           ", Type: " + ASFDataTypeName(FDataType) + ", Class: " + ClassName() + ", Exists: True";
}

void TQFDASFValueField::Describe(TTagFieldInfo& info) const {
    // A value beyond the signed range is shown as the largest (it never is in
    // practice: file times and durations stay far below).
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    info.Number = static_cast<int64_t>(FWhole > kMax ? kMax : FWhole);
    info.DataType = ASFDataTypeName(FDataType);
}

std::string TQFDASFOtherField::ToString() const {
    return "Key: " + FKey + ", Type: " + ASFDataTypeName(FDataType) +
           ", Size: " + std::to_string(FSize) + ", Class: " + ClassName() + ", Exists: True";
}

void TQFDASFOtherField::Describe(TTagFieldInfo& info) const {
    // A GUID is listed by its text; for binary data and unknown types only the size is reported.
    if (FDataType == adtGUID)
        info.Content = FText;
    else
        info.ByteSize = FSize;
    info.DataType = ASFDataTypeName(FDataType);
}

} // namespace zelvic
