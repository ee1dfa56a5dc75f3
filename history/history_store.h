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

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

struct sqlite3;

namespace konsivo {

// The kinds of fault a database call can meet; the writer logs each kind once.
enum class HistoryFault { None, Locked, Full, Damaged, Other };

// Thrown by every HistoryStore call that fails (the one error convention of history/); kind
// tells which sort of fault it was, what() and message the database's words.
class HistoryError : public std::runtime_error {
public:
    HistoryError(HistoryFault faultKind, const std::string& text)
        : std::runtime_error(text),
          kind(faultKind),
          message(text)
    {}
    HistoryFault kind;
    std::string message;
};

// text with every byte that is not printable ASCII written as \xNN: the database's words may
// carry bytes of a damaged file, and a log line carries none.
std::string printableText(std::string_view text);

// What a query selects; empty fields select everything.
struct RunFilter {
    std::optional<std::int64_t> fromUtcMs;  // start >= from
    std::optional<std::int64_t> toUtcMs;  // start < to
    std::optional<std::string> recipe;  // batchText of the recipe code equals this
    std::optional<std::string> order;  // batchText of the order code equals this
    std::optional<std::int32_t> degree;
};

class HistoryStore {
public:
    enum class Mode { ReadOnly, ReadWrite };
    static constexpr int SchemaVersion = 3;
    static constexpr int BusyWaitMs = 2000;

    // Opens (ReadWrite: creates and migrates) the file; throws HistoryError. ReadOnly fails on a
    // missing file and on one that is no history database, needs no right to write the file, its
    // side files or its folder, and leaves no -wal or -shm file behind: without a -wal (no writer
    // has it open) the file is read as immutable.
    HistoryStore(const std::string& path, Mode mode);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The new row's id; the run's own id is not looked at.
    std::int64_t insertRun(const MeasurementRun& run);
    // All in one transaction: all or none.
    std::vector<std::int64_t> insertRuns(const std::vector<MeasurementRun>& rows);
    // The record stems of the runs there (an import does not bring a record twice).
    std::set<std::string> recordStems();
    // Replaces every field of the row runId but its id (a late mark); published goes back to 0 so
    // that the run is sent again with the mark.
    void updateRun(std::int64_t runId, const MeasurementRun& run);
    // The next run inserted gets id next or a higher one (a file made anew gives no id that the
    // file it replaces gave).
    void reserveIdsFrom(std::int64_t next);
    // The highest id there, 0 for none.
    std::int64_t highestId();
    // Deletes the runs that started before cutoff; how many went.
    std::int64_t pruneBefore(std::int64_t cutoffUtcMs);

    // A row that cannot be read (its curve does not decode), set aside so that it holds up no
    // other run: marked with published = SetAside, and never selected as unpublished again.
    static constexpr int SetAside = 2;
    struct SetAsideRun {
        std::int64_t id = 0;
        std::string reason;
        std::int64_t startUtcMs = 0;
    };

    // A row that cannot be read throws, unless unreadable is given: it is then told there.
    std::optional<MeasurementRun> run(std::int64_t runId, SetAsideRun* unreadable = nullptr);
    // Oldest first. A row that cannot be read throws, unless unreadable is given: it is then told
    // there instead, and every other row is returned.
    std::vector<MeasurementRun> runs(const RunFilter& filter,
                                     std::vector<SetAsideRun>* unreadable = nullptr);
    std::int64_t runCount();
    // For the publisher: the runs not yet acknowledged, oldest first, at most limit. A row among
    // them that cannot be read is set aside and told in setAside (when given) instead.
    std::vector<MeasurementRun> unpublishedRuns(std::size_t limit,
                                                std::vector<SetAsideRun>* setAside = nullptr);
    void markPublished(std::int64_t runId);

    int schemaVersion();

private:
    void refuseForeign();  // throws HistoryError for another program's file or a newer one
    void migrate();
    std::int64_t insertLocked(const MeasurementRun& row);
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    int version_ = SchemaVersion;  // of the file: a read-only store reads every older one too
};

}  // namespace konsivo
