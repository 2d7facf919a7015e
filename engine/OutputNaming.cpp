#include "engine/OutputNaming.h"

#include "app/ACGlobal.h"
#include "app/Logger.h"
#include "engine/ToolFileList.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

void ProgramLog(const std::string& line) {
    Log(line);
}

std::string WithExtension(const std::string& name, const std::string& ext) {
    return fs::path(name).replace_extension(ext).string();
}

// On this platform only the separator (and NUL) cannot be part of a file name; a
// name that exists here keeps its other characters.
std::string ReplaceSeparators(std::string name) {
    for (auto& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Same file system: one rename, replacing or refusing an existing target.
// Returns 0 or an errno value.
int RenameInPlace(const std::string& source, const std::string& target, bool replace) {
    if (replace) return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing name too.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    if (errno == EEXIST || errno == EXDEV) return errno;
    if (NameTaken(target)) return EEXIST;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void SyncFolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies source into a new file beside target; the copy's name on success.
bool CopyBeside(const std::string& source, const std::string& target, std::string& copy,
                std::string* error) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(error, "cannot open " + source + ": " + ErrnoText(errno));
    struct stat st {};
    ::fstat(in, &st);
    const fs::path t(target);
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        copy = (t.parent_path() / ("." + t.filename().string() + "." + std::to_string(::getpid()) +
                                   "-" + std::to_string(attempt) + ".part"))
                   .string();
        out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return Fail(error, "cannot create a file beside " + target + ": " + ErrnoText(err));
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !WriteAll(out, buffer.data(), static_cast<std::size_t>(n)))) {
            ok = false;
            err = errno;
            break;
        }
        if (n == 0) break;
    }
    ::fchmod(out, st.st_mode & 07777);
    // The copy must be on disk before the source may go.
    if (ok && ::fsync(out) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlink(copy.c_str());
        return Fail(error, "cannot copy to " + target + ": " + ErrnoText(err));
    }
    return true;
}

} // namespace

bool NameTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string NewWorkFolderName(const std::string& tempFolder) {
    return IncludeTrailingSeparator(tempFolder) + TACGlobal::GetNewGUID() + "/";
}

std::string NewTemporaryOutputName(const std::string& workFolder, TEncoderMode mode) {
    const std::string ext = TEncodingHelpers::GetFileExtByType(mode);
    const std::string name = TACGlobal::GetNewGUID() + ext;
    const std::string path = IncludeTrailingSeparator(workFolder) + name;
    return NameTaken(path) ? GetUniqueFilename(workFolder, name, "", ext) : path;
}

TConflictPolicy ConflictPolicyFromSetting(int value) {
    switch (value) {
    case 0:
        return cpOverwrite;
    case 2:
        return cpAppendNumber;
    default:
        return cpSkip;
    }
}

void ApplyConflictPolicy(TEncodeParams& job, TConflictPolicy policy) {
    job.OverwriteExistingFiles = policy == cpOverwrite;
    job.AppendNumberOnExistingFiles = policy == cpAppendNumber;
}

std::string IncludeTrailingSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

std::string GetFinalFilename(const std::string& source, const std::string& customFolder,
                             TEncoderMode mode) {
    const std::string ext = TEncodingHelpers::GetFileExtByType(mode);
    if (customFolder.empty()) return WithExtension(source, ext);
    return IncludeTrailingSeparator(customFolder) +
           WithExtension(fs::path(source).filename().string(), ext);
}

std::string ReplaceIllegalChars(const std::string& text, const std::string& replacement) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (std::strchr("\\/:*?\"<>|", c) && c != '\0')
            out += replacement;
        else
            out += c;
    }
    return out;
}

std::string GetUniqueFilename(const std::string& folder, const std::string& name,
                              const std::string& prefix, const std::string& ext) {
    const std::string base = IncludeTrailingSeparator(folder) + prefix;
    auto candidate = [&](const std::string& n) {
        return base + WithExtension(ReplaceSeparators(n), ext);
    };
    std::string result = candidate(name);
    if (!NameTaken(result)) return result;
    result = candidate("Copy of " + name);
    for (long n = 1; NameTaken(result); ++n)
        result = candidate("Copy (" + std::to_string(n) + ") of " + name);
    return result;
}

std::string GetUniqueFilenameAppendNumber(const std::string& folder, const std::string& name,
                                          const std::string& prefix, const std::string& ext) {
    return GetUniqueFilenameAppendNumber(folder, name, prefix, ext, NameTaken);
}

std::string GetUniqueFilenameAppendNumber(const std::string& folder, const std::string& name,
                                          const std::string& prefix, const std::string& ext,
                                          const std::function<bool(const std::string&)>& taken,
                                          long* nextNumber) {
    const std::string base = IncludeTrailingSeparator(folder) + prefix;
    std::string result = base + WithExtension(ReplaceSeparators(name), ext);
    // The name is expected to end with ext; otherwise its own extension goes.
    const std::string stem =
        ReplaceSeparators(EndsWith(name, ext) ? name.substr(0, name.size() - ext.size())
                                              : fs::path(name).replace_extension().string());
    long n = nextNumber && *nextNumber > 1 ? *nextNumber : 1;
    while (taken(result))
        result = base + stem + " (" + std::to_string(n++) + ")" + ext;
    if (nextNumber) *nextNumber = n;
    return result;
}

bool MoveFileSafely(const std::string& source, const std::string& target, bool replace,
                    std::string* error) {
    int err = RenameInPlace(source, target, replace);
    if (err == 0) return true;
    if (err != EXDEV) return Fail(error, ErrnoText(err));
    if (!replace && NameTaken(target)) return Fail(error, ErrnoText(EEXIST));
    std::string copy;
    if (!CopyBeside(source, target, copy, error)) return false;
    err = RenameInPlace(copy, target, replace);
    if (err != 0) {
        ::unlink(copy.c_str());
        return Fail(error, ErrnoText(err));
    }
    SyncFolderOf(target);
    ::unlink(source.c_str());
    return true;
}

void DeleteFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        if (!it->is_directory(tec) || it->is_symlink(tec)) files.push_back(it->path());
    }
    for (const auto& f : files)
        fs::remove(f, ec);
    fs::remove(folder, ec);
}

void RenameEncodedFiles(TToolFileList& list, const TEncodeParams& job,
                        const std::string& workFolder, const TRunLogSink& runLog) {
    auto log = [&](const std::string& line, bool program) {
        if (runLog) runLog(line);
        if (program) ProgramLog(line);
    };
    for (std::size_t i = 0; i < list.Count(); ++i) {
        auto& e = list.Item(i);
        std::string finalName = GetFinalFilename(e.Filename, job.CustomFolder, job.EncoderMode);
        log((job.CustomFolder.empty() ? "DestFile(6): " : "DestFile(5): ") + finalName, false);
        log("SourceFile: " + e.OldFilename, false);
        if (!e.Modified || e.OldFilename.empty() || !NameTaken(e.OldFilename)) continue;

        bool replace = false;
        if (NameTaken(finalName)) {
            if (job.OverwriteExistingFiles) {
                // Replaced in one step, so a failed move never costs the old file.
                replace = true;
            } else if (job.AppendNumberOnExistingFiles) {
                const fs::path f(finalName);
                finalName = GetUniqueFilenameAppendNumber(
                    f.parent_path().string(), f.filename().string(), "", f.extension().string());
            }
        }
        std::string why;
        if (MoveFileSafely(e.OldFilename, finalName, replace, &why)) {
            log("File renamed to: " + finalName, true);
            e.OldFilename = finalName;
        } else {
            log("Unable to rename file: " + e.OldFilename, true);
            ProgramLog("  " + finalName + ": " + why);
        }
    }
    DeleteFolder(workFolder);
}

std::vector<TSkippedOutput> MarkExistingOutputsSkipped(TToolFileList& list,
                                                       const std::string& customFolder,
                                                       TEncoderMode mode) {
    std::vector<TSkippedOutput> skipped;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        auto& e = list.Item(i);
        const std::string finalName = GetFinalFilename(e.Filename, customFolder, mode);
        if (NameTaken(finalName)) {
            e.Skipped = true;
            skipped.push_back({e.Filename, finalName});
        }
    }
    return skipped;
}

} // namespace zelvic
