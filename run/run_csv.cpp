#include "run/run_csv.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "run/batch_text.h"
#include "run/record_name.h"
#include "run/utc_time.h"

namespace konsivo {

namespace {

constexpr const char* CsvHeader = "kind,seconds,value,text\n";
constexpr const char* FormatName = "konsivo run record";
constexpr const char* PointKind = "point";

// A field with a separator, a quote or a line end is quoted, its quotes doubled.
void appendField(std::string& out, std::string_view field)
{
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

using Fields = std::vector<std::string>;

// RFC 4180 as the records write it: LF or CR LF line ends, quoted fields with doubled quotes.
// False for a quote left open.
bool csvRows(std::string_view text, std::vector<Fields>& rows)
{
    Fields row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return !quoted;
}

struct BadRecord {
    std::string why;
};

std::int32_t integer(const std::string& s, const char* what)
{
    std::int32_t v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, v);
    if (s.empty() || error != std::errc() || end != last)
        throw BadRecord{std::string("bad ") + what + " \"" + s + "\""};
    return v;
}

std::int64_t time(const std::string& iso)
{
    const std::optional<std::int64_t> t = parseUtcText(iso);
    if (!t)
        throw BadRecord{"bad time " + iso};
    return *t;
}

std::string block(const std::string& shown)
{
    std::optional<std::string> b = batchBlockOfText(shown);
    if (!b)
        throw BadRecord{"bad batch field " + shown};
    return *b;
}

MeasurementRun readRecord(std::string_view text, const std::string& stem)
{
    std::vector<Fields> rows;
    if (!csvRows(text, rows) || rows.empty() ||
        rows.front() != Fields{"kind", "seconds", "value", "text"})
        throw BadRecord{"no run record"};
    // A version-1 record: the name tells the start (UTC) and the class.
    const std::optional<RecordName> name = parseRecordStem(stem);
    if (!name)
        throw BadRecord{"bad name"};
    MeasurementRun run;
    run.recordStem = stem;
    run.startUtcMs = name->startUtcMs;
    run.degree = name->degree;
    bool hasEnd = false;
    std::int32_t lastSeconds = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Fields& f = rows[i];
        if (f.size() != 4)
            throw BadRecord{"line " + std::to_string(i + 1) + " has " + std::to_string(f.size()) +
                            " fields"};
        const std::string& kind = f[0];
        if (kind == PointKind) {
            run.points.push_back({integer(f[1], "seconds"), integer(f[2], "value")});
            lastSeconds = std::max(lastSeconds, run.points.back().seconds);
        } else if (const std::optional<RunMarkKind> mark = markKindOf(kind)) {
            RunMark& m = run.mark(*mark);
            m.taken = !f[1].empty();
            if (m.taken) {
                m.seconds = integer(f[1], "seconds");
                m.value = integer(f[2], "value");
                m.text = f[3];
                lastSeconds = std::max(lastSeconds, m.seconds);
            }
        } else if (kind == "start") {
            run.startUtcMs = time(f[3]);
        } else if (kind == "end") {
            run.endUtcMs = time(f[3]);
            hasEnd = true;
        } else if (kind == "class") {
            run.degree = integer(f[2], "class");
        } else if (kind == "level") {
            if (f[2].empty())
                run.level.reset();
            else
                run.level = integer(f[2], "level");
        } else if (kind == "time_control_1") {
            run.timeControl1 = integer(f[2], "time control");
        } else if (kind == "time_control_2") {
            run.timeControl2 = integer(f[2], "time control");
        } else if (kind == "joined") {
            run.joined = integer(f[2], "joined") != 0;
        } else if (kind == "order_code") {
            run.orderCode = block(f[3]);
        } else if (kind == "recipe_code") {
            run.recipeCode = block(f[3]);
        } else if (kind == "batch_state") {
            run.batchState = block(f[3]);
        } else if (kind == "batch_volume") {
            run.batchVolume = block(f[3]);
        } else if (kind == "correction_name" || kind == "correction_factor") {
            const std::int32_t n = integer(f[1], "correction row");
            if (n < 1 || n > std::int32_t(RunCorrectionRows))
                throw BadRecord{"bad correction row " + f[1]};
            RunCorrection& c = run.corrections[std::size_t(n - 1)];
            (kind == "correction_name" ? c.name : c.factor) = f[3];
        }
        // Other kinds are a later version's: skipped.
    }
    if (!hasEnd)
        run.endUtcMs = run.startUtcMs + std::int64_t{lastSeconds} * 1000;
    return run;
}

}  // namespace

std::string runCsv(const MeasurementRun& run)
{
    std::string out = CsvHeader;
    out.reserve(out.size() + run.points.size() * 16 + 1024);
    appendLine(out, "format", "", std::to_string(RunCsvFormatVersion), FormatName);
    appendLine(out, "start", "", "", utcText(run.startUtcMs));
    appendLine(out, "end", "", "", utcText(run.endUtcMs));
    appendNumberLine(out, "class", run.degree);
    if (run.level)
        appendNumberLine(out, "level", *run.level);
    else
        appendLine(out, "level", "", "", "");
    appendNumberLine(out, "time_control_1", run.timeControl1);
    appendNumberLine(out, "time_control_2", run.timeControl2);
    appendNumberLine(out, "joined", run.joined ? 1 : 0);
    appendLine(out, "order_code", "", "", batchText(run.orderCode));
    appendLine(out, "recipe_code", "", "", batchText(run.recipeCode));
    appendLine(out, "batch_state", "", "", batchText(run.batchState));
    appendLine(out, "batch_volume", "", "", batchText(run.batchVolume));
    for (std::size_t i = 0; i < RunCorrectionRows; ++i) {
        const std::string row = std::to_string(i + 1);
        appendLine(out, "correction_name", row, "", run.corrections[i].name);
        appendLine(out, "correction_factor", row, "", run.corrections[i].factor);
    }
    for (const RunPoint& p : run.points) {
        out += PointKind;
        out += ',';
        out += std::to_string(p.seconds);
        out += ',';
        out += std::to_string(p.value);
        out += ",\n";
    }
    for (RunMarkKind kind : RunMarkKinds) {
        const RunMark& m = run.mark(kind);
        if (m.taken)
            appendLine(out, markName(kind), std::to_string(m.seconds), std::to_string(m.value),
                       m.text);
        else
            appendLine(out, markName(kind), "", "", "");
    }
    return out;
}

std::variant<MeasurementRun, std::string> readRunCsv(std::string_view text, const std::string& stem)
{
    try {
        return readRecord(text, stem);
    } catch (const BadRecord& e) {
        return e.why;
    }
}

}  // namespace konsivo
