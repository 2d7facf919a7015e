/*
 * Writes the run log, one flattened line per message, and thins out the logs of earlier runs. The
 * free Log function goes through the installed context; TLogger's methods share the file, its name
 * and the capture list under FLock, so threads can log at once without mixing lines. Messages
 * before Open or after Close are dropped unless capture is on. RemoveOldRunLogs recognises files
 * by the name pattern Open builds, so the two must change together.
 */
#include "app/Logger.h"

#include "app/ACGlobal.h"
#include "app/Version.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

namespace {

std::tm LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string TimeStamp(const std::tm& tm) {
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Builds the first line of a log. Each part has a fallback: an unknown host stays empty, the user
// comes from the effective user id and then from USER, and the process path falls back to the
// plain program name.
std::string StartLine() {
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    host[sizeof host - 1] = '\0';
    std::string user;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        user = pw->pw_name;
    else if (const char* u = ::getenv("USER"))
        user = u;
    std::string process = "zelvic";
    char exe[4096];
    // readlink adds no terminating zero, so the string is made from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) process.assign(exe, static_cast<size_t>(n));
    return "Process: " + process + " (pid " + std::to_string(::getpid()) + "), version " +
           VersionUrlText() + ", computer: " + host + ", user: " + user;
}

} // namespace

TLogger::~TLogger() {
    Close();
}

bool TLogger::Open(const std::filesystem::path& folder, const std::string& prefix) {
    namespace fs = std::filesystem;
    {
        std::lock_guard lock(FLock);
        if (FFile) return true;
        std::error_code ec;
        fs::create_directories(folder, ec);
        const std::tm tm = LocalNow();
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d %.2d_%.2d_%.2d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        const std::string name = prefix + stamp + ".mjf";
        fs::path candidate = folder / name;
        // "x" opens only a file that does not exist yet, so two runs in the same
        // second never share one.
        std::FILE* f = std::fopen(candidate.c_str(), "wbx");
        // Another name is tried only when the file exists; a different error, such as a missing
        // folder, would repeat for each copy and ends the loop at once.
        for (int copy = 1; !f && errno == EEXIST && copy < 10000; ++copy) {
            candidate = folder / ("Copy of (" + std::to_string(copy) + ") " + name);
            f = std::fopen(candidate.c_str(), "wbx");
        }
        if (!f) return false;
        FFile = f;
        FFileName = candidate;
    }
    // The inner block has released FLock by now; Log takes it itself.
    Log(StartLine(), TLogLevel::Start);
    return true;
}

// FFileName stays, so FileName() still tells where the log went. The null pointer makes a second
// Close do nothing and lets Open start a new file.
void TLogger::Close() {
    std::lock_guard lock(FLock);
    if (FFile) std::fclose(FFile);
    FFile = nullptr;
}

bool TLogger::IsOpen() const {
    std::lock_guard lock(FLock);
    return FFile != nullptr;
}

std::filesystem::path TLogger::FileName() const {
    std::lock_guard lock(FLock);
    return FFileName;
}

// The lock is held from the checks to the flush, and the time is taken under it, so lines are
// written in the order they are stamped.
void TLogger::Log(const std::string& message, TLogLevel level, bool detailedOnly) {
    std::lock_guard lock(FLock);
    if (detailedOnly && !FDetailed) return;
    if (!FFile && !FCapture) return;
    const std::string line = FormatLine(TimeStamp(LocalNow()), level, message);
    if (FCapture) FCaptured.push_back(line);
    if (FFile) {
        // Write failures are swallowed: a full disk must not stop the program.
        std::fputs(line.c_str(), FFile);
        std::fputs("\r\n", FFile);
        // Flushing each line hands it to the system at once, so a crash of the program does not
        // lose it.
        std::fflush(FFile);
    }
}

void TLogger::SetDetailed(bool detailed) {
    std::lock_guard lock(FLock);
    FDetailed = detailed;
}

bool TLogger::Detailed() const {
    std::lock_guard lock(FLock);
    return FDetailed;
}

void TLogger::SetCapture(bool capture) {
    std::lock_guard lock(FLock);
    FCapture = capture;
}

std::vector<std::string> TLogger::Captured() const {
    std::lock_guard lock(FLock);
    return FCaptured;
}

const char* TLogger::LevelName(TLogLevel level) {
    switch (level) {
    case TLogLevel::Start:
        return "Start  ";
    case TLogLevel::System:
        return "System ";
    case TLogLevel::Begin:
        return "Begin  ";
    case TLogLevel::End:
        return "End    ";
    case TLogLevel::Info:
        return "Info   ";
    case TLogLevel::Warning:
        return "Warning";
    case TLogLevel::Error:
        return "Error  ";
    case TLogLevel::Data:
        return "Data   ";
    case TLogLevel::Action:
        return "Action ";
    }
    return "Info   ";
}

// For example, a\r\nb\rc at level Info gives "[time][Info   ] a b c".
std::string TLogger::FormatLine(const std::string& timeStamp, TLogLevel level,
                                const std::string& message) {
    const std::string& text = message;
    // One message, one line: a CR LF pair becomes one space, a lone CR or LF too.
    std::string flat;
    flat.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            flat.push_back(' ');
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            flat.push_back(' ');
        } else {
            flat.push_back(text[i]);
        }
    }
    return "[" + timeStamp + "][" + LevelName(level) + "] " + flat;
}

void RemoveOldRunLogs(const std::filesystem::path& folder, const std::string& prefix,
                      std::size_t keep, TLogger* log) {
    // Read through the folder itself, by names relative to it: this runs at every
    // start, and a hundred stats by full path cost more than the rest of it.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (log)
            log->Log("Could not list the old logs in " + folder.string() + ": " +
                         std::strerror(errno),
                     TLogLevel::Warning);
        return;
    }
    // fd belongs to dir: closedir closes it as well, so that call must stay the last step.
    const int fd = ::dirfd(dir);
    struct TRunLog {
        std::int64_t Time; // nanoseconds
        std::string Name;
    };
    std::vector<TRunLog> logs;
    while (const dirent* entry = ::readdir(dir)) {
        // Some file systems report no type; such entries are kept for now, and fstatat settles
        // them before anything is removed.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        std::string_view name = entry->d_name;
        // "Copy of (N) " comes before the name when two runs start in one second.
        if (name.starts_with("Copy of (")) {
            const auto close = name.find(") ");
            if (close == std::string_view::npos) continue;
            name.remove_prefix(close + 2);
        }
        // The 5 covers the underscore and ".mjf", so at least one character must stand between
        // them. With prefix "qrt-log" a name needs 13 characters or more.
        if (name.size() <= prefix.size() + 5 || !name.starts_with(prefix) ||
            name[prefix.size()] != '_' || !name.ends_with(".mjf"))
            continue;
        logs.push_back({0, entry->d_name});
    }
    // Only when there are too many are they dated.
    if (logs.size() > keep) {
        // Entries that have vanished or are no regular files drop out here, so the count is
        // compared with keep again below.
        std::erase_if(logs, [&](TRunLog& l) {
            struct stat st {};
            if (::fstatat(fd, l.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                return true;
            l.Time = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            return false;
        });
    }
    if (logs.size() > keep) {
        // Newest first; the name decides between equal times.
        std::sort(logs.begin(), logs.end(), [](const TRunLog& a, const TRunLog& b) {
            return a.Time != b.Time ? a.Time > b.Time : a.Name > b.Name;
        });
        // With 103 logs and keep at 100, indexes 100 to 102 go. A failed removal is reported and
        // the rest are still tried.
        for (std::size_t i = keep; i < logs.size(); ++i)
            if (::unlinkat(fd, logs[i].Name.c_str(), 0) != 0 && log)
                log->Log("Could not remove the old log " + (folder / logs[i].Name).string() + ": " +
                             std::strerror(errno),
                         TLogLevel::Warning);
    }
    ::closedir(dir);
}

// Without an installed context the message is dropped, so code may log before start-up and after
// shutdown.
void Log(const std::string& message, TLogLevel level, bool detailedOnly) {
    if (TACGlobal* g = ACGlobalOrNull()) g->Log(message, level, detailedOnly);
}

} // namespace zelvic
