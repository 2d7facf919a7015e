#pragma once

#include <filesystem>
#include <string>

namespace zelvic {

// Where the desktop keeps things, by the XDG conventions.

// $XDG_CONFIG_HOME when set and absolute, else ~/.config.
std::filesystem::path XdgConfigHome();
// XDG_MUSIC_DIR from <configHome>/user-dirs.dirs, else ~/Music.
std::filesystem::path XdgMusicFolder(const std::filesystem::path& configHome);
// The folder of the running executable.
std::filesystem::path ExecutableFolder();
// Where the program's modules and its Encoders/ folder are: <prefix>/lib/zelvic for an
// installed executable in <prefix>/bin, else the executable's own folder (the build tree).
std::filesystem::path ProgramFolderFor(const std::filesystem::path& executableFolder);
// file in the program folder of the running executable, where the modules are;
// empty when that folder cannot be told (never a guess such as the current folder,
// as code is loaded from there).
std::filesystem::path ModulePath(const std::string& file);
// <prefix>/share/zelvic for an executable in <prefix>/bin; the build tree has the same shape.
std::filesystem::path ShareFolderFor(const std::filesystem::path& executableFolder);
// The user's home folder ($HOME, else the password database).
std::filesystem::path HomeFolder();

} // namespace zelvic
