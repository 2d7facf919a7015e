#pragma once

#include "tags/id3v2/ID3v2FrameHeader.h"
#include "tags/id3v2/ID3v2TagIterator.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace zelvic {

// What the reader does with the frames of one identifier: the class it reads
// them into and the iterator list they join. One table serves the reader and
// the rebuilding of the iterator's lists.
struct TID3v2FrameType {
    std::string_view Key;
    // A new, empty frame of the class for this header; tagSize is the whole
    // tag's size on disc (comments use it to recognise damage).
    std::unique_ptr<TQFDID3v2BaseTagField> (*Make)(const TID3v2FrameHeader& header,
                                                   int64_t tagSize);
    // The iterator list the frame joins, if any.
    std::optional<TID3v2FrameKind> Index;
    // Bodies smaller than this are damage and are skipped.
    int64_t MinBodySize = 0;
    // A frame that reads as empty is not kept.
    bool DropEmpty = false;
};

// The type of a frame identifier: the table first, then the text (T...) and
// URL (W...) families; nullptr for an identifier the reader does not know.
const TID3v2FrameType* ID3v2FrameTypeOf(std::string_view key);

} // namespace zelvic
