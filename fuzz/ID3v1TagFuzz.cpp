// Reads an ID3v1 tag from the end of arbitrary bytes, writes it and reads it back.

#include "tags/id3v1/ID3v1Tag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvic;

// Drives one tag object through load, getters and render, then loads the rendered bytes into a
// second one; a broken expectation aborts, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQFDMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    TQFDID3v1Tag tag;
    tag.LoadFromStream(in, "", -128, TSeekOrigin::soEnd);
    const auto& g = *tag.PropertyGetter();
    volatile size_t sink = g.GetText(pTitle).size() + g.GetText(pGenre).size() +
                           g.GetNumber(pCurrentTrack) + g.GetDate(pReleaseDate).Year +
                           tag.GetVersion().size();
    (void)sink;
    for (const auto& f : tag.TagList())
        sink = f->ToString().size() + f->ToXML().size();

    // Not guarded by Exists(), so input without a tag must also render to a block that loads.
    const std::string saved = tag.Render();
    if (saved.size() != 128) std::abort();
    TQFDMemoryStream back(saved);
    TQFDID3v1Tag again;
    // As saved holds exactly 128 bytes, -128 from the end is its byte 0.
    again.LoadFromStream(back, "", -128, TSeekOrigin::soEnd);
    if (!again.Exists()) std::abort();
    return 0;
}
