#pragma once

namespace zelvic {

class TQFDAudioFile;
class TM4ATag;

// Puts the model of a work object (an ID3v2 cache loaded over the destination)
// into the MP4 tag loaded from the destination: the items the model writes
// are removed, then appended in their fixed order with the resolved values;
// the subtracks only with copyOriginalFields. Items of other keys (and
// free-form items of other descriptions) stay as they were.
void ConvertModelToM4ATag(const TQFDAudioFile& model, TM4ATag& tag, bool copyOriginalFields);

} // namespace zelvic
