/*
 * Makes a comparable key from a path by asking the file system first and falling back on
 * ResolvedPath. The key is a snapshot: one taken before a file is created does not equal one taken
 * afterwards.
 */
#include "engine/FileIdentity.h"

#include <filesystem>
#include <sys/stat.h>
#include <tuple>

namespace zelvic {

namespace fs = std::filesystem;

std::string ResolvedPath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal().string() : resolved.string();
}

TFileIdentity TFileIdentity::Of(const std::string& path) {
    TFileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.FExists = true;
        id.FDevice = st.st_dev;
        id.FInode = st.st_ino;
    } else {
        id.FPath = ResolvedPath(path);
    }
    return id;
}

bool operator<(const TFileIdentity& a, const TFileIdentity& b) {
    // Compares the same four fields as operator==, so ordered containers and equality agree on
    // what is one file.
    return std::tie(a.FExists, a.FDevice, a.FInode, a.FPath) <
           std::tie(b.FExists, b.FDevice, b.FInode, b.FPath);
}

} // namespace zelvic
