#include "app/ACGlobal.h"
#include "app/SystemPaths.h"
#include "app/Version.h"
#include "base/Ascii.h"
#include "cli/Commands.h"
#include "cli/Manual.h"
#include "engine/EncodeParams.h"
#include "ui/GuiMain.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace zelvic;

int RunVersion(std::vector<std::string>) {
    std::printf("%s %s\n", kProductName, VersionUrlText().c_str());
    return 0;
}

int RunHelp(std::vector<std::string>);
int RunManualPage(std::vector<std::string>);
int RunCompletion(std::vector<std::string>);

// Every sub-command, in the order --help lists them.
const cli::TCommand kCommands[] = {
    {"--help", "show this help and exit", RunHelp},
    {"--version", "show the program version and exit", RunVersion},
    {"convert", "convert audio files", cli::RunConvertCommand, true, true,
     &cli::kConvertCommandLine},
    {"analyse", "check MPEG files for damage and test FLAC files", cli::RunAnalyseCommand, false,
     true, &cli::kAnalyseCommandLine},
    {"info", "show stream properties, common properties and every tag field of files",
     cli::RunInfoCommand, false, false, &cli::kInfoCommandLine},
    {"--manual-page", "print the manual page", RunManualPage, false, false, nullptr, true},
    {"--completion", "print the completion script of a shell", RunCompletion, false, false, nullptr,
     true},
};

// The commands a user sees.
std::vector<cli::TCommand> VisibleCommands() {
    std::vector<cli::TCommand> visible;
    for (const auto& c : kCommands)
        if (!c.Hidden) visible.push_back(c);
    return visible;
}

int RunManualPage(std::vector<std::string>) {
    std::fputs(cli::ManualPage(VisibleCommands(), VersionUrlText(), kReleaseDate).c_str(), stdout);
    return 0;
}

int RunCompletion(std::vector<std::string> args) {
    const std::string script =
        args.size() == 1 ? cli::CompletionScript(VisibleCommands(), args[0]) : std::string();
    if (script.empty()) {
        std::fprintf(stderr, "zelvic: --completion needs bash, zsh or fish\n");
        return 2;
    }
    std::fputs(script.c_str(), stdout);
    return 0;
}

// Words of text, wrapped at width after the first line's start column.
std::string Wrapped(const std::string& text, std::size_t column, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && column + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(column, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

int RunHelp(std::vector<std::string>) {
    std::printf("Usage: zelvic [COMMAND] [OPTIONS]\n"
                "       zelvic [FILES|FOLDERS...]\n"
                "\n"
                "Without a command the graphical user interface starts, with the files and\n"
                "folders named in its list (a window that is already open takes them).\n"
                "\n"
                "Commands:\n");
    for (const auto& c : VisibleCommands()) {
        std::printf("  %-12s %s\n", c.Name, c.Summary);
        if (!c.Options) continue;
        const std::string names = "options: " + cli::OptionNames(c.Options->Options) +
                                  " (details: zelvic " + c.Name + " --help)";
        std::printf("  %-12s %s\n", "", Wrapped(names, 15, 79).c_str());
    }
    std::printf("\n"
                "Settings: %s\n"
                "(options not given on the command line take their values from it)\n"
                "\n"
                "Exit status: 0 on success, 1 when a file failed, 2 for a usage error,\n"
                "130 after Ctrl+C, 143 when ended by kill.\n",
                ACGlobal().OptionsFilename().c_str());
    return 0;
}

// The user interface (and Qt with it) is loaded only now. It links against this
// executable's copy of the core, so it shares the application context.
int RunGuiModule(int argc, char** argv) {
    const std::string path = ModulePath(ui::kGuiModuleFile).string();
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "zelvic: the graphical user interface is not installed: %s\n",
                     path.c_str());
        return 2;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto run =
        module ? reinterpret_cast<ui::TRunGui>(::dlsym(module, ui::kGuiModuleEntry)) : nullptr;
    if (!run) {
        const char* why = ::dlerror();
        const std::string text =
            "the graphical user interface could not be loaded: " + std::string(why ? why : path);
        ACGlobal().Log(text, TLogLevel::Error);
        std::fprintf(stderr, "zelvic: %s\n", text.c_str());
        return 2;
    }
    return run(argc, argv);
}

const cli::TCommand* FindCommand(std::string name) {
    if (name == "-h") name = "--help";
    if (name == "-V") name = "--version";
    // "-convert" and "/convert" in any case still mean the sub-command.
    if (name.size() > 1 && (name[0] == '/' || (name[0] == '-' && name[1] != '-'))) name.erase(0, 1);
    for (const auto& c : kCommands)
        if (text::SameText(name, c.Name)) return &c;
    return nullptr;
}

// The words of the encoder settings descriptions follow the active language. Only
// what describes settings needs them, so the language files are read only then.
void LoadTexts() {
    const TACGlobal& g = ACGlobal();
    if (g.TranslationStatus().OK()) LoadEncoderWords([&](int n) { return g.TM().MiscString(n); });
}

// `zelvic FILES|FOLDERS...` opens the window with them in the list, as a file manager's
// "Open with" does. A first name that is neither a command nor an existing file or
// folder stays an unknown command, so that a mistyped command does not open a window.
bool OpensWindow(int argc, char** argv) {
    if (argc < 2) return true;
    std::error_code ec;
    return argv[1][0] != '-' && !FindCommand(argv[1]) && std::filesystem::exists(argv[1], ec);
}

// Whether the arguments of a command ask only for its help.
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

int Dispatch(int argc, char** argv, const cli::TCommand* command) {
    if (OpensWindow(argc, argv)) {
        // Every window text comes from the native language file: without it
        // there is no user interface to show. Headless commands need no texts.
        const TTranslationLoadResult& texts = ACGlobal().TranslationStatus();
        if (!texts.OK()) {
            std::fprintf(stderr, "zelvic: %s\n", texts.Message.c_str());
            return 1;
        }
        LoadTexts();
        return RunGuiModule(argc, argv);
    }
    // A broken settings file is said once, where the user looks.
    if (const std::string& problem = ACGlobal().Reg().LoadProblem(); !problem.empty())
        std::fprintf(stderr, "zelvic: warning: %s\n", problem.c_str());
    if (!command) {
        std::fprintf(stderr, "zelvic: unknown command '%s' (try --help)\n", argv[1]);
        return 2;
    }
    if (command->UsesTexts) LoadTexts();
    return command->Run(std::vector<std::string>(argv + 2, argv + argc));
}

} // namespace

int main(int argc, char** argv) {
    // The log opens first and closes last; the context in between saves the
    // settings when it goes, in every mode.
    auto logger = std::make_shared<TLogger>();
    try {
        // Only work worth looking back on writes a run log: a loop over info or
        // --help must not push out the logs of real conversions.
        const cli::TCommand* command = argc < 2 ? nullptr : FindCommand(argv[1]);
        const bool runLog = OpensWindow(argc, argv) ||
                            (command && command->WritesRunLog &&
                             !AsksForHelp(std::vector<std::string>(argv + 2, argv + argc)));
        TACGlobalScope context(
            std::make_unique<TACGlobal>(TACPaths::FromSystem(), logger, nullptr, runLog));
        const int status = Dispatch(argc, argv, command);
        if (!ACGlobal().Reg().SaveSettings())
            std::fprintf(stderr, "zelvic: warning: %s\n", ACGlobal().Reg().SaveProblem().c_str());
        return status;
    } catch (const std::exception& e) {
        logger->Log(std::string("Unhandled exception: ") + e.what(), TLogLevel::Error);
        std::fprintf(stderr, "zelvic: %s\n", e.what());
        return 1;
    } catch (...) {
        logger->Log("Unhandled exception of an unknown type", TLogLevel::Error);
        std::fprintf(stderr, "zelvic: unknown error\n");
        return 1;
    }
}
