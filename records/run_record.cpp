/*
 * Turns a run record into CSV text in memory and converts between time points and their UTC forms.
 * RunRecordCsv gives each line the same four columns and keeps a fixed order: format, times and
 * settings, batch variables, corrections, points, marks. Windows-1252 text is converted to UTF-8
 * before it reaches appendField. RecordUtcFields is the common source of the times in the CSV and
 * in the file names.
 */
#include "records/run_record.h"

#include <cstdio>

#include "platform/cp1252.h"
#include "records/batch_block.h"

namespace konsivo {

namespace {

constexpr const char* CsvHeader = "kind,seconds,value,text\n";
constexpr const char* FormatName = "konsivo run record";
constexpr const char* PointKind = "point";
constexpr const char* MarkKinds[RunMarkCount] = {"T1", "T2", "T3"};

// A field with a separator, a quote or a line end is quoted, its quotes doubled.
void appendField(std::string& out, std::string_view field)
{
    // A field a"b becomes "a""b", and a plain one goes out unchanged.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendLine(std::string& out, std::string_view kind, std::string_view seconds,
                std::string_view value, std::string_view text)
{
    // Only text is quoted where needed; kind, seconds and value must come without separators, as
    // the constants and numbers given here do.
    out += kind;
    out += ',';
    out += seconds;
    out += ',';
    out += value;
    out += ',';
    appendField(out, text);
    out += '\n';
}

void appendNumberLine(std::string& out, std::string_view kind, std::int32_t value)
{
    appendLine(out, kind, "", std::to_string(value), "");
}

}  // namespace

UtcFields RecordUtcFields(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    // floor rather than a cast, so that times before 1970 keep a non-negative time of day: -1 ms
    // is day -1 and 86399999 ms, 23:59:59.999.
    const auto ms = floor<milliseconds>(t);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss time{ms - day};
    return {int(date.year()),
            unsigned(date.month()),
            unsigned(date.day()),
            int(time.hours().count()),
            int(time.minutes().count()),
            int(time.seconds().count()),
            int(time.subseconds().count())};
}

std::string RecordUtcText(std::chrono::system_clock::time_point t)
{
    const UtcFields u = RecordUtcFields(t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", u.year, u.month, u.day,
                  u.hour, u.minute, u.second, u.millisecond);
    return text;
}

std::int64_t RecordUtcMs(std::chrono::system_clock::time_point t)
{
    // What lies below a millisecond is dropped, so a time taken back through RecordUtcTime can
    // differ from the original by less than one.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::chrono::system_clock::time_point RecordUtcTime(std::int64_t utcMs)
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(utcMs));
}

std::string RunRecordCsv(const RunRecord& record)
{
    std::string out = CsvHeader;
    // An estimate that saves regrowth, not a limit: a line such as point,600,75, takes 14 bytes
    // with its line end.
    out.reserve(out.size() + record.points.size() * 16 + 1024);
    appendLine(out, "format", "", std::to_string(RunRecordFormatVersion), FormatName);
    appendLine(out, "start", "", "", RecordUtcText(record.start));
    appendLine(out, "end", "", "", RecordUtcText(record.end));
    appendNumberLine(out, "class", record.degree);
    appendNumberLine(out, "level", record.level);
    appendNumberLine(out, "time_control_1", record.timeControl1);
    appendNumberLine(out, "time_control_2", record.timeControl2);
    appendLine(out, "order_code", "", "", BatchText(record.orderCode));
    appendLine(out, "recipe_code", "", "", BatchText(record.recipeCode));
    appendLine(out, "batch_state", "", "", BatchText(record.batchState));
    appendLine(out, "batch_volume", "", "", BatchText(record.batchVolume));
    for (std::size_t i = 0; i < RunCorrectionRows; ++i) {
        // Correction lines carry their row, counted from 1, in the seconds column.
        const std::string row = std::to_string(i + 1);
        appendLine(out, "correction_name", row, "", windows1252ToUtf8(record.corrections[i].name));
        appendLine(out, "correction_factor", row, "",
                   windows1252ToUtf8(record.corrections[i].factor));
    }
    for (const RunRecordPoint& p : record.points) {
        // Written without appendLine: numbers need no quoting and the text column stays empty.
        out += PointKind;
        out += ',';
        out += std::to_string(p.seconds);
        out += ',';
        out += std::to_string(p.value);
        out += ",\n";
    }
    for (std::size_t i = 0; i < RunMarkCount; ++i) {
        const RunRecordMark& m = record.marks[i];
        // A mark not taken keeps its line with empty columns, T2,,, for the second, which tells it
        // from one taken at 0 seconds.
        if (m.taken)
            appendLine(out, MarkKinds[i], std::to_string(m.seconds), std::to_string(m.value),
                       windows1252ToUtf8(m.text));
        else
            appendLine(out, MarkKinds[i], "", "", "");
    }
    return out;
}

}  // namespace konsivo
