#include <cstdio>
#include <cstring>
#include <string>

#include "app/Version.h"

#ifdef ZELVIC_WITH_GUI
#include "ui/GuiMain.h"
#endif

namespace {

void PrintHelp() {
    std::printf("Usage: zelvic [COMMAND] [OPTIONS]\n"
                "\n"
                "Without a command the graphical user interface starts.\n"
                "\n"
                "Commands:\n"
                "  --help       show this help and exit\n"
                "  --version    show the program version and exit\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string cmd = argv[1];
        if (cmd == "--version" || cmd == "-V") {
            std::printf("%s %s\n", zelvic::kProductName, zelvic::VersionUrlText().c_str());
            return 0;
        }
        if (cmd == "--help" || cmd == "-h") {
            PrintHelp();
            return 0;
        }
        std::fprintf(stderr, "zelvic: unknown command '%s' (try --help)\n", cmd.c_str());
        return 2;
    }
#ifdef ZELVIC_WITH_GUI
    return zelvic::ui::RunGui(argc, argv);
#else
    std::fprintf(stderr, "zelvic: built without the graphical user interface (try --help)\n");
    return 2;
#endif
}
