#pragma once

#include "app/Logger.h"
#include "app/RegistryUnit.h"
#include "app/SecretStore.h"
#include "app/TranslationEngine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelvic {

// Switches of one run; never saved. All start false.
class TACSession {
  public:
    bool SaveITunesTags() const { return FSaveITunesTags; }
    bool ForceSubtrackConversion() const { return FForceSubtrackConversion; }
    bool UseAPE2AndID3v1() const { return FUseAPE2AndID3v1; }
    bool IgnoreReadOnly() const { return FIgnoreReadOnly; }
    bool DetailedLogging() const { return FDetailedLogging; }
    const std::string& FLACPath() const { return FFLACPath; }
    const std::string& AllAudioFilesFilter() const { return FAllAudioFilesFilter; }

    void SetSaveITunesTags(bool v) { FSaveITunesTags = v; }
    void SetForceSubtrackConversion(bool v) { FForceSubtrackConversion = v; }
    void SetUseAPE2AndID3v1(bool v) { FUseAPE2AndID3v1 = v; }
    void SetIgnoreReadOnly(bool v) { FIgnoreReadOnly = v; }
    void SetDetailedLogging(bool v) { FDetailedLogging = v; }
    void SetFLACPath(const std::string& v) { FFLACPath = v; }

  private:
    bool FSaveITunesTags = false;
    bool FForceSubtrackConversion = false;
    bool FUseAPE2AndID3v1 = false;
    bool FIgnoreReadOnly = false;
    bool FDetailedLogging = false;
    std::string FFLACPath;
    std::string FAllAudioFilesFilter =
        "*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;*.mp4;*.m4b;*.wav;"
        "*.wave;*.wv;*.wvc;*.aac";
};

// The folders the context builds on. FromSystem() fills them for a real run; tests
// point them at a temporary folder.
struct TACPaths {
    std::filesystem::path ConfigHome;       // $XDG_CONFIG_HOME, default ~/.config
    std::filesystem::path ShareFolder;      // <prefix>/share/zelvic (templates, defaults)
    std::filesystem::path ExecutableFolder; // the program folder: modules, Encoders/ (and
                                            // Languages/ in the build tree)
    std::filesystem::path TempFolder;       // $TMPDIR, default /tmp
    std::filesystem::path MusicFolder;      // XDG music folder, default ~/Music

    static TACPaths FromSystem();
};

// What a dialog offers to have its size remembered; the Qt dialog base implements it.
class IFormDimensions {
  public:
    virtual ~IFormDimensions() = default;
    // The setting the size is kept under.
    virtual std::string FormName() const = 0;
    // False for dialogs with a fixed border: their size is never restored.
    virtual bool IsSizeable() const = 0;
    virtual int FormWidth() const = 0;
    virtual int FormHeight() const = 0;
    virtual bool IsMaximized() const = 0;
    virtual void SetFormWidth(int width) = 0;
    virtual void SetFormHeight(int height) = 0;
    virtual void SetMaximized(bool maximized) = 0;
    virtual void CenterOnScreen() = 0;
};

// Starts a program with an argument vector and does not wait for it; true when it
// started. The default uses posix_spawnp and reaps the child in the background.
using TProcessLauncher = std::function<bool(const std::vector<std::string>& argv)>;

// The one process-wide application context: settings, session switches, folders,
// unique names, the log. Reach it through ACGlobal().
class TACGlobal {
  public:
    // Runs that do work (conversions, analyses, the window) write a log; the
    // newest ones are kept.
    static constexpr const char* kRunLogPrefix = "qrt-log";
    static constexpr std::size_t kKeptRunLogs = 100;

    // Opens the logger when it is not open yet (in the logs folder) unless runLog
    // is false, creates the settings store and loads the options file. Never throws
    // for bad or missing files or folders: the fallbacks are logged. secrets
    // defaults to the desktop keyring when reachable.
    TACGlobal(TACPaths paths, std::shared_ptr<TLogger> logger,
              std::unique_ptr<TSecretStore> secrets = nullptr, bool runLog = true);
    // Saves the settings.
    virtual ~TACGlobal();
    TACGlobal(const TACGlobal&) = delete;
    TACGlobal& operator=(const TACGlobal&) = delete;

    TACSession& Session() { return FACSession; }
    TACRegistryUnit& Reg() { return *FReg; }
    const TACRegistryUnit& Reg() const { return *FReg; }
    TLogger& Logger() { return *FLogger; }
    const TACPaths& Paths() const { return FPaths; }
    // The program's texts, in the language chosen when the context was created.
    // Loaded when first asked for (most commands need none); read-only afterwards.
    TACTranslationEngine& TM();
    const TACTranslationEngine& TM() const;
    // How loading the language files went. Not OK means the native file is
    // missing or broken: there are no texts, so the user interface must not
    // start; headless commands still work.
    const TTranslationLoadResult& TranslationStatus() const;

    bool NeedsRestart() const { return FNeedsRestart; }
    void SetNeedsRestart(bool v) { FNeedsRestart = v; }
    const std::string& ActiveLanguage() const { return FActiveLanguage; }

    // Folders end with "/"; files are full paths.
    // rootOnly: config home + "Quenford Software/". Otherwise the user base folder,
    // after seeding the templates on a first start.
    std::string GetUserBasePath(bool rootOnly = false);
    std::string GetLogsFolder(); // created on every call
    std::string GetTemplatePath();
    std::string ColumnsFilename();
    std::string OptionsFilename() const;
    std::string GetEncoderPaths() const;
    std::string GetLanguagePath() const;
    // The folder chosen in Options (setting TempPath), else this run's $TMPDIR (or
    // /tmp) with a trailing separator.
    std::string GetTempPath() const;

    // "<temp>/{GUID}.ID32" and so on; every call takes a new GUID.
    std::string GetUniqueID32Filename() const;
    std::string GetUniqueID31Filename() const;
    std::string GetUniqueLyrics3Filename() const;
    std::string GetUniquePictureFilename(const std::string& extension,
                                         const std::string& prefix) const;
    // "{8-4-4-4-12}" in upper-case hex, a random (version 4) GUID.
    static std::string GetNewGUID();

    // Natural order: digit runs compare as numbers, letters without regard to case.
    static int CompareString(const std::string& s1, const std::string& s2);
    // The same in two steps, for sorting many texts: each text's key is made once
    // (decoded, letters folded), and keys compare as their texts do.
    static std::u32string NaturalSortKey(const std::string& s);
    static int CompareSortKeys(std::u32string_view a, std::u32string_view b);

    // Opens a document or web address with the desktop's handler (xdg-open). A file
    // with parameters is started itself with them as separate arguments. Never
    // through a shell; false (and logged) when it could not be started or failed at
    // once (xdg-open's exit status).
    bool ExecuteDocument(const std::string& fileName, const std::string& parameters = "");
    // Shows a folder with the desktop's file manager; false (and logged) when the
    // folder is not there or the desktop could not open it.
    bool ExploreFolder(const std::string& folder);
    void SetLauncher(TProcessLauncher launcher);

    // Restores and stores a dialog's size as "width|height|maximised|".
    void SetFormDimensions(IFormDimensions& form);
    void StoreFormDimensions(const IFormDimensions& form);

    // Web addresses; the host comes from setting WebHost.
    std::string GetBaseURL() const;
    std::string GetUpdatesURL() const;
    std::string GetAppSiteURL() const;

    // Writes text at level Info (the detailed-only flag is honoured).
    void AddToLog(const std::string& text, bool detailedOnly = false);
    void Log(const std::string& text, TLogLevel level, bool detailedOnly = false);

  private:
    void SeedTemplates();
    void LoadTexts() const;
    void StartLogCleanup(const std::string& logs);

    TACPaths FPaths;
    std::shared_ptr<TLogger> FLogger;
    TACSession FACSession;
    std::unique_ptr<TACRegistryUnit> FReg;
    std::unique_ptr<TACTranslationEngine> FTM;
    mutable std::once_flag FTextsLoaded;
    mutable TTranslationLoadResult FTranslationStatus;
    std::string FActiveLanguage;
    bool FNeedsRestart = false;
    TProcessLauncher FLauncher;
    std::jthread FLogCleanup; // removes the oldest run logs; joins when it goes
};

// The installed context. ACGlobal() must only be called while one is installed.
TACGlobal& ACGlobal();
TACGlobal* ACGlobalOrNull();

// Creates and installs the process context for its lifetime; on destruction it
// uninstalls and destroys it (saving the settings). One at a time.
class TACGlobalScope {
  public:
    explicit TACGlobalScope(std::unique_ptr<TACGlobal> global);
    ~TACGlobalScope();
    TACGlobalScope(const TACGlobalScope&) = delete;
    TACGlobalScope& operator=(const TACGlobalScope&) = delete;
    TACGlobal& Global() { return *FGlobal; }

  private:
    std::unique_ptr<TACGlobal> FGlobal;
};

} // namespace zelvic
