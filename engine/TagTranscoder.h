#pragma once

#include <exception>
#include <string>
#include <vector>

namespace zelvic {

// How a tag transfer went; a failure never fails the conversion.
struct TTagTransferResult {
    bool Ok = true;
    // One line for the user, naming the cause.
    std::string Error;
    // What the source has and the output's format could not take (property names,
    // "2 pictures", "ReplayGain (track)"), in the order of the property table.
    std::vector<std::string> NotHeld;
};

// Carries the tags of a source into a newly encoded file: the source's tags are
// folded into the ID3v2 model, written to caches, and the writer of the
// destination's format builds its native tag from them.
class TTagTranscoder {
  public:
    // The encode thread's call (no command object, database id -1).
    static TTagTransferResult TranscodeTags(const std::string& source,
                                            const std::string& destination);
};

class TThrededTagUpdateManager {
  public:
    // Writes the caches into file with the writer of its format; the caches
    // (and the APEv2 cache made beside the ID3v2 cache) are deleted on success
    // and stay on failure. A read-only file is written only with
    // ignoreReadOnly. False with error set when the writer failed; the file
    // then keeps what it had.
    static bool ApplyCachedTags(const std::string& file, const std::string& id3v2Cache,
                                const std::string& id3v1Cache, const std::string& lyrics3Cache,
                                bool useAPE2OnMPEG, bool ignoreReadOnly,
                                std::string* error = nullptr);
    // The exception report: the file, the exception's message and class, and
    // the call stack as far as the program knows it. With save it is also
    // written to the logs folder.
    static std::string DumpCallstack(const std::string& file, const std::exception& e, bool save);
};

} // namespace zelvic
