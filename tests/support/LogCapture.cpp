/*
 * Builds a throwaway application context around a logger that keeps its lines, so that tests can
 * search them.
 */
#include "support/LogCapture.h"

#include "app/ACGlobal.h"

#include <algorithm>

namespace zelvic::test {

LogCapture::LogCapture() {
    log_->SetCapture(true);
    TACPaths paths;
    paths.ConfigHome = dir_ / "config";
    paths.ShareFolder = paths.ExecutableFolder = dir_ / "bin";
    paths.TempFolder = paths.MusicFolder = dir_.path();
    scope_ = std::make_unique<TACGlobalScope>(
        std::make_unique<TACGlobal>(paths, log_, std::make_unique<TSessionSecretStore>()));
}

// Defined here because unique_ptr needs the complete TACGlobalScope, which the header only
// declares. As the last member, scope_ is destroyed before the logger and the folder.
LogCapture::~LogCapture() = default;

bool LogCapture::Logged(std::initializer_list<std::string_view> parts) const {
    const auto lines = log_->Captured();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(), [&](std::string_view part) {
            return line.find(part) != std::string::npos;
        });
    });
}

} // namespace zelvic::test
