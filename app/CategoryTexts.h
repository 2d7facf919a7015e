#pragma once

#include "app/TranslationEngine.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// Every text of a category in file order, as many as the native file has: the active
// language's text where it has one, the native text otherwise (a translation that
// stops early still gives a full list).
std::vector<std::string> CategoryTexts(const TACTranslationEngine& tm, std::string_view category);

} // namespace zelvic
