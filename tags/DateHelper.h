#pragma once

#include <string>

namespace zelvic {

// Splits an ISO 8601 date text into its components by the text's length alone;
// separators are not checked. Components that are not there stay empty.
class TQFDDateHelperClass {
  public:
    void ParseStringToISO8601Date(const std::string& value, bool fillOut = false);

    const std::string& Year() const { return FYear; }
    const std::string& Month() const { return FMonth; }
    const std::string& Date() const { return FDay; }
    const std::string& Hour() const { return FHour; }
    const std::string& Minute() const { return FMinute; }
    const std::string& Second() const { return FSecond; }

  private:
    std::string FYear, FMonth, FDay, FHour, FMinute, FSecond;
};

} // namespace zelvic
