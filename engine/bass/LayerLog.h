#pragma once

#include <string>

namespace zelvic::bass {

// One line for the application log, through the sink the program gave when it
// loaded the layer; nothing before that.
void LayerLog(const std::string& text);
void SetLayerLogSink(void (*sink)(const char* text));

} // namespace zelvic::bass
