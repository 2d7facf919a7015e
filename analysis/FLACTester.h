#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zelvic {

// A command-line tool run to its end: its exit code and what it printed.
struct TToolRun {
    bool Started = false;
    int ExitCode = -1;
    std::string Output;
    std::string Error; // why it did not start
};
// Runs an argument vector, never through a shell. The program supplies one
// built on its process layer; tests may supply their own.
using TToolRunner = std::function<TToolRun(const std::vector<std::string>& argv)>;

struct TFLACTestResult {
    bool Passed = false;
    std::string ErrorText; // the decoder's error, e.g. FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC
    std::string StateText; // the decoder's state when it gave up
};

// Tests a FLAC file by decoding it with the FLAC tool's test mode ("flac -t").
class TFLACTester {
  public:
    TFLACTester(std::string flacPath, TToolRunner runner)
        : FFLACPath(std::move(flacPath)), FRunner(std::move(runner)) {}
    TFLACTestResult Test(const std::string& fileName) const;
    // The error and state texts in the tool's report.
    static TFLACTestResult ParseOutput(const std::string& output);

  private:
    std::string FFLACPath;
    TToolRunner FRunner;
};

} // namespace zelvic
