#pragma once

#include "tags/AbstractPropertyGetter.h"
#include "tags/AbstractTagField.h"
#include "tags/AbstractTagIterator.h"
#include "tags/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zelvic {

// What a tag or stream shows for a version or name it does not have.
inline constexpr const char* kNotAvailable = "N/A";

// Base of every tag format: an ordered, owning list of fields, an iterator over
// it and the property getter that answers the common properties from it.
class TQFDAbstractTagClass {
  public:
    TQFDAbstractTagClass() = default;
    virtual ~TQFDAbstractTagClass() = default;
    TQFDAbstractTagClass(const TQFDAbstractTagClass&) = delete;
    TQFDAbstractTagClass& operator=(const TQFDAbstractTagClass&) = delete;

    virtual std::string GetVersion() const = 0;
    // The tag's size in the file; 0 when it does not exist.
    virtual int64_t GetSize() const = 0;
    // Tags at the end of a file are loaded with the origin soEnd and a negative
    // offset. fileName only serves error messages.
    virtual void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                                TSeekOrigin origin) = 0;
    virtual void SaveToStream(TQFDStream& stream) = 0;
    // The first field whose key equals key, ignoring case; -1 / nullptr when none.
    virtual int IndexOfKey(std::string_view key) const;
    virtual TQFDAbstractTagField* ItemByKey(std::string_view key) const;
    virtual std::string GetContentByKey(std::string_view key) const = 0;
    virtual int32_t GetContentByKeyAsInteger(std::string_view key) const = 0;
    virtual bool GetIsEmpty() const = 0;

    const std::string& Name() const { return FName; }
    bool Exists() const { return FExists; }
    void SetExists(bool exists) { FExists = exists; }
    int64_t OffsetInStream() const { return FOffsetInStream; }
    TQFDAudioFileAbstractPropertyGetter* PropertyGetter() const { return FPropertyGetter.get(); }
    TAbstractTagIterator* TagIterator() const { return FTagIterator.get(); }
    const TTagFieldList& TagList() const { return FTagList; }

  protected:
    std::string FName;
    bool FExists = false;
    int64_t FOffsetInStream = 0;
    TTagFieldList FTagList;
    // Declared after the list they point into, so that they go first.
    std::unique_ptr<TAbstractTagIterator> FTagIterator;
    std::unique_ptr<TQFDAudioFileAbstractPropertyGetter> FPropertyGetter;
};

} // namespace zelvic
