/*
 * Reports a conversion as JSON text, one object to a line, with a summary of the whole run at the
 * end. Skipped, Unusable and the hook from FileHook take FLock, raise their counters and hand the
 * case to Line, while Warning only stores its text for Summary. FileHook has to be called before
 * the run, since it sets the file count that Summary uses. The report must outlive the hook, which
 * holds a pointer to it.
 */
#include "cli/ConvertJson.h"

#include "cli/JsonWriter.h"
#include "cli/Messages.h"

#include <cmath>

namespace zelvic::cli {

namespace {

// Milliseconds are plenty for scripts, and keep the numbers short.
double Rounded(double seconds) {
    // 1.23456 becomes 1234.56, rounds to 1235 and comes back as 1.235.
    return std::round(seconds * 1000.0) / 1000.0;
}

} // namespace

// Call it with FLock held: it takes no lock itself, and the mutex is not recursive. A null output
// or reason is written as JSON null, so both keys are present either way.
void TConvertJsonReport::Line(const std::string& source, const char* status,
                              const std::string* output, const std::string* reason,
                              const std::vector<std::string>& warnings, double seconds) {
    std::string text;
    TJsonWriter w(text, true);
    w.BeginObject();
    w.Member("source", source);
    w.Key("output");
    output ? w.String(*output) : w.Null();
    w.Member("status", status);
    w.Key("reason");
    reason ? w.String(OneLine(*reason)) : w.Null();
    w.Key("warnings");
    w.BeginArray();
    for (const auto& warning : warnings)
        w.String(OneLine(warning));
    w.EndArray();
    w.Member("seconds", Rounded(seconds));
    w.EndObject();
    text += '\n';
    // Each line whole and at once, so that a reader never sees half of one.
    std::fputs(text.c_str(), FOut);
    std::fflush(FOut);
}

void TConvertJsonReport::Skipped(const std::string& source, const std::string& reason) {
    std::lock_guard<std::mutex> g(FLock);
    ++FSkipped;
    Line(source, "skipped", nullptr, &reason, {}, 0);
}

void TConvertJsonReport::Unusable(const std::string& source, const std::string& reason) {
    std::lock_guard<std::mutex> g(FLock);
    // FFailed feeds the failed count and FUnusable the total, because these inputs are not in
    // FRunCount.
    ++FFailed;
    ++FUnusable;
    Line(source, "failed", nullptr, &reason, {}, 0);
}

TFileDoneHook TConvertJsonReport::FileHook(std::vector<std::string> sources) {
    FRunCount = sources.size();
    return [this, sources = std::move(sources)](const TFileOutcome& o) {
        std::lock_guard<std::mutex> g(FLock);
        // An index past the list gives an empty name instead of a read out of bounds.
        const std::string source = o.Index < sources.size() ? sources[o.Index] : std::string();
        if (o.Converted) {
            ++FConverted;
            Line(source, "converted", &o.Output, nullptr, o.Warnings, o.Seconds);
        } else {
            ++FFailed;
            Line(source, "failed", nullptr, &o.Reason, o.Warnings, o.Seconds);
        }
    };
}

void TConvertJsonReport::Warning(const std::string& text) {
    std::lock_guard<std::mutex> g(FLock);
    FWarnings.push_back(text);
}

void TConvertJsonReport::Summary(bool cancelled) {
    std::lock_guard<std::mutex> g(FLock);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - FStarted).count();
    std::string text;
    TJsonWriter w(text, true);
    w.BeginObject();
    w.Key("summary");
    w.BeginObject();
    w.Member("converted", FConverted);
    w.Member("failed", FFailed);
    w.Member("skipped", FSkipped);
    // With 5 files in the run, 2 skipped and 1 unusable, the total is 8.
    w.Member("total", FRunCount + FSkipped + FUnusable);
    w.Member("cancelled", cancelled);
    w.Key("warnings");
    w.BeginArray();
    for (const auto& warning : FWarnings)
        w.String(OneLine(warning));
    w.EndArray();
    w.Member("seconds", Rounded(seconds));
    w.EndObject();
    w.EndObject();
    text += '\n';
    std::fputs(text.c_str(), FOut);
    std::fflush(FOut);
}

} // namespace zelvic::cli
