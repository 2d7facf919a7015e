/*
 * Parses command lines against an option table, formats the help from the same table and replaces
 * a "-" operand by names read from a stream. The parser records what was given in order, and Has
 * and Value look it up later by long name, whichever spelling the user typed. Each record points
 * into the table, so the table must outlive the parsed result. Bad input ends the parse with
 * TUsageError, and no partial result is returned.
 */
#include "cli/OptionTable.h"

#include <cstdio>

namespace zelvic::cli {

namespace {

// The blanks in the hand-written "--" entry of HelpText are counted for this width; change both
// together.
constexpr std::size_t kHelpColumn = 21;

const TOption* FindLong(std::span<const TOption> options, std::string_view name) {
    for (const auto& o : options)
        if (name == o.Long) return &o;
    return nullptr;
}

// Options without a short form hold 0, and the first test keeps them from matching a NUL
// character.
const TOption* FindShort(std::span<const TOption> options, char c) {
    for (const auto& o : options)
        if (o.Short && o.Short == c) return &o;
    return nullptr;
}

// "-t, --to FORMAT" or "--beside".
std::string Spelling(const TOption& o) {
    std::string s = o.Short ? std::string("-") + o.Short + ", " : "";
    s += std::string("--") + o.Long;
    if (o.Value) s += std::string(" ") + o.Value;
    return s;
}

} // namespace

bool TParsedArgs::Has(std::string_view name) const {
    for (const auto& g : Given)
        if (name == g.Option->Long) return true;
    return false;
}

std::optional<std::string> TParsedArgs::Value(std::string_view name) const {
    // The loop runs on after a match, so "--to a --to b" yields "b". A flag that was given yields
    // an empty string, not nullopt.
    std::optional<std::string> v;
    for (const auto& g : Given)
        if (name == g.Option->Long) v = g.Value;
    return v;
}

TParsedArgs ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const TOption> options) {
    TParsedArgs r;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty argument are operands too. Operands may stand between options,
        // as parsing goes on after them.
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            r.Operands.push_back(a);
            continue;
        }
        // Only the first "--" gets here; a second one is already an operand.
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        if (a[1] == '-') {
            std::string name = a.substr(2);
            std::optional<std::string> inlineValue;
            // Split at the first '=', so "--to=a=b" has the value "a=b", and "--to=" gives an
            // empty value that still counts as given.
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.erase(eq);
            }
            const TOption* o = FindLong(options, name);
            if (!o) throw TUsageError("unknown option '--" + name + "'");
            if (!o->Value) {
                if (inlineValue) throw TUsageError("--" + name + " takes no value");
                r.Given.push_back({o, {}});
            } else if (inlineValue) {
                r.Given.push_back({o, *inlineValue});
            } else {
                // The next argument is taken as it stands, even with a leading dash, and ++i keeps
                // it from being parsed again.
                if (i + 1 >= args.size()) throw TUsageError("--" + name + " needs a value");
                r.Given.push_back({o, args[++i]});
            }
            continue;
        }
        // Short options: flags may be bundled; one taking a value takes the rest of
        // the word or the next argument.
        for (std::size_t k = 1; k < a.size(); ++k) {
            // With flags q and n and an option t that takes a value, "-qntflac" records q, n and t
            // with "flac"; "-qnt flac" gives the same.
            const TOption* o = FindShort(options, a[k]);
            if (!o) throw TUsageError(std::string("unknown option '-") + a[k] + "'");
            if (!o->Value) {
                r.Given.push_back({o, {}});
                continue;
            }
            if (k + 1 < a.size()) {
                r.Given.push_back({o, a.substr(k + 1)});
            } else {
                if (i + 1 >= args.size())
                    throw TUsageError(std::string("-") + a[k] + " needs a value");
                r.Given.push_back({o, args[++i]});
            }
            // The rest of the word was the value, so its letters must not be looked up as options.
            break;
        }
    }
    return r;
}

std::string HelpText(const TCommandLine& command) {
    std::string out = "Usage: zelvic " + std::string(command.Name) + " ";
    // Further synopsis lines align under the first: for "convert" the prefix is 22 characters
    // long.
    const std::string indent(out.size(), ' ');
    for (const char c : std::string_view(command.Synopsis)) {
        out += c;
        if (c == '\n') out += indent;
    }
    out += "\n\n";
    out += command.About;
    // "--" ends the options of every command; it is listed with the first group.
    bool endListed = false;
    // Called at each heading and once after the loop; the flag lets only the first call print, so
    // a table without headings gets the entry at its end.
    const auto listEnd = [&] {
        if (!endListed)
            out += "  --                 everything after it is a file or folder, even if it\n"
                   "                     starts with a dash\n";
        endListed = true;
    };
    for (const auto& o : command.Options) {
        if (o.Heading) {
            listEnd();
            out += std::string("\n") + o.Heading + "\n";
        }
        std::string line = "  " + Spelling(o);
        // At least one blank must separate spelling and help. "  -t, --to FORMAT" has 17
        // characters and is padded to 21; from 21 on, the spelling gets a line of its own.
        if (line.size() + 1 > kHelpColumn) {
            out += line + "\n";
            line.clear();
        }
        line.resize(kHelpColumn, ' ');
        for (const char c : std::string_view(o.Help)) {
            if (c == '\n') {
                out += line + "\n";
                line.assign(kHelpColumn, ' ');
            } else {
                line += c;
            }
        }
        out += line + "\n";
    }
    listEnd();
    out += std::string("\nExit status: ") + command.ExitStatus;
    return out;
}

std::string OptionNames(std::span<const TOption> options) {
    std::string s;
    for (const auto& o : options) {
        if (!s.empty()) s += ", ";
        if (o.Short) s += std::string("-") + o.Short + "/";
        s += std::string("--") + o.Long;
    }
    return s;
}

std::vector<std::string> ExpandStdinOperand(const std::vector<std::string>& operands,
                                            bool nulSeparated, std::FILE* in) {
    std::vector<std::string> out;
    bool read = false;
    for (const auto& op : operands) {
        if (op != "-") {
            out.push_back(op);
            continue;
        }
        if (read) continue; // standard input can be read once
        read = true;
        const int separator = nulSeparated ? '\0' : '\n';
        std::string name;
        // Ends one name. In line mode the carriage return of a CRLF ending is removed; in NUL mode
        // the bytes stay untouched.
        auto take = [&] {
            if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) out.push_back(name);
            name.clear();
        };
        // c is an int so that EOF stays distinct from the byte 0xFF.
        for (int c; (c = std::fgetc(in)) != EOF;) {
            if (c == separator)
                take();
            else
                name += static_cast<char>(c);
        }
        // The last name may lack a separator; after a final separator the name is empty and
        // nothing is added.
        take();
    }
    return out;
}

} // namespace zelvic::cli
