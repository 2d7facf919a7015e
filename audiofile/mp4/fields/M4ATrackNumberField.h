#pragma once

#include "tags/AbstractTagField.h"
#include "tags/TagRecords.h"

namespace zelvic {

// "trkn" or "disk": two zero bytes, the current number and the total (16 bits
// each); "disk" has two more zero bytes. It exists when either number is
// above 0.
class TQFDM4ATrackNumberField : public TQFDAbstractTagField {
  public:
    explicit TQFDM4ATrackNumberField(std::string key)
        : TQFDAbstractTagField(std::move(key), true) {}

    bool GetExists() const override { return FTrack.Current > 0 || FTrack.Total > 0; }
    const TQFDAudioFileTrackRecord& Track() const { return FTrack; }
    void SetTrack(const TQFDAudioFileTrackRecord& track) { FTrack = track; }

    void LoadFromStream(ByteReader& item, bool) override;
    void SaveToStream(TQFDStream& stream) override;
    // 30 for "trkn", 32 for "disk".
    int64_t GetFrameSize() const override;
    // "3/12", as the ID3v2 track frame.
    std::string ContentText() const override;
    void Describe(TTagFieldInfo& info) const override { info.Content = ContentText(); }
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDM4ATrackNumberField"; }

  private:
    TQFDAudioFileTrackRecord FTrack{0, 0};
};

} // namespace zelvic
