#pragma once

#include "engine/FileConverter.h"
#include "engine/ToolFileList.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zelvic {

// What one file's turn left behind on the worker that converted it.
struct TSharedFileResult {
    bool Delivered = false;
    TFileListItemEx Entry;
    std::vector<std::string> Log;
    TFileResult Result;
};

// The files of one run, shared among the workers that convert them at once: each
// worker takes the next file, and hands back what its turn left. The log lines of a
// file reach the run's log once every earlier file is handed back, so that the log
// keeps file order however the workers finish.
class TFileShare {
  public:
    using TLogSink = std::function<void(const std::string&)>;

    // orderedLog is called under the share's lock, one caller at a time.
    TFileShare(std::size_t count, TLogSink orderedLog);

    // The next file; false once every file is taken or the run failed.
    bool Take(std::size_t& index);
    void Deliver(std::size_t index, TSharedFileResult outcome);
    // A worker failed as a whole: no further file is handed out.
    void Fail(const std::string& why);
    std::string Failure() const;
    std::size_t DeliveredCount() const;
    // Once the workers have ended: logs what a gap (a file never taken) held back and
    // returns every outcome in file order.
    std::vector<TSharedFileResult> TakeOutcomes();

  private:
    void FlushInOrder();

    mutable std::mutex FLock;
    TLogSink FLog;
    std::vector<TSharedFileResult> FOutcomes;
    std::size_t FNext = 0;   // the next file to hand out
    std::size_t FLogged = 0; // files whose lines are in the log
    std::size_t FDelivered = 0;
    std::string FFailure;
};

} // namespace zelvic
