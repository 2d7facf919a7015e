/*
 * Lists a folder's language files by loading each candidate to learn its language name. A folder
 * that cannot be opened gives an empty list, and an error while stepping through it ends the list
 * early.
 */
#include "app/LanguageList.h"

#include "app/TranslationEngine.h"
#include "base/Ascii.h"

#include <algorithm>
#include <filesystem>

namespace zelvic {

namespace fs = std::filesystem;

std::string LanguageNameOf(const std::string& file) {
    TRTTranslationManager language;
    // A broken file only shows no name here; it is reported when it is loaded.
    if (!language.LoadFromFile(file, nullptr)) return {};
    return language.Language();
}

std::vector<TLanguageFile> FindLanguageFiles(const std::string& folder) {
    std::vector<TLanguageFile> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string lower = text::LowerAscii(name);
        // The length test comes first because size() - 4 would wrap for a shorter name; the file
        // type is asked last, for names that already match.
        if (lower.size() < 4 || lower.substr(lower.size() - 4) != ".xml" ||
            lower.find("_trindex.xml") != std::string::npos || !it->is_regular_file(ec))
            continue;
        std::string language = LanguageNameOf(it->path().string());
        out.push_back({it->path().string(), language.empty() ? name : language});
    }
    std::sort(out.begin(), out.end(),
              [](const TLanguageFile& a, const TLanguageFile& b) { return a.Path < b.Path; });
    return out;
}

} // namespace zelvic
