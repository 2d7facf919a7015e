#pragma once

#include <string>
#include <vector>

namespace zelvic {

// The media types of the TMED frame: short codes and their long names.
class TMediaObject {
  public:
    // The code of index n ("" outside the list).
    static std::string GetMedia(int index);
    // Position of a code or -1.
    static int GetIndex(const std::string& code);
    // The long name of a code ("" for an unknown code).
    static std::string GetFullMedia(const std::string& code);
    // The code of a long name ("" for an unknown name).
    static std::string GetShortMedia(const std::string& longName);
    static std::vector<std::string> GetStringsShort();
    static std::vector<std::string> GetStringsLong();
};

} // namespace zelvic
