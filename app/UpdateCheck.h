#pragma once

// The update check and the download of an update, without windows: the schedule, the
// request over HTTPS, the reply and the verified download. The windows run these on
// a worker and show the outcome.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zelvic {

// --- the schedule (day numbers: days since 30 December 1899) ---

// Whether the check at start-up is due: automatic checks are on and the stored day has
// come. A day that has passed stays due, so a check missed while the program was not
// running happens at the next start.
bool UpdateCheckDue(bool autoCheck, int nextCheckDay, double now);
// The day of the next check: today (rounded to the nearest day) plus the interval.
int NextUpdateCheckDay(double now, int intervalDays);

// --- the request ---

// How requests reach the network.
struct THttpSettings {
    // An empty address means no proxy (the environment's proxy variables are ignored too).
    std::string ProxyAddress;
    std::string ProxyUser;
    std::string ProxyPassword;
    int ProxyPort = 80;
    // A file of trusted certificates in place of the system's (a private server).
    std::string CAFile;
    // The whole update check may take this long; a download may stall this long.
    long TimeoutMs = 15000;
};

inline constexpr std::size_t kMaxUpdateReplySize = 64 * 1024;
inline constexpr std::uint64_t kMaxUpdateDownloadSize = 500ull * 1024 * 1024;

// What the update service answered.
struct TUpdateReply {
    enum TStatus {
        usFailed,    // no answer, an error status, an empty reply or one without its download
        usNoUpdate,  // "No updates found."
        usUpdate,    // Message describes it; DownloadUrl and Sha256 name the file
        usCancelled, // the user stopped the request
    };
    TStatus Status = usFailed;
    std::string Message;     // the service's text for the user
    std::string DownloadUrl; // https only
    std::string Sha256;      // 64 lower-case hex digits
    std::string Error;       // why it failed, for the user and the log
};

// Reads the service's answer: "No updates found." (any letter case, blanks and control
// characters around it ignored), or a message with a "download:" and a "sha256:" line
// (see README.md). Anything else is usFailed with the reason.
TUpdateReply ParseUpdateReply(const std::string& body);

// Asks the update service at url (https only; redirects only to https; a reply over
// kMaxUpdateReplySize is refused). cancel, when set, stops the request soon.
TUpdateReply RequestUpdateInfo(const std::string& url, const THttpSettings& settings,
                               const std::atomic<bool>* cancel = nullptr);

// --- the download ---

struct TUpdateDownload {
    bool Ok = false;
    bool Cancelled = false;
    std::string File;  // the verified file, when Ok
    std::string Error; // why not, for the user
};

// Bytes received and expected (0 while the size is not known).
using TDownloadProgress = std::function<void(std::uint64_t current, std::uint64_t total)>;

// Downloads the update into a new private folder (mode 0700) under tempFolder, at most
// kMaxUpdateDownloadSize bytes, and keeps the file only when its SHA-256 is sha256.
// Nothing of a failed or cancelled download is left behind. The file is never run.
TUpdateDownload DownloadUpdateFile(const std::string& url, const std::string& sha256,
                                   const std::string& tempFolder, const THttpSettings& settings,
                                   const TDownloadProgress& progress = {},
                                   const std::atomic<bool>* cancel = nullptr);

// The file name a download is kept under: the address's last path segment when it is
// a plain name, else "zelvic-update".
std::string UpdateFileName(const std::string& url);

} // namespace zelvic
