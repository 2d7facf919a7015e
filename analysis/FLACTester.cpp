/*
 * Runs the FLAC command-line tool on one file and turns its exit code and printed report into a
 * pass flag and two texts. The exit code alone decides the pass; the parser leaves the flag false
 * and the texts have no say in it. A tool that does not start is reported without any parsing.
 */
#include "analysis/FLACTester.h"

#include <sstream>

namespace zelvic {

namespace {

// A carriage return counts as blank too, since getline takes off only the line feed.
std::string Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

} // namespace

TFLACTestResult TFLACTester::ParseOutput(const std::string& output) {
    TFLACTestResult r;
    std::istringstream in(output);
    // The file name leads some lines; the markers are looked for behind it.
    for (std::string line; std::getline(in, line);) {
        // The first error text found is kept; later lines are then searched for the state alone.
        if (r.ErrorText.empty()) {
            if (const size_t at = line.find("*** Got error code "); at != std::string::npos) {
                // The marker is 19 characters long, so the search starts at the code and passes
                // over colons in the file name: "a:b *** Got error code 0:LOST" gives "LOST".
                const size_t colon = line.find(':', at + 19);
                r.ErrorText =
                    Trim(colon == std::string::npos ? line.substr(at + 4) : line.substr(colon + 1));
            } else if (const size_t e = line.find("ERROR"); e != std::string::npos) {
                r.ErrorText = Trim(line.substr(e));
            }
        }
        if (const size_t at = line.find("state = "); at != std::string::npos && r.StateText.empty())
            r.StateText = Trim(line.substr(at + 8));
    }
    return r;
}

TFLACTestResult TFLACTester::Test(const std::string& fileName) const {
    // "--" keeps a file name that starts with "-" from being taken as an option.
    const TToolRun run = FRunner({FFLACPath, "-t", "-s", "--", fileName});
    if (!run.Started) {
        TFLACTestResult r;
        r.ErrorText = "cannot run " + FFLACPath + ": " + run.Error;
        return r;
    }
    TFLACTestResult r = ParseOutput(run.Output);
    r.Passed = run.ExitCode == 0;
    if (!r.Passed && r.ErrorText.empty())
        r.ErrorText = "flac exited with status " + std::to_string(run.ExitCode);
    return r;
}

} // namespace zelvic
