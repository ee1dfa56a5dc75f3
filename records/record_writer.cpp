#include "records/record_writer.h"

#include <utility>

#include "files/log.h"
#include "platform/file_ops.h"
#include "records/record_files.h"
#include "run/run_csv.h"

namespace konsivo {

namespace {

void logFault(const RecordFault& fault)
{
    WriteLog("# Run record not written " + fault.path + ": " + fault.reason);
}

}  // namespace

RecordWriter::RecordWriter(std::string directory, std::int32_t keep)
    : directory_(std::move(directory)),
      keep_(keep < 0 ? 0 : keep),
      thread_([this](Job& job) { write(job); }, MaxWaiting,
              [](const std::string& what) { WriteLog("# Run record writer: " + what); })
{}

bool RecordWriter::handOver(Job job) { return thread_.handOver(std::move(job)); }

void RecordWriter::waitIdle() { thread_.waitIdle(); }

void RecordWriter::write(Job& job)
{
    if (gate_)
        gate_();
    if (!started_ || job.record != current_) {
        started_ = true;
        current_ = job.record;
        stem_.clear();
        written_ = false;
        picture_.reset();
    }
    if (job.picture)
        picture_ = std::move(job.picture);
    if (keep_ > 0)
        writeFiles(job.data);
    if (closed_) {
        job.data.recordStem = written_ ? stem_ : std::string();
        closed_(job.data, job.first);
    }
}

void RecordWriter::writeFiles(const MeasurementRun& run)
{
    if (std::optional<RecordFault> fault = makeRecordDirectory(directory_)) {
        logFault(*fault);
        return;
    }
    if (stem_.empty())
        stem_ = freeRecordStem(directory_, recordBaseStem(run.startUtcMs, run.degree));
    const std::string base = directory_ + stem_;
    const std::string png = base + RecordPngExtension;
    // The image first: a CSV file stands for a whole record. A record on disk keeps its image;
    // a late mark changes the CSV alone.
    if (!written_ && picture_) {
        if (std::optional<RecordFault> fault = writeRecordPng(png, *picture_)) {
            logFault(*fault);
            return;
        }
    }
    if (std::optional<RecordFault> fault =
            writeRecordFile(base + RecordCsvExtension, runCsv(run))) {
        // An image without its CSV would be half a record; a rewrite keeps the pair it had.
        if (!written_)
            deleteFile(png);
        logFault(*fault);
        return;
    }
    written_ = true;
    picture_.reset();
    if (std::optional<RecordFault> fault = pruneRecords(directory_, keep_, stem_))
        WriteLog("# Run record not deleted " + fault->path + ": " + fault->reason);
}

}  // namespace konsivo
