/*
 * Words the reason a file cannot be used, with SourceReadProblem trying the path by stat and then
 * open and passing errno to ErrnoReason.
 */
#include "engine/FileProblem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

std::string ErrnoReason(int err) {
    switch (err) {
    case ENOENT:
        return "no such file or folder";
    case EISDIR:
        return "is a folder";
    case ENOTDIR:
        return "not a folder";
    default:
        break;
    }
    std::string text = std::strerror(err);
    // Only an ASCII capital is changed, 32 being its distance from the small letter: "Permission
    // denied" becomes "permission denied".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] + 32);
    return text;
}

std::string SourceReadProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrnoReason(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // Non-blocking, in case the name was swapped for a pipe after the look.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // stat succeeds without read permission on the file, so only the open shows that it is denied.
    if (fd < 0) return ErrnoReason(errno);
    ::close(fd);
    return {};
}

} // namespace zelvic
