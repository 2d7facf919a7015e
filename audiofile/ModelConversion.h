#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelvic {

class TQFDAudioFile;
class TQFDAudioFileVorbisCommentTag;
class TQFDAPEv2Tag;
class TWMAManagerManaged;

// The conversions of the model (a work object with an ID3v2 cache loaded) into
// the native tags that have no writer of their own. Text properties that hold
// several values in the model are written as repeated keys (Vorbis, ASF) or as
// a list item (APEv2). Empty values remove the key from the target.

// pictures: FLAC picture blocks; Ogg targets carry them as
// METADATA_BLOCK_PICTURE comments, so the caller passes true for both.
void ConvertModelToVorbisTag(const TQFDAudioFile& model, TQFDAudioFileVorbisCommentTag& target,
                             bool copyOriginalFields, bool pictures);
void ConvertModelToAPEv2Tag(const TQFDAudioFile& model, TQFDAPEv2Tag& target,
                            bool copyOriginalFields);
// Updates the attributes read from the destination; the caller applies them.
void ConvertModelToASF(const TQFDAudioFile& model, TWMAManagerManaged& target);

// The values of a text property in the model: the separate values of its
// ID3v2 text frame when it holds several, else the resolved text.
std::vector<std::string> ModelValues(const TQFDAudioFile& model, int property);
// Whether the model's artist list only packs the artist's own values.
bool ArtistsOnlyRepeatArtist(const TQFDAudioFile& model);
// The user-defined fields of the model that the property table does not know,
// by their names: every format carries them under those names.
std::vector<std::pair<std::string, std::string>> ModelUserFields(const TQFDAudioFile& model);
// The model's ReplayGain texts by their lower-case names, as the source had them.
std::vector<std::pair<std::string, std::string>> ModelReplayGain(const TQFDAudioFile& model);

} // namespace zelvic
