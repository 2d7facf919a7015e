#pragma once

#include "tags/AbstractTagClass.h"
#include "tags/asf/WMATagIterator.h"

#include <cstdint>
#include <string>

namespace zelvic {

class TWMAManagerManaged;

// The ASF attributes of a WMA file as tag fields, in file order: strings as
// text fields, numbers and booleans as value fields, "WM/Picture" as picture
// fields and "WM/Text" as user text fields (both also in the iterator's lists),
// other binary data and GUIDs as fields that only listings read. Saving through
// the tag does nothing: attributes are written with TWMAManagerManaged.
class TQFDAudioFileASFTag : public TQFDAbstractTagClass {
  public:
    TQFDAudioFileASFTag();

    std::string GetVersion() const override { return kNotAvailable; }
    int64_t GetSize() const override { return -1; }
    // Reads the attributes of the file open in stream (offset and origin are
    // not used: they live in the header at the start). A file that cannot be
    // read leaves the tag empty; it exists when it holds an attribute.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    void LoadFromStream(TQFDStream& stream, const std::string& fileName);
    // The same from attributes read already.
    void LoadFromManager(const TWMAManagerManaged& manager);
    void SaveToStream(TQFDStream&) override {}
    // The text of the first field of that name ("" when none).
    std::string GetContentByKey(std::string_view key) const override;
    // The number of the first value field of that name, else the first text
    // field's text as a number; -1 when neither.
    int32_t GetContentByKeyAsInteger(std::string_view key) const override;
    bool GetIsEmpty() const override { return false; }

    // An attribute "Is_Protected" was true.
    bool IsProtected() const { return FIsProtected; }
    TWMATagIterator* Iterator() const { return static_cast<TWMATagIterator*>(FTagIterator.get()); }
    void Clear();

  private:
    bool FIsProtected = false;
};

} // namespace zelvic
