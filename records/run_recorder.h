#pragma once
// Run records: every measurement run is kept in data/runs/ as a CSV file of its curve points and
// marks and a PNG of the graph as it stood when the record closed (record_files.h gives the names,
// run_record.h the CSV).
//
// A record opens at a run start and closes at the next run start, when the curve passes the right
// edge of the graph, or at shutdown. A mark of the run that comes after the curve passed the edge
// (an end signal late in a long run) is added and the CSV written again, so no mark of a run is
// missing from its record; points plotted after the edge (a track-bar move restarts the curve)
// are not added. The picture stays the one of the edge close: by the time of a late mark Image1
// may show another graph (a track-bar move redraws it for the setting and starts a new curve),
// and the late mark itself, at 96 s or later, stands beyond the image's right edge. The picture is
// kept in memory until the next run, for a record whose files could not be written at the edge.
// Points before the first run belong to no record.
//
// During a run only memory is touched: a point or a mark is one entry in a vector. The files are
// written when the record closes, on the thread that runs the ticks, and then the oldest records
// beyond the number to keep are deleted. A record that cannot be written is logged as a fault and
// the program goes on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "display/form_state.h"
#include "records/run_record.h"

namespace konsivo {

class RunRecorder {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    // Told every time a record is written, on the thread that runs the ticks: first for the write
    // that closes it, and again for each late mark. stem is the record's files' (empty when keep
    // is 0 or the files could not be written).
    using RecordClosed =
        std::function<void(const RunRecord& record, const std::string& stem, bool first)>;

    // directory ends in "/"; keep 0 writes no files. clock names the records (the system clock
    // when empty).
    RunRecorder(std::string directory, std::int32_t keep, WallClock clock = {});

    // Where closed records go besides the files (the history); runs are followed with keep 0 too
    // when there is one.
    void setRecordClosed(RecordClosed closed) { closed_ = std::move(closed); }

    // Before the graph is cleared for the new run.
    void runStarted(const FormState& form);
    // After the point is drawn.
    void curvePoint(const FormState& form);
    // After the mark is labelled; text as written to the plant.
    void markTaken(const FormState& form, RunMark mark, const std::string& text);
    // After the point that took the curve past the right edge.
    void rightEdgeReached(const FormState& form);
    // The open record is written; nothing is recorded after this.
    void shutdown(const FormState& form);

    std::int32_t keep() const { return keep_; }
    const std::string& directory() const { return directory_; }
    // The run now being recorded, for tests.
    const RunRecord& current() const { return record_; }

private:
    enum class State {
        Idle,          // before the first run
        Open,          // a run is being recorded
        ClosedAtEdge,  // written when the curve passed the edge; late marks still come in
        Ended,         // after shutdown
    };

    // picture goes into the PNG unless the record already has one on disk.
    // elapsedSeconds: the run's age at its close.
    void write(const Canvas& picture, std::int32_t elapsedSeconds);
    void writeFiles(const Canvas& picture);

    std::string directory_;
    std::int32_t keep_;
    WallClock clock_;
    RecordClosed closed_;
    bool told_ = false;  // the record has been written (or tried) once
    State state_ = State::Idle;
    RunRecord record_;
    std::optional<Canvas> picture_;  // the graph at the edge close
    std::string stem_;      // chosen at the first write of the record
    bool written_ = false;  // both files of this record are on disk
};

// The calls from the measurement run; they do nothing when the form has no recorder.
void RecordRunStart(const FormState& form);
void RecordCurvePoint(const FormState& form);
void RecordMark(const FormState& form, RunMark mark, const std::string& text);
void RecordRightEdge(const FormState& form);

}  // namespace konsivo
