#include "history/history_writer.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/file_ops.h"
#include "run/record_name.h"
#include "run/run_csv.h"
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
        // A file deleted under the open connection takes every write and keeps none of them.
        if (store_ && fileIdentity(path_) != identity_) {
            say("# History database gone " + path_ +
                ": the file open is no longer at that path; a new one is made");
            store_.reset();
            replacing_ = true;
        }
        try {
            writeJob(job);
        } catch (const HistoryError& error) {
            if (error.kind != HistoryFault::Damaged)
                throw;
            // Damaged: moved aside, and the run goes into the new file made in its place.
            moveAside(error);
            writeJob(job);
        }
        if (fault_) {
            say("History database " + path_ + " written again");
            fault_.reset();
        }
    } catch (const HistoryError& error) {
        // The row of a failed insert is unknown: a late mark must not land on the run before.
        if (job.first)
            lastRunId_ = 0;
        if (error.kind == HistoryFault::Damaged || error.kind == HistoryFault::Other)
            store_.reset();
        report(error);
    }
}

void HistoryWriter::writeJob(const Job& job)
{
    bool insert = job.first;
    if (!store_) {
        open(job);
        // The run's row was in the file lost: in this one it is new.
        insert = insert || lastRunId_ == 0 || replacing_;
        replacing_ = false;
    }
    bool stored = false;
    if (insert) {
        lastRunId_ = store_->insertRun(job.run);
        stored = true;
    } else if (lastRunId_ != 0) {
        store_->updateRun(lastRunId_, job.run);
        stored = true;
    }
    highestId_ = std::max(highestId_, lastRunId_);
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
}

void HistoryWriter::open(const Job& job)
{
    const bool existed = fileIdentity(path_).has_value();
    store_ = std::make_unique<HistoryStore>(path_, HistoryStore::Mode::ReadWrite);
    identity_ = fileIdentity(path_);
    if (existed)
        return;
    // Ids the file before gave (deleted while the program ran or while it did not) may have
    // reached the broker and konsivo-runs' users: none is given again. A file holds fewer runs
    // than milliseconds pass, so the ids of a file made now stay above every one of a file made
    // before. konsivo-runs import, making a file, does the same.
    store_->reserveIdsFrom(std::max(highestId_ + 1, utcMs(clock_())));
    if (replacing_) {
        lastRunId_ = 0;
        rebuild(job);
    }
}

void HistoryWriter::rebuild(const Job& job)
{
    std::vector<MeasurementRun> runs;
    std::size_t unreadable = 0;
    std::error_code error;
    std::vector<std::string> names;
    if (!recordsDirectory_.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(recordsDirectory_, error))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::optional<std::string> stem = recordStemOf(name);
        if (!stem || !name.ends_with(".csv") || *stem == job.run.recordStem)
            continue;
        std::string text;
        if (!readWholeFile(recordsDirectory_ + name, text)) {
            ++unreadable;
            continue;
        }
        std::variant<MeasurementRun, std::string> read = readRunCsv(text, *stem);
        if (MeasurementRun* run = std::get_if<MeasurementRun>(&read))
            runs.push_back(std::move(*run));
        else
            ++unreadable;
    }
    // Records are named by their start: oldest first, as they were written.
    store_->insertRuns(runs);
    if (!runs.empty())
        highestId_ = std::max(highestId_, store_->highestId());
    say("History database " + path_ + " made anew with the " + std::to_string(runs.size()) +
        " runs of " + recordsDirectory_ +
        (unreadable ? " (" + std::to_string(unreadable) + " records could not be read)" : ""));
}

void HistoryWriter::moveAside(const HistoryError& error)
{
    store_.reset();
    // "2026-12-22T14:05:12.250Z" as "20261222-140512", as the records' names have it.
    const std::string when = utcText(utcMs(clock_()));
    std::string stamp;
    for (const char c : when.substr(0, 19))
        if (c >= '0' && c <= '9')
            stamp += c;
        else if (c == 'T')
            stamp += '-';
    const std::string aside = path_ + ".damaged-" + stamp;
    // The side files go with it: the damaged file may still be looked into with them.
    std::error_code moved = renameFile(path_, aside);
    for (const char* side : {"-wal", "-shm"})
        if (fileIdentity(path_ + side))
            renameFile(path_ + side, aside + side);
    if (moved)
        throw HistoryError{HistoryFault::Other,
                           error.message + "; cannot be moved aside: " + moved.message()};
    say("# History database damaged " + path_ + ": " + error.message + "; moved aside as " + aside);
    replacing_ = true;
}

void HistoryWriter::report(const HistoryError& error)
{
    // Once when a fault begins, not once a run: a new kind is a new line, as is the same kind
    // again after writing worked in between.
    if (fault_ == error.kind)
        return;
    fault_ = error.kind;
    say(std::string("# History database ") + faultName(error.kind) + " " + path_ + ": " +
        printableText(error.message));
}

void HistoryWriter::say(const std::string& line)
{
    if (report_)
        report_(line);
}

}  // namespace konsivo
