#pragma once

#include <string>

namespace zelvic {

// The reason a system call failed, for a message to the user: the system's text with
// a lower-case first letter, in the words zelvic info uses where they differ
// ("no such file or folder", "is a folder").
std::string ErrnoReason(int err);

// Why path cannot be read as a source: "no such file or folder", "not a regular file",
// "permission denied", or another system reason; empty when it can. Never waits on a
// pipe or a device: such a file is looked at, not opened.
std::string SourceReadProblem(const std::string& path);

} // namespace zelvic
