#pragma once

#include <string>
#include <vector>

namespace zelvic {

// A language file the user can choose.
struct TLanguageFile {
    std::string Path;
    std::string Name; // its language name; the file name when it names none
};

// The language a file names in its metadata; empty when it cannot be read.
std::string LanguageNameOf(const std::string& file);

// Every "*.xml" file directly in folder but the "_trindex.xml" indexes, by name.
std::vector<TLanguageFile> FindLanguageFiles(const std::string& folder);

} // namespace zelvic
