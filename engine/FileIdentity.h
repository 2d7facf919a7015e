#pragma once

#include <string>
#include <sys/types.h>

namespace zelvic {

// Which file a path names, so that "./a.mp3", "/abs/a.mp3" and a name reached through
// a linked folder compare equal: the device and inode when the file exists (links
// followed), else the absolute path with links in its existing part resolved.
class TFileIdentity {
  public:
    static TFileIdentity Of(const std::string& path);

    bool Exists() const { return FExists; }
    friend bool operator==(const TFileIdentity& a, const TFileIdentity& b) {
        return a.FExists == b.FExists && a.FDevice == b.FDevice && a.FInode == b.FInode &&
               a.FPath == b.FPath;
    }
    friend bool operator<(const TFileIdentity& a, const TFileIdentity& b);

  private:
    bool FExists = false;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    std::string FPath; // only for a name that does not exist
};

// The absolute form of path with "." and ".." gone and the links of its existing part
// resolved; path itself when that cannot be worked out.
std::string ResolvedPath(const std::string& path);

} // namespace zelvic
