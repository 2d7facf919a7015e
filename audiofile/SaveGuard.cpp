/*
 * Prepares a file for one tag save: lifts its read-only attribute if allowed, then checks the free
 * space of its folder. The destructor puts the attribute back if the constructor removed it.
 */
#include "audiofile/SaveGuard.h"

#include "base/FileIO.h"
#include "base/Log.h"
#include "tags/Stream.h"

#include <filesystem>

namespace zelvic {

TSaveGuard::TSaveGuard(const std::string& fileName, uint64_t newSize, bool overrideReadOnly)
    : FFileName(fileName) {
    if (IsReadOnlyFile(fileName)) {
        if (!overrideReadOnly)
            throw EQFDFileWrite("\"" + fileName + "\" is read-only; its tags were not written");
        bool changed = false;
        if (TFileStatus st = RemoveReadOnlyAttribute(fileName, changed); !st)
            throw EQFDFileWrite("Couldn't save file \"" + fileName +
                                "\": the file is write protected (" + st.Cause + ")");
        FRestoreReadOnly = changed;
    }
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    uint64_t available = 0;
    // A bare file name has an empty parent path, so the current folder is asked instead.
    TFileStatus st = AvailableBytes(folder.empty() ? "." : folder, available);
    const uint64_t required = newSize + kWorkRoom;
    // Past this line the constructor throws, and then no destructor runs, so the attribute must be
    // restored by hand. For a newSize of 1000000, more than 11485760 bytes must be free.
    if (st && available > required) return;
    // Nothing was written: give the file its read-only attribute back.
    if (FRestoreReadOnly)
        if (TFileStatus r = RestoreReadOnlyAttribute(fileName); !r) LogWarning(r.Error);
    if (!st) throw EQFDFileWrite(st.Error);
    throw EQFDFileWrite("Too little free space for \"" + fileName +
                        "\": " + std::to_string(available) + " bytes free, at least " +
                        std::to_string(required) + " bytes needed; its tags were not written");
}

TSaveGuard::~TSaveGuard() {
    if (!FRestoreReadOnly) return;
    // A destructor must not throw, so a failure is logged.
    if (TFileStatus st = RestoreReadOnlyAttribute(FFileName); !st) LogWarning(st.Error);
}

} // namespace zelvic
