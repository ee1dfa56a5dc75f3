#include "records/run_recorder.h"

#include <utility>

#include "files/log.h"
#include "link/plant_link.h"
#include "platform/cp1252.h"
#include "records/record_files.h"
#include "run/utc_time.h"

namespace konsivo {

namespace {

// Room for a run that goes from the left edge to the right one without a reallocation.
constexpr std::size_t PointsReserved = Image1Width + 1;

// Only a run start reads the batch variables, and it does so after the previous record closed:
// until then the buffers hold what the run's own start read.
std::string batchBlock(Var v)
{
    return linkHasBuffer(v) ? std::string(linkBytes(v)) : std::string();
}

}  // namespace

RunRecorder::RunRecorder(std::string directory, std::int32_t keep, WallClock clock)
    : clock_(std::move(clock)),
      writer_(std::move(directory), keep)
{
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
}

void RunRecorder::runStarted(const FormState& form)
{
    if ((keep() == 0 && !following_) || state_ == State::Ended)
        return;
    if (state_ == State::Open)
        handOver(form);
    record_ = MeasurementRun{};
    record_.startUtcMs = utcMs(clock_());
    record_.degree = form.CurrentDegree;
    if (form.CurrentDegree < form.LevelValues.size())
        record_.level = form.LevelValues[form.CurrentDegree];
    record_.timeControl1 = form.TrackBar[TimeBar1 - 1].position;
    record_.timeControl2 = form.TrackBar[TimeBar2 - 1].position;
    for (std::size_t i = 0; i < RunCorrectionRows; ++i)
        record_.corrections[i] = {windows1252ToUtf8(form.Rows[i].nameText),
                                  windows1252ToUtf8(form.Rows[i].valueText)};
    record_.points.reserve(PointsReserved);
    ++recordNumber_;
    refused_ = false;
    state_ = State::Open;
}

void RunRecorder::curvePoint(const FormState& form)
{
    if (state_ != State::Open)
        return;
    record_.points.push_back({form.ElapsedSeconds, form.DisplayValue});
}

void RunRecorder::markTaken(const FormState& form, RunMarkKind mark, const std::string& text)
{
    if (state_ == State::Idle || state_ == State::Ended)
        return;
    RunMark& m = record_.mark(mark);
    m.taken = true;
    m.seconds = form.ElapsedSeconds;
    m.value = form.DisplayValue;
    m.text = windows1252ToUtf8(text);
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
        record_.orderCode = batchBlock(Var::G_Mixer1_Order_Code);
        record_.recipeCode = batchBlock(Var::G_Mixer1_Recipe_Code);
        record_.batchState = batchBlock(Var::G_Mixer1_Batch_State);
        record_.batchVolume = batchBlock(Var::G_Mixer1_Batch_Volume);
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
