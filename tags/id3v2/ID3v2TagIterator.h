#pragma once

#include "tags/AbstractTagIterator.h"

#include <array>
#include <string>
#include <vector>

namespace zelvic {

class TQFDID3v2BaseTagField;
class TQFDID3v2AttachedPictureField;
class TQFDID3v2CommentField;
class TQFDID3v2TXXXWXXXField;
class TQFDID3v2POPMField;
class TQFDID3v2UFIDField;
class TQFDID3v2USLTField;

// The frame kinds the iterator indexes.
enum class TID3v2FrameKind {
    AENC,
    APIC,
    ASPI,
    COMM,
    COMR,
    ENCR,
    EQU2,
    GEOB,
    GRID,
    LINK,
    PRIV,
    POPM,
    SEEK,
    SIGN,
    SYLT,
    UFID,
    USER,
    TXXX,
    USLT,
    WXXX,
    Count
};

// Indexes the frames of an ID3v2 tag by kind (non-owning references into the
// tag's frame list, in the order they were added) and finds them by
// description. The indexes must be rebuilt (UpdateFieldLinks) after frames are
// removed.
class TID3v2TagIterator : public TAbstractTagIterator {
  public:
    using TAbstractTagIterator::TAbstractTagIterator;

    void ClearAll();
    void Add(TID3v2FrameKind kind, TQFDID3v2BaseTagField* frame);
    int Count(TID3v2FrameKind kind) const;
    const std::vector<TQFDID3v2BaseTagField*>& Frames(TID3v2FrameKind kind) const;

    void AddAPICFrame(TQFDID3v2AttachedPictureField* f);
    void AddCOMMFrame(TQFDID3v2CommentField* f);
    void AddTXXXFrame(TQFDID3v2TXXXWXXXField* f);
    void AddWXXXFrame(TQFDID3v2TXXXWXXXField* f);
    void AddPOPMFrame(TQFDID3v2POPMField* f);
    void AddUFIDFrame(TQFDID3v2UFIDField* f);
    void AddUSLTFrame(TQFDID3v2USLTField* f);
    int APICCount() const { return Count(TID3v2FrameKind::APIC); }
    int COMMCount() const { return Count(TID3v2FrameKind::COMM); }
    int TXXXCount() const { return Count(TID3v2FrameKind::TXXX); }
    int WXXXCount() const { return Count(TID3v2FrameKind::WXXX); }
    int POPMCount() const { return Count(TID3v2FrameKind::POPM); }
    int UFIDCount() const { return Count(TID3v2FrameKind::UFID); }
    int USLTCount() const { return Count(TID3v2FrameKind::USLT); }
    int PRIVCount() const { return Count(TID3v2FrameKind::PRIV); }

    TQFDID3v2AttachedPictureField* APIC(int index) const;
    TQFDID3v2CommentField* COMM(int index) const;
    TQFDID3v2TXXXWXXXField* TXXX(int index) const;
    TQFDID3v2POPMField* POPM(int index) const;
    TQFDID3v2USLTField* USLT(int index) const;

    // The first frame of the kind whose description (owner, e-mail) equals the
    // argument ignoring case, or nullptr.
    TQFDID3v2TXXXWXXXField* FindTXXXFrame(std::string_view description) const;
    TQFDID3v2TXXXWXXXField* FindWXXXFrame(std::string_view description) const;
    TQFDID3v2UFIDField* FindUFIDFrame(std::string_view owner) const;
    TQFDID3v2CommentField* FindCOMMFrame(std::string_view description) const;
    TQFDID3v2POPMField* FindPOPMFrame(std::string_view email) const;
    // Index in the picture list, or -1.
    int FindAPICIndexForType(int pictureType) const;
    int FindAPICIndexByTypeAndDescription(int pictureType, std::string_view description) const;

    // Loads the front cover (type 3) from a file, adding a picture frame
    // described "Autocreated" when there is none.
    void AddAPICFrontFromFile(const std::string& fileName);
    // The same for the artist picture (type 8), described by the artist.
    void AddAPICArtistFromFile(const std::string& fileName, const std::string& artist);
    int NumberOfNativeComments() const;

    // The content a key of the property table names: a frame identifier (the
    // first frame with it), "TXXX:description", "COMM:description" or
    // "UFID:owner". "" when there is no such frame.
    std::string ContentByKey(std::string_view key) const;

    // Rebuilds every index from the frame list.
    void UpdateFieldLinks();

    bool ContainsConvertedID3v23Tags = false;

  private:
    void AddPictureFromFile(const std::string& fileName, int type, const std::string& description);

    std::array<std::vector<TQFDID3v2BaseTagField*>, static_cast<size_t>(TID3v2FrameKind::Count)>
        FLists;
};

} // namespace zelvic
