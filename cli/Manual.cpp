/*
 * Builds a roff manual page and completion scripts for bash, zsh and fish from the command tables.
 * Both public functions only assemble a string and return it; printing is left to the caller.
 * Small helpers first fit the table texts to their target: Roff and RoffParagraphs for the page,
 * FirstLine, Plain and Join for the scripts. A command whose Options pointer is null is still
 * listed by name, but gets no synopsis, section or option rules. The Words callbacks run while a
 * script is built, so it holds the words as they were at that moment.
 */
#include "cli/Manual.h"

#include <string_view>

namespace zelvic::cli {

namespace {

// Roff text: backslashes escaped, a line that would start with a control character
// guarded, and minus signs kept as such (so that options can be copied and searched).
std::string Roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // \& prints nothing, yet it keeps the dot or quote from being the first character of the
        // line, where roff would read it as a request: ".flac" becomes "\&.flac".
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        // Set again after each line break, so later lines of a multi-line text are guarded like
        // the first.
        lineStart = c == '\n';
    }
    return out;
}

// Paragraphs (separated by empty lines) as roff paragraphs; lines within one are
// joined, as roff fills them anyway.
std::string RoffParagraphs(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\n\n", start);
        // The last paragraph has no separator after it and runs to the end of the text; start then
        // passes the size and the loop ends.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view paragraph = text.substr(start, end - start);
        // Four line breaks in a row yield an empty piece between two separators; such pieces get
        // no .PP of their own.
        if (paragraph.find_first_not_of('\n') != std::string_view::npos)
            out += ".PP\n" + Roff(paragraph) + "\n";
        start = end + 2;
    }
    return out;
}

// .TP takes the next line as the tag and what follows as its indented body, so the spellings must
// stay on one line. Short 't', Long "to" and Value "FORMAT" give a bold -t, a bold --to and an
// italic FORMAT.
std::string RoffOption(const TOption& o) {
    std::string s = ".TP\n";
    if (o.Short) s += "\\fB\\-" + std::string(1, o.Short) + "\\fR, ";
    s += "\\fB\\-\\-" + Roff(o.Long) + "\\fR";
    if (o.Value) s += " \\fI" + Roff(o.Value) + "\\fR";
    return s + "\n" + Roff(o.Help) + "\n";
}

// Without a line break find returns npos, and substr then takes the whole text.
std::string FirstLine(const char* text) {
    const std::string_view t(text);
    return std::string(t.substr(0, t.find('\n')));
}

// Words of a help text safe inside a shell's single quotes and the completion
// syntaxes: quotes, brackets and colons would end a field early.
std::string Plain(std::string text, std::string_view drop) {
    // Each dropped character becomes one blank, so words on either side of it stay apart. The
    // caller picks the set that its shell syntax cannot hold.
    for (char& c : text)
        if (drop.find(c) != std::string_view::npos) c = ' ';
    return text;
}

std::string Join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

// The commands' names, separated by blanks.
std::string CommandNames(std::span<const TCommand> commands) {
    // The list is split at blanks again by the shells, so a command name must not contain one.
    std::string names;
    for (const auto& c : commands)
        names += (names.empty() ? "" : " ") + std::string(c.Name);
    return names;
}

std::string BashScript(std::span<const TCommand> commands) {
    const std::string names = CommandNames(commands);
    // IFS is a line break for the whole function, so file names with blanks stay single
    // candidates. The word lists are separated by blanks and therefore set IFS=' ' inside their
    // own subshell.
    std::string s = "# bash completion for zelvic; made from its option tables.\n"
                    "_zelvic() {\n"
                    "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                    "    local IFS=$'\\n'\n"
                    "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                    "        if [[ $cur == -* ]]; then\n"
                    "            COMPREPLY=($(IFS=' '; compgen -W '" +
                    names +
                    "' -- \"$cur\"))\n"
                    "        else\n"
                    "            COMPREPLY=($(IFS=' '; compgen -W '" +
                    names +
                    "' -- \"$cur\") $(compgen -f -- \"$cur\"))\n"
                    "        fi\n"
                    "        return\n"
                    "    fi\n"
                    "    case ${COMP_WORDS[1]} in\n";
    for (const auto& c : commands) {
        const TCommandLine* cl = c.Options;
        // Such a command gets no branch of its own and falls through to the final *) branch, which
        // offers file names.
        if (!cl) continue;
        std::string options, cases;
        for (const auto& o : cl->Options) {
            options += " --" + std::string(o.Long);
            if (o.Short) options += " -" + std::string(1, o.Short);
            // A flag has no value to complete, so it needs no pattern for the previous word.
            if (!o.Value) continue;
            std::string spellings = "--" + std::string(o.Long);
            if (o.Short) spellings += "|-" + std::string(1, o.Short);
            std::string action;
            // A word list wins over Folder; with neither, the value is completed as a file name.
            if (o.Words)
                action = "COMPREPLY=($(IFS=' '; compgen -W '" + Join(o.Words()) + "' -- \"$cur\"))";
            else if (o.Folder)
                action = "COMPREPLY=($(compgen -d -- \"$cur\"))";
            else
                action = "COMPREPLY=($(compgen -f -- \"$cur\"))";
            cases += "            " + spellings + ") " + action + "; return ;;\n";
        }
        s += "    " + std::string(c.Name) + ")\n";
        // This test of the previous word comes before the one for a leading dash and returns, so
        // after "--to" the values are offered and not the option names.
        if (!cases.empty()) s += "        case $prev in\n" + cases + "        esac\n";
        // Each option name was appended with a blank before it, and substr(1) removes the first
        // one. That needs a table with at least one option, as substr throws on an empty string.
        s += "        if [[ $cur == -* ]]; then\n"
             "            COMPREPLY=($(IFS=' '; compgen -W '" +
             options.substr(1) +
             "' -- \"$cur\"))\n"
             "        else\n"
             "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
             "        fi\n"
             "        ;;\n";
    }
    // With -o filenames bash treats the candidates as file names, quoting blanks and adding a
    // slash to folders; bashdefault applies when the function finds nothing.
    s += "    *) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
         "    esac\n"
         "}\n"
         "complete -o filenames -o bashdefault -F _zelvic zelvic\n";
    return s;
}

std::string ZshScript(std::span<const TCommand> commands) {
    std::string s = "#compdef zelvic\n"
                    "# zsh completion for zelvic; made from its option tables.\n"
                    "_zelvic() {\n"
                    "    local -a commands\n"
                    "    commands=(\n";
    // _describe splits each entry at the colon between name and summary, so colons in the summary
    // are blanked.
    for (const auto& c : commands)
        s += "        '" + Plain(std::string(c.Name), "'") + ":" + Plain(c.Summary, "':[]") + "'\n";
    // Zsh counts words from 1: the program is word 1 and the command word 2, where bash uses index
    // 1 for the command.
    s += "    )\n"
         "    if (( CURRENT == 2 )); then\n"
         "        _describe -t commands 'zelvic command' commands\n"
         "        _files\n"
         "        return\n"
         "    fi\n"
         "    case $words[2] in\n";
    for (const auto& c : commands) {
        const TCommandLine* cl = c.Options;
        if (!cl) continue;
        s += "    " + std::string(c.Name) + ")\n        _arguments -s \\\n";
        for (const auto& o : cl->Options) {
            // The help stands between brackets inside single quotes, so brackets, quotes, colons
            // and backslashes are blanked; one line is enough for a completion list.
            const std::string help = Plain(FirstLine(o.Help), "':[]\\");
            std::string value;
            if (o.Value) {
                // The value's name is the message field between two colons of the _arguments
                // specification.
                const std::string name = Plain(o.Value, "':[]|");
                if (o.Words)
                    value = ":" + name + ":(" + Join(o.Words()) + ")";
                else if (o.Folder)
                    value = ":" + name + ":_files -/";
                else
                    value = ":" + name + ":_files";
            }
            const std::string field = "[" + help + "]" + value;
            // The braces stand outside the quotes, so zsh expands this into one specification for
            // each spelling. The list in parentheses makes them exclude each other: after -t, --to
            // is no longer offered.
            if (o.Short)
                s += "            '(-" + std::string(1, o.Short) + " --" + o.Long + ")'{-" +
                     std::string(1, o.Short) + ",--" + o.Long + "}'" + field + "' \\\n";
            else
                s += "            '--" + std::string(o.Long) + field + "' \\\n";
        }
        // The option lines end in a backslash, so this line is also what finishes the _arguments
        // call. It completes operands as files.
        s += "            '*:file:_files'\n        ;;\n";
    }
    s += "    esac\n"
         "}\n"
         "_zelvic \"$@\"\n";
    return s;
}

std::string FishScript(std::span<const TCommand> commands) {
    const std::string names = CommandNames(commands);
    std::string s = "# fish completion for zelvic; made from its option tables.\n";
    // The condition holds until one of the names has been typed, so commands are offered only
    // before the first.
    for (const auto& c : commands)
        s += "complete -c zelvic -n 'not __fish_seen_subcommand_from " + names + "' -a '" +
             std::string(c.Name) + "' -d '" + Plain(c.Summary, "'") + "'\n";
    for (const auto& c : commands) {
        const TCommandLine* cl = c.Options;
        if (!cl) continue;
        for (const auto& o : cl->Options) {
            s += "complete -c zelvic -n '__fish_seen_subcommand_from " + std::string(c.Name) +
                 "' -l " + o.Long;
            if (o.Short) s += " -s " + std::string(1, o.Short);
            // -x demands a value and suppresses file names, which suits fixed words and folders;
            // -r -F demands a value and keeps file names.
            if (o.Value && o.Words)
                s += " -x -a '" + Join(o.Words()) + "'";
            else if (o.Value && o.Folder)
                s += " -x -a '(__fish_complete_directories)'";
            else if (o.Value)
                s += " -r -F";
            s += " -d '" + Plain(FirstLine(o.Help), "'") + "'\n";
        }
    }
    return s;
}

} // namespace

std::string ManualPage(std::span<const TCommand> commands, const std::string& version,
                       const std::string& date) {
    std::string s = ".\\\" The manual page of zelvic, made from its option tables.\n"
                    ".TH ZELVIC 1 \"" +
                    date + "\" \"zelvic " + Roff(version) +
                    "\" \"User Commands\"\n"
                    ".SH NAME\n"
                    "zelvic \\- convert audio files and keep every tag, picture and rating\n"
                    ".SH SYNOPSIS\n"
                    ".B zelvic\n"
                    ".RI [ FILES | FOLDERS ...]\n"
                    ".br\n";
    // .br ends the output line, as roff would otherwise fill the synopses of several commands into
    // one paragraph.
    for (const auto& c : commands) {
        if (!c.Options) continue;
        s += ".B zelvic " + Roff(c.Name) + "\n" + Roff(c.Options->Synopsis) + "\n.br\n";
    }
    s += ".SH DESCRIPTION\n"
         "Without a command, \\fBzelvic\\fR opens its window; files and folders named on "
         "the command line go into its list, and while a window is open, a later start "
         "hands its files to that window. The commands below run the same converter, "
         "checker and tag reader without a window.\n"
         ".SH COMMANDS\n";
    for (const auto& c : commands) {
        s += ".TP\n\\fB" + Roff(c.Name) + "\\fR\n" + Roff(c.Summary) + "\n";
    }
    for (const auto& c : commands) {
        const TCommandLine* cl = c.Options;
        if (!cl) continue;
        // The quotes keep the heading together as one argument of .SH.
        s += ".SH \"ZELVIC " + Roff(c.Name) + "\"\n";
        s += ".B zelvic " + Roff(c.Name) + "\n" + Roff(cl->Synopsis) + "\n";
        s += RoffParagraphs(cl->About);
        for (const auto& o : cl->Options) {
            // A heading belongs to the option that carries it and opens the group before that
            // option's entry.
            if (o.Heading) s += ".PP\n" + Roff(o.Heading) + "\n";
            s += RoffOption(o);
        }
        // No line break is added here, so ExitStatus must end with one; otherwise the .SH that
        // follows would stand in the middle of a line and be printed as text.
        s += ".PP\nExit status: " + Roff(cl->ExitStatus);
    }
    s += ".SH \"EXIT STATUS\"\n"
         "0 on success, 1 when a file failed, 2 for a usage error, 130 after Ctrl+C, 143 when "
         "ended by kill. Each command above says what its statuses mean.\n"
         ".SH FILES\n"
         ".TP\n"
         ".I $XDG_CONFIG_HOME/Quenford Software/Zelvic Audio Converter/Options.dat\n"
         "The settings (XML). Options not given on the command line take their values "
         "from it. \\fB$XDG_CONFIG_HOME\\fR is \\fI~/.config\\fR when not set.\n"
         ".TP\n"
         ".I $XDG_CONFIG_HOME/Quenford Software/Zelvic Audio Converter/logs/\n"
         "One log of each conversion, analysis and window session; the newest 100 are "
         "kept. \\fItranscodelog.txt\\fR there is the log of the last conversion.\n"
         ".TP\n"
         ".I PREFIX/share/zelvic/Languages/\n"
         "The language files; \\fInative.xml\\fR holds every text of the program, the "
         "others translate it.\n"
         ".TP\n"
         ".I PREFIX/lib/zelvic/Encoders/\n"
         "Encoders looked for before those on \\fBPATH\\fR.\n"
         ".SH \"SEE ALSO\"\n"
         ".BR lame (1),\n"
         ".BR flac (1),\n"
         ".BR oggenc (1),\n"
         ".BR ffmpeg (1)\n";
    return s;
}

// The shell's name must match exactly, in lower case. The command line's --completion turns the
// empty result into a usage error.
std::string CompletionScript(std::span<const TCommand> commands, const std::string& shell) {
    if (shell == "bash") return BashScript(commands);
    if (shell == "zsh") return ZshScript(commands);
    if (shell == "fish") return FishScript(commands);
    return {};
}

} // namespace zelvic::cli
