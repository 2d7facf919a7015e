#include "app/TranslationEngine.h"

#include "base/Ascii.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <libxml/xmlreader.h>
#include <memory>
#include <utility>

namespace zelvic {

namespace {

// Language files are a few hundred kilobytes; anything far beyond that is not one.
constexpr std::uintmax_t kMaxLanguageFileSize = 32u * 1024u * 1024u;

// The parsed file before it is read as a language file: every element with
// its attributes, children and the character data directly inside it.
struct TXmlElement {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::vector<TXmlElement> Children;
    std::string Text;

    std::string Attribute(std::string_view name) const {
        for (const auto& [n, v] : Attributes)
            if (n == name) return v;
        return {};
    }
};

struct TParseError {
    bool Failed = false;
    int Code = 0;
    int Line = 0;
    int Column = 0;
    std::string Message;
};

#if LIBXML_VERSION >= 21200
void OnXmlError(void* user, const xmlError* error) {
#else
void OnXmlError(void* user, xmlErrorPtr error) {
#endif
    auto* state = static_cast<TParseError*>(user);
    // Warnings do not stop the reader; only the first real error is reported.
    if (!error || error->level < XML_ERR_ERROR || state->Failed) return;
    state->Failed = true;
    state->Code = error->code;
    state->Line = error->line;
    state->Column = error->int2;
    state->Message = error->message ? error->message : "";
    while (!state->Message.empty() &&
           (state->Message.back() == '\n' || state->Message.back() == '\r'))
        state->Message.pop_back();
}

// Byte offset of a 1-based line and column inside the text.
long OffsetOf(std::string_view text, int line, int column) {
    std::size_t pos = 0;
    for (int l = 1; l < line && pos < text.size(); ++l) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) return static_cast<long>(text.size());
        pos = nl + 1;
    }
    pos += static_cast<std::size_t>(std::max(column - 1, 0));
    return static_cast<long>(std::min(pos, text.size()));
}

struct TReaderDeleter {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

const char* AsChars(const xmlChar* s) {
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Parses `text` into `root`. On failure fills `error` and returns false.
bool ParseXml(std::string_view text, const std::string& filename, TXmlElement& root,
              TParseError& error) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = {true, 0, 0, 0, "file too large"};
        return false;
    }
    // The file is read as UTF-8 whatever its declaration says; no network, no
    // external entities.
    std::unique_ptr<xmlTextReader, TReaderDeleter> reader(xmlReaderForMemory(
        text.data(), static_cast<int>(text.size()), filename.c_str(), "UTF-8", XML_PARSE_NONET));
    if (!reader) {
        error = {true, 0, 0, 0, "cannot create the XML reader"};
        return false;
    }
    xmlTextReaderSetStructuredErrorHandler(reader.get(), OnXmlError, &error);

    bool haveRoot = false;
    std::vector<TXmlElement*> open;
    int ret;
    while ((ret = xmlTextReaderRead(reader.get())) == 1) {
        switch (xmlTextReaderNodeType(reader.get())) {
        case XML_READER_TYPE_ELEMENT: {
            const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
            TXmlElement element;
            element.Name = AsChars(xmlTextReaderConstName(reader.get()));
            while (xmlTextReaderMoveToNextAttribute(reader.get()) == 1)
                element.Attributes.emplace_back(AsChars(xmlTextReaderConstName(reader.get())),
                                                AsChars(xmlTextReaderConstValue(reader.get())));
            xmlTextReaderMoveToElement(reader.get());
            TXmlElement* placed;
            if (open.empty()) {
                if (haveRoot) break; // not possible in a well-formed document
                root = std::move(element);
                haveRoot = true;
                placed = &root;
            } else {
                // Parents' child vectors do not grow while a child is open, so
                // the pointers on the stack stay valid.
                open.back()->Children.push_back(std::move(element));
                placed = &open.back()->Children.back();
            }
            if (!empty) open.push_back(placed);
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            if (!open.empty()) open.pop_back();
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            if (!open.empty()) open.back()->Text += AsChars(xmlTextReaderConstValue(reader.get()));
            break;
        default:
            break;
        }
    }
    if (ret != 0 || error.Failed || !haveRoot) {
        if (!error.Failed) error = {true, 0, 0, 0, "the document could not be read"};
        return false;
    }
    return true;
}

int ParseIndex(const std::string& s) {
    int value = -1;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last) return -1;
    return value;
}

void ReadComponent(const TXmlElement& element, TRTComponent& component) {
    component.FName = element.Attribute("name");
    component.FHasAction = element.Attribute("action") == "true";
    for (const auto& attributes : element.Children) {
        if (!text::SameText(attributes.Name, "attributes")) continue;
        for (const auto& prop : attributes.Children) {
            if (text::SameText(prop.Name, "items")) {
                for (const auto& item : prop.Children)
                    component.FStrings.push_back(item.Text);
            } else if (text::SameText(prop.Name, "columns")) {
                for (const auto& column : prop.Children)
                    component.FColumns.push_back(column.Text);
            } else {
                component.FProperties.push_back({prop.Name, prop.Text});
            }
        }
    }
}

void ReadForm(const TXmlElement& element, TRTForm& form) {
    form.FName = element.Attribute("name");
    form.FCaption = element.Attribute("caption");
    form.FHint = element.Attribute("hint");
    for (const auto& objects : element.Children) {
        if (!text::SameText(objects.Name, "objects")) continue;
        for (const auto& object : objects.Children)
            ReadComponent(object, form.FComponents.emplace_back());
    }
}

// Collects what a translator should hear about: parts of the file that are
// ignored. A broken file could repeat the same mistake thousands of times,
// so only the first few are told one by one.
class TLoadNotes {
  public:
    TLoadNotes(const std::string& filename, const TTranslationLog& log)
        : FFilename(filename), FLog(log) {}
    ~TLoadNotes() {
        if (FCount > kMaxLines && FLog)
            FLog(std::to_string(FCount - kMaxLines) + " more parts of " + FFilename + " ignored");
    }
    void Add(const std::string& what) {
        if (++FCount <= kMaxLines && FLog) FLog(FFilename + ": " + what);
    }

  private:
    static constexpr int kMaxLines = 20;
    const std::string& FFilename;
    const TTranslationLog& FLog;
    int FCount = 0;
};

void ReadCategory(const TXmlElement& element, TRTStringCategory& category, TLoadNotes& notes) {
    category.FName = element.Attribute("name");
    for (const auto& text : element.Children) {
        const int index = ParseIndex(text.Attribute("index"));
        if (index == -1)
            notes.Add("text without a usable index in category \"" + category.FName +
                      "\" ignored: " + text.Text.substr(0, 60));
        category.FItems.push_back({index, text.Text});
    }
}

std::string FormatParseReport(const TParseError& e, long pos, const std::string& filename) {
    return "Code: " + std::to_string(e.Code) + "  Pos: " + std::to_string(pos) +
           "  Line: " + std::to_string(e.Line) + "  Col: " + std::to_string(e.Column) +
           "\nName: " + filename + "\nMessage: " + e.Message;
}

} // namespace

TRTComponent* TRTForm::FindComponent(std::string_view name) {
    for (auto& c : FComponents)
        if (c.FName == name) return &c;
    return nullptr;
}

const TRTForm* TRTFormCollection::Find(std::string_view name) const {
    for (const auto& f : FItems)
        if (f.FName == name) return &f;
    return nullptr;
}

TRTForm* TRTFormCollection::Find(std::string_view name) {
    return const_cast<TRTForm*>(std::as_const(*this).Find(name));
}

const TRTStringProperty* TRTStringCategory::FindIndex(int index) const {
    // -1 marks a missing or unreadable index attribute: never a match.
    if (index == -1) return nullptr;
    for (const auto& s : FItems)
        if (s.FIndex == index) return &s;
    return nullptr;
}

const TRTStringCategory* TRTStringCollection::Find(std::string_view name) const {
    for (const auto& c : FItems)
        if (c.FName == name) return &c;
    return nullptr;
}

void TRTTranslationManager::Clear() {
    FFilename.clear();
    FStringsCollection.Items().clear();
    FFormCollection.Items().clear();
    FName.clear();
    FAuthor.clear();
    FLanguage.clear();
    FModified.clear();
}

bool TRTTranslationManager::LoadFromFile(const std::string& filename, const TTranslationLog& log) {
    Clear();
    FFilename = filename;
    std::error_code ec;
    const auto size = std::filesystem::file_size(filename, ec);
    if (ec || size > kMaxLanguageFileSize) {
        if (log) log("Cannot read language file: " + filename);
        return false;
    }
    std::ifstream in(filename, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        if (log) log("Cannot read language file: " + filename);
        return false;
    }
    return LoadFromText(text, filename, log);
}

bool TRTTranslationManager::LoadFromText(std::string_view text, const std::string& filename,
                                         const TTranslationLog& log) {
    Clear();
    FFilename = filename;
    TXmlElement root;
    TParseError error;
    if (!ParseXml(text, filename, root, error)) {
        if (log) log(FormatParseReport(error, OffsetOf(text, error.Line, error.Column), filename));
        return false;
    }
    TLoadNotes notes(filename, log);
    for (const auto& section : root.Children) {
        if (text::SameText(section.Name, "metadata")) {
            for (const auto& m : section.Children) {
                std::string* field = text::SameText(m.Name, "name")       ? &FName
                                     : text::SameText(m.Name, "author")   ? &FAuthor
                                     : text::SameText(m.Name, "language") ? &FLanguage
                                     : text::SameText(m.Name, "modified") ? &FModified
                                                                          : nullptr;
                if (field) *field = m.Text;
            }
        } else if (text::SameText(section.Name, "forms")) {
            for (const auto& form : section.Children)
                ReadForm(form, FFormCollection.Items().emplace_back());
        } else if (text::SameText(section.Name, "categories")) {
            for (const auto& category : section.Children)
                ReadCategory(category, FStringsCollection.Items().emplace_back(), notes);
        } else {
            notes.Add("unknown element <" + section.Name + "> ignored");
        }
    }
    return true;
}

TACTranslationEngine::TACTranslationEngine(TTranslationLog log) : FLog(std::move(log)) {}

void TACTranslationEngine::Log(const std::string& text) const {
    if (FLog) FLog(text);
}

TTranslationLoadResult TACTranslationEngine::LoadTranslation(const std::string& nativeFile,
                                                             const std::string& languageFile) {
    Log("Native: " + nativeFile);
    Log("LanguageFile: " + languageFile);
    FLoaded = false;
    FNativeManager.Clear();
    FLanguageManager.Clear();

    std::error_code ec;
    if (!std::filesystem::exists(nativeFile, ec))
        return {TTranslationLoadResult::tlsNativeMissing, "File not found: " + nativeFile};
    Log("Before load native");
    const bool nativeOK = FNativeManager.LoadFromFile(nativeFile, FLog);
    Log("After load native");

    if (!languageFile.empty() && std::filesystem::is_regular_file(languageFile, ec))
        FLanguageManager.LoadFromFile(languageFile, FLog);

    if (!nativeOK)
        return {TTranslationLoadResult::tlsNativeUnreadable,
                "Cannot read the language file: " + nativeFile};
    FLoaded = true;
    return {};
}

std::string TACTranslationEngine::Lookup(std::string_view category, int index) const {
    const TRTStringCategory* native = FNativeManager.Strings().Find(category);
    const TRTStringCategory* chosen = FLanguageManager.Strings().Find(category);
    if (!chosen) chosen = native;
    if (!chosen)
        return "Missing category:" + std::string(category) + " id: " + std::to_string(index);
    if (const auto* text = chosen->FindIndex(index)) return text->FValue;
    if (!native) return {};
    if (const auto* text = native->FindIndex(index)) return text->FValue;
    return "<not found>";
}

namespace {

std::string TextAt(const TRTStringCategory* category, int position) {
    if (!category || position < 0 || static_cast<std::size_t>(position) >= category->FItems.size())
        return {};
    return category->FItems[static_cast<std::size_t>(position)].FValue;
}

int CountOf(const TRTStringCategory* category) {
    return category ? static_cast<int>(category->FItems.size()) : -1;
}

} // namespace

std::string TACTranslationEngine::GetStringByIndex(std::string_view category, int position) const {
    const TRTStringCategory* c = FLanguageManager.Strings().Find(category);
    return TextAt(c ? c : FNativeManager.Strings().Find(category), position);
}

int TACTranslationEngine::StringCount(std::string_view category) const {
    const TRTStringCategory* c = FLanguageManager.Strings().Find(category);
    return CountOf(c ? c : FNativeManager.Strings().Find(category));
}

std::string TACTranslationEngine::GetStringByIndexNative(std::string_view category,
                                                         int position) const {
    return TextAt(FNativeManager.Strings().Find(category), position);
}

int TACTranslationEngine::StringCountNative(std::string_view category) const {
    return CountOf(FNativeManager.Strings().Find(category));
}

TRTForm* TACTranslationEngine::FindForm(std::string_view name) {
    if (TRTForm* form = FLanguageManager.Forms().Find(name)) return form;
    return FNativeManager.Forms().Find(name);
}

void TACTranslationEngine::TranslateColumns(ITranslatableComponent& control,
                                            const TRTComponent& entry) {
    if (entry.FColumns.empty()) return;
    const int titles = static_cast<int>(entry.FColumns.size());
    TColumnKind kind = TColumnKind::ckHeaderColumns;
    int count = control.ColumnCount(kind);
    if (count < 0) {
        kind = TColumnKind::ckColumns;
        count = control.ColumnCount(kind);
    }
    for (int i = 0; i < std::min(count, titles); ++i) {
        try {
            control.SetColumnTitle(kind, i, entry.FColumns[static_cast<std::size_t>(i)]);
        } catch (const std::exception&) {
            throw ETranslationError("Error translating columns: " + entry.FName +
                                    ", index: " + std::to_string(i));
        }
    }
    const int items = control.ColumnCount(TColumnKind::ckItemsEx);
    for (int i = 0; i < std::min(items, titles); ++i) {
        try {
            control.SetColumnTitle(TColumnKind::ckItemsEx, i,
                                   entry.FColumns[static_cast<std::size_t>(i)]);
        } catch (const std::exception& e) {
            Log(std::string("Exception: ItemsEx translation: ") + e.what() +
                ". Index: " + std::to_string(i));
        }
    }
}

void TACTranslationEngine::TranslateComponent(ITranslatableComponent& control,
                                              TRTComponent& entry) {
    for (auto& property : entry.FProperties) {
        if (control.SetTextProperty(property.FName, property.FValue)) continue;
        // Older files name the caption "CaptionW"; once seen on a control
        // without it, the entry keeps the plain name.
        if (property.FName == "CaptionW") {
            property.FName = "Caption";
            control.SetTextProperty(property.FName, property.FValue);
        }
    }
    if (!entry.FStrings.empty()) {
        for (std::string_view list : {"items", "tabs", "lines"})
            if (control.SetStringList(list, entry.FStrings)) break;
    }
    TranslateColumns(control, entry);
}

void TACTranslationEngine::Translate(ITranslatableWindow& window) {
    TRTForm* form = FindForm(window.ComponentName());
    if (!form) return;
    window.SetTextProperty("Caption", form->FCaption);
    window.SetTextProperty("Hint", form->FHint);
    const auto components = window.OwnedComponents();
    // Actions first: controls linked to an action take its texts, and their
    // own entries may then override them.
    for (bool actions : {true, false}) {
        for (ITranslatableComponent* control : components) {
            if (!control) continue;
            TRTComponent* entry = form->FindComponent(control->ComponentName());
            if (!entry || entry->FHasAction != actions) continue;
            if (actions) {
                TranslateComponent(*control, *entry);
            } else {
                try {
                    TranslateComponent(*control, *entry);
                } catch (const std::exception&) {
                    // A control that cannot take its texts keeps its own.
                }
            }
        }
    }
}

void TACTranslationEngine::TranslateColumnsByName(ITranslatableWindow& window,
                                                  std::string_view formName) {
    TRTForm* form = FindForm(formName);
    if (!form) return;
    const auto components = window.OwnedComponents();
    for (bool actions : {true, false}) {
        for (ITranslatableComponent* control : components) {
            if (!control) continue;
            const TRTComponent* entry = form->FindComponent(control->ComponentName());
            if (entry && entry->FHasAction == actions) TranslateColumns(*control, *entry);
        }
    }
}

} // namespace zelvic
