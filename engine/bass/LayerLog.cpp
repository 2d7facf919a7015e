#include "engine/bass/LayerLog.h"

#include "app/Logger.h"

namespace zelvic::bass {

void LayerLog(const std::string& text) {
    Log(text, TLogLevel::Info);
}

} // namespace zelvic::bass
