#pragma once

#include "app/Logger.h"
#include "support/TestSupport.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {
class TACGlobalScope;
}

namespace zelvic::test {

// Installs an application context for its lifetime whose program log keeps its
// lines in memory, for tests of code that reports through the log.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A line holding every one of the parts.
    bool Logged(std::initializer_list<std::string_view> parts) const;
    std::vector<std::string> Lines() const { return log_->Captured(); }

  private:
    TempDir dir_;
    std::shared_ptr<TLogger> log_ = std::make_shared<TLogger>();
    std::unique_ptr<TACGlobalScope> scope_;
};

} // namespace zelvic::test
