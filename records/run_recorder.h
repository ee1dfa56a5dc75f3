#pragma once
// Run records: every measurement run is kept in data/runs/ as a CSV file of its curve points and
// marks and a PNG of the graph as it stood when the record closed (run/record_name.h gives the
// names, run/run_csv.h the CSV).
//
// A record opens at a run start and closes at the next run start, when the curve passes the right
// edge of the graph, or at shutdown. A mark of the run that comes after the curve passed the edge
// (an end signal late in a long run) is added and the CSV written again, so no mark of a run is
// missing from its record; points plotted after the edge (a track-bar move restarts the curve)
// are not added. The picture stays the one of the edge close: by the time of a late mark Image1
// may show another graph (a track-bar move redraws it for the setting and starts a new curve),
// and the late mark itself, at 96 s or later, stands beyond the image's right edge. The writer
// keeps the picture until the record is on disk, for a record whose files could not be written at
// the edge.
// Points before the first run belong to no record.
//
// Errors in records/: a file that cannot be written or deleted is a returned RecordFault
// (record_files.h), which the writer logs as a "#" line; nothing is thrown to the tick.
//
// During a run only memory is touched: a point or a mark is one entry in a vector. When the record
// closes (and for a late mark) the tick hands a copy of it, and of the graph, to the records'
// writer thread (record_writer.h), which writes the files, deletes the oldest records beyond the
// number to keep and tells the history; the tick does not wait on the disk. A record that cannot
// be written is logged as a fault and the program goes on. Shutdown hands the open record over and
// waits until everything handed over is written, so the process ends with every record on disk.

#include <cstdint>
#include <functional>
#include <string>

#include "records/record_writer.h"
#include "run/run.h"
#include "run/run_events.h"

namespace konsivo {

class RunRecorder final : public RunEvents {
public:
    // Told every time a record is written, on the records' writer thread, in order: first for the
    // write that closes it, and again for each late mark. The run's recordStem is its files' (empty
    // when keep is 0 or the files could not be written). A record the writer refused (too many
    // wait for the disk) is not told.
    using RecordClosed = RecordWriter::RecordClosed;

    // directory ends in "/"; keep 0 writes no files.
    RunRecorder(std::string directory, std::int32_t keep);

    // Where closed records go besides the files (the history); runs are followed with keep 0 too
    // when there is one. Set before the first run.
    void setRecordClosed(RecordClosed closed)
    {
        following_ = static_cast<bool>(closed);
        writer_.setRecordClosed(std::move(closed));
    }

    void runStarted(const FormState& form, const MeasurementRun& run) override;
    void curvePoint(const FormState& form, const RunPoint& point) override;
    void markTaken(const FormState& form, RunMarkKind kind, const RunMark& mark) override;
    void rightEdgeReached(const FormState& form) override;
    // The open record is handed over and everything handed over written; nothing is recorded
    // after this.
    void shutdown(const FormState& form) override;

    // Returns when everything handed over so far is written (tests and the benchmark).
    void waitIdle() { writer_.waitIdle(); }
    // Tests: runs on the writer's thread before each write, so a test can hold the disk back.
    void setWriteGateForTesting(std::function<void()> gate)
    {
        writer_.setGateForTesting(std::move(gate));
    }

    std::int32_t keep() const { return writer_.keep(); }
    const std::string& directory() const { return writer_.directory(); }
    // The run now being recorded, for tests.
    const MeasurementRun& current() const { return record_; }

private:
    enum class State {
        Idle,  // before the first run
        Open,  // a run is being recorded
        ClosedAtEdge,  // written when the curve passed the edge; late marks still come in
        Ended,  // after shutdown
    };

    // At the close, the graph as it stands goes into the PNG and the run's age sets its end.
    void handOver(const FormState& form);

    bool following_ = false;  // a RecordClosed is set
    bool refused_ = false;  // its first handover was refused: its late marks go nowhere
    std::uint64_t recordNumber_ = 0;
    State state_ = State::Idle;
    MeasurementRun record_;
    RecordWriter writer_;  // last: its thread ends before the members above go
};

}  // namespace konsivo
