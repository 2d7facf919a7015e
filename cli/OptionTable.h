#pragma once

// The options of each sub-command as one table: the parser, --help and (later)
// the man page and shell completions all read it.

#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic::cli {

struct TOption {
    const char* Long;              // without "--"
    char Short = 0;                // 0: no short form
    const char* Value = nullptr;   // the value's name in the help; nullptr for a flag
    const char* Help = "";         // lines separated by '\n'
    const char* Heading = nullptr; // starts a new group of the help with this title
    // What a shell completes as the value: the words it may be, or (with Value set and
    // no words) a file name; Folder for a folder name.
    std::vector<std::string> (*Words)() = nullptr;
    bool Folder = false;
};

struct TCommandLine {
    const char* Name;     // "convert"
    const char* Synopsis; // what follows "Usage: zelvic NAME ", lines separated by '\n'
    const char* About;    // paragraphs before the options
    std::span<const TOption> Options;
    const char* ExitStatus; // the "Exit status" paragraph
};

// A command line that cannot be used; the command prints it and exits with 2.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The options given, in order, and the operands (files, folders, "-").
class TParsedArgs {
  public:
    struct TGiven {
        const TOption* Option;
        std::string Value;
    };
    std::vector<TGiven> Given;
    std::vector<std::string> Operands;

    bool Has(std::string_view name) const;
    // The last value given for name.
    std::optional<std::string> Value(std::string_view name) const;
};

// Parses "--name VALUE", "--name=VALUE", "-x VALUE", "-xVALUE", bundled short flags
// ("-qn"), "--" and "-" (an operand) against options; throws TUsageError.
TParsedArgs ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const TOption> options);

// "Usage: ...", the description, every option, the exit statuses.
std::string HelpText(const TCommandLine& command);
// "-t/--to, -o/--out, --beside, ...": the option names, for an overview.
std::string OptionNames(std::span<const TOption> options);

// The operands with a "-" replaced by the names read from standard input: one per
// line, or separated by NUL bytes when nulSeparated (names with line breaks).
// Empty names are dropped.
std::vector<std::string> ExpandStdinOperand(const std::vector<std::string>& operands,
                                            bool nulSeparated, std::FILE* in = stdin);

} // namespace zelvic::cli
