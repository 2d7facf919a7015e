/*
 * Decides when an update check is due, fetches and parses the update service's text reply, and
 * downloads the file it names. Both requests go through Perform, which drives libcurl and hands
 * body bytes to the Sink of a TTransfer; that struct also carries the size limit, the cancel flag
 * and the progress callback into the libcurl callbacks. The reply's address and SHA-256 feed
 * DownloadUpdateFile, which hashes while writing and gives the file its final name only once the
 * digest matches. Failures come back as text in the result's Error.
 */
#include "app/UpdateCheck.h"

#include "app/Sha256.h"
#include "base/Ascii.h"
#include "base/FileIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace zelvic {

namespace fs = std::filesystem;

// Both values count days, and now may carry a fraction: with nextCheckDay 45007 a check is not due
// at 45006.9 but is from 45007.0 on.
bool UpdateCheckDue(bool autoCheck, int nextCheckDay, double now) {
    return autoCheck && now >= static_cast<double>(nextCheckDay);
}

// With the default rounding mode, 45000.5 rounds to 45000 and 45001.5 to 45002; an interval of 7
// then gives 45007 and 45009.
int NextUpdateCheckDay(double now, int intervalDays) {
    // Halves go to the even day, as the first check day of the settings does.
    return static_cast<int>(std::nearbyint(now)) + intervalDays;
}

namespace {

const char* const kNoUpdates = "No updates found.";

// Without surrounding blanks and control characters.
std::string TrimControls(std::string_view s) {
    // The unsigned casts keep UTF-8 bytes from 0x80 up from comparing as negative and being
    // trimmed. Text made of blanks alone ends with b equal to e and gives an empty string.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && text::SameText(s.substr(0, prefix.size()), prefix);
}

// Accepts lower-case digits only, so callers pass the value through LowerAscii first.
bool IsSha256Hex(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsPlainAddress(const std::string& url) {
    if (!StartsWithNoCase(url, "https://") || url.size() <= 8) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

// Transfers may start on several threads, and call_once makes the later ones wait until the
// library's global set-up has finished.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets the unique_ptr in Perform release the handle on every return path.
struct TCurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// One transfer: the body goes to Sink, at most Limit bytes of it.
struct TTransfer {
    // The callbacks reach this struct through a raw pointer, so it has to outlive the Perform
    // call. Received grows across the callbacks and is not reset by Perform: use a fresh TTransfer
    // for each request.
    std::uint64_t Limit = 0;
    std::uint64_t Received = 0;
    bool TooLarge = false;
    bool SinkFailed = false;
    std::function<bool(const char*, std::size_t)> Sink;
    const TDownloadProgress* Progress = nullptr;
    const std::atomic<bool>* Cancel = nullptr;
};

// libcurl hands over the body in pieces. Returning fewer bytes than offered makes it abort with a
// write error, so the flags set here are what tell the cause afterwards.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<TTransfer*>(user);
    const std::size_t n = size * count;
    // Checked before the Sink runs, so no byte past the limit is passed on, even when the server
    // announced no length or a false one.
    if (t.Received + n > t.Limit) {
        t.TooLarge = true;
        return 0;
    }
    t.Received += n;
    if (!t.Sink(data, n)) {
        t.SinkFailed = true;
        return 0;
    }
    return n;
}

// A nonzero return aborts the transfer. libcurl also calls this while no data arrives, so a cancel
// takes effect on a stalled connection too.
int TransferInfo(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& t = *static_cast<TTransfer*>(user);
    if (t.Cancel && t.Cancel->load()) return 1;
    // total is 0 while the size is unknown; WriteBody then enforces the limit alone.
    if (total > 0 && static_cast<std::uint64_t>(total) > t.Limit) {
        t.TooLarge = true;
        return 1;
    }
    if (t.Progress && *t.Progress)
        (*t.Progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total));
    return 0;
}

// Cancelled is set only together with Ok false, and Error then holds text as well.
struct TTransferResult {
    bool Ok = false;
    bool Cancelled = false;
    std::string Error;
};

// GET url over HTTPS into t.Sink. wholeTimeout: the whole request is limited to the
// timeout (a small reply); otherwise only connecting and stalling are (a large file).
TTransferResult Perform(const std::string& url, const THttpSettings& s, bool wholeTimeout,
                        TTransfer& t) {
    TTransferResult r;
    if (!IsPlainAddress(url)) {
        r.Error = "only HTTPS addresses are used: " + url;
        return r;
    }
    GlobalInit();
    std::unique_ptr<CURL, TCurlDeleter> h(curl_easy_init());
    if (!h) {
        r.Error = "the network library could not start";
        return r;
    }
    // Zeroed so that an empty first character later shows that libcurl wrote no detail.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // HTTPS, verified, for the address and every redirect; nothing falls back.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Redirects are followed, at most five, and each is held to the protocol restriction set
    // above.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a CA file, libcurl keeps its default certificate store.
    if (!s.CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.CAFile.c_str());
    // Turns HTTP statuses from 400 up into an error, so that a server's error page is not taken
    // for an update reply or written as the download.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "ZelvicAudioConverter");
    // Refuses a too large body up front when the server announces its length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.Limit));
    if (wholeTimeout) {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, s.TimeoutMs);
    } else {
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, s.TimeoutMs);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Aborts after this many seconds below 1 byte per second. A TimeoutMs of 500 divides to 0,
        // which would switch the stall check off, hence the minimum of 1.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, s.TimeoutMs / 1000));
    }
    // The proxy of the settings or none: never one from the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, s.ProxyAddress.c_str());
    if (!s.ProxyAddress.empty()) {
        if (s.ProxyPort > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(s.ProxyPort));
        if (!s.ProxyUser.empty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, s.ProxyUser.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, s.ProxyPassword.c_str());
        }
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // libcurl does not call TransferInfo unless this is switched off, and cancelling and progress
    // depend on it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        r.Ok = true;
        return r;
    }
    const std::string detail = errorText[0] ? errorText : curl_easy_strerror(code);
    // The flags are tested before the result codes, because an abort from a callback otherwise
    // shows up only as a general write or callback error.
    if (t.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.Error = "the server sends more than " + std::to_string(t.Limit) + " bytes";
    } else if (t.Cancel && t.Cancel->load()) {
        r.Cancelled = true;
        r.Error = "cancelled";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.Error = "the server did not answer in time (" + detail + ")";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        r.Error = "a redirect to an address that is not HTTPS was refused (" + detail + ")";
    } else if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE) {
        r.Error = "the server's certificate could not be verified (" + detail + ")";
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        r.Error = "the server answered with status " + std::to_string(status);
    } else {
        r.Error = detail;
    }
    return r;
}

} // namespace

TUpdateReply ParseUpdateReply(const std::string& body) {
    TUpdateReply r;
    if (body.empty()) {
        r.Error = "the update service sent an empty reply";
        return r;
    }
    // The "no updates" answer must be the whole reply, apart from letter case and surrounding
    // blanks; the same words within a longer text count as message.
    const std::string trimmed = TrimControls(body);
    if (text::SameText(trimmed, kNoUpdates)) {
        r.Status = TUpdateReply::usNoUpdate;
        r.Message = trimmed;
        return r;
    }
    std::string message;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        const std::string line = TrimControls(std::string_view(body).substr(start, end - start));
        if (StartsWithNoCase(line, "download:")) {
            r.DownloadUrl = TrimControls(std::string_view(line).substr(9));
        } else if (StartsWithNoCase(line, "sha256:")) {
            r.Sha256 = text::LowerAscii(TrimControls(std::string_view(line).substr(7)));
        } else {
            // Message lines keep their indentation and lose only the carriage return, so the
            // untrimmed text is taken again here.
            std::string_view raw = std::string_view(body).substr(start, end - start);
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            message.append(raw).append("\n");
        }
        start = end + 1;
    }
    // The update status is set only when address and digest are both present and well formed.
    r.Message = TrimControls(message);
    if (r.DownloadUrl.empty() || r.Sha256.empty())
        r.Error = "the update reply names no download with its SHA-256";
    else if (!IsPlainAddress(r.DownloadUrl))
        r.Error = "the update's download address is not an HTTPS address";
    else if (!IsSha256Hex(r.Sha256))
        r.Error = "the update reply's SHA-256 is not 64 hex digits";
    else
        r.Status = TUpdateReply::usUpdate;
    return r;
}

TUpdateReply RequestUpdateInfo(const std::string& url, const THttpSettings& settings,
                               const std::atomic<bool>* cancel) {
    std::string body;
    TTransfer t;
    t.Limit = kMaxUpdateReplySize;
    t.Cancel = cancel;
    // Collects the reply in memory, which the limit above keeps bounded.
    t.Sink = [&](const char* data, std::size_t n) {
        body.append(data, n);
        return true;
    };
    const TTransferResult result = Perform(url, settings, true, t);
    if (!result.Ok) {
        TUpdateReply r;
        r.Status = result.Cancelled ? TUpdateReply::usCancelled : TUpdateReply::usFailed;
        r.Error = result.Error;
        return r;
    }
    return ParseUpdateReply(body);
}

std::string UpdateFileName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    bool plain = !name.empty() && name.size() <= 100 && name[0] != '.' && name[0] != '-';
    for (char c : name)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                          c == '-' || c == '+');
    // Only a name after the host counts.
    const std::size_t host = path.find("://");
    plain = plain && host != std::string::npos && slash > host + 2;
    // A name under the service's control never becomes a path or an option.
    return plain ? name : "zelvic-update";
}

TUpdateDownload DownloadUpdateFile(const std::string& url, const std::string& sha256,
                                   const std::string& tempFolder, const THttpSettings& settings,
                                   const TDownloadProgress& progress,
                                   const std::atomic<bool>* cancel) {
    TUpdateDownload r;
    const std::string expected = text::LowerAscii(sha256);
    if (!IsSha256Hex(expected)) {
        r.Error = "no valid SHA-256 to check the download against";
        return r;
    }
    std::string folder = tempFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "zelvic-update-XXXXXX";
    // mkdtemp creates a new folder, open to this user only, and writes its real name over the X
    // characters in place, so folder holds the final path from here on.
    if (!::mkdtemp(folder.data())) {
        r.Error = FileFailure("Cannot create the folder", folder, errno).Error;
        return r;
    }
    const std::string target = folder + "/" + UpdateFileName(url);
    const std::string part = target + ".part";
    // Whatever goes wrong from here, nothing of the download stays.
    const auto discard = [&](std::string why) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        r.Error = std::move(why);
        return r;
    };
    // O_EXCL and O_NOFOLLOW make the open fail if something already has this name, a symbolic link
    // included.
    TFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return discard(FileFailure("Cannot create", part, errno).Error);

    TSha256 hash;
    std::string writeError;
    TTransfer t;
    t.Limit = kMaxUpdateDownloadSize;
    t.Cancel = cancel;
    t.Progress = &progress;
    // The digest covers the same bytes that go to disk, in order, so the file need not be read
    // again. A failed write returns false, which stops the transfer.
    t.Sink = [&](const char* data, std::size_t n) {
        hash.Update(data, n);
        const TFileStatus s = WriteAll(fd.get(), data, n, part);
        if (!s) writeError = s.Error;
        return s.Ok();
    };
    const TTransferResult result = Perform(url, settings, false, t);
    if (!result.Ok) {
        r.Cancelled = result.Cancelled;
        // A disk error takes precedence, as libcurl would report it only as a failed write.
        return discard(!writeError.empty() ? writeError : result.Error);
    }
    // Closed before the rename because some write errors surface only on closing.
    if (!fd.Close()) return discard(FileFailure("Error writing", part, errno).Error);
    if (hash.HexDigest() != expected)
        return discard("the downloaded file's SHA-256 does not match the one the update "
                       "service named; the file was deleted");
    // Both names lie in the same folder, so the checked file appears under its final name in one
    // step.
    if (::rename(part.c_str(), target.c_str()) != 0)
        return discard(FileFailure("Cannot rename", part, errno).Error);
    r.Ok = true;
    r.File = target;
    return r;
}

} // namespace zelvic
