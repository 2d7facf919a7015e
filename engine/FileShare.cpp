/*
 * Deals out file indexes to worker threads and collects their results, passing log lines on in
 * file order whatever order the files finish in. Each method that touches the shared state holds
 * FLock, and the log sink is called under it, so the sink must not call back into this object.
 */
#include "engine/FileShare.h"

namespace zelvic {

TFileShare::TFileShare(std::size_t count, TLogSink orderedLog)
    : FLog(std::move(orderedLog)), FOutcomes(count) {}

bool TFileShare::Take(std::size_t& index) {
    std::lock_guard<std::mutex> g(FLock);
    if (!FFailure.empty() || FNext >= FOutcomes.size()) return false;
    index = FNext++;
    return true;
}

void TFileShare::Deliver(std::size_t index, TSharedFileResult outcome) {
    std::lock_guard<std::mutex> g(FLock);
    if (index >= FOutcomes.size()) return;
    outcome.Delivered = true;
    FOutcomes[index] = std::move(outcome);
    ++FDelivered;
    FlushInOrder();
}

// The caller holds FLock. If files arrive as 2, 0, 1, file 2 waits, 0 logs at once, and 1 logs
// itself and then 2.
void TFileShare::FlushInOrder() {
    while (FLogged < FOutcomes.size() && FOutcomes[FLogged].Delivered) {
        if (FLog)
            for (const auto& line : FOutcomes[FLogged].Log)
                FLog(line);
        ++FLogged;
    }
}

void TFileShare::Fail(const std::string& why) {
    std::lock_guard<std::mutex> g(FLock);
    // The first failure is kept. An empty reason is replaced, because Take stops handing out files
    // only when FFailure has text.
    if (FFailure.empty()) FFailure = why.empty() ? "unknown error" : why;
}

std::string TFileShare::Failure() const {
    std::lock_guard<std::mutex> g(FLock);
    return FFailure;
}

std::size_t TFileShare::DeliveredCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return FDelivered;
}

std::vector<TSharedFileResult> TFileShare::TakeOutcomes() {
    std::lock_guard<std::mutex> g(FLock);
    // Files after a gap still log, in order.
    for (; FLogged < FOutcomes.size(); ++FLogged)
        if (FLog && FOutcomes[FLogged].Delivered)
            for (const auto& line : FOutcomes[FLogged].Log)
                FLog(line);
    // This empties the share, so call it once the workers have finished; a later Deliver is
    // ignored.
    return std::move(FOutcomes);
}

} // namespace zelvic
