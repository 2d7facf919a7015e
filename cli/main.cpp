#include "app/ACGlobal.h"
#include "app/Version.h"
#include "base/Ascii.h"
#include "cli/Commands.h"
#include "engine/EncodeParams.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#ifdef ZELVIC_WITH_GUI
#include "ui/GuiMain.h"
#endif

namespace {

using namespace zelvic;

int RunVersion(std::vector<std::string>) {
    std::printf("%s %s\n", kProductName, VersionUrlText().c_str());
    return 0;
}

int RunHelp(std::vector<std::string>);

// Every sub-command, in the order --help lists them.
const cli::TCommand kCommands[] = {
    {"--help", "show this help and exit", RunHelp},
    {"--version", "show the program version and exit", RunVersion},
    {"convert", "convert audio files (zelvic convert --help)", cli::RunConvertCommand},
    {"info", "show stream properties, common properties and every tag field of files",
     cli::RunInfoCommand},
};

int RunHelp(std::vector<std::string>) {
    std::printf("Usage: zelvic [COMMAND] [OPTIONS]\n"
                "\n"
                "Without a command the graphical user interface starts.\n"
                "\n"
                "Commands:\n");
    for (const auto& c : kCommands)
        std::printf("  %-12s %s\n", c.Name, c.Summary);
    return 0;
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

int Dispatch(int argc, char** argv) {
    if (argc < 2) {
        // Every window text comes from the native language file: without it
        // there is no user interface to show. Headless commands need no texts.
        const TTranslationLoadResult& texts = ACGlobal().TranslationStatus();
        if (!texts.OK()) {
            std::fprintf(stderr, "zelvic: %s\n", texts.Message.c_str());
            return 1;
        }
#ifdef ZELVIC_WITH_GUI
        return ui::RunGui(argc, argv);
#else
        std::fprintf(stderr, "zelvic: built without the graphical user interface (try --help)\n");
        return 2;
#endif
    }
    const cli::TCommand* command = FindCommand(argv[1]);
    if (!command) {
        std::fprintf(stderr, "zelvic: unknown command '%s' (try --help)\n", argv[1]);
        return 2;
    }
    return command->Run(std::vector<std::string>(argv + 2, argv + argc));
}

} // namespace

int main(int argc, char** argv) {
    // The log opens first and closes last; the context in between saves the
    // settings when it goes, in every mode.
    auto logger = std::make_shared<TLogger>();
    try {
        TACGlobalScope context(std::make_unique<TACGlobal>(TACPaths::FromSystem(), logger));
        // The words of the encoder settings descriptions follow the active language.
        if (context.Global().TranslationStatus().OK())
            LoadEncoderWords([&](int n) { return context.Global().TM().MiscString(n); });
        return Dispatch(argc, argv);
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
