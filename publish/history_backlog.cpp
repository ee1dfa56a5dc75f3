#include "publish/history_backlog.h"

#include <stdexcept>
#include <utility>

namespace konsivo {

HistoryBacklog::HistoryBacklog(std::string path)
    : path_(std::move(path))
{}

HistoryStore& HistoryBacklog::store()
{
    if (store_ && fileIdentity(path_) != identity_)
        store_.reset();
    if (!store_) {
        store_ = std::make_unique<HistoryStore>(path_, HistoryStore::Mode::ReadWrite);
        identity_ = fileIdentity(path_);
    }
    return *store_;
}

std::vector<MeasurementRun> HistoryBacklog::unpublished(std::size_t limit)
{
    // No file yet (before the first run, or deleted): nothing waits. The history's writer alone
    // makes the file, so that it sees a file deleted and gives the new one its ids and its runs.
    if (!fileIdentity(path_)) {
        store_.reset();
        return {};
    }
    try {
        std::vector<HistoryStore::SetAsideRun> setAside;
        std::vector<MeasurementRun> runs = store().unpublishedRuns(limit, &setAside);
        for (const HistoryStore::SetAsideRun& r : setAside)
            notes_.push_back("run " + std::to_string(r.id) + " of " + path_ + " cannot be read (" +
                             printableText(r.reason) + "); set aside, the other runs go on");
        return runs;
    } catch (const HistoryError& e) {
        // A damaged or replaced file is opened afresh at the next look.
        store_.reset();
        throw std::runtime_error(e.message);
    }
}

void HistoryBacklog::markPublished(const MeasurementRun& sent)
{
    if (!fileIdentity(path_)) {
        store_.reset();
        return;
    }
    try {
        const std::optional<MeasurementRun> run = store().run(sent.id);
        if (run && *run == sent)
            store().markPublished(sent.id);
    } catch (const HistoryError& e) {
        store_.reset();
        throw std::runtime_error(e.message);
    }
}

std::vector<std::string> HistoryBacklog::takeNotes() { return std::exchange(notes_, {}); }

}  // namespace konsivo
