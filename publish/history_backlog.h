#pragma once
// The backlog in the history database: the runs whose published flag is still 0. The store is
// opened on the publisher's thread at its first call, as a connection of that thread's own, and
// opened again after a fault.

#include <memory>
#include <string>

#include "history/history_store.h"
#include "publish/backlog.h"

namespace konsivo {

class HistoryBacklog : public RunBacklog {
public:
    explicit HistoryBacklog(std::string path);

    // Throw std::runtime_error with the database's message.
    std::vector<MeasurementRun> unpublished(std::size_t limit) override;
    // Marked only if the row is still the one sent: a late mark that came in the meantime keeps
    // the run waiting, so that its new form goes out too.
    void markPublished(const MeasurementRun& sent) override;

private:
    HistoryStore& store();

    std::string path_;
    std::unique_ptr<HistoryStore> store_;
};

}  // namespace konsivo
