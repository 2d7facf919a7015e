/*
 * Works out folders from environment variables, the password database, user-dirs.dirs and the
 * /proc/self/exe link. The home folder is the base for the configuration and music fallbacks, and
 * the executable's folder is the base for the program and share folders. Nothing is cached or
 * created here.
 */
#include "app/SystemPaths.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace zelvic {

namespace fs = std::filesystem;

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

fs::path XdgConfigHome() {
    // The XDG rules ignore relative values.
    if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v == '/') return v;
    return HomeFolder() / ".config";
}

fs::path XdgMusicFolder(const fs::path& configHome) {
    std::ifstream in(configHome / "user-dirs.dirs");
    std::string line;
    // The first usable entry wins; a relative value is passed over and reading goes on. A missing
    // file yields no lines, which leads to the fallback below.
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            // An absolute right-hand side of / would replace the home folder, so "$HOME/Music"
            // must become "Music" before joining.
            while (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            return rest.empty() ? HomeFolder() : HomeFolder() / rest;
        }
        if (!value.empty() && value.front() == '/') return value;
    }
    return HomeFolder() / "Music";
}

fs::path ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path ProgramFolderFor(const fs::path& executableFolder) {
    fs::path installed = executableFolder.parent_path() / "lib" / "zelvic";
    std::error_code ec;
    // With /usr/bin this gives /usr/lib/zelvic, but only if that folder exists; a failed check
    // counts as absent.
    if (executableFolder.filename() == "bin" && fs::is_directory(installed, ec)) return installed;
    return executableFolder;
}

fs::path ModulePath(const std::string& file) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) return {};
    return ProgramFolderFor(exe.parent_path()) / file;
}

fs::path ShareFolderFor(const fs::path& executableFolder) {
    return executableFolder.parent_path() / "share" / "zelvic";
}

} // namespace zelvic
