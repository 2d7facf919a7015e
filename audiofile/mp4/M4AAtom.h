#pragma once

#include "tags/Stream.h"

#include <cstdint>
#include <string>

namespace zelvic {

// One atom of an MP4 file as the walk found it: where its header starts, how
// large it is, and its place in the tree (indexes into the file's atom list).
class TM4AAtom {
  public:
    TM4AAtom() = default;
    TM4AAtom(std::string key, bool exists) : FKey(std::move(key)), FExist(exists) {}
    virtual ~TM4AAtom() = default;

    virtual std::string ToString() const;
    // Reads the header at the stream's position (recorded as the offset): the
    // size, the name and, for a size of 1, the 64-bit size. False when the
    // header is not there whole; a size of 0 is left for the caller, who knows
    // where the enclosing atom ends.
    virtual bool LoadFromStream(TQFDStream& stream);

    const std::string& Key() const { return FKey; }
    bool Exist() const { return FExist; }
    // The four name bytes as they are in the file.
    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    // Bytes of the whole atom, header included.
    uint64_t Size() const { return FSize; }
    void SetSize(uint64_t size) { FSize = size; }
    uint64_t Offset() const { return FOffset; }
    uint64_t End() const { return FOffset + FSize; }
    // 8, or 16 for an atom with a 64-bit size.
    uint32_t HeaderSize() const { return FHeaderSize; }
    // The 32-bit size field as written: 0 (to the end of the enclosing atom),
    // 1 (64-bit size follows) or the size.
    uint32_t SizeField() const { return FSizeField; }
    int32_t ID() const { return FID; }
    void SetID(int32_t id) { FID = id; }
    int32_t ParentID() const { return FParentID; }
    void SetParentID(int32_t id) { FParentID = id; }

  protected:
    std::string FKey;
    bool FExist = false;
    std::string FName;
    uint64_t FSize = 0;
    uint64_t FOffset = 0;
    uint32_t FHeaderSize = 8;
    uint32_t FSizeField = 0;
    int32_t FID = -1;
    int32_t FParentID = -1;
};

} // namespace zelvic
