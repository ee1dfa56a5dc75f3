#include "records/run_record.h"

namespace konsivo {

namespace {

constexpr const char* CsvHeader = "kind,seconds,value,text\n";
constexpr const char* PointKind = "point";
constexpr const char* MarkKinds[RunMarkCount] = {"T1", "T2", "T3"};

// Code points of 0x80..0x9F, where Windows-1252 differs from Latin-1; the five bytes it leaves
// undefined keep their Latin-1 control code.
constexpr char16_t High1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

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

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (char byte : text) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && b < 0xA0)
            appendUtf8(out, High1252[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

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
            appendField(out, Windows1252ToUtf8(m.text));
        } else {
            out += ",,";
        }
        out += '\n';
    }
    return out;
}

}  // namespace konsivo
