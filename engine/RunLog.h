#pragma once

#include <functional>
#include <string>

namespace zelvic {

// Receives the lines of a conversion run's own log (the encode thread's WriteLog).
// An empty sink drops them.
using TRunLogSink = std::function<void(const std::string&)>;

} // namespace zelvic
