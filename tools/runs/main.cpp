// konsivo-runs: the run history of data/history.sqlite for quality staff and the office: list,
// show, export, report (PDF) and import of old run records. The database is opened read-only
// (import alone writes), so the command works while the display runs.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "history/history_ini.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tools/runs/runs_cli.h"
#include "tools/runs/runs_fields.h"
#include "tools/runs/runs_system.h"

namespace konsivo::runs {

namespace {

// Returned for each RunsError that reaches main; the 1 main can also return stands apart and means
// the output could not be flushed.
constexpr int ExitBadInput = 2;

const char* const Usage =
    "Usage: konsivo-runs COMMAND [OPTIONS] [--db FILE] [--utc]\n"
    "\n"
    "The runs that the consistency display kept in data/history.sqlite (beside this program\n"
    "unless --db names another file). Reading needs no right to write the file or its folder.\n"
    "\n"
    "Commands:\n"
    "  list [--from DATE] [--to DATE] [--recipe R] [--order O] [--class N]\n"
    "       [--format table|csv|json]      one line a run\n"
    "  show RUN [--format text|json]        every field of a run, then its curve as CSV\n"
    "  export [--from DATE] [--to DATE] [--format csv|json|sheet]\n"
    "                                       every field of every run, for the office; sheet\n"
    "                                       is a CSV for spreadsheets in the user's locale\n"
    "  report [--from DATE] [--to DATE] [--by recipe|order|class|day] [--tolerance N]\n"
    "         [--plant NAME] [--after-end] --out FILE.pdf\n"
    "                                       a PDF: per group a table of the marks, the curves\n"
    "                                       over the level lines, a histogram of the end mark,\n"
    "                                       then the batch list\n"
    "  import DIR                           adds the run records (*.csv) of DIR, such as\n"
    "                                       data/runs, that the database does not hold yet\n"
    "\n"
    "Times are shown in the local time with its offset (2027-01-05T00:20:00+01:00), or in UTC\n"
    "with --utc. DATE is a day (2026-12-22; --to includes it) or a date and time\n"
    "(2026-12-22T14:00), in the same zone unless it ends in Z or an offset.\n"
    "The marks are time mark 1, time mark 2 and the end mark; a time mark taken after the end\n"
    "mark is flagged \"after end\" and left out of the report's statistics unless --after-end.\n"
    "JSON is the run's one form, as the broker's run message has it (its times in UTC), with\n"
    "its flags, a run a line.\n"
    "Bad input prints one line on stderr and exits with 2, writing nothing.\n";

using Arguments = std::vector<std::string>;

// A command's options, read as a GNU-style parser reads them: "--name VALUE", "--name=VALUE" or
// "-name VALUE", anywhere among the arguments, the last one given counting; "--" ends the options.
struct Option {
    const char* name;
    bool takesValue = true;
};

class Options {
public:
    Options(const Arguments& args, const std::vector<Option>& known, std::size_t positionals)
    {
        std::vector<std::string> unknown;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--") {
                positionals_.insert(positionals_.end(), args.begin() + std::ptrdiff_t(i) + 1,
                                    args.end());
                break;
            }
            if (a.size() < 2 || a[0] != '-') {
                positionals_.push_back(a);
                continue;
            }
            const std::string_view word = std::string_view(a).substr(a[1] == '-' ? 2 : 1);
            const std::size_t equals = word.find('=');
            const std::string name(word.substr(0, equals));
            const auto option = std::find_if(known.begin(), known.end(),
                                             [&](const Option& o) { return name == o.name; });
            if (option == known.end()) {
                unknown.push_back(name);
                continue;
            }
            const std::string written = a.substr(0, a.size() - word.size()) + name;
            std::string value;
            if (!option->takesValue) {
                if (equals != std::string_view::npos)
                    throw RunsError{"Unexpected value after '" + written + "'."};
            } else if (equals != std::string_view::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw RunsError{"Missing value after '" + written + "'."};
            }
            given_.emplace_back(name, value);
        }
        if (unknown.size() == 1)
            throw RunsError{"Unknown option '" + unknown.front() + "'."};
        if (unknown.size() > 1)
            throw RunsError{"Unknown options: " + joined(unknown, ", ") + "."};
        if (positionals_.size() != positionals)
            throw RunsError{positionals == 0
                                ? "unexpected argument " + positionals_.front()
                                : "expected " + std::to_string(positionals) + " argument"};
    }

    bool isSet(std::string_view name) const
    {
        return std::any_of(given_.begin(), given_.end(),
                           [&](const auto& g) { return g.first == name; });
    }

    // The value last given, or "".
    std::string value(std::string_view name) const
    {
        for (auto g = given_.rbegin(); g != given_.rend(); ++g)
            if (g->first == name)
                return g->second;
        return {};
    }

    const Arguments& positionals() const { return positionals_; }

private:
    std::vector<std::pair<std::string, std::string>> given_;
    Arguments positionals_;
};

// A whole decimal number, blanks around it and a sign allowed (" 3", "+3"), from min to max.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t min, std::int64_t max)
{
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The magnitude, up to what an int64 holds either side.
    constexpr std::uint64_t Limit = std::uint64_t{1} << 63;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || n > (Limit - std::uint64_t(c - '0')) / 10)
            return std::nullopt;
        n = n * 10 + std::uint64_t(c - '0');
    }
    if (!negative && n == Limit)
        return std::nullopt;
    const std::int64_t v = negative ? std::int64_t(0 - n) : std::int64_t(n);
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

std::string formatOf(const Options& p, const Arguments& allowed)
{
    const std::string f = p.isSet("format") ? p.value("format") : allowed.front();
    if (std::find(allowed.begin(), allowed.end(), f) == allowed.end())
        throw RunsError{"unknown format " + f + " (" + joined(allowed, "|") + ")"};
    return f;
}

RunFilter filterOf(const Options& p, const Zone& zone)
{
    // Only the options given: a command that has no --recipe has none to ask about.
    RunFilter f;
    if (p.isSet("from"))
        f.fromUtcMs = parseFrom(p.value("from"), zone);
    if (p.isSet("to"))
        f.toUtcMs = parseTo(p.value("to"), zone);
    if (p.isSet("recipe"))
        f.recipe = argumentText(p.value("recipe"));
    if (p.isSet("order"))
        f.order = argumentText(p.value("order"));
    if (p.isSet("class")) {
        const std::optional<std::int64_t> c = wholeNumber(p.value("class"), 1, 4);
        if (!c)
            throw RunsError{"bad class " + p.value("class") + " (1 to 4)"};
        f.degree = std::int32_t(*c);
    }
    if (f.fromUtcMs && f.toUtcMs && *f.fromUtcMs >= *f.toUtcMs)
        throw RunsError{"--from " + p.value("from") + " is not before --to " + p.value("to")};
    return f;
}

// A HistoryError as one line that names the file.
RunsError errorOf(const std::string& path, const HistoryError& e)
{
    return RunsError{e.message.find(path) != std::string::npos ? e.message
                                                               : path + ": " + e.message};
}

bool exists(const std::string& path) { return isRegularFile(path) || isDirectory(path); }

// The database the read commands read, opened read-only when first asked. At the default place
// beside the program, a database not made yet is a history without runs; one that --db names must
// be there.
class History {
public:
    History(std::string path, bool atDefaultPlace)
        : path_(std::move(path)),
          none_(atDefaultPlace && !exists(path_))
    {}

    bool none() const { return none_; }
    const std::string& path() const { return path_; }

    // A row that cannot be read is told in unreadable; every other row is returned.
    std::vector<MeasurementRun> runs(const RunFilter& filter,
                                     std::vector<HistoryStore::SetAsideRun>& unreadable)
    {
        if (none_)
            return {};
        try {
            return store().runs(filter, &unreadable);
        } catch (const HistoryError& e) {
            throw errorOf(path_, e);
        }
    }

    // Nothing for a row that cannot be read, told in unreadable.
    std::optional<MeasurementRun> run(std::int64_t id,
                                      std::optional<HistoryStore::SetAsideRun>& unreadable)
    {
        if (none_)
            return std::nullopt;
        try {
            HistoryStore::SetAsideRun bad;
            std::optional<MeasurementRun> row = store().run(id, &bad);
            if (bad.id != 0)
                unreadable = bad;
            return row;
        } catch (const HistoryError& e) {
            throw errorOf(path_, e);
        }
    }

private:
    HistoryStore& store()
    {
        if (!store_) {
            if (!isRegularFile(path_))
                throw RunsError{"no history database " + path_};
            store_ = std::make_unique<HistoryStore>(path_, HistoryStore::Mode::ReadOnly);
        }
        return *store_;
    }

    std::string path_;
    bool none_;
    std::unique_ptr<HistoryStore> store_;
};

const char* const NoRunsYet = "no runs recorded yet\n";

// A row that cannot be read (the publisher sets it aside), one line each: the other runs are
// shown as ever.
std::string unreadableLines(const std::vector<HistoryStore::SetAsideRun>& rows, const Zone& zone)
{
    static const std::string_view Prefix = "history database: ";
    std::string lines;
    for (const HistoryStore::SetAsideRun& r : rows) {
        std::string_view reason = r.reason;
        if (reason.starts_with(Prefix))
            reason.remove_prefix(Prefix.size());
        lines += "run " + std::to_string(r.id) + " of " + zone.text(r.startUtcMs) +
            " cannot be read and is set aside (" + std::string(reason) + ")\n";
    }
    return lines;
}

std::unique_ptr<HistoryStore> openForWriting(const std::string& path)
{
    try {
        return std::make_unique<HistoryStore>(path, HistoryStore::Mode::ReadWrite);
    } catch (const HistoryError& e) {
        throw errorOf(path, e);
    }
}

// The characters of a UTF-8 text as a table counts them: UTF-16 units, a character beyond the
// Basic Multilingual Plane two.
std::size_t widthOf(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
    return n;
}

std::string table(const Texts& columns, const std::vector<Texts>& rows)
{
    std::vector<std::size_t> widths;
    for (const std::string& c : columns)
        widths.push_back(widthOf(c));
    for (const Texts& r : rows)
        for (std::size_t i = 0; i < r.size(); ++i)
            widths[i] = std::max(widths[i], widthOf(r[i]));
    auto line = [&](const Texts& r) {
        std::string l;
        for (std::size_t i = 0; i < r.size(); ++i) {
            l += (i ? "  " : "") + r[i];
            if (i + 1 < r.size())
                l.append(widths[i] - std::min(widths[i], widthOf(r[i])), ' ');
        }
        return l + '\n';
    };
    std::string out = line(columns);
    for (const Texts& r : rows)
        out += line(r);
    return out;
}

// What a command prints: out on stdout, note (a line for people beside machine output) on stderr.
struct Output {
    std::string out;
    std::string note;
};

// The runs in their one JSON form (runsJson), a run a line.
std::string jsonArray(const std::vector<MeasurementRun>& runs, bool points)
{
    std::string out = "[\n";
    for (std::size_t i = 0; i < runs.size(); ++i)
        out += (i == 0 ? "" : ",\n") + runsJson(runs[i], points);
    out += runs.empty() ? "]\n" : "\n]\n";
    return out;
}

Output list(History& history, const Zone& zone, const Arguments& args)
{
    const Options p(args, {{"from"}, {"to"}, {"recipe"}, {"order"}, {"class"}, {"format"}}, 0);
    const std::string format = formatOf(p, {"table", "csv", "json"});
    std::vector<HistoryStore::SetAsideRun> unreadable;
    const std::vector<MeasurementRun> runs = history.runs(filterOf(p, zone), unreadable);
    const std::string note = history.none() ? NoRunsYet : unreadableLines(unreadable, zone);
    if (format == "json")
        return {jsonArray(runs, false), note};
    if (format == "table") {
        if (history.none())
            return {NoRunsYet, {}};
        std::vector<Texts> rows;
        for (const MeasurementRun& r : runs)
            rows.push_back(tableValues(r, zone));
        // Below the table, for the people who read it.
        return {table(tableColumns(), rows) + note, {}};
    }
    std::string out = csvLine(listColumns());
    for (const MeasurementRun& r : runs)
        out += csvLine(listValues(r, zone));
    return {out, note};
}

Output show(History& history, const Zone& zone, const Arguments& args)
{
    const Options p(args, {{"format"}}, 1);
    const std::string format = formatOf(p, {"text", "json"});
    const std::string text = p.positionals().front();
    const std::optional<std::int64_t> id = wholeNumber(text, 1, INT64_MAX);
    if (!id)
        throw RunsError{"bad run number " + text};
    if (history.none())
        return {NoRunsYet, {}};
    std::optional<HistoryStore::SetAsideRun> unreadable;
    const std::optional<MeasurementRun> row = history.run(*id, unreadable);
    if (unreadable) {
        // The row is there but cannot be shown: its one line, which names the file.
        std::string line = unreadableLines({*unreadable}, zone);
        line.pop_back();
        throw RunsError{history.path() + ": " + line};
    }
    if (!row)
        throw RunsError{"unknown run " + text};
    if (format == "json")
        return {runsJson(*row, true) + '\n', {}};
    std::string out;
    const Texts columns = exportColumns();
    const Texts values = exportValues(*row, zone);
    for (std::size_t i = 0; i < columns.size(); ++i)
        out += columns[i] + ": " + values[i] + '\n';
    out += "\nseconds,value\n";
    for (const RunPoint& pt : row->points)
        out += std::to_string(pt.seconds) + ',' + std::to_string(pt.value) + '\n';
    return {out, {}};
}

Output exportRuns(History& history, const Zone& zone, const Arguments& args)
{
    const Options p(args, {{"from"}, {"to"}, {"format"}}, 0);
    const std::string format = formatOf(p, {"csv", "json", "sheet"});
    std::vector<HistoryStore::SetAsideRun> unreadable;
    const std::vector<MeasurementRun> runs = history.runs(filterOf(p, zone), unreadable);
    const std::string note = history.none() ? NoRunsYet : unreadableLines(unreadable, zone);
    if (format == "json")
        return {jsonArray(runs, true), note};
    if (format == "sheet") {
        const sheetCsv sheet;
        Texts columns = exportColumns();
        // The times' column names tell their zone.
        for (std::size_t i = 1; i <= 3; ++i)
            columns[i] += zone.utc ? " (UTC)" : " (local time)";
        const std::vector<sheetCsv::Kind> kinds = exportColumnKinds();
        std::string out = sheet.start() + sheet.line(columns, {});
        for (const MeasurementRun& r : runs)
            out += sheet.line(sheetValues(r, zone), kinds);
        return {out, note};
    }
    std::string out = csvLine(exportColumns());
    for (const MeasurementRun& r : runs)
        out += csvLine(exportValues(r, zone));
    return {out, note};
}

Output report(History& history, const Zone& zone, const Arguments& args)
{
    if (ReportMissing != nullptr)
        throw RunsError{ReportMissing};
    const Options p(
        args, {{"from"}, {"to"}, {"by"}, {"tolerance"}, {"plant"}, {"out"}, {"after-end", false}},
        0);
    ReportOptions o;
    if (!p.isSet("out"))
        throw RunsError{"report needs --out FILE.pdf"};
    o.out = p.value("out");
    if (p.isSet("by")) {
        o.by = p.value("by");
        const Arguments groupings{"recipe", "order", "class", "day"};
        if (std::find(groupings.begin(), groupings.end(), o.by) == groupings.end())
            throw RunsError{"unknown grouping " + o.by + " (recipe|order|class|day)"};
    }
    if (p.isSet("tolerance")) {
        const std::optional<std::int64_t> t = wholeNumber(p.value("tolerance"), 0, INT32_MAX);
        if (!t)
            throw RunsError{"bad tolerance " + p.value("tolerance")};
        o.tolerance = std::int32_t(*t);
    }
    o.plant = p.value("plant");
    o.afterEnd = p.isSet("after-end");
    o.zone = zone;
    const RunFilter filter = filterOf(p, zone);
    o.fromUtcMs = filter.fromUtcMs;
    o.toUtcMs = filter.toUtcMs;
    if (history.none())
        return {NoRunsYet, {}};
    std::vector<HistoryStore::SetAsideRun> unreadable;
    const std::vector<MeasurementRun> runs = history.runs(filter, unreadable);
    writeReport(runs, o);
    return {{}, unreadableLines(unreadable, zone)};
}

Output import(const std::string& db, const Arguments& args)
{
    const Options p(args, {}, 1);
    const std::string dir = p.positionals().front();
    if (!isDirectory(dir))
        throw RunsError{"no directory " + dir};
    std::vector<MeasurementRun> rows = readRecordDirectory(dir);
    const bool made = !exists(db);
    const std::unique_ptr<HistoryStore> store = openForWriting(db);
    try {
        // A file made here may take the place of one deleted: its ids begin at the time of its
        // making in milliseconds, as the program's own new files do, above every id given before.
        if (made)
            store->reserveIdsFrom(utcNowMs());
        const std::set<std::string> known = store->recordStems();
        std::erase_if(rows,
                      [&](const MeasurementRun& r) { return known.count(r.recordStem) != 0; });
        store->insertRuns(rows);
    } catch (const HistoryError& e) {
        throw errorOf(db, e);
    }
    return {"imported " + std::to_string(rows.size()) + " runs\n", {}};
}

// The history's default place: data/history.sqlite in the program's folder.
std::string defaultDatabase()
{
    const std::string exe = executablePath();
    const std::string_view folder = directoryPart(exe);
    const char s = pathSeparator();
    return std::string(folder.empty() ? std::string_view(".")
                                      : folder.substr(0, folder.size() - 1)) +
        s + "data" + s + HistoryFileName;
}

Output runCommand(const Arguments& all)
{
    // --db and --utc may stand before the command or among its options (`list --db FILE` is as
    // good as `--db FILE list`); every other option before the command is refused.
    std::string db = defaultDatabase();
    bool atDefaultPlace = true;
    Zone zone;
    Arguments rest;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--db") {
            if (i + 1 >= all.size())
                throw RunsError{"--db needs a file"};
            db = all[++i];
            atDefaultPlace = false;
        } else if (all[i].starts_with("--db=")) {
            db = all[i].substr(5);
            atDefaultPlace = false;
        } else if (all[i] == "--utc") {
            zone.utc = true;
        } else {
            rest.push_back(all[i]);
        }
    }
    if (!rest.empty() && rest.front().starts_with('-'))
        throw RunsError{"unknown option " + rest.front()};
    if (rest.empty())
        throw RunsError{"no command (konsivo-runs --help)"};
    const std::string name = rest.front();
    const Arguments args(rest.begin() + 1, rest.end());
    History history(db, atDefaultPlace);
    if (name == "list")
        return list(history, zone, args);
    if (name == "show")
        return show(history, zone, args);
    if (name == "export")
        return exportRuns(history, zone, args);
    if (name == "report")
        return report(history, zone, args);
    if (name == "import")
        return import(db, args);
    throw RunsError{"unknown command " + name + " (konsivo-runs --help)"};
}

}  // namespace

}  // namespace konsivo::runs

int main(int argc, char** argv)
{
    using namespace konsivo::runs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h" || a == "help") {
            std::fputs(Usage, stdout);
            if (ReportMissing != nullptr)
                std::fprintf(stdout, "\nreport: %s\n", ReportMissing);
            return 0;
        }
    }
    prepareOutput();
    try {
        const Output out = runCommand(Arguments(argv + 1, argv + argc));
        std::fwrite(out.out.data(), 1, out.out.size(), stdout);
        if (!out.note.empty())
            std::fprintf(stderr, "konsivo-runs: %s", out.note.c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const RunsError& e) {
        std::fprintf(stderr, "konsivo-runs: %s\n", e.message.c_str());
        return ExitBadInput;
    }
}
