// Runs the MPEG checker over arbitrary bytes saved as an .mp3 file and insists
// that the report it builds is well-formed XML, and that a scan in two stretches
// side by side builds the same report as a scan in one.

#include "AudioFileReading.h"
#include "analysis/MPEGCheckerObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <libxml/parser.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        "/tmp/zelvic-fuzz-checker-" + std::to_string(::getpid()) + ".mp3";
    if (!fuzz::Spill(path, {reinterpret_cast<const char*>(data), size})) return 0;
    // The file goes with every input, however its check ends.
    struct TRemove {
        ~TRemove() { std::remove(path.c_str()); }
    } cleanup;
    static TMPEGCheckerObject checker;
    static TMPEGCheckerObject split;
    split.SetSplitSize(1);
    TBitrateItem item, splitItem;
    std::string rating;
    try {
        rating = checker.CheckMPEG(path, &item, false);
    } catch (const std::runtime_error&) {
        // Tags that cannot be decoded and unreadable files are reported this way.
        return 0;
    }
    const std::string report = checker.ExtractReport();
    if (split.CheckMPEG(path, &splitItem, false) != rating || split.ExtractReport() != report)
        std::abort();
    xmlDoc* doc = xmlReadMemory(report.data(), static_cast<int>(report.size()), "report.xml",
                                nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) std::abort();
    xmlFreeDoc(doc);
    volatile size_t sink = checker.SyncErrors() + checker.IsComplete() + checker.LastFrameOffset();
    (void)sink;
    return 0;
}
