#include "tools/runs/runs_fields.h"

#include "run/batch_text.h"
#include "run/run_json.h"
#include "tools/runs/runs_system.h"

namespace konsivo::runs {

namespace {

std::string number(std::int64_t n) { return std::to_string(n); }

void append(Texts& to, const Texts& more) { to.insert(to.end(), more.begin(), more.end()); }

// The four batch fields, as their texts.
Texts batchValues(const MeasurementRun& row)
{
    return {batchText(row.orderCode), batchText(row.recipeCode), batchText(row.batchState),
            batchText(row.batchVolume)};
}

// A column a mark, named by its key or its title.
Texts markColumns(bool titles)
{
    Texts c;
    for (const MarkName& m : Marks)
        if (titles)
            c.push_back(m.title);
        else
            append(c, {m.key, std::string(m.key) + "_seconds", std::string(m.key) + "_value"});
    return c;
}

// The marks' texts alone (the table: "-" for one not taken), or each with its second and value
// (empty for one not taken).
Texts markValues(const MeasurementRun& row, bool textsAlone)
{
    Texts v;
    for (const MarkName& name : Marks) {
        const RunMark& m = row.mark(name.kind);
        if (textsAlone)
            v.push_back(m.taken ? m.text : "-");
        else if (m.taken)
            append(v, {m.text, number(m.seconds), number(m.value)});
        else
            append(v, {"", "", ""});
    }
    return v;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A decimal number with either sign: -?[0-9]+([.,][0-9]+)?
bool isDecimal(std::string_view f)
{
    std::size_t at = !f.empty() && f[0] == '-' ? 1 : 0;
    auto digits = [&] {
        const std::size_t first = at;
        while (at < f.size() && f[at] >= '0' && f[at] <= '9')
            ++at;
        return at > first;
    };
    if (!digits())
        return false;
    if (at < f.size() && (f[at] == '.' || f[at] == ',')) {
        ++at;
        if (!digits())
            return false;
    }
    return at == f.size();
}

std::string quotedIfHolds(std::string f, std::string_view specials)
{
    if (f.find_first_of(specials) == std::string::npos)
        return f;
    std::string q = "\"";
    for (char c : f)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + '"';
}

}  // namespace

const std::array<MarkName, RunMarkCount> Marks = [] {
    std::array<MarkName, RunMarkCount> marks{};
    for (std::size_t i = 0; i < RunMarkCount; ++i) {
        const RunMarkKind kind = RunMarksInTimeOrder[i];
        marks[i] = {kind, markKey(kind), markTitle(kind)};
    }
    return marks;
}();

std::string joined(const Texts& texts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i == 0 ? "" : std::string(separator)) + texts[i];
    return out;
}

std::int64_t endOf(const MeasurementRun& row)
{
    const RunMark& end = row.mark(EndMark);
    return end.taken ? row.startUtcMs + std::int64_t{end.seconds} * 1000 : row.endUtcMs;
}

bool afterEnd(const MeasurementRun& row, RunMarkKind kind)
{
    const RunMark& end = row.mark(EndMark);
    const RunMark& m = row.mark(kind);
    return kind != EndMark && end.taken && m.taken && m.seconds > end.seconds;
}

Texts flagsOf(const MeasurementRun& row)
{
    Texts flags;
    for (const MarkName& m : Marks)
        if (afterEnd(row, m.kind))
            flags.push_back(std::string(m.title) + " after end");
    if (!row.mark(EndMark).taken)
        flags.push_back("no end mark");
    if (row.joined)
        flags.push_back("joined under way");
    return flags;
}

Texts listColumns()
{
    Texts c{"run", "start", "class", "order_code", "recipe_code", "batch_state", "batch_volume"};
    append(c, markColumns(false));
    c.push_back("flags");
    return c;
}

Texts listValues(const MeasurementRun& row, const Zone& zone)
{
    Texts v{number(row.id), zone.text(row.startUtcMs), number(row.degree)};
    append(v, batchValues(row));
    append(v, markValues(row, false));
    v.push_back(joined(flagsOf(row), "; "));
    return v;
}

Texts tableColumns()
{
    Texts c{"run", "start", "class", "order", "recipe", "state", "volume"};
    append(c, markColumns(true));
    c.push_back("flags");
    return c;
}

Texts tableValues(const MeasurementRun& row, const Zone& zone)
{
    Texts v{number(row.id), zone.text(row.startUtcMs), number(row.degree)};
    append(v, batchValues(row));
    append(v, markValues(row, true));
    v.push_back(joined(flagsOf(row), "; "));
    return v;
}

Texts exportColumns()
{
    Texts c{"run",
            "start",
            "end",
            "closed",
            "class",
            "level",
            "time_control_1",
            "time_control_2",
            "order_code",
            "recipe_code",
            "batch_state",
            "batch_volume"};
    append(c, markColumns(false));
    c.push_back("flags");
    for (std::size_t i = 1; i <= RunCorrectionRows; ++i)
        append(c,
               {"correction_" + std::to_string(i) + "_name",
                "correction_" + std::to_string(i) + "_factor"});
    append(c, {"points", "record"});
    return c;
}

Texts exportValues(const MeasurementRun& row, const Zone& zone)
{
    Texts v{number(row.id),
            zone.text(row.startUtcMs, true),
            zone.text(endOf(row), true),
            zone.text(row.endUtcMs, true),
            number(row.degree),
            row.level ? number(*row.level) : std::string(),
            number(row.timeControl1),
            number(row.timeControl2)};
    append(v, batchValues(row));
    append(v, markValues(row, false));
    v.push_back(joined(flagsOf(row), "; "));
    for (const RunCorrection& c : row.corrections)
        append(v, {c.name, c.factor});
    append(v, {number(static_cast<std::int64_t>(row.points.size())), row.recordStem});
    return v;
}

std::string runsJson(const MeasurementRun& run, bool points)
{
    std::string json = runJson(run, {0, points});
    json.pop_back();
    json += ",\"flags\":[";
    const Texts flags = flagsOf(run);
    for (std::size_t i = 0; i < flags.size(); ++i)
        json += (i == 0 ? "" : ",") + jsonString(flags[i]);
    return json + "]}";
}

std::string csvLine(const Texts& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i > 0 ? "," : "") + quotedIfHolds(fields[i], ",\"\n\r");
    return line + '\n';
}

sheetCsv::sheetCsv()
    : decimal_(userDecimalSign())
{
    separator_ = decimal_ == "," ? ';' : ',';
}

std::string sheetCsv::start() const { return "\xEF\xBB\xBF"; }

std::string sheetCsv::number(std::string_view field) const
{
    // Without grouping, with the locale's decimal sign.
    std::string n;
    for (char c : field)
        n += c == '.' || c == ',' ? decimal_ : std::string(1, c);
    return n;
}

std::string sheetCsv::line(const Texts& fields, const std::vector<Kind>& kinds) const
{
    std::string line;
    const char specials[] = {separator_, '"', '\n', '\r', '\0'};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator_;
        std::string f = fields[i];
        const Kind kind = i < kinds.size() ? kinds[i] : Kind::Text;
        if (kind == Kind::Number || (kind == Kind::NumberOrText && isDecimal(f))) {
            line += number(f);
            continue;
        }
        if (!f.empty() && std::string_view("=+-@\t\r").find(f.front()) != std::string_view::npos)
            f.insert(0, 1, '\'');
        line += quotedIfHolds(std::move(f), specials);
    }
    return line + "\r\n";
}

std::vector<sheetCsv::Kind> exportColumnKinds()
{
    std::vector<sheetCsv::Kind> kinds;
    for (const std::string& c : exportColumns()) {
        if (c == "run" || c == "class" || c == "level" || startsWith(c, "time_control_") ||
            endsWith(c, "_seconds") || endsWith(c, "_value") || c == "points")
            kinds.push_back(sheetCsv::Kind::Number);
        else if ((startsWith(c, "correction_") && endsWith(c, "_factor")) || c == "batch_volume")
            kinds.push_back(sheetCsv::Kind::NumberOrText);
        else
            kinds.push_back(sheetCsv::Kind::Text);
    }
    return kinds;
}

Texts sheetValues(const MeasurementRun& row, const Zone& zone)
{
    Texts v = exportValues(row, zone);
    const std::int64_t times[] = {row.startUtcMs, endOf(row), row.endUtcMs};
    for (std::size_t i = 0; i < std::size(times); ++i)
        v[i + 1] = zone.sheetText(times[i]);
    return v;
}

}  // namespace konsivo::runs
