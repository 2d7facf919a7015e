#pragma once

#include "base/Log.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace zelvic {

// One step of a property resolution: what lookup answers. A failure (a damaged
// tag, a fault in a getter) must not keep the other properties from being read,
// so it is logged with the file and the property, and fallback is the answer.
// Running out of memory is no damaged tag: it is passed on.
template <typename T, typename F>
T GuardedLookup(const std::string& fileName, std::string_view property, T fallback, F&& lookup) {
    const auto skipped = [&](std::string_view why) {
        LogWarning("The property " + std::string(property) + " of \"" + fileName +
                   "\" was read as empty: " + std::string(why));
    };
    try {
        return lookup();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        skipped(e.what());
    } catch (...) {
        skipped("an unknown error");
    }
    return fallback;
}

} // namespace zelvic
