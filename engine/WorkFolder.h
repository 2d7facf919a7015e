#pragma once

#include "engine/RunLog.h"

#include <string>

namespace zelvic {

// A run's work folder, marked as this process's for as long as the object lives: a
// mark file inside it holds an exclusive lock, which the system lets go of when the
// process ends, however it ends. A later run can so tell the folder of a process that
// was killed from the folder of one that is still converting.
class TWorkFolder {
  public:
    TWorkFolder() = default;
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    // Creates folder (with any missing levels) and marks it. Returns 0, or the errno
    // value of what failed.
    int Create(const std::string& folder);
    // Lets go of the mark; the folder itself is removed by the run.
    void Release();

  private:
    int FLock = -1;
};

// The name of the mark file in a work folder.
extern const char* const kWorkFolderMark;

// Removes the work folders in tempFolder whose process has ended: folders named by a
// GUID text, owned by this user, that carry the mark and whose lock is free. Nothing
// else is touched. Returns how many were removed; each is logged.
int RemoveAbandonedWorkFolders(const std::string& tempFolder, const TRunLogSink& log = {});

} // namespace zelvic
