#pragma once
// The run records' files written on a thread of their own, so that a close costs the tick a copy
// of the record and of the graph and nothing of the disk: the thread encodes the PNG, writes both
// files (temporary, on disk, renamed), prunes to the number to keep, and then tells the history.
//
// Records are written in the order they were handed over, and their names are chosen here, at
// each record's first write, so a name taken meanwhile by the record before is seen and the next
// free suffix is deterministic. The thread keeps the last record's name and, until both its files
// are on disk, its picture: a late mark's rewrite carries the record alone.
//
// At most MaxWaiting records wait, the one being written included: a handover beyond that (a disk
// so slow that eight closes and late marks wait on it) is refused, and the tick goes on without
// waiting; the recorder logs it and the record is lost. Memory stays at a few pictures.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/job_thread.h"
#include "raster/canvas.h"
#include "run/run.h"

namespace konsivo {

class RecordWriter {
public:
    // Told on the writer's thread after each write, in the order handed over: first for a
    // record's closing write, not first for a late mark's. The run's recordStem is its files'
    // stem, empty when keep is 0 or the files could not be written.
    using RecordClosed = std::function<void(const MeasurementRun& run, bool first)>;
    static constexpr std::size_t MaxWaiting = 8;

    struct Job {
        std::uint64_t record = 0;  // which record: a rewrite names the one of its first write
        bool first = true;
        MeasurementRun data;
        std::optional<Canvas> picture;  // with a first write when files are kept
    };

    // directory ends in "/"; keep 0 writes no files and only tells.
    RecordWriter(std::string directory, std::int32_t keep);
    // Writes everything handed over, then stops (thread_'s end).
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    const std::string& directory() const { return directory_; }
    std::int32_t keep() const { return keep_; }

    // Set before the first handover.
    void setRecordClosed(RecordClosed closed) { closed_ = std::move(closed); }
    // Tests: runs on the writer's thread before each job, so a test can hold the disk back.
    void setGateForTesting(std::function<void()> gate) { gate_ = std::move(gate); }

    // From the ticks' thread; never waits on the disk. False when MaxWaiting records wait
    // already: the job is not taken.
    bool handOver(Job job);
    // Returns when everything handed over so far is written (or has failed).
    void waitIdle();

private:
    void write(Job& job);
    void writeFiles(const MeasurementRun& run);

    const std::string directory_;
    const std::int32_t keep_;
    RecordClosed closed_;
    std::function<void()> gate_;

    // The writer thread's own: the record last written, its name, its picture while not on disk.
    std::uint64_t current_ = 0;
    bool started_ = false;
    std::string stem_;
    bool written_ = false;
    std::optional<Canvas> picture_;

    JobThread<Job> thread_;  // last: starts when everything above is made
};

}  // namespace konsivo
