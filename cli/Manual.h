#pragma once

// The manual page and the shell completions, made from the same command and option
// tables as --help, so that they never disagree with it. The build writes them with
// `zelvic --manual-page` and `zelvic --completion bash|zsh|fish`.

#include "cli/Commands.h"

#include <span>
#include <string>

namespace zelvic::cli {

// zelvic(1) in roff. date is the release day (YYYY-MM-DD), version the program's.
std::string ManualPage(std::span<const TCommand> commands, const std::string& version,
                       const std::string& date);
// A completion script for shell ("bash", "zsh" or "fish"); empty for another shell.
std::string CompletionScript(std::span<const TCommand> commands, const std::string& shell);

} // namespace zelvic::cli
