/*
 * Feeds the publisher from the history database: unpublished turns rows into PublishRun values,
 * and markPublished later takes such a value back to show what was sent. Both reach the database
 * through store(), which opens it on demand. A HistoryError drops that connection and goes on as
 * std::runtime_error, so the next call starts with a new one.
 */
#include "publish/history_backlog.h"

#include <stdexcept>
#include <utility>

#include "records/batch_block.h"

namespace konsivo {

PublishRun PublishRunOf(const RunRow& row)
{
    PublishRun run;
    run.historyId = row.runId;
    run.startUtcMs = row.startUtcMs;
    run.endUtcMs = row.endUtcMs;
    run.degree = row.degree;
    run.level = row.level;
    run.timeControl1 = row.timeControl1;
    run.timeControl2 = row.timeControl2;
    run.orderCode = BatchText(row.orderCode);
    run.recipeCode = BatchText(row.recipeCode);
    run.batchState = BatchText(row.batchState);
    run.batchVolume = BatchText(row.batchVolume);
    run.corrections.assign(row.corrections.begin(), row.corrections.end());
    run.marks = row.marks;  // the same three kinds in the same order
    run.curve.reserve(row.points.size());
    for (const RunRecordPoint& p : row.points)
        run.curve.push_back(p.value);
    return run;
}

HistoryBacklog::HistoryBacklog(std::string path)
    : path_(std::move(path))
{}

HistoryStore& HistoryBacklog::store()
{
    // If the constructor throws, store_ stays empty and the next call tries again.
    if (!store_)
        store_ = std::make_unique<HistoryStore>(path_, HistoryStore::Mode::ReadWrite);
    return *store_;
}

std::vector<PublishRun> HistoryBacklog::unpublished(std::size_t limit)
{
    try {
        std::vector<PublishRun> runs;
        for (const RunRow& row : store().unpublishedRuns(limit))
            runs.push_back(PublishRunOf(row));
        return runs;
    } catch (const HistoryError& e) {
        // A damaged or replaced file is opened afresh at the next look.
        store_.reset();
        throw std::runtime_error(e.message);
    }
}

void HistoryBacklog::markPublished(const PublishRun& sent)
{
    try {
        const std::optional<RunRow> row = store().run(sent.historyId);
        // Converting the row again with PublishRunOf compares like with like, so a change in a
        // column that PublishRunOf leaves out does not hold the run back. A row that no longer
        // exists is passed over silently.
        if (row && PublishRunOf(*row) == sent)
            store().markPublished(sent.historyId);
    } catch (const HistoryError& e) {
        store_.reset();
        throw std::runtime_error(e.message);
    }
}

}  // namespace konsivo
