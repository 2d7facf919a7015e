#pragma once

#include "app/SecretStore.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvic {

class TLogger;

// The number is what the options file stores.
enum TRegValueType : std::uint8_t { rtUndefined = 0, rtString = 1, rtInteger = 2, rtBoolean = 3 };

// One setting's value, always held as text: integers as decimal, booleans as "-1"/"0".
struct TRegValueItem {
    TRegValueType ValueType = rtUndefined;
    std::string Value;
};

// What a value read from the options file must be. A value that is not is replaced as
// the file is read, and the replacement is logged.
struct TRegValueRule {
    enum TKind : std::uint8_t {
        vrAny,    // taken as stored
        vrLevel,  // an integer; one outside Min..Max takes the nearer end
        vrChoice, // an integer in Min..Max (one of Choices when there are any); else the default
        vrFolder, // an absolute folder; else the default
    };
    TKind Kind = vrAny;
    int Min = 0;
    int Max = 0;
    std::vector<int> Choices;
};

// What the defaults are computed from; taken from the system by FromSystem().
struct TRegistryEnvironment {
    std::string MusicFolder;       // with a trailing separator
    std::string InstallerLanguage; // full path of the language file the package chose, or empty
    double Now = 0;                // local date and time as days since 30 December 1899

    // Music folder from XDG user-dirs (default ~/Music), installer language from
    // share/active-language.
    static TRegistryEnvironment FromSystem(const std::filesystem::path& shareFolder);
};

// Local date and time now as days (with fraction) since 30 December 1899.
double NowAsDayNumber();

// The settings store: named values in memory, filled from the options file at start
// and written back at exit. Keys are case-sensitive. Not locked: written only from
// the main thread, read from workers.
class TACRegistryUnit {
  public:
    // optionsFile is where LoadSettings/SaveSettings read and write. secrets keeps
    // ProxyPassword (a session-only store when null); log may be null.
    TACRegistryUnit(std::filesystem::path optionsFile, const TRegistryEnvironment& env,
                    std::unique_ptr<TSecretStore> secrets = nullptr, TLogger* log = nullptr);
    ~TACRegistryUnit();
    TACRegistryUnit(const TACRegistryUnit&) = delete;
    TACRegistryUnit& operator=(const TACRegistryUnit&) = delete;

    // Current value, else the registered default, else "".
    std::string GetString(const std::string& name) const;
    // The text as a signed decimal; def when missing or not a number.
    int GetInteger(const std::string& name, int def) const;
    // Non-zero numbers and "true" (any case) are true; anything else false.
    bool GetBoolean(const std::string& name) const;

    // A known key keeps its type; a new key gets the setter's type.
    void SetString(const std::string& name, const std::string& value);
    void SetInteger(const std::string& name, int value);
    void SetBoolean(const std::string& name, bool value);

    bool PropertyExists(const std::string& name) const;
    // rtUndefined for an unknown key.
    TRegValueType GetValueType(const std::string& name) const;

    // Reads the options file. A missing file keeps the defaults; a file that cannot
    // be read or parsed, is larger than kMaxOptionsFileSize or is no regular file keeps
    // the defaults, is moved to "<file>.bad" and is logged. A known key's value that
    // breaks its rule is replaced, with one log line for that key.
    void LoadSettings();
    // Why the options file was not taken, in a sentence for the user that names where
    // it was kept; empty when it was taken or there was none.
    const std::string& LoadProblem() const { return FLoadProblem; }
    // Why the last SaveSettings failed, for the user; empty after one that worked.
    const std::string& SaveProblem() const { return FSaveProblem; }
    static constexpr std::uintmax_t kMaxOptionsFileSize = 1024 * 1024;
    // Writes every current value through a temporary file renamed over the old one,
    // unless the file already holds exactly that text as it was loaded or last saved
    // (a missing or broken file is always written). Returns false (and logs) when the
    // file cannot be written; the old file stays.
    bool SaveSettings() const;
    // The options file text as SaveSettings writes it.
    std::string RenderSettings() const;

    std::string SettingsFilename() const;

    // Whether ProxyPassword outlives the session (a keyring is reachable).
    bool SecretsPersistent() const;

    // Name of the one secret setting, kept out of the options file.
    static constexpr const char* kProxyPasswordKey = "ProxyPassword";

    const std::map<std::string, TRegValueItem>& Items() const { return FKeyList; }
    const std::map<std::string, TRegValueItem>& Defaults() const { return FDefaultKeyList; }

  private:
    void RegisterDefaults(const TRegistryEnvironment& env);
    void Register(const std::string& name, TRegValueType type, const std::string& value,
                  TRegValueRule rule = {});
    // Replaces the current value of name when it breaks the key's rule, and logs it.
    void EnforceRule(const std::string& name);
    const TRegValueItem* Find(const std::string& name) const;
    void Set(const std::string& name, TRegValueType newType, const std::string& value);
    std::string ProxyPassword() const;
    void SetProxyPassword(const std::string& value);

    std::filesystem::path FFilename;
    std::string FLoadProblem;
    mutable std::string FSaveProblem;
    std::map<std::string, TRegValueItem> FKeyList;
    std::map<std::string, TRegValueItem> FDefaultKeyList;
    std::map<std::string, TRegValueRule> FRules; // registered with the defaults
    std::unique_ptr<TSecretStore> FSecrets;
    TLogger* FLog = nullptr;
    // The password as last set or looked up, so the keyring is asked at most once.
    mutable std::mutex FSecretLock;
    mutable std::string FProxyPassword;
    mutable bool FProxyPasswordKnown = false;
    // The options file's text as loaded or last saved; none when the file was missing
    // or broken. Saving what is there already would only cost a flush.
    mutable std::optional<std::string> FStoredText;
};

} // namespace zelvic
