/*
 * Hands warnings, errors and information to one process-wide sink and drops them while none is
 * set.
 */
#include "base/Log.h"

#include <atomic>

namespace zelvic {

namespace {
std::atomic<TBaseLogSink> gSink{nullptr};

void Write(TBaseLogLevel level, std::string_view message) {
    // Loaded once, so a change by another thread cannot make it null between test and call.
    if (const TBaseLogSink sink = gSink.load()) sink(level, message);
}
} // namespace

void SetBaseLogSink(TBaseLogSink sink) {
    gSink.store(sink);
}
void LogWarning(std::string_view message) {
    Write(TBaseLogLevel::Warning, message);
}
void LogError(std::string_view message) {
    Write(TBaseLogLevel::Error, message);
}
void LogInfo(std::string_view message) {
    Write(TBaseLogLevel::Info, message);
}

} // namespace zelvic
