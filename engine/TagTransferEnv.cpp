/*
 * Asks ACGlobalOrNull for the application context anew on each call that needs it, so a context
 * installed or removed later takes effect at once. Switches are read from the session live, and
 * setting one without a context does nothing.
 */
#include "engine/TagTransferEnv.h"

#include "app/ACGlobal.h"

#include <filesystem>

namespace zelvic::tagenv {

void Log(const std::string& text, bool error) {
    if (TACGlobal* g = ACGlobalOrNull()) g->Log(text, error ? TLogLevel::Error : TLogLevel::Info);
}

// Only makes up the name; no file is created.
std::string CacheNameBeside(const std::string& file, const std::string& ext) {
    return (std::filesystem::path(file).parent_path() / (TACGlobal::GetNewGUID() + ext)).string();
}

std::string LogsFolder() {
    TACGlobal* g = ACGlobalOrNull();
    return g ? g->GetLogsFolder() : std::string();
}

bool SaveITunesTags() {
    TACGlobal* g = ACGlobalOrNull();
    return g && g->Session().SaveITunesTags();
}

bool UseAPE2AndID3v1() {
    TACGlobal* g = ACGlobalOrNull();
    return g && g->Session().UseAPE2AndID3v1();
}

bool IgnoreReadOnly() {
    TACGlobal* g = ACGlobalOrNull();
    return g && g->Session().IgnoreReadOnly();
}

void SetForceSubtrackConversion() {
    if (TACGlobal* g = ACGlobalOrNull()) g->Session().SetForceSubtrackConversion(true);
}

} // namespace zelvic::tagenv
