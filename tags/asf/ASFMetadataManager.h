#pragma once

#include "tags/Stream.h"
#include "tags/asf/ASFAttribute.h"
#include "tags/asf/ASFHeader.h"

#include <string>
#include <string_view>

namespace zelvic {

// Reads and writes the attributes of an ASF file (WMA): the attributes of the
// header in file order with their name, data type and typed value, pictures with
// MIME type, picture type, description and data. Changes are made by removing
// and adding attributes by name and are written in one step.
//
// Writing rebuilds the header object and copies the data object and everything
// after it unchanged, through a complete temporary file beside the original that
// is renamed over it. A file that is not an ASF file, whose header is damaged or
// that changed while it was edited is never written: it stays as it was.
class TASFMetadataManager {
  public:
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
    const std::string& FileName() const { return FFileName; }

    // Reads the attributes of the file; returns their number. A file that is
    // not ASF or cannot be read throws EQFDAudioFile (or EQFDFileOpen) naming
    // it. Damaged metadata is read as far as it goes.
    int Read();
    // The same from an open stream of that file (from its start).
    int Read(TQFDStream& stream);
    int AttributeCount() const { return static_cast<int>(FHeader.Attributes().size()); }
    const TASFAttribute& Attribute(int index) const {
        return FHeader.Attributes().at(static_cast<size_t>(index));
    }

    // Removes every attribute of the file, in the file, at once.
    void RemoveAllAttributes(const std::string& fileName);

    // Starts editing the file set by SetFileName: its attributes become the
    // pending list. Throws EQFDAudioFile naming the file when it cannot be
    // rewritten safely.
    void BeginEdit();
    void AddAttribute(TASFAttribute attribute);
    // Removes every pending attribute of that name (ignoring case and blanks).
    void RemoveAttributes(std::string_view name);
    void AddPicture(const TASFPicture& picture);
    // Writes the pending attributes to the file. Throws EQFDAudioFile or
    // EQFDFileWrite naming the file; the file is then unchanged.
    void WriteChanges();

  private:
    // The header bytes of the stream (at most what the stream holds); false when
    // it does not start with a header object.
    bool LoadHeader(TQFDStream& stream);

    std::string FFileName;
    TASFHeader FHeader;
    bool FEditing = false;
    // The edited file's size when editing began.
    uint64_t FEditedSize = 0;
};

} // namespace zelvic
