/*
 * Holds the process-wide context that the rest of the program works through: it sets up the log,
 * the settings and the translations, and answers questions about folders, unique names, sorting,
 * dialogs and web addresses. TACGlobalScope installs one TACGlobal behind gInstalled, where
 * ACGlobal() finds it, and takes it down again. Construction order matters, because the settings
 * and translations report through the log, and destruction runs the other way round. Texts are
 * loaded on first use, and most paths derive from the folders in FPaths, with the temp folder open
 * to a choice in the settings.
 */
#include "app/ACGlobal.h"

#include "app/Process.h"
#include "app/SecretStore.h"
#include "app/SettingKeys.h"
#include "app/ShellWords.h"
#include "app/SystemPaths.h"
#include "app/TextUtil.h"
#include "app/Version.h"
#include "base/Ascii.h"
#include "base/FileIO.h"
#include "base/Log.h"
#include "base/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/random.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

// Points to the installed context without owning it; TACGlobalScope holds the ownership.
TACGlobal* gInstalled = nullptr;

const char* const kMakerFolder = "Quenford Software";
const char* const kProductFolder = "Zelvic Audio Converter";
const char* const kDefaultWebHost = "www.quenford-software.example";

bool ReadInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // At most nine digits are accepted, so the largest value, 999999999, fits an int and the sum
    // below cannot overflow. A sign with nothing behind it is refused. On failure, out keeps its
    // old value, which callers can rely on.
    if (i == text.size() || text.size() - i > 9) return false;
    int v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = text[0] == '-' ? -v : v;
    return true;
}

// "800|600|1|" gives three parts: the closing bar ends the last one and adds no empty part. An
// empty value gives no parts, so callers check the size before they index.
std::vector<std::string> SplitBars(const std::string& value) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(value);
    while (std::getline(in, part, '|'))
        parts.push_back(part);
    return parts;
}

// Lower case for the letters a file list meets: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic capitals.
char32_t FoldCase(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // In this range capitals have even codes and the small letter follows, so setting the lowest
    // bit maps 0x100 and 0x101 both to 0x101.
    if (c >= 0x100 && c <= 0x137) return c | 1;
    // Here the pairs are shifted by one: capitals are odd, so 0x139 becomes 0x13A and 0x13A stays.
    // The tests on either side must not swallow these ranges, or letters would be paired with the
    // wrong neighbour.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    // The small form of this letter lies back in Latin-1, outside the pairing scheme of its
    // neighbours.
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// Only ASCII digits count as numbers in the sort; digits of other scripts compare by code point
// like letters.
bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Starts argv and gives it a moment: xdg-open that finds no handler, or a handler
// that fails at once, says so by its exit status. One still running then has opened
// what it was given.
bool SpawnDetached(const std::vector<std::string>& argv) {
    TSpawnOptions options;
    options.StdOut = options.StdErr = kSpawnInherit;
    const pid_t pid = SpawnProcess(argv, options);
    if (pid < 0) return false;
    // 75 rounds of 20 ms make about 1.5 seconds, the longest the caller is held up. A child that
    // ends within that time is judged by its exit status, and one killed by a signal counts as
    // failed.
    for (int i = 0; i < 75; ++i) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return true; // reaped elsewhere: nothing more to learn
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Nobody waits for the document viewer; reap it so it leaves no zombie.
    std::thread([pid] { WaitProcess(pid); }).detach();
    return true;
}

// Letters, digits, dots, hyphens and a colon for a port are let through. A slash, "@" or "?" is
// refused, so the setting cannot add a path, user name or query to the addresses built from it.
// 253 is the longest a DNS name can be.
bool ValidHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':')
            return false;
    return true;
}

} // namespace

TACPaths TACPaths::FromSystem() {
    TACPaths p;
    p.ConfigHome = XdgConfigHome();
    const fs::path executable = zelvic::ExecutableFolder();
    p.ExecutableFolder = ProgramFolderFor(executable);
    p.ShareFolder = ShareFolderFor(executable);
    p.TempFolder = SystemTempFolder();
    // Needs ConfigHome, which is why that field is filled first.
    p.MusicFolder = XdgMusicFolder(p.ConfigHome);
    return p;
}

// The log comes first, since the steps after it write to it. A null logger is replaced by a fresh
// one, so FLogger is never null. GetLogsFolder can be called this early because it needs only
// FPaths, not the settings.
TACGlobal::TACGlobal(TACPaths paths, std::shared_ptr<TLogger> logger,
                     std::unique_ptr<TSecretStore> secrets, bool runLog)
    : FPaths(std::move(paths)), FLogger(logger ? std::move(logger) : std::make_shared<TLogger>()) {
    if (runLog && !FLogger->IsOpen()) {
        const std::string logs = GetLogsFolder();
        // A logger that the caller has already opened skips this block, and with it the cleanup of
        // old logs.
        if (FLogger->Open(logs, kRunLogPrefix))
            StartLogCleanup(logs);
        else
            FLogger->Log("Could not open a log file in " + logs, TLogLevel::Warning);
    }

    // The callback holds this and uses FLogger, so the engine must not outlive either; the
    // destructor resets it before its last log line.
    FTM = std::make_unique<TACTranslationEngine>(
        [this](const std::string& text) { FLogger->Log(text); });

    TRegistryEnvironment env = TRegistryEnvironment::FromSystem(FPaths.ShareFolder);
    env.MusicFolder = WithTrailingSlash(FPaths.MusicFolder.string());
    FReg = std::make_unique<TACRegistryUnit>(
        OptionsFilename(), env, secrets ? std::move(secrets) : CreateDesktopSecretStore(),
        FLogger.get());
    FReg->LoadSettings();
    // Read once and kept, so a language chosen later takes effect only in the next context, while
    // LoadTexts still loads the one that was active at the start.
    FActiveLanguage = FReg->GetString(setting::kActiveLanguage);

    FACSession.SetFLACPath(GetEncoderPaths() + "flac");
    FLogger->SetDetailed(FACSession.DetailedLogging());
}

void TACGlobal::LoadTexts() const {
    // Threads that ask at the same time wait for the first one to finish, so nobody sees
    // half-loaded texts. A failed load is not repeated: its status is kept and logged once.
    std::call_once(FTextsLoaded, [this] {
        FTranslationStatus =
            FTM->LoadTranslation(GetLanguagePath() + "native.xml", FActiveLanguage);
        if (!FTranslationStatus.OK()) FLogger->Log(FTranslationStatus.Message, TLogLevel::Error);
        // The analysis report's label style sheet is written here once it exists.
    });
}

TACTranslationEngine& TACGlobal::TM() {
    LoadTexts();
    return *FTM;
}

const TACTranslationEngine& TACGlobal::TM() const {
    LoadTexts();
    return *FTM;
}

const TTranslationLoadResult& TACGlobal::TranslationStatus() const {
    LoadTexts();
    return FTranslationStatus;
}

void TACGlobal::StartLogCleanup(const std::string& logs) {
    // Listing and dating a hundred old logs need not hold up the start.
    const auto cleanup = [logs, log = FLogger] {
        RemoveOldRunLogs(logs, kRunLogPrefix, kKeptRunLogs, log.get());
    };
    try {
        FLogCleanup = std::jthread(cleanup);
    } catch (const std::system_error&) {
        // When the system cannot start a thread, the cleanup runs here and the start waits for it.
        cleanup();
    }
}

TACGlobal::~TACGlobal() {
    // The cleanup thread writes to the log, so it has to end before the closing line is written
    // and the members go.
    if (FLogCleanup.joinable()) FLogCleanup.join();
    // The comparison matters when a second TACGlobalScope is refused: its context is destroyed
    // while the first is still installed and must stay reachable.
    if (gInstalled == this) gInstalled = nullptr;
    // Settings are saved while the store and the log it reports to still exist.
    FReg->SaveSettings();
    FReg.reset();
    FTM.reset();
    FLogger->Log("Application context closed", TLogLevel::End);
}

std::string TACGlobal::GetUserBasePath(bool rootOnly) {
    const fs::path root = FPaths.ConfigHome / kMakerFolder;
    // The root form returns before seeding, so asking for it creates nothing on disk.
    if (rootOnly) return WithTrailingSlash(root.string());
    SeedTemplates();
    return WithTrailingSlash((root / kProductFolder).string());
}

void TACGlobal::SeedTemplates() {
    const fs::path base = FPaths.ConfigHome / kMakerFolder / kProductFolder;
    const fs::path target = base / "Templates";
    std::error_code ec;
    // An existing Templates folder ends the seeding, even if it is empty or some files were
    // deleted from it, so removed templates do not come back. Deleting the whole folder brings
    // them back on the next call.
    if (fs::exists(base, ec) && fs::is_directory(target, ec)) return;
    const fs::path source = FPaths.ShareFolder / "templates";
    if (!fs::is_directory(source, ec)) return;
    // Skips what the user already has; reports nothing.
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Keeps the tree below the source: templates/x/y.xsl lands in Templates/x/y.xsl.
        const fs::path dest = target / fs::relative(it->path(), source, ec);
        if (ec) break;
        if (it->is_directory(ec)) {
            fs::create_directories(dest, ec);
        } else {
            fs::create_directories(dest.parent_path(), ec);
            fs::copy_file(it->path(), dest, fs::copy_options::skip_existing, ec);
        }
        // A failure on one entry must not stop the rest: the loop condition tests ec, so it is
        // cleared before the iterator moves on. An error while moving on still ends the loop.
        ec.clear();
    }
}

std::string TACGlobal::GetLogsFolder() {
    const std::string folder = GetUserBasePath() + "logs/";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::string TACGlobal::GetTemplatePath() {
    return GetUserBasePath() + "Templates/";
}
std::string TACGlobal::ColumnsFilename() {
    return GetUserBasePath() + "columns.dat";
}

// Unlike ColumnsFilename, this does not go through GetUserBasePath, so it seeds no templates and
// can be const.
std::string TACGlobal::OptionsFilename() const {
    return (FPaths.ConfigHome / kMakerFolder / kProductFolder / "Options.dat").string();
}

std::string TACGlobal::GetEncoderPaths() const {
    return WithTrailingSlash((FPaths.ExecutableFolder / "Encoders").string());
}

std::string TACGlobal::GetLanguagePath() const {
    // The build tree keeps the language files beside the executable, an installation
    // in the shared data folder.
    fs::path folder = FPaths.ExecutableFolder / "Languages";
    std::error_code ec;
    // If neither folder exists, the one beside the executable is returned all the same, and the
    // failure shows up when the texts are loaded.
    if (!fs::is_directory(folder, ec) && fs::is_directory(FPaths.ShareFolder / "Languages", ec))
        folder = FPaths.ShareFolder / "Languages";
    return WithTrailingSlash(folder.string());
}

std::string TACGlobal::GetTempPath() const {
    const std::string chosen = FReg->GetString(setting::kTempPath);
    // A chosen folder is returned exactly as stored, perhaps without a closing slash, so the
    // methods below add one before they append a name.
    return chosen.empty() ? WithTrailingSlash(TrimBlanks(FPaths.TempFolder.string())) : chosen;
}

std::string TACGlobal::GetUniqueID32Filename() const {
    return WithTrailingSlash(GetTempPath()) + GetNewGUID() + ".ID32";
}

std::string TACGlobal::GetUniqueID31Filename() const {
    return WithTrailingSlash(GetTempPath()) + GetNewGUID() + ".ID31";
}

std::string TACGlobal::GetUniqueLyrics3Filename() const {
    return WithTrailingSlash(GetTempPath()) + GetNewGUID() + ".L32";
}

std::string TACGlobal::GetUniquePictureFilename(const std::string& extension,
                                                const std::string& prefix) const {
    return WithTrailingSlash(GetTempPath()) + prefix + GetNewGUID() + "." + extension;
}

std::string TACGlobal::GetNewGUID() {
    unsigned char b[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // collects until all 16 are there.
    while (got < sizeof b) {
        const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random source for a GUID");
        }
        got += static_cast<size_t>(n);
    }
    // The high half of the byte is replaced and the low half stays random: 0xAB becomes 0x4B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    // Only the top two bits are fixed: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, A
    // or B.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    char out[40];
    std::snprintf(out, sizeof out,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

std::u32string TACGlobal::NaturalSortKey(const std::string& s) {
    std::u32string key = text::DecodeUtf8Lenient(s);
    for (char32_t& c : key)
        c = FoldCase(c);
    return key;
}

// Expects keys from NaturalSortKey; it folds nothing itself. "track 9" sorts before "track 10",
// because one digit is fewer than two. "007" and "7" compare as equal, so a result of 0 does not
// mean that the texts are identical.
int TACGlobal::CompareSortKeys(std::u32string_view a, std::u32string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare digit runs by value: skip leading zeros, then the longer run
            // is the larger number, else the first differing digit decides.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            // Comparing lengths and then digits avoids converting to a number, so runs of any
            // length work without overflow. A run of zeros is empty at this point and ranks below
            // every other number.
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j)
                if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i, ++j;
    }
    // At least one text is used up here, so the one with something left is the longer and sorts
    // last.
    const size_t ra = a.size() - i, rb = b.size() - j;
    return ra == rb ? 0 : (ra < rb ? -1 : 1);
}

int TACGlobal::CompareString(const std::string& s1, const std::string& s2) {
    return CompareSortKeys(NaturalSortKey(s1), NaturalSortKey(s2));
}

void TACGlobal::SetLauncher(TProcessLauncher launcher) {
    FLauncher = std::move(launcher);
}

bool TACGlobal::ExecuteDocument(const std::string& fileName, const std::string& parameters) {
    const std::string lower = text::LowerAscii(fileName);
    std::vector<std::string> argv;
    // An address anywhere in the name sends it to xdg-open, and the parameters are then ignored.
    const bool web =
        lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos;
    if (web || TrimBlanks(parameters).empty()) {
        argv = {"xdg-open", fileName};
    } else {
        const TShellWords words = SplitShellWords(parameters);
        if (!words.Ok) {
            Log("Could not open " + fileName + ": " + words.Error, TLogLevel::Warning);
            return false;
        }
        // The file itself is the program to start. Each word becomes an argument of its own, so
        // blanks or special characters in fileName need no quoting.
        argv = {fileName};
        argv.insert(argv.end(), words.Words.begin(), words.Words.end());
    }
    // A launcher set through SetLauncher replaces the real start completely, and its answer is
    // returned as the result.
    const bool ok = FLauncher ? FLauncher(argv) : SpawnDetached(argv);
    if (!ok) Log("Could not open " + fileName, TLogLevel::Warning);
    return ok;
}

bool TACGlobal::ExploreFolder(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        Log("Could not open the folder " + folder + ": it does not exist", TLogLevel::Warning);
        return false;
    }
    const std::vector<std::string> argv = {"xdg-open", folder};
    const bool ok = FLauncher ? FLauncher(argv) : SpawnDetached(argv);
    if (!ok) Log("Could not open the folder " + folder, TLogLevel::Warning);
    return ok;
}

void TACGlobal::SetFormDimensions(IFormDimensions& form) {
    // Each part is applied on its own, so a damaged or missing one leaves the others usable:
    // "-1|-1|1|" changes no size but still maximises.
    const std::string value = FReg->GetString(form.FormName());
    if (!value.empty() && form.IsSizeable()) {
        const auto parts = SplitBars(value);
        int n = 0;
        // A stored -1 means "never known" (a form only ever closed maximised):
        // keep the design size rather than apply it.
        if (parts.size() > 0 && ReadInt(parts[0], n) && n > 0) form.SetFormWidth(n);
        if (parts.size() > 1 && ReadInt(parts[1], n) && n > 0) form.SetFormHeight(n);
        if (parts.size() > 2 && ReadInt(parts[2], n)) form.SetMaximized(n == 1);
    }
    // Done last, so that a restored size is the one being centred, and also for dialogs with
    // nothing stored.
    form.CenterOnScreen();
}

void TACGlobal::StoreFormDimensions(const IFormDimensions& form) {
    int width = form.FormWidth(), height = form.FormHeight();
    if (form.IsMaximized()) {
        // The normal size is not known while maximised: keep what was stored.
        const auto parts = SplitBars(FReg->GetString(form.FormName()));
        // With "800|600|0|" stored, closing maximised writes "800|600|1|", so the normal size
        // survives. Without a readable value, -1 is written, which SetFormDimensions skips.
        if (parts.size() < 1 || !ReadInt(parts[0], width)) width = -1;
        if (parts.size() < 2 || !ReadInt(parts[1], height)) height = -1;
    }
    FReg->SetString(form.FormName(), std::to_string(width) + "|" + std::to_string(height) + "|" +
                                         (form.IsMaximized() ? "1" : "0") + "|");
}

std::string TACGlobal::GetBaseURL() const {
    std::string host = FReg->GetString(setting::kWebHost);
    // The host is the only part taken from the settings: it must stay a host.
    if (!ValidHost(host)) host = kDefaultWebHost;
    return "https://" + host + "/zelvic-audio-converter";
}

std::string TACGlobal::GetUpdatesURL() const {
    return GetBaseURL() + "/application_check_updates.php?zvl_version=" + VersionUrlText() +
           "&custom_build_id=1&product_version_state_id=1&product_id=8";
}

std::string TACGlobal::GetAppSiteURL() const {
    std::string host = FReg->GetString(setting::kWebHost);
    if (!ValidHost(host)) host = kDefaultWebHost;
    return "https://" + host +
           "/?utm_source=ZelvicAudioConverter&utm_medium=software&utm_content=" + VersionUrlText() +
           "&utm_campaign=ZelvicAudioConverter";
}

void TACGlobal::AddToLog(const std::string& text, bool detailedOnly) {
    FLogger->Log(text, TLogLevel::Info, detailedOnly);
}

void TACGlobal::Log(const std::string& text, TLogLevel level, bool detailedOnly) {
    FLogger->Log(text, level, detailedOnly);
}

TACGlobal& ACGlobal() {
    // Throws rather than handing out a null reference; code that may run without a context uses
    // ACGlobalOrNull.
    if (!gInstalled) throw std::logic_error("no application context is installed");
    return *gInstalled;
}

TACGlobal* ACGlobalOrNull() {
    return gInstalled;
}

namespace {
// The lower layers log through base/; while a context is installed their lines
// go to the program log.
void ToProgramLog(TBaseLogLevel level, std::string_view message) {
    Log(std::string(message), level == TBaseLogLevel::Error     ? TLogLevel::Error
                              : level == TBaseLogLevel::Warning ? TLogLevel::Warning
                                                                : TLogLevel::Info);
}
} // namespace

TACGlobalScope::TACGlobalScope(std::unique_ptr<TACGlobal> global) : FGlobal(std::move(global)) {
    // FGlobal already owns the new context at this point, so throwing destroys it, and its
    // destructor saves its settings.
    if (gInstalled) throw std::logic_error("an application context is already installed");
    gInstalled = FGlobal.get();
    SetBaseLogSink(ToProgramLog);
}

TACGlobalScope::~TACGlobalScope() {
    // Taken down in the reverse order of the constructor: lower layers stop writing to the program
    // log, then the context can no longer be found, and only then is it destroyed. Code running
    // during the destruction therefore gets null from ACGlobalOrNull rather than a half-destroyed
    // object.
    SetBaseLogSink(nullptr);
    gInstalled = nullptr;
    FGlobal.reset();
}

} // namespace zelvic
