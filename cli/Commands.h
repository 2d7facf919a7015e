#pragma once

#include "cli/OptionTable.h"

#include <string>
#include <vector>

namespace zelvic::cli {

// A headless sub-command: gets the arguments after its name, returns the exit
// status. The application context is installed while it runs.
using TCommandFunction = int (*)(std::vector<std::string> args);

struct TCommand {
    const char* Name;
    const char* Summary;
    TCommandFunction Run;
    bool UsesTexts = false;    // reads the language files (most commands need no texts)
    bool WritesRunLog = false; // does work worth a log (not for help or a look at files)
    const TCommandLine* Options = nullptr; // its option table, for --help
    bool Hidden = false; // for the build (the manual page, completions): not in --help
};

// The sub-commands, each in its own cli/<Name>Command.cpp. A new one declares
// its function and option table here and gets a row in the table of cli/main.cpp.
int RunConvertCommand(std::vector<std::string> args);
int RunInfoCommand(std::vector<std::string> args);
int RunAnalyseCommand(std::vector<std::string> args);
extern const TCommandLine kConvertCommandLine;
extern const TCommandLine kInfoCommandLine;
extern const TCommandLine kAnalyseCommandLine;

} // namespace zelvic::cli
