#include "publish/history_backlog.h"

#include <stdexcept>
#include <utility>

namespace konsivo {

HistoryBacklog::HistoryBacklog(std::string path)
    : path_(std::move(path))
{}

HistoryStore& HistoryBacklog::store()
{
    if (!store_)
        store_ = std::make_unique<HistoryStore>(path_, HistoryStore::Mode::ReadWrite);
    return *store_;
}

std::vector<MeasurementRun> HistoryBacklog::unpublished(std::size_t limit)
{
    try {
        return store().unpublishedRuns(limit);
    } catch (const HistoryError& e) {
        // A damaged or replaced file is opened afresh at the next look.
        store_.reset();
        throw std::runtime_error(e.message);
    }
}

void HistoryBacklog::markPublished(const MeasurementRun& sent)
{
    try {
        const std::optional<MeasurementRun> run = store().run(sent.id);
        if (run && *run == sent)
            store().markPublished(sent.id);
    } catch (const HistoryError& e) {
        store_.reset();
        throw std::runtime_error(e.message);
    }
}

}  // namespace konsivo
