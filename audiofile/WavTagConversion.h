#pragma once

namespace zelvic {

class TQFDAudioFile;
class TQFDWavTag;

// Fills an empty target tag for a rewrite of a WAV file whose current tag is
// destination: with copyOriginalFields every field of the destination first,
// in every case the destination's fields the model does not write again
// (IsCopyNeeded); then the model's values, each through SetContentByKey so
// that a field carried over keeps its place. The subtracks are written only
// with copyOriginalFields.
void ConvertModelToWavTag(const TQFDAudioFile& model, const TQFDWavTag& destination,
                          TQFDWavTag& target, bool copyOriginalFields);

} // namespace zelvic
