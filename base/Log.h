#pragma once

#include <string_view>

// The log of the lower layers. They write here; the application context points
// it at the program log while it lives (tests may capture it). Without a sink
// the messages go nowhere.
namespace zelvic {

enum class TBaseLogLevel { Info, Warning, Error };
using TBaseLogSink = void (*)(TBaseLogLevel level, std::string_view message);

void SetBaseLogSink(TBaseLogSink sink);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void LogInfo(std::string_view message);

} // namespace zelvic
