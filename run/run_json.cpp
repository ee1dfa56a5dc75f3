#include "run/run_json.h"

#include "run/batch_text.h"
#include "run/utc_time.h"

namespace konsivo {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 for a bad byte there.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto b = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t c = 0;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto t = static_cast<unsigned char>(text[at + i]);
        if ((t & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (t & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

void appendMark(std::string& out, const MeasurementRun& run, RunMarkKind kind)
{
    const RunMark& m = run.mark(kind);
    if (!m.taken) {
        out += "null";
        return;
    }
    out += '{';
    JsonMembers w(out);
    w.text("text", m.text);
    w.number("value", m.value);
    w.number("seconds", m.seconds);
    if (isTimeMark(kind))
        w.boolean("afterEnd", markAfterEnd(run, kind));
    out += '}';
}

}  // namespace

void JsonMembers::key(const char* name)
{
    out_ += first_ ? "" : ",";
    first_ = false;
    out_ += jsonString(name);
    out_ += ':';
}

void JsonMembers::text(const char* name, std::string_view value)
{
    key(name);
    out_ += jsonString(value);
}

void JsonMembers::number(const char* name, std::int64_t value)
{
    key(name);
    out_ += std::to_string(value);
}

void JsonMembers::number(const char* name, std::optional<std::int32_t> value)
{
    key(name);
    out_ += value ? std::to_string(*value) : std::string("null");
}

void JsonMembers::boolean(const char* name, bool value)
{
    key(name);
    out_ += value ? "true" : "false";
}

std::string jsonString(std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8Length(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(i, length));
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            out += Hex[b >> 4];
            out += Hex[b & 0xF];
        } else {
            out += char(b);
        }
        i += length;
    }
    out += '"';
    return out;
}

std::string runJson(const MeasurementRun& run, RunJsonOptions options)
{
    std::string out = "{";
    out.reserve(512 + (options.points ? run.points.size() * 9 : 0));
    JsonMembers w(out);
    if (options.schema != 0)
        w.number("schema", options.schema);
    w.text("runId", utcText(run.startUtcMs));
    w.number("historyId", run.id);
    w.text("start", utcText(run.startUtcMs));
    w.text("end", utcText(run.endUtcMs));
    w.number("class", run.degree);
    w.number("level", run.level);
    w.boolean("joined", run.joined);
    w.number("timeControl1", run.timeControl1);
    w.number("timeControl2", run.timeControl2);
    w.text("orderCode", batchText(run.orderCode));
    w.text("recipeCode", batchText(run.recipeCode));
    w.text("batchState", batchText(run.batchState));
    w.text("batchVolume", batchText(run.batchVolume));
    w.key("corrections");
    out += '[';
    for (std::size_t i = 0; i < RunCorrectionRows; ++i) {
        out += i == 0 ? "{" : ",{";
        JsonMembers row(out);
        row.text("name", run.corrections[i].name);
        row.text("factor", run.corrections[i].factor);
        out += '}';
    }
    out += ']';
    w.key("marks");
    out += '{';
    JsonMembers marks(out);
    for (RunMarkKind kind : RunMarksInTimeOrder) {
        marks.key(markJsonKey(kind));
        appendMark(out, run, kind);
    }
    out += '}';
    if (options.points) {
        w.key("points");
        out += '[';
        for (std::size_t i = 0; i < run.points.size(); ++i) {
            out += i == 0 ? "[" : ",[";
            out += std::to_string(run.points[i].seconds);
            out += ',';
            out += std::to_string(run.points[i].value);
            out += ']';
        }
        out += ']';
    }
    w.text("record", run.recordStem);
    out += '}';
    return out;
}

}  // namespace konsivo
