#pragma once

#include <string>

namespace zelvic::bass {

// One line for the application log.
void LayerLog(const std::string& text);

} // namespace zelvic::bass
