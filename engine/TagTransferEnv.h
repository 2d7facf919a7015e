#pragma once

#include <string>

// What the tag transfer takes from the application context, kept apart so that
// the transfer never sees the context's headers (their names clash with the tag
// model's). Without an installed context: no log, every switch off.
namespace zelvic::tagenv {

void Log(const std::string& text, bool error = false);
// "{GUID}.ext" beside file (".ID32", ".ID31", ".L32"): an output being tagged lies in its
// run's work folder, so that the caches of a run that is killed go with that folder.
std::string CacheNameBeside(const std::string& file, const std::string& ext);
// The logs folder with a final "/", empty without a context.
std::string LogsFolder();
bool SaveITunesTags();
bool UseAPE2AndID3v1();
bool IgnoreReadOnly();
void SetForceSubtrackConversion();

} // namespace zelvic::tagenv
