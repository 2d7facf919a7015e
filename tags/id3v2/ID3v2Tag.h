#pragma once

#include "tags/AbstractTagClass.h"
#include "tags/TagRecords.h"
#include "tags/id3v2/ID3v2PropertyGetter.h"
#include "tags/id3v2/ID3v2TagHeader.h"
#include "tags/id3v2/ID3v2TagIterator.h"
#include "tags/id3v2/ID3v2TagModes.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelvic {

class TQFDID3v2TextField;
class TQFDID3v2TXXXWXXXField;
class TQFDID3v2PCNTField;

// An ID3v2 tag: reads versions 2.2, 2.3 and 2.4 tolerantly, writes 2.3 (or 2.4
// under tmSaveID3v24). The frames are kept in file order; the iterator indexes
// them by kind and the property getter answers the common properties.
class TQFDAudioFileID3v2TagClass : public TQFDAbstractTagClass {
  public:
    TQFDAudioFileID3v2TagClass();

    std::string GetVersion() const override;
    int64_t GetSize() const override;
    // Throws EQFDAudioFile when the frames cannot be decoded (the stream ends
    // inside a frame); the frames read before stay loaded.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    // Writes the whole tag into an empty stream; nothing at all when the tag
    // has no frames.
    void SaveToStream(TQFDStream& stream) override;
    std::string GetContentByKey(std::string_view key) const override;
    int32_t GetContentByKeyAsInteger(std::string_view) const override { return -1; }
    bool GetIsEmpty() const override { return false; }

    // Loads the tag at the start of a file (EQFDAudioFile when it is missing).
    // A tag that claims more bytes than the stream holds does not exist; the log
    // says so. With FastDecoding the bodies of rarely used frames are skipped
    // without being read.
    void LoadFromFile(const std::string& fileName);
    // Puts this tag in place of the ID3v2 tag at the start of the file (or in
    // front of the audio when there is none): patched in place when the size
    // is unchanged, else rewritten through a temporary file.
    void SaveToFile(const std::string& fileName);
    // True and the size on disc when a valid header is at the stream's position.
    bool ID3v2TagExists(TQFDStream& stream, int64_t& size);

    void AddTagItem(std::unique_ptr<TQFDID3v2BaseTagField> frame);
    void Clear();
    void ClearComments(bool nativeOnly);
    void ClearPictures();
    void ClearTXXX();
    void ClearPRIV();
    void ClearPCNT();
    void DeleteTXXXFrame(const std::string& description);
    void DeleteZelvicComment() { DeleteTXXXFrame("Comment"); }
    void DeleteZelvicRatingTXXX() { DeleteTXXXFrame("#Zelvic Rating"); }
    void DeleteMMJBRating();
    void ConvertITunesTags();
    // -1 counts one more play.
    void SetPCNT(int64_t value);
    uint32_t PCNTValue() const;
    std::string iTunesTSO2() const;
    TQFDAudioFileTrackRecord GetTrack() const;
    TQFDAudioFileTrackRecord GetCD() const;

    // Frame operations of the property setters. Keys and descriptions are
    // compared ignoring case; a missing frame is created.
    void SetTextFrame(const std::string& key, const std::string& value);
    void SetURLFrame(const std::string& key, const std::string& value);
    void SetTXXX(const std::string& description, const std::string& value);
    // The decimal text; 0 removes the frame.
    void SetTXXXInteger(const std::string& description, int32_t value);
    void SetCOMM(const std::string& description, const std::string& value);
    void SetUFID(const std::string& owner, const std::string& value);
    void SetLyrics(const std::string& value);
    void SetRating(int32_t rating);
    // Sets what a key of the property table names (the grammar of
    // TID3v2TagIterator::ContentByKey; "USLT" is the first lyrics frame, a
    // W... key a URL frame), creating the frame when it is missing.
    void SetContentByKey(std::string_view key, const std::string& value);
    // The first frame with exactly this key, or nullptr.
    TQFDID3v2BaseTagField* FindFrame(std::string_view key) const;
    TQFDID3v2TextField* FindTextFrame(std::string_view key) const;

    TID3v2TagIterator* Iterator() const { return FID3v2Iterator; }
    TQFDAudioFileID3v2PropertyGetter* Getter() const { return FID3v2Getter; }

    bool FeaturedArtistConverted = false;
    int MajorVersion = 0;
    int MinorVersion = 0;
    TInternalID3v2TagHeader ID3v2Header;
    std::vector<std::string> ValidFrameIDList;
    TID3v2TagModes ID3v2TagModes;
    bool FastDecoding = false;
    uint32_t PaddingSize = 0;
    bool EmptyTagWritten = false;
    bool HasConvertedMultipleArtists = false;

  private:
    class TFrameReader;
    friend class TFrameReader;

    void RemoveIf(const std::function<bool(TQFDAbstractTagField*)>& pred);
    void RemoveFrame(TQFDAbstractTagField* frame);
    TQFDID3v2TXXXWXXXField* AppendTXXX(const std::string& description, const std::string& value);
    TQFDID3v2TextField* AppendText(const std::string& key, const std::string& value);
    void MergeRepeatedTextFrames();
    void ConvertMultipleArtists();
    void JoinID3v23Date();
    void LoadTimeConversions();
    // Corrects the size of a tag whose writer counted padding it never wrote.
    void MeasureNORMTag(TQFDStream& stream, int64_t tagStart);
    void PrepareForSave();
    void MovePicturesForSave();

    TID3v2TagIterator* FID3v2Iterator;
    TQFDAudioFileID3v2PropertyGetter* FID3v2Getter;
};

} // namespace zelvic
