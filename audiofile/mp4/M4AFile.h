#pragma once

#include "audiofile/AbstractFile.h"
#include "audiofile/mp4/M4AAtom.h"
#include "audiofile/mp4/M4ASTCOAtom.h"
#include "tags/TagRecords.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// The MP4 family (.m4a, .m4b, .m4p, .mp4): walks the atom tree and derives the
// stream properties from "mvhd", the sound track's "stsd" and "mdat".
//
// The walk records every atom it meets and descends into the containers of
// the movie ("moov", "trak", "mdia", "minf", "dinf", "stbl", "udta"); "moov"
// may come before or after "mdat". It never trusts a size: an atom that
// claims more than its parent holds, a size below its header, a header cut
// off by the end of the file or an absurd number of atoms end the walk of that
// level; what was read stays, and Damage() says what was wrong. Containers
// nested deeper than kMaxDepth are recorded but not entered.
class TM4AFile : public TQFDAbstractFile {
  public:
    static constexpr size_t kMaxDepth = 32;
    static constexpr size_t kMaxAtoms = 100000;

    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    // False for the usual constant bit rates.
    bool IsVBR() const override;
    std::string FileType() const override { return "M4A"; }

    // The first atom with exactly that name, or nullptr.
    const TM4AAtom* FindAtomByName(std::string_view name) const;
    // The atom at the end of a path of names from the top level
    // ({"moov", "udta", "meta"}), each the first child of that name.
    const TM4AAtom* FindAtomByPath(std::initializer_list<std::string_view> path) const;
    const TM4AAtom* ParentAtom(const TM4AAtom& atom) const;
    const TM4AAtom* FirstChildAtom(const TM4AAtom& atom) const;
    // The first child of parent (nullptr: the top level) with that name.
    const TM4AAtom* ChildAtom(const TM4AAtom* parent, std::string_view name) const;
    // The atom that holds the item list: "meta" in "udta" in "moov".
    const TM4AAtom* MetaAtom() const { return FindAtomByPath({"moov", "udta", "meta"}); }
    // When "udta" starts with a "free" atom, it is renamed "meta" in the atom
    // list (the file is not changed) and returned; otherwise nullptr.
    const TM4AAtom* CreateMETAAtom();
    // Turns the atom into padding in place: its name becomes "free" and its
    // payload zeros; it keeps its size.
    static void ConvertAtomToFree(const TM4AAtom& atom, TQFDStream& stream);
    // The last "mdat" comes before the last "moov".
    bool MOOVAtomAppearsAfterMDATAtom() const;

    int AtomCount() const { return static_cast<int>(FAtomList.size()); }
    const TM4AAtom& Atom(int index) const { return FAtomList[static_cast<size_t>(index)]; }
    const std::vector<TM4AAtom>& Atoms() const { return FAtomList; }
    // With LoadSTCO every chunk offset table ("stco" and "co64" of every
    // track) is read; STCOAtom is the first "stco" of them.
    bool LoadSTCO() const { return FLoadSTCO; }
    void SetLoadSTCO(bool v) { FLoadSTCO = v; }
    const TM4ASTCOAtom* STCOAtom() const;
    const std::vector<TM4ASTCOAtom>& ChunkOffsetTables() const { return FChunkOffsetTables; }
    // The first atom looked like one.
    bool IsValid() const { return FIsValid; }
    // What kept the walk from reading the whole tree; "" when it read it all.
    const std::string& Damage() const { return FDamage; }
    // Movie fragments ("moof", "mvex") hold offsets of their own.
    bool IsFragmented() const;
    // The size of the stream walked.
    uint64_t StreamSize() const { return FStreamSize; }

  private:
    void Walk(TQFDStream& stream, uint64_t position);
    void MarkDamage(std::string reason);
    void LoadStreamProperties(TQFDStream& stream);
    // The first track whose handler is "soun".
    const TM4AAtom* SoundTrack(TQFDStream& stream) const;
    const TM4AAtom* Descendant(const TM4AAtom* from,
                               std::initializer_list<std::string_view> path) const;

    std::vector<TM4AAtom> FAtomList;
    std::vector<TM4ASTCOAtom> FChunkOffsetTables;
    bool FIsValid = false;
    bool FLoadSTCO = false;
    std::string FDamage;
    uint64_t FStreamSize = 0;
};

// The atom structure of an MP4 file cannot be read or written.
class EM4AFile : public EQFDAudioFile {
  public:
    using EQFDAudioFile::EQFDAudioFile;
};

} // namespace zelvic
