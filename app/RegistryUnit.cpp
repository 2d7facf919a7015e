#include "app/RegistryUnit.h"

#include "app/Logger.h"
#include "app/SecretStore.h"
#include "app/SettingKeys.h"
#include "app/SystemPaths.h"
#include "app/TextUtil.h"
#include "app/XMLHelper.h"
#include "base/Ascii.h"
#include "base/FileIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

// An optional sign and decimal digits; magnitudes beyond 2^62 stop there.
bool ReadWholeNumber(const std::string& text, long long& out) {
    if (text.empty()) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    constexpr long long kCap = 1LL << 62;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v > kCap / 10 ? kCap : std::min(kCap, v * 10 + (text[i] - '0'));
    }
    out = text[0] == '-' ? -v : v;
    return true;
}

bool ParseInt(const std::string& text, long long& out) {
    return ReadWholeNumber(text, out) && out >= -0xFFFFFFFFLL && out <= 0xFFFFFFFFLL;
}

// Decimal number with optional fraction and exponent: what reads as a number.
bool ReadsAsNumber(const std::string& t, double& value) {
    size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++exp;
        if (exp == 0) return false;
    }
    if (i != n) return false;
    std::istringstream in(t);
    in.imbue(std::locale::classic());
    in >> value;
    return true;
}

// A stored value as a log line shows it: long ones cut short.
std::string Shown(const std::string& value) {
    constexpr size_t kMax = 64;
    return value.size() <= kMax ? value : value.substr(0, kMax) + "...";
}

// The options file's bytes, or why they are not taken. Only a regular file of a sane
// size is read; its size is judged before anything is read.
std::string ReadOptionsFile(const fs::path& file, std::string& bytes) {
    // Non-blocking, so that a FIFO in its place cannot hang the start.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::string("could not be read: ") + std::strerror(errno);
    struct stat st {};
    std::string problem;
    const auto limit = TACRegistryUnit::kMaxOptionsFileSize;
    if (::fstat(fd, &st) != 0)
        problem = std::string("could not be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "is not a regular file";
    else if (static_cast<std::uintmax_t>(st.st_size) > limit)
        problem = "is larger than " + std::to_string(limit) + " bytes";
    // Room for one byte more than the file holds, to see one that grew meanwhile;
    // the room grows with what is read, up to one byte past the limit. Sized from
    // the file, not the limit: the start does not wait for a megabyte of zeros.
    const size_t room = problem.empty() ? static_cast<size_t>(st.st_size) + 1 : 0;
    bytes.resize(room);
    size_t done = 0;
    while (problem.empty() && done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::string("could not be read: ") + std::strerror(errno);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
        if (done == bytes.size() && done <= limit)
            bytes.resize(std::min<size_t>(2 * done, limit + 1));
    }
    ::close(fd);
    bytes.resize(done);
    if (problem.empty() && done > limit)
        problem = "is larger than " + std::to_string(limit) + " bytes";
    return problem;
}

std::string AttributeText(xmlNode* node, const char* name, bool& present) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    present = v != nullptr;
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

} // namespace

double NowAsDayNumber() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // 25569 days lie between 30 December 1899 and 1 January 1970.
    return static_cast<double>(t + tm.tm_gmtoff) / 86400.0 + 25569.0;
}

TRegistryEnvironment TRegistryEnvironment::FromSystem(const fs::path& shareFolder) {
    TRegistryEnvironment env;
    env.MusicFolder = WithTrailingSlash(XdgMusicFolder(XdgConfigHome()).string());
    std::ifstream in(shareFolder / "active-language");
    std::string line;
    if (std::getline(in, line)) env.InstallerLanguage = TrimBlanks(line);
    env.Now = NowAsDayNumber();
    return env;
}

TACRegistryUnit::TACRegistryUnit(fs::path optionsFile, const TRegistryEnvironment& env,
                                 std::unique_ptr<TSecretStore> secrets, TLogger* log)
    : FFilename(std::move(optionsFile)), FSecrets(std::move(secrets)), FLog(log) {
    if (!FSecrets) FSecrets = std::make_unique<TSessionSecretStore>();
    RegisterDefaults(env);
}

TACRegistryUnit::~TACRegistryUnit() = default;

void TACRegistryUnit::Register(const std::string& name, TRegValueType type,
                               const std::string& value, TRegValueRule rule) {
    FDefaultKeyList[name] = TRegValueItem{type, value};
    FKeyList[name] = TRegValueItem{type, value};
    if (rule.Kind != TRegValueRule::vrAny) FRules[name] = std::move(rule);
}

void TACRegistryUnit::RegisterDefaults(const TRegistryEnvironment& env) {
    using R = TRegValueRule;
    const auto str = [&](const char* n, const std::string& v) { Register(n, rtString, v); };
    const auto num = [&](const char* n, int v) { Register(n, rtInteger, std::to_string(v)); };
    const auto flag = [&](const char* n, bool v) { Register(n, rtBoolean, v ? "-1" : "0"); };
    // Each number that reaches a command line, a path or the network, and each folder,
    // is declared with what a stored value may be (see TRegValueRule).
    const auto level = [&](const char* n, int v, int lo, int hi) {
        Register(n, rtInteger, std::to_string(v), R{R::vrLevel, lo, hi, {}});
    };
    const auto pick = [&](const char* n, int v, int lo, int hi) {
        Register(n, rtInteger, std::to_string(v), R{R::vrChoice, lo, hi, {}});
    };
    const auto oneOf = [&](const char* n, int v, std::vector<int> choices) {
        const auto [lo, hi] = std::minmax_element(choices.begin(), choices.end());
        Register(n, rtInteger, std::to_string(v), R{R::vrChoice, *lo, *hi, choices});
    };
    const auto folder = [&](const char* n, const std::string& v) {
        Register(n, rtString, v, R{R::vrFolder, 0, 0, {}});
    };
    // Halves go to the even day (the default rounding mode).
    const int firstUpdateCheck = static_cast<int>(std::nearbyint(env.Now)) + 30;

    folder(setting::kSaveToFolder, WithTrailingSlash(env.MusicFolder));
    // An index into the format list: one outside it falls back to MP3.
    pick(setting::kActiveEncoderType, 3, 0, 9);
    flag("OutputToSameFolder", false);
    flag(setting::kPostAnalyse, false);
    str(setting::kAddFolderFormats,
        "*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;"
        "*.mp4;*.m4b;*.wav;*.wave;*.wv;*.wvc;*.aac");
    // An unknown policy skips, never overwrites.
    pick(setting::kConflictingFilename, 1, 0, 2);
    flag(setting::kDeleteSourceFiles, false);
    flag(setting::kVerifyOutputs, true);
    // Files converted at once; 0: one per core.
    level(setting::kJobs, 0, 0, 64);
    flag(setting::kKeepFolderStructure, false);
    str(setting::kOutputNamePattern, "");
    // Loudness measured during the conversion, written as ReplayGain 2.0 tags.
    flag(setting::kLoudnessGain, false);
    flag(setting::kPerformConversionPreChecks, false);
    pick(setting::kPrecheckOption, 0, 0, 1);
    flag(setting::kAutoCheckForUpdates, true);
    level(setting::kUpdateCheckInterval, 30, 1, 365);
    num(setting::kNextUpdateCheck, firstUpdateCheck);
    str(setting::kProxyAddress, "");
    str(setting::kProxyUser, "");
    str(kProxyPasswordKey, ""); // the value itself lives in the secret store
    pick(setting::kProxyPort, 80, 1, 65535);
    str(setting::kActiveLanguage, env.InstallerLanguage);
    // Empty: the temporary folder of the run ($TMPDIR); set only when the user chooses one.
    folder(setting::kTempPath, "");
    level("AAC_VBRQuality", 3, 0, 10);
    flag("MP3_EncodeInCBR", true);
    level("MP3_CBRPreset", 5, 0, 5);
    level("MP3_VBRPreset", 4, 0, 4);
    flag("MP3_UseMP3Gain", false);
    flag("MP3_UseTrackGain", true);
    flag("MP3_VerboseGain", false);
    level("MPC_Quality", 2, 0, 4);
    level("OGG_Quality", 4, 0, 10);
    flag("OGG_UseVorbisGain", false);
    flag("OGG_UseTrackGain", true);
    flag("OGG_VerboseGain", false);
    oneOf("WMA_Frequency", 44100, {44100, 48000});
    oneOf("WMA_Channels", 2, {2, 6, 8});
    flag("WMA_EncodeInCBR", true);
    // kbit/s: the span of the constant rates the WMA encoder offers.
    level("WMA_CBRBitrate", 128, 32, 320);
    // A quality number; 0 would not encode and above 100 it would be read as bits/s.
    level("WMA_VBRBitrate", 100, 1, 100);
    level("WAVPACK_Quality", 1, 0, 1);
    flag("WAVPACK_UseVolumeGain", false);
    flag("WAVPACK_UseTrackGain", true);
    flag("WAVPACK_VerboseGain", false);
    level("MP4_VBRQuality", 3, 0, 10);
    level("M4A_VBRQuality", 3, 0, 10);
    level("FLAC_Compression", 4, 0, 8);
    flag("FLAC_UseFLACGain", false);
    flag("FLAC_VerboseGain", false);
    num("InsertSilenceSeconds", 0);
    flag("GenerateCueFile", true);
    flag("WarnMixedFileModes", true);
    // Host of the maker's web site and update service.
    str(setting::kWebHost, "www.quenford-software.example");
}

void TACRegistryUnit::EnforceRule(const std::string& name) {
    const auto rule = FRules.find(name);
    const auto item = FKeyList.find(name);
    if (rule == FRules.end() || item == FKeyList.end()) return;
    const TRegValueRule& r = rule->second;
    const std::string& text = item->second.Value;
    const std::string& fallback = FDefaultKeyList.at(name).Value;
    std::string why, value = fallback;
    long long n = 0;
    if (r.Kind == TRegValueRule::vrFolder) {
        if (!text.empty() ? text[0] == '/' : fallback.empty()) return;
        why = "not an absolute folder";
    } else if (!ReadWholeNumber(text, n)) {
        why = "not a number";
    } else if (r.Kind == TRegValueRule::vrLevel) {
        if (n >= r.Min && n <= r.Max) return;
        why = "out of range " + std::to_string(r.Min) + ".." + std::to_string(r.Max);
        value = std::to_string(n < r.Min ? r.Min : r.Max);
    } else {
        const bool listed = r.Choices.empty() ||
                            std::find(r.Choices.begin(), r.Choices.end(), n) != r.Choices.end();
        if (n >= r.Min && n <= r.Max && listed) return;
        std::string valid = std::to_string(r.Min) + ".." + std::to_string(r.Max);
        if (!r.Choices.empty()) {
            valid.clear();
            for (const int c : r.Choices)
                valid += (valid.empty() ? "" : ", ") + std::to_string(c);
        }
        why = "not one of " + valid;
    }
    if (FLog)
        FLog->Log("Setting " + name + "=" + Shown(text) + " is " + why + "; using " +
                      (value.empty() ? "the default" : value),
                  TLogLevel::Warning);
    item->second.Value = value;
}

const TRegValueItem* TACRegistryUnit::Find(const std::string& name) const {
    if (auto it = FKeyList.find(name); it != FKeyList.end()) return &it->second;
    if (auto it = FDefaultKeyList.find(name); it != FDefaultKeyList.end()) return &it->second;
    return nullptr;
}

std::string TACRegistryUnit::GetString(const std::string& name) const {
    if (name == kProxyPasswordKey) return ProxyPassword();
    const TRegValueItem* item = Find(name);
    return item ? item->Value : std::string();
}

int TACRegistryUnit::GetInteger(const std::string& name, int def) const {
    const TRegValueItem* item = Find(name);
    if (!item) return def;
    long long v = 0;
    const std::string text = name == kProxyPasswordKey ? ProxyPassword() : item->Value;
    if (!ParseInt(text, v) || v < INT_MIN || v > INT_MAX) return def;
    return static_cast<int>(v);
}

bool TACRegistryUnit::GetBoolean(const std::string& name) const {
    if (!Find(name)) return false;
    const std::string text = GetString(name);
    double v = 0;
    if (ReadsAsNumber(text, v)) return v != 0;
    return text::SameText(text, "true");
}

void TACRegistryUnit::Set(const std::string& name, TRegValueType newType,
                          const std::string& value) {
    if (name == kProxyPasswordKey) {
        SetProxyPassword(value);
        return;
    }
    if (auto it = FKeyList.find(name); it != FKeyList.end())
        it->second.Value = value;
    else
        FKeyList[name] = TRegValueItem{newType, value};
}

void TACRegistryUnit::SetString(const std::string& name, const std::string& value) {
    Set(name, rtString, value);
}

void TACRegistryUnit::SetInteger(const std::string& name, int value) {
    Set(name, rtInteger, std::to_string(value));
}

void TACRegistryUnit::SetBoolean(const std::string& name, bool value) {
    Set(name, rtBoolean, value ? "-1" : "0");
}

bool TACRegistryUnit::PropertyExists(const std::string& name) const {
    return FKeyList.count(name) != 0;
}

TRegValueType TACRegistryUnit::GetValueType(const std::string& name) const {
    const auto it = FKeyList.find(name);
    return it == FKeyList.end() ? rtUndefined : it->second.ValueType;
}

std::string TACRegistryUnit::ProxyPassword() const {
    std::lock_guard lock(FSecretLock);
    if (!FProxyPasswordKnown) {
        FProxyPassword = FSecrets->Lookup(kProxyPasswordKey).value_or("");
        FProxyPasswordKnown = true;
    }
    return FProxyPassword;
}

void TACRegistryUnit::SetProxyPassword(const std::string& value) {
    std::lock_guard lock(FSecretLock);
    FProxyPassword = value;
    FProxyPasswordKnown = true;
    FSecrets->Store(kProxyPasswordKey, value);
}

bool TACRegistryUnit::SecretsPersistent() const {
    return FSecrets->Persistent();
}

std::string TACRegistryUnit::SettingsFilename() const {
    return FFilename.string();
}

void TACRegistryUnit::LoadSettings() {
    std::error_code ec;
    if (!fs::exists(FFilename, ec)) return;

    std::string bytes;
    std::string problem = ReadOptionsFile(FFilename, bytes);
    // No network, no external entities: the file is data, nothing more.
    xmlDoc* doc =
        problem.empty()
            ? xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), FFilename.c_str(),
                            nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)
            : nullptr;
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // The file never carries a document type; one that does could declare entities
    // that expand without bound when the values are read.
    if (root && (doc->intSubset || doc->extSubset)) root = nullptr;
    if (!root) {
        if (doc) xmlFreeDoc(doc);
        if (problem.empty()) problem = "could not be parsed";
        // Keep the user's file for inspection; the next save writes a fresh one.
        fs::path bad = FFilename;
        bad += ".bad";
        fs::rename(FFilename, bad, ec);
        FLoadProblem =
            "The settings file " + FFilename.string() + " " + problem +
            "; every setting is back at its default. " +
            (ec ? "It could not be kept as " + bad.string() + ": " + ErrnoReason(ec.value()) + "."
                : "The file is kept as " + bad.string() + ".");
        if (FLog)
            FLog->Log("Options file " + FFilename.string() + " " + problem +
                          "; using the defaults" +
                          (ec ? " (could not keep it as " + bad.string() + ": " + ec.message() + ")"
                              : ", kept as " + bad.string()),
                      TLogLevel::Warning);
        return;
    }

    std::set<std::string> known; // registered keys the file sets
    for (xmlNode* node = root->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        bool hasName = false, hasType = false;
        const std::string key = AttributeText(node, "name", hasName);
        if (!hasName) continue;
        const std::string typeText = AttributeText(node, "type", hasType);
        long long typeNumber = 0;
        if (!ParseInt(typeText, typeNumber)) typeNumber = 0;
        xmlChar* content = xmlNodeGetContent(node);
        const std::string value = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);

        if (key == kProxyPasswordKey) {
            // Files of older versions held the password in the clear: move it to
            // the secret store; it is never written back here.
            if (!value.empty()) {
                SetProxyPassword(value);
                if (FLog)
                    FLog->Log("Proxy password moved out of the options file", TLogLevel::Info);
            }
            continue;
        }
        if (auto it = FKeyList.find(key); it != FKeyList.end()) {
            it->second.Value = value;
            known.insert(key);
        } else {
            FKeyList[key] = TRegValueItem{static_cast<TRegValueType>(typeNumber & 0xFF), value};
        }
    }
    xmlFreeDoc(doc);
    bytes.shrink_to_fit(); // read into a buffer of the largest size
    FStoredText = std::move(bytes);
    // Judged once the whole file is read: a key given twice is logged once.
    for (const auto& key : known)
        EnforceRule(key);
}

std::string TACRegistryUnit::RenderSettings() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n";
    // A line break in a value is the user's: it is written so that it reads back.
    TQFDXMLHelper::TOptions keep;
    keep.KeepLineBreaks = true;
    for (const auto& [key, item] : FKeyList) {
        // The password's slot stays empty; its value lives in the secret store.
        const std::string value = key == kProxyPasswordKey ? std::string() : item.Value;
        out += "<item name=\"" + TQFDXMLHelper::PrepareXMLString(key, keep) + "\" type=\"" +
               std::to_string(static_cast<int>(item.ValueType)) + "\">" +
               TQFDXMLHelper::PrepareXMLString(value, keep) + "</item>\r\n";
    }
    out += "</items>\r\n";
    return out;
}

bool TACRegistryUnit::SaveSettings() const {
    std::string text = RenderSettings();
    if (FStoredText == text) return true;
    std::error_code ec;
    fs::create_directories(FFilename.parent_path(), ec);
    // Replaced whole, so a crash or a full disc leaves either the old or the new
    // settings, never half of them.
    const std::string name = FFilename.string();
    const TFileStatus s =
        ReplaceFile(name, [&](int fd) { return WriteAll(fd, text.data(), text.size(), name); });
    if (!s) {
        if (FLog) FLog->Log("Could not save the options file: " + s.Error, TLogLevel::Error);
        FSaveProblem = "The settings cannot be saved: " + s.Error;
        return false;
    }
    FSaveProblem.clear();
    FStoredText = std::move(text);
    return true;
}

} // namespace zelvic
