#pragma once

#include <cstdint>
#include <string>

namespace zelvic {

// Guards one tag save of a file, for the lifetime of the object. A read-only
// file is written only with overrideReadOnly, which makes it writable for the
// save and read-only again afterwards (also when the save fails). The disc
// must hold newSize bytes more and 10 MiB to work with, as the rewrite goes
// through a complete copy beside the file. Throws EQFDFileWrite naming the file
// and the cause; the file is untouched then.
class TSaveGuard {
  public:
    TSaveGuard(const std::string& fileName, uint64_t newSize, bool overrideReadOnly);
    ~TSaveGuard();
    TSaveGuard(const TSaveGuard&) = delete;
    TSaveGuard& operator=(const TSaveGuard&) = delete;

    // The room a rewrite needs beyond the new file.
    static constexpr uint64_t kWorkRoom = 10485760;

  private:
    std::string FFileName;
    bool FRestoreReadOnly = false;
};

} // namespace zelvic
