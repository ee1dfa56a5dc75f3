#pragma once
// The backlog in the history database: the runs whose published flag is still 0. The store is
// opened on the publisher's thread at its first call, as a connection of that thread's own, and
// opened again after a fault. A file that is not there is no runs: the backlog never makes it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "platform/file_ops.h"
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
    // "run N of <path> cannot be read (...); set aside" for each row set aside.
    std::vector<std::string> takeNotes() override;

private:
    // Opened again when the path no longer names the file open (deleted, or moved aside and made
    // anew by the history's writer).
    HistoryStore& store();

    std::string path_;
    std::unique_ptr<HistoryStore> store_;
    std::optional<FileIdentity> identity_;
    std::vector<std::string> notes_;
};

}  // namespace konsivo
