/*
 * Merges two lists by index: with five native texts and three own ones, 0 to 2 come from the
 * active language, 3 and 4 are native.
 */
#include "app/CategoryTexts.h"

namespace zelvic {

std::vector<std::string> CategoryTexts(const TACTranslationEngine& tm, std::string_view category) {
    std::vector<std::string> texts;
    const int native = tm.StringCountNative(category);
    const int own = tm.StringCount(category);
    for (int i = 0; i < native; ++i)
        texts.push_back(i < own ? tm.GetStringByIndex(category, i)
                                : tm.GetStringByIndexNative(category, i));
    return texts;
}

} // namespace zelvic
