#pragma once

// zelvic convert --json: one JSON object per line for each file as it ends, and a
// summary object last (the schema is in docs/reference.md).

#include "engine/EncodeThread.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace zelvic::cli {

class TConvertJsonReport {
  public:
    explicit TConvertJsonReport(std::FILE* out) : FOut(out) {}

    // A source the plan leaves out.
    void Skipped(const std::string& source, const std::string& reason);
    // An input that could not be used (missing, not audio): it fails before the run.
    void Unusable(const std::string& source, const std::string& reason);
    // The hook for the run, whose list holds sources (in the run's order).
    TFileDoneHook FileHook(std::vector<std::string> sources);
    // A warning of the run as a whole, listed in the summary.
    void Warning(const std::string& text);
    // The last line; seconds from this object's making. Files of a cancelled run that
    // never ended count in the total only.
    void Summary(bool cancelled);

  private:
    void Line(const std::string& source, const char* status, const std::string* output,
              const std::string* reason, const std::vector<std::string>& warnings, double seconds);

    std::FILE* FOut;
    std::mutex FLock; // the hook runs on the worker
    std::vector<std::string> FWarnings;
    std::size_t FConverted = 0, FFailed = 0, FSkipped = 0, FRunCount = 0, FUnusable = 0;
    std::chrono::steady_clock::time_point FStarted = std::chrono::steady_clock::now();
};

} // namespace zelvic::cli
