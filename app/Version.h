#pragma once

#include "app/VersionNumbers.h"

#include <string>

namespace zelvic {

// "1.0.0  (Build 1)": the form the options dialog shows.
std::string VersionDisplayText();
// "1.0.0.0001": the form web addresses carry.
std::string VersionUrlText();

} // namespace zelvic
