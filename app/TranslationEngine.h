#pragma once

#include "app/Translatable.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// Receives the engine's diagnostic lines (the program log in the application).
using TTranslationLog = std::function<void(const std::string&)>;

// A failure while translating a window that the caller has to see.
class ETranslationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TRTProperty {
    std::string FName;
    std::string FValue;
};

// The texts of one control or action of a form entry.
struct TRTComponent {
    std::string FName;
    bool FHasAction = false;
    std::vector<TRTProperty> FProperties;
    std::vector<std::string> FStrings; // list items
    std::vector<std::string> FColumns; // column titles
};

// The texts of one window.
struct TRTForm {
    std::string FName;
    std::string FCaption;
    std::string FHint;
    std::vector<TRTComponent> FComponents;

    TRTComponent* FindComponent(std::string_view name);
};

class TRTFormCollection {
  public:
    std::vector<TRTForm>& Items() { return FItems; }
    const std::vector<TRTForm>& Items() const { return FItems; }
    // First form with exactly this name, or nullptr.
    TRTForm* Find(std::string_view name);
    const TRTForm* Find(std::string_view name) const;

  private:
    std::vector<TRTForm> FItems;
};

struct TRTStringProperty {
    int FIndex = -1;
    std::string FValue;
};

// One category of numbered texts, in file order.
struct TRTStringCategory {
    std::string FName;
    std::vector<TRTStringProperty> FItems;

    // First text whose index attribute equals `index`, or nullptr.
    const TRTStringProperty* FindIndex(int index) const;
};

class TRTStringCollection {
  public:
    std::vector<TRTStringCategory>& Items() { return FItems; }
    const std::vector<TRTStringCategory>& Items() const { return FItems; }
    // First category with exactly this name, or nullptr.
    const TRTStringCategory* Find(std::string_view name) const;

  private:
    std::vector<TRTStringCategory> FItems;
};

// One loaded language file.
class TRTTranslationManager {
  public:
    // Replaces the content with the file's. Returns false (and holds nothing)
    // when the file cannot be read or is not well-formed XML; the reason goes
    // to `log`.
    bool LoadFromFile(const std::string& filename, const TTranslationLog& log);
    // The same on text already in memory; `filename` names it in reports.
    bool LoadFromText(std::string_view text, const std::string& filename,
                      const TTranslationLog& log);
    void Clear();

    const std::string& Filename() const { return FFilename; }
    const std::string& Name() const { return FName; }
    const std::string& Author() const { return FAuthor; }
    const std::string& Language() const { return FLanguage; }
    const std::string& Modified() const { return FModified; }
    TRTStringCollection& Strings() { return FStringsCollection; }
    const TRTStringCollection& Strings() const { return FStringsCollection; }
    TRTFormCollection& Forms() { return FFormCollection; }
    const TRTFormCollection& Forms() const { return FFormCollection; }

  private:
    std::string FFilename;
    TRTStringCollection FStringsCollection;
    TRTFormCollection FFormCollection;
    std::string FName, FAuthor, FLanguage, FModified;
};

// Outcome of loading the native and the active language file.
struct TTranslationLoadResult {
    enum TStatus { tlsOK, tlsNativeMissing, tlsNativeUnreadable };
    TStatus Status = tlsOK;
    std::string Message; // empty when OK
    bool OK() const { return Status == tlsOK; }
};

// Two language files: the native one, which holds every text, and the user's
// chosen language, which may hold only part of them. Lookups prefer the
// language file and fall back to the native one. Loaded once at start-up;
// afterwards the numbered-text lookups may be called from any thread.
class TACTranslationEngine {
  public:
    explicit TACTranslationEngine(TTranslationLog log = {});

    // Loads both files. A missing native file gives tlsNativeMissing with the
    // message "File not found: <path>"; a native file that cannot be parsed
    // gives tlsNativeUnreadable (the engine then has no texts). A missing or
    // broken language file is not an error: the native texts are used alone.
    TTranslationLoadResult LoadTranslation(const std::string& nativeFile,
                                           const std::string& languageFile);
    bool Loaded() const { return FLoaded; }

    // Numbered texts by index attribute.
    std::string MiscString(int index) const { return Lookup("MiscStrings", index); }
    std::string MPEGAString(int index) const { return Lookup("MPEGA", index); }
    std::string PropString(int index) const { return Lookup("Properties", index); }
    std::string FormatString(int index) const { return Lookup("Formats", index); }
    std::string Lookup(std::string_view category, int index) const;

    // Texts by 0-based position in file order, ignoring index attributes.
    std::string GetStringByIndex(std::string_view category, int position) const;
    int StringCount(std::string_view category) const; // -1 when no file has it
    std::string GetStringByIndexNative(std::string_view category, int position) const;
    int StringCountNative(std::string_view category) const;

    // Translates a window and the components it owns from its form entry.
    // Throws ETranslationError when an action cannot be translated.
    void Translate(ITranslatableWindow& window);
    // Applies only the column titles of form `formName` to the window's components.
    void TranslateColumnsByName(ITranslatableWindow& window, std::string_view formName);

    const TRTTranslationManager& NativeManager() const { return FNativeManager; }
    const TRTTranslationManager& LanguageManager() const { return FLanguageManager; }

  private:
    TRTForm* FindForm(std::string_view name);
    void TranslateComponent(ITranslatableComponent& control, TRTComponent& entry);
    void TranslateColumns(ITranslatableComponent& control, const TRTComponent& entry);
    void Log(const std::string& text) const;

    TTranslationLog FLog;
    bool FLoaded = false;
    TRTTranslationManager FNativeManager;
    TRTTranslationManager FLanguageManager;
};

} // namespace zelvic
