#pragma once

#include <string>

// What the tag transfer takes from the application context, kept apart so that
// the transfer never sees the context's headers (their names clash with the tag
// model's). Without an installed context: no log, the system's temporary
// folder, every switch off.
namespace zelvic::tagenv {

void Log(const std::string& text, bool error = false);
// "<temp>/{GUID}.ext" for ".ID32", ".ID31" and ".L32".
std::string UniqueCacheName(const std::string& ext);
// The logs folder with a final "/", empty without a context.
std::string LogsFolder();
bool SaveITunesTags();
bool UseAPE2AndID3v1();
bool IgnoreReadOnly();
void SetForceSubtrackConversion();

} // namespace zelvic::tagenv
