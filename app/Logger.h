#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace zelvic {

enum class TLogLevel { Start, System, Begin, End, Info, Warning, Error, Data, Action };

// The program log: one file per run, one line per message, flushed at once.
// Safe to use from several threads.
class TLogger {
  public:
    TLogger() = default;
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // Opens a new file in folder (created if missing) named
    // "<prefix>_yyyy-mm-dd hh_mm_ss.mjf", or "Copy of (N) <name>" when that exists,
    // and writes the Start line. Returns false (and logs nowhere) when it cannot.
    bool Open(const std::filesystem::path& folder, const std::string& prefix = "qrt-log");
    void Close();
    bool IsOpen() const;
    std::filesystem::path FileName() const;

    // Writes message at level unless it is detailed-only and detailed logging is off.
    void Log(const std::string& message, TLogLevel level = TLogLevel::Info,
             bool detailedOnly = false);

    void SetDetailed(bool detailed);
    bool Detailed() const;

    // Keeps every written line (without CR LF) in memory as well; for tests.
    void SetCapture(bool capture);
    std::vector<std::string> Captured() const;

    // "Start  ", "Warning", ...: always seven characters.
    static const char* LevelName(TLogLevel level);
    // "[yyyy-mm-dd hh:mm:ss][Level  ] message" with line breaks turned into spaces.
    static std::string FormatLine(const std::string& timeStamp, TLogLevel level,
                                  const std::string& message);

  private:
    mutable std::mutex FLock;
    std::FILE* FFile = nullptr;
    std::filesystem::path FFileName;
    bool FDetailed = false;
    bool FCapture = false;
    std::vector<std::string> FCaptured;
};

// Removes the oldest run logs in folder ("<prefix>_*.mjf" and their "Copy of (N) "
// twins), by modification time, so that at most keep remain. Other files stay.
// What cannot be removed is reported to log (which may be null).
void RemoveOldRunLogs(const std::filesystem::path& folder, const std::string& prefix,
                      std::size_t keep, TLogger* log);

// Writes to the log of the installed application context; does nothing when none
// is installed (for example in unit tests of lower layers).
void Log(const std::string& message, TLogLevel level = TLogLevel::Info, bool detailedOnly = false);

} // namespace zelvic
