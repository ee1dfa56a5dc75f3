#include "records/run_record.h"

#include "platform/cp1252.h"

namespace konsivo {

namespace {

constexpr const char* CsvHeader = "kind,seconds,value,text\n";
constexpr const char* PointKind = "point";
constexpr const char* MarkKinds[RunMarkCount] = {"T1", "T2", "T3"};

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

}  // namespace

std::string RunRecordCsv(const RunRecord& record)
{
    std::string out = CsvHeader;
    out.reserve(out.size() + record.points.size() * 16 + 96);
    for (const RunRecordPoint& p : record.points) {
        out += PointKind;
        out += ',';
        out += std::to_string(p.seconds);
        out += ',';
        out += std::to_string(p.value);
        out += ",\n";
    }
    for (std::size_t i = 0; i < RunMarkCount; ++i) {
        const RunRecordMark& m = record.marks[i];
        out += MarkKinds[i];
        out += ',';
        if (m.taken) {
            out += std::to_string(m.seconds);
            out += ',';
            out += std::to_string(m.value);
            out += ',';
            appendField(out, windows1252ToUtf8(m.text));
        } else {
            out += ",,";
        }
        out += '\n';
    }
    return out;
}

}  // namespace konsivo
