#include "records/run_recorder.h"

#include <utility>

#include "files/log.h"
#include "records/record_files.h"

namespace konsivo {

namespace {

// Room for a run that goes from the left edge to the right one without a reallocation.
constexpr std::size_t PointsReserved = Image1Width + 1;

}  // namespace

RunRecorder::RunRecorder(std::string directory, std::int32_t keep)
    : writer_(std::move(directory), keep)
{}

void RunRecorder::runStarted(const FormState& form, const MeasurementRun& run)
{
    if ((keep() == 0 && !following_) || state_ == State::Ended)
        return;
    if (state_ == State::Open)
        handOver(form);
    record_ = run;
    record_.points.reserve(PointsReserved);
    ++recordNumber_;
    refused_ = false;
    state_ = State::Open;
}

void RunRecorder::curvePoint(const FormState&, const RunPoint& point)
{
    if (state_ != State::Open)
        return;
    record_.points.push_back(point);
}

void RunRecorder::markTaken(const FormState& form, RunMarkKind kind, const RunMark& mark)
{
    if (state_ == State::Idle || state_ == State::Ended)
        return;
    record_.mark(kind) = mark;
    if (state_ == State::ClosedAtEdge)
        handOver(form);
}

void RunRecorder::rightEdgeReached(const FormState& form)
{
    if (state_ != State::Open)
        return;
    handOver(form);
    state_ = State::ClosedAtEdge;
}

void RunRecorder::shutdown(const FormState& form)
{
    if (state_ == State::Open)
        handOver(form);
    state_ = State::Ended;
    writer_.waitIdle();
}

void RunRecorder::handOver(const FormState& form)
{
    // An open record is closing; one closed at the edge is rewritten for a late mark.
    const bool first = state_ == State::Open;
    if (first) {
        // The run's age as the tick counts it: a wall clock set meanwhile moves neither end.
        record_.endUtcMs = record_.startUtcMs + std::int64_t{form.ElapsedSeconds} * 1000;
    }
    // A late mark cannot make a record of one that never reached the writer: it has no picture.
    if (refused_)
        return;
    RecordWriter::Job job{recordNumber_, first, record_, std::nullopt};
    if (first && keep() > 0)
        job.picture = form.Image1;
    if (!writer_.handOver(std::move(job))) {
        refused_ = refused_ || first;
        WriteLog("# Run record not written " + directory() +
                 recordBaseStem(record_.startUtcMs, record_.degree) + ": " +
                 std::to_string(RecordWriter::MaxWaiting) + " records wait for the disk");
    }
}

}  // namespace konsivo
