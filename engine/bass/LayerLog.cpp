/*
 * Holds the log sink as an atomic pointer, loaded once per call, so it can be replaced while other
 * threads log.
 */
#include "engine/bass/LayerLog.h"

#include <atomic>

namespace zelvic::bass {

namespace {

std::atomic<void (*)(const char*)> gSink{nullptr};

} // namespace

void LayerLog(const std::string& text) {
    if (auto* sink = gSink.load()) sink(text.c_str());
}

void SetLayerLogSink(void (*sink)(const char* text)) {
    gSink.store(sink);
}

} // namespace zelvic::bass
