#pragma once
// The history database, data/history.sqlite: one row a measurement run with its batch (order,
// recipe, batch state and volume as the plant had them at the run's start), its class and level,
// the two time controls, the eight correction rows, its three marks and its curve. Quality staff
// query it with konsivo-runs; the publisher sends from it the runs the broker has not taken yet.
//
// A HistoryStore is one SQLite connection, guarded by its own mutex: every call may come from any
// thread. A second thread (the publisher) opens its own store on the same file; WAL mode lets
// readers and the one writer go on together, and a writer waits up to BusyWaitMs for another.
//
// The schema carries its version in user_version; opening for writing migrates an older file
// step by step in one transaction, and a file of a newer version is not written to.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "history/history_parts.h"
#include "records/run_record.h"

struct sqlite3;

namespace konsivo {

// The kinds of fault a database call can meet; the writer logs each kind once.
enum class HistoryFault { None, Locked, Full, Damaged, Other };

// Thrown by every HistoryStore call that fails; kind tells which sort of fault it was.
struct HistoryError {
    HistoryFault kind = HistoryFault::Other;
    std::string message;
};

// One run as the database keeps it.
struct RunRow {
    std::int64_t runId = 0;  // the row's id: stable, never reused, also the published id
    std::int64_t startUtcMs = 0;  // milliseconds since 1970-01-01 00:00 UTC
    std::int64_t endUtcMs = 0;  // when the record closed
    std::int32_t degree = 0;  // the class, 1 to 4
    std::int32_t level = 0;  // the class's level line
    std::int32_t timeControl1 = 0;  // seconds of the first time mark (TrackBar6)
    std::int32_t timeControl2 = 0;  // seconds of the second time mark (TrackBar7)
    // The four batch blocks as read at the start: the plant's bytes (64 each, or none when the
    // plant was never read), shown through BatchText.
    std::string orderCode, recipeCode, batchState, batchVolume;
    std::array<HistoryCorrection, RunCorrectionRows> corrections;
    std::array<HistoryMark, RunMarkCount> marks;  // T1, T2, T3
    std::vector<RunRecordPoint> points;
    std::string recordStem;  // the CSV/PNG pair in data/runs/, empty when none was written
    bool published = false;  // the broker acknowledged the run
    friend bool operator==(const RunRow&, const RunRow&) = default;
};

// What a query selects; empty fields select everything.
struct RunFilter {
    std::optional<std::int64_t> fromUtcMs;  // start >= from
    std::optional<std::int64_t> toUtcMs;  // start < to
    std::optional<std::string> recipe;  // BatchText of the recipe code equals this
    std::optional<std::string> order;  // BatchText of the order code equals this
    std::optional<std::int32_t> degree;
};

// The row a closed record makes (marks and names converted to UTF-8); runId 0.
RunRow RunRowOf(const RunRecord& record, std::int64_t endUtcMs, const std::string& recordStem);

class HistoryStore {
public:
    enum class Mode { ReadOnly, ReadWrite };
    static constexpr int SchemaVersion = 1;
    static constexpr int BusyWaitMs = 2000;

    // Opens (ReadWrite: creates and migrates) the file; throws HistoryError. ReadOnly fails on a
    // missing file and on one that is no history database, needs no right to write the file, its
    // side files or its folder, and leaves no -wal or -shm file behind: without a -wal (no writer
    // has it open) the file is read as immutable.
    HistoryStore(const std::string& path, Mode mode);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The new row's id.
    std::int64_t insertRun(const RunRow& row);
    // All in one transaction: all or none.
    std::vector<std::int64_t> insertRuns(const std::vector<RunRow>& rows);
    // The record stems of the runs there (an import does not bring a record twice).
    std::set<std::string> recordStems();
    // Replaces every field of the row runId but its id (a late mark); published goes back to 0 so
    // that the run is sent again with the mark.
    void updateRun(std::int64_t runId, const RunRow& row);
    // Deletes the runs that started before cutoff; how many went.
    std::int64_t pruneBefore(std::int64_t cutoffUtcMs);

    std::optional<RunRow> run(std::int64_t runId);
    // Oldest first.
    std::vector<RunRow> runs(const RunFilter& filter);
    std::int64_t runCount();

    // For the publisher: the runs not yet acknowledged, oldest first, at most limit.
    std::vector<RunRow> unpublishedRuns(std::size_t limit);
    void markPublished(std::int64_t runId);

    int schemaVersion();

private:
    void refuseForeign();  // throws HistoryError for another program's file or a newer one
    void migrate();
    std::int64_t insertLocked(const RunRow& row);
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace konsivo
