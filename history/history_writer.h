#pragma once
// Writes closed run records into the history database on a thread of its own, so that neither the
// tick nor the records' writer thread, which hands each run over once its files are written, waits
// on the database: the hand-over queues the run and goes on. The thread opens the database
// (creating it), inserts a run at its record's close, updates it for a late mark, tells of each
// commit (setRunStored), and deletes the runs older than the days to keep, at the first write and
// then at most once an hour.
//
// A fault (the file locked by another program, the disk full, any other) is reported when it
// begins (a line for each new kind) and when writing works again, through the report function, on
// the writer's thread; the run is dropped and the next one tried again, so a disk that has room
// again is written to again. Two faults are mended here: a file no longer at the path (deleted,
// or replaced: its identity is looked at before each write) and a damaged file, which is moved
// aside under a name with the time. Either way a new file is made and filled again from the run
// records in the records' folder (as `konsivo-runs import` does). Every file the writer makes (the
// first one too, and one deleted while the program did not run) has its ids start at the time of
// its making in milliseconds since 1970, above every id a file made before gave. The CSV and PNG
// records do not depend on any of this.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "history/history_store.h"
#include "platform/file_ops.h"
#include "platform/job_thread.h"

namespace konsivo {

class HistoryWriter {
public:
    using Report = std::function<void(const std::string& line)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::chrono::hours PruneInterval{1};

    // days 0 keeps nothing and writes nothing. clock (the system clock when empty) dates the
    // prune's cutoff; the hour between prunes runs on the steady clock.
    HistoryWriter(std::string path, std::int32_t days, Report report, WallClock clock = {});
    // Writes what was handed over, then stops (thread_'s end).
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Told on the writer's thread after each insert or update has been committed (a late mark's
    // too), so that what it tells of can be read from the database. Set before the first record.
    void setRunStored(std::function<void()> stored) { stored_ = std::move(stored); }

    // From the records' writer thread, after the record's files are written: first for a record's
    // closing write, not first for a late mark's rewrite of the same record. Never waits on the
    // database.
    void recordClosed(const MeasurementRun& run, bool first);

    // The run records' folder (ending in "/") a new file is filled from; none, nothing is. Set
    // before the first record.
    void setRecordsDirectory(std::string directory) { recordsDirectory_ = std::move(directory); }

    // Returns when everything handed over so far is written or dropped: the program's end waits
    // on it, so that every closed record is in the database before the broker is told "offline".
    void waitIdle();

private:
    struct Job {
        MeasurementRun run;
        bool first = true;
    };
    void write(const Job& job);
    void writeJob(const Job& job);
    void open(const Job& job);
    void rebuild(const Job& job);
    void moveAside(const HistoryError& error);
    void report(const HistoryError& error);
    void say(const std::string& line);

    std::string path_;
    std::int32_t days_;
    Report report_;
    WallClock clock_;
    std::string recordsDirectory_;
    std::function<void()> stored_;
    std::unique_ptr<HistoryStore> store_;
    std::optional<FileIdentity> identity_;  // of the file store_ has open
    bool replacing_ = false;  // the file open before was lost: the next one made is filled anew
    std::int64_t lastRunId_ = 0;  // the row of the record last inserted
    std::int64_t highestId_ = 0;  // the highest id written, in any file
    std::chrono::steady_clock::time_point nextPrune_{};
    bool pruned_ = false;
    std::optional<HistoryFault> fault_;  // the fault going on, told when it began

    std::optional<JobThread<Job>> thread_;  // last: starts when everything above is made; none
        // when nothing is kept
};

}  // namespace konsivo
