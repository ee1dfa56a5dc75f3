#include "records/run_recorder.h"

#include <utility>

#include "files/log.h"
#include "link/plant_link.h"
#include "platform/file_ops.h"
#include "records/record_files.h"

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

void logFault(const RecordFault& fault)
{
    WriteLog("# Run record not written " + fault.path + ": " + fault.reason);
}

}  // namespace

RunRecorder::RunRecorder(std::string directory, std::int32_t keep, WallClock clock)
    : directory_(std::move(directory)), keep_(keep < 0 ? 0 : keep), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
}

void RunRecorder::runStarted(const FormState& form)
{
    if ((keep_ == 0 && !closed_) || state_ == State::Ended)
        return;
    if (state_ == State::Open)
        write(form.Image1, form.ElapsedSeconds);
    record_ = RunRecord{};
    picture_.reset();
    record_.start = clock_();
    record_.degree = form.CurrentDegree;
    if (form.CurrentDegree < form.LevelValues.size())
        record_.level = form.LevelValues[form.CurrentDegree];
    record_.timeControl1 = form.TrackBar[5].position;
    record_.timeControl2 = form.TrackBar[6].position;
    for (std::size_t i = 0; i < RunCorrectionRows; ++i)
        record_.corrections[i] = {form.Rows[i].nameText, form.Rows[i].valueText};
    record_.points.reserve(PointsReserved);
    stem_.clear();
    written_ = false;
    told_ = false;
    state_ = State::Open;
}

void RunRecorder::curvePoint(const FormState& form)
{
    if (state_ != State::Open)
        return;
    record_.points.push_back({form.ElapsedSeconds, form.DisplayValue});
}

void RunRecorder::markTaken(const FormState& form, RunMark mark, const std::string& text)
{
    if (state_ == State::Idle || state_ == State::Ended)
        return;
    RunRecordMark& m = record_.marks[static_cast<std::size_t>(mark)];
    m.taken = true;
    m.seconds = form.ElapsedSeconds;
    m.value = form.DisplayValue;
    m.text = text;
    if (state_ == State::ClosedAtEdge)
        write(*picture_, form.ElapsedSeconds);
}

void RunRecorder::rightEdgeReached(const FormState& form)
{
    if (state_ != State::Open)
        return;
    picture_ = form.Image1;
    write(*picture_, form.ElapsedSeconds);
    state_ = State::ClosedAtEdge;
}

void RunRecorder::shutdown(const FormState& form)
{
    if (state_ == State::Open)
        write(form.Image1, form.ElapsedSeconds);
    state_ = State::Ended;
}

void RunRecorder::write(const Canvas& picture, std::int32_t elapsedSeconds)
{
    if (!told_) {
        // The run's age as the tick counts it: a wall clock set meanwhile moves neither end.
        record_.end = record_.start + std::chrono::seconds{elapsedSeconds};
        record_.orderCode = batchBlock(Var::G_Mixer1_Order_Code);
        record_.recipeCode = batchBlock(Var::G_Mixer1_Recipe_Code);
        record_.batchState = batchBlock(Var::G_Mixer1_Batch_State);
        record_.batchVolume = batchBlock(Var::G_Mixer1_Batch_Volume);
    }
    if (keep_ > 0)
        writeFiles(picture);
    if (closed_)
        closed_(record_, written_ ? stem_ : std::string(), !told_);
    told_ = true;
}

void RunRecorder::writeFiles(const Canvas& picture)
{
    if (std::optional<RecordFault> fault = MakeRecordDirectory(directory_)) {
        logFault(*fault);
        return;
    }
    if (stem_.empty())
        stem_ = FreeRecordStem(directory_, RecordBaseStem(record_.start, record_.degree));
    const std::string base = directory_ + stem_;
    const std::string png = base + RecordPngExtension;
    // The image first: a CSV file stands for a whole record. A record on disk keeps its image;
    // a late mark changes the CSV alone.
    if (!written_) {
        if (std::optional<RecordFault> fault = WriteRecordPng(png, picture)) {
            logFault(*fault);
            return;
        }
    }
    if (std::optional<RecordFault> fault =
            WriteRecordFile(base + RecordCsvExtension, RunRecordCsv(record_))) {
        // An image without its CSV would be half a record; a rewrite keeps the pair it had.
        if (!written_)
            deleteFile(png);
        logFault(*fault);
        return;
    }
    written_ = true;
    if (std::optional<RecordFault> fault = PruneRecords(directory_, keep_, stem_))
        WriteLog("# Run record not deleted " + fault->path + ": " + fault->reason);
}

void RecordRunStart(const FormState& form)
{
    if (form.Recorder)
        form.Recorder->runStarted(form);
}

void RecordCurvePoint(const FormState& form)
{
    if (form.Recorder)
        form.Recorder->curvePoint(form);
}

void RecordMark(const FormState& form, RunMark mark, const std::string& text)
{
    if (form.Recorder)
        form.Recorder->markTaken(form, mark, text);
}

void RecordRightEdge(const FormState& form)
{
    if (form.Recorder)
        form.Recorder->rightEdgeReached(form);
}

}  // namespace konsivo
