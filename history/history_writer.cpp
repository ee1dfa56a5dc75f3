#include "history/history_writer.h"

#include <limits>
#include <utility>

#include "run/utc_time.h"

namespace konsivo {

namespace {

const char* faultName(HistoryFault kind)
{
    switch (kind) {
    case HistoryFault::Locked: return "locked";
    case HistoryFault::Full: return "full";
    case HistoryFault::Damaged: return "damaged";
    default: return "not writable";
    }
}

}  // namespace

HistoryWriter::HistoryWriter(std::string path, std::int32_t days, Report report, WallClock clock)
    : path_(std::move(path)),
      days_(days < 0 ? 0 : days),
      report_(std::move(report)),
      clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
    if (days_ > 0)
        thread_.emplace([this](Job& job) { write(job); }, std::numeric_limits<std::size_t>::max(),
                        [this](const std::string& what) {
                            if (report_)
                                report_("# History writer: " + what);
                        });
}

void HistoryWriter::recordClosed(const MeasurementRun& run, bool first)
{
    if (days_ == 0)
        return;
    thread_->handOver(Job{run, first});
}

void HistoryWriter::waitIdle()
{
    if (thread_)
        thread_->waitIdle();
}

void HistoryWriter::write(const Job& job)
{
    try {
        if (!store_)
            store_ = std::make_unique<HistoryStore>(path_, HistoryStore::Mode::ReadWrite);
        bool stored = false;
        if (job.first) {
            lastRunId_ = store_->insertRun(job.run);
            stored = true;
        } else if (lastRunId_ != 0) {
            store_->updateRun(lastRunId_, job.run);
            stored = true;
        }
        // Committed: told before the prune, which may wait on the disk again.
        if (stored && stored_)
            stored_();
        const auto now = std::chrono::steady_clock::now();
        if (!pruned_ || now >= nextPrune_) {
            const auto cutoff = clock_() - std::chrono::days{days_};
            store_->pruneBefore(utcMs(cutoff));
            pruned_ = true;
            nextPrune_ = now + PruneInterval;
        }
    } catch (const HistoryError& error) {
        // The row of a failed insert is unknown: a late mark must not land on the run before.
        if (job.first)
            lastRunId_ = 0;
        // A damaged file stays damaged for this connection; the next run opens it afresh.
        if (error.kind == HistoryFault::Damaged || error.kind == HistoryFault::Other)
            store_.reset();
        report(error);
    }
}

void HistoryWriter::report(const HistoryError& error)
{
    if (!reported_.insert(error.kind).second || !report_)
        return;
    report_(std::string("# History database ") + faultName(error.kind) + " " + path_ + ": " +
            error.message);
}

}  // namespace konsivo
