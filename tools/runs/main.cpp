// konsivo-runs: the run history of data/history.sqlite for quality staff and the office: list,
// show, export, report (PDF) and import of old run records. The database is opened read-only
// (import alone writes), so the command works while the display runs.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

#include "history/history_ini.h"
#include "tools/runs/runs_cli.h"
#include "tools/runs/runs_fields.h"

namespace konsivo::runs {

namespace {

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

struct Command {
    QString name;
    QStringList arguments;
    QCommandLineParser parser;
};

QCommandLineOption option(const char* name, const char* value)
{
    return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(value));
}

void parse(QCommandLineParser& parser, const QStringList& args,
           const std::vector<QCommandLineOption>& options, int positionals)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption& o : options)
        parser.addOption(o);
    if (!parser.parse(args))
        throw RunsError{parser.errorText()};
    if (parser.positionalArguments().size() != positionals)
        throw RunsError{positionals == 0
                            ? "unexpected argument " + parser.positionalArguments().value(0)
                            : "expected " + QString::number(positionals) + " argument"};
}

QString formatOf(const QCommandLineParser& p, const QStringList& allowed)
{
    const QString f = p.isSet("format") ? p.value("format") : allowed.front();
    if (!allowed.contains(f))
        throw RunsError{"unknown format " + f + " (" + allowed.join('|') + ")"};
    return f;
}

RunFilter filterOf(const QCommandLineParser& p, const Zone& zone)
{
    // Only the options given: a command that has no --recipe has none to ask about.
    const QStringList given = p.optionNames();
    auto isSet = [&](const char* name) { return given.contains(QString::fromLatin1(name)); };
    RunFilter f;
    if (isSet("from"))
        f.fromUtcMs = parseFrom(p.value("from"), zone);
    if (isSet("to"))
        f.toUtcMs = parseTo(p.value("to"), zone);
    if (isSet("recipe"))
        f.recipe = p.value("recipe").toStdString();
    if (isSet("order"))
        f.order = p.value("order").toStdString();
    if (isSet("class")) {
        bool ok = false;
        const int c = p.value("class").toInt(&ok);
        if (!ok || c < 1 || c > 4)
            throw RunsError{"bad class " + p.value("class") + " (1 to 4)"};
        f.degree = c;
    }
    if (f.fromUtcMs && f.toUtcMs && *f.fromUtcMs >= *f.toUtcMs)
        throw RunsError{"--from " + p.value("from") + " is not before --to " + p.value("to")};
    return f;
}

// A HistoryError as one line that names the file.
RunsError errorOf(const QString& path, const HistoryError& e)
{
    const QString message = QString::fromStdString(e.message);
    return RunsError{message.contains(path) ? message : path + ": " + message};
}

// The database the read commands read, opened read-only when first asked. At the default place
// beside the program, a database not made yet is a history without runs; one that --db names must
// be there.
class History {
public:
    History(QString path, bool atDefaultPlace)
        : path_(std::move(path)),
          none_(atDefaultPlace && !QFileInfo::exists(path_))
    {}

    bool none() const { return none_; }
    const QString& path() const { return path_; }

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
            if (!QFileInfo(path_).isFile())
                throw RunsError{"no history database " + path_};
            store_ =
                std::make_unique<HistoryStore>(path_.toStdString(), HistoryStore::Mode::ReadOnly);
        }
        return *store_;
    }

    QString path_;
    bool none_;
    std::unique_ptr<HistoryStore> store_;
};

const char* const NoRunsYet = "no runs recorded yet\n";

// A row that cannot be read (the publisher sets it aside), one line each: the other runs are
// shown as ever.
QString unreadableLines(const std::vector<HistoryStore::SetAsideRun>& rows, const Zone& zone)
{
    QString lines;
    for (const HistoryStore::SetAsideRun& r : rows) {
        QString reason = QString::fromStdString(r.reason);
        reason.remove(QStringLiteral("history database: "));
        lines += "run " + QString::number(r.id) + " of " + zone.text(r.startUtcMs) +
            " cannot be read and is set aside (" + reason + ")\n";
    }
    return lines;
}

std::unique_ptr<HistoryStore> openForWriting(const QString& path)
{
    try {
        return std::make_unique<HistoryStore>(path.toStdString(), HistoryStore::Mode::ReadWrite);
    } catch (const HistoryError& e) {
        throw errorOf(path, e);
    }
}

QString table(const QStringList& columns, const std::vector<QStringList>& rows)
{
    std::vector<qsizetype> widths;
    for (const QString& c : columns)
        widths.push_back(c.size());
    for (const QStringList& r : rows)
        for (qsizetype i = 0; i < r.size(); ++i)
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], r[i].size());
    auto line = [&](const QStringList& r) {
        QString l;
        for (qsizetype i = 0; i < r.size(); ++i)
            l +=
                (i ? "  " : "") + r[i].leftJustified(i + 1 < r.size() ? widths[std::size_t(i)] : 0);
        return l + '\n';
    };
    QString out = line(columns);
    for (const QStringList& r : rows)
        out += line(r);
    return out;
}

// What a command prints: out on stdout, note (a line for people beside machine output) on stderr.
struct Output {
    QString out;
    QString note;
};

// The runs in their one JSON form (runsJson), a run a line.
QString jsonArray(const std::vector<MeasurementRun>& runs, bool points)
{
    std::string out = "[\n";
    for (std::size_t i = 0; i < runs.size(); ++i)
        out += (i == 0 ? "" : ",\n") + runsJson(runs[i], points);
    out += runs.empty() ? "]\n" : "\n]\n";
    return QString::fromStdString(out);
}

Output list(History& history, const Zone& zone, const QStringList& args)
{
    QCommandLineParser p;
    parse(p, args,
          {option("from", "DATE"), option("to", "DATE"), option("recipe", "R"),
           option("order", "O"), option("class", "N"), option("format", "FORMAT")},
          0);
    const QString format = formatOf(p, {"table", "csv", "json"});
    std::vector<HistoryStore::SetAsideRun> unreadable;
    const std::vector<MeasurementRun> runs = history.runs(filterOf(p, zone), unreadable);
    const QString note = history.none() ? NoRunsYet : unreadableLines(unreadable, zone);
    if (format == "json")
        return {jsonArray(runs, false), note};
    if (format == "table") {
        if (history.none())
            return {NoRunsYet, {}};
        std::vector<QStringList> rows;
        for (const MeasurementRun& r : runs)
            rows.push_back(tableValues(r, zone));
        // Below the table, for the people who read it.
        return {table(tableColumns(), rows) + note, {}};
    }
    QString out = csvLine(listColumns());
    for (const MeasurementRun& r : runs)
        out += csvLine(listValues(r, zone));
    return {out, note};
}

Output show(History& history, const Zone& zone, const QStringList& args)
{
    QCommandLineParser p;
    parse(p, args, {option("format", "FORMAT")}, 1);
    const QString format = formatOf(p, {"text", "json"});
    bool ok = false;
    const QString text = p.positionalArguments().front();
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw RunsError{"bad run number " + text};
    if (history.none())
        return {NoRunsYet, {}};
    std::optional<HistoryStore::SetAsideRun> unreadable;
    const std::optional<MeasurementRun> row = history.run(id, unreadable);
    if (unreadable) {
        // The row is there but cannot be shown: its one line, which names the file.
        QString line = unreadableLines({*unreadable}, zone);
        line.chop(1);
        throw RunsError{history.path() + ": " + line};
    }
    if (!row)
        throw RunsError{"unknown run " + text};
    if (format == "json")
        return {QString::fromStdString(runsJson(*row, true)) + '\n', {}};
    QString out;
    const QStringList columns = exportColumns();
    const QStringList values = exportValues(*row, zone);
    for (qsizetype i = 0; i < columns.size(); ++i)
        out += columns[i] + ": " + values[i] + '\n';
    out += "\nseconds,value\n";
    for (const RunPoint& pt : row->points)
        out += QString::number(pt.seconds) + ',' + QString::number(pt.value) + '\n';
    return {out, {}};
}

Output exportRuns(History& history, const Zone& zone, const QStringList& args)
{
    QCommandLineParser p;
    parse(p, args, {option("from", "DATE"), option("to", "DATE"), option("format", "FORMAT")}, 0);
    const QString format = formatOf(p, {"csv", "json", "sheet"});
    std::vector<HistoryStore::SetAsideRun> unreadable;
    const std::vector<MeasurementRun> runs = history.runs(filterOf(p, zone), unreadable);
    const QString note = history.none() ? NoRunsYet : unreadableLines(unreadable, zone);
    if (format == "json")
        return {jsonArray(runs, true), note};
    if (format == "sheet") {
        const sheetCsv sheet;
        QStringList columns = exportColumns();
        // The times' column names tell their zone.
        for (qsizetype i = 1; i <= 3; ++i)
            columns[i] += zone.utc ? " (UTC)" : " (local time)";
        const std::vector<sheetCsv::Kind> kinds = exportColumnKinds();
        QString out = sheet.start() + sheet.line(columns, {});
        for (const MeasurementRun& r : runs)
            out += sheet.line(sheetValues(r, zone), kinds);
        return {out, note};
    }
    QString out = csvLine(exportColumns());
    for (const MeasurementRun& r : runs)
        out += csvLine(exportValues(r, zone));
    return {out, note};
}

Output report(History& history, const Zone& zone, const QStringList& args)
{
    QCommandLineParser p;
    parse(p, args,
          {option("from", "DATE"), option("to", "DATE"), option("by", "GROUP"),
           option("tolerance", "N"), option("plant", "NAME"), option("out", "FILE"),
           QCommandLineOption("after-end")},
          0);
    ReportOptions o;
    if (!p.isSet("out"))
        throw RunsError{"report needs --out FILE.pdf"};
    o.out = p.value("out");
    if (p.isSet("by")) {
        o.by = p.value("by");
        if (!QStringList{"recipe", "order", "class", "day"}.contains(o.by))
            throw RunsError{"unknown grouping " + o.by + " (recipe|order|class|day)"};
    }
    if (p.isSet("tolerance")) {
        bool ok = false;
        o.tolerance = p.value("tolerance").toInt(&ok);
        if (!ok || o.tolerance < 0)
            throw RunsError{"bad tolerance " + p.value("tolerance")};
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

Output import(const QString& db, const QStringList& args)
{
    QCommandLineParser p;
    parse(p, args, {}, 1);
    const QString dir = p.positionalArguments().front();
    if (!QFileInfo(dir).isDir())
        throw RunsError{"no directory " + dir};
    std::vector<MeasurementRun> rows = readRecordDirectory(dir);
    const bool made = !QFileInfo::exists(db);
    const std::unique_ptr<HistoryStore> store = openForWriting(db);
    try {
        // A file made here may take the place of one deleted: its ids begin at the time of its
        // making in milliseconds, as the program's own new files do, above every id given before.
        if (made)
            store->reserveIdsFrom(QDateTime::currentMSecsSinceEpoch());
        const std::set<std::string> known = store->recordStems();
        std::erase_if(rows,
                      [&](const MeasurementRun& r) { return known.count(r.recordStem) != 0; });
        store->insertRuns(rows);
    } catch (const HistoryError& e) {
        throw errorOf(db, e);
    }
    return {"imported " + QString::number(rows.size()) + " runs\n", {}};
}

Output runCommand(const QStringList& all)
{
    // --db and --utc may stand before the command or among its options (`list --db FILE` is as
    // good as `--db FILE list`); every other option before the command is refused.
    QString db = QCoreApplication::applicationDirPath() + "/data/" + HistoryFileName;
    bool atDefaultPlace = true;
    Zone zone;
    QStringList rest{all.front()};
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (all[i] == "--db") {
            if (i + 1 >= all.size())
                throw RunsError{"--db needs a file"};
            db = all[++i];
            atDefaultPlace = false;
        } else if (all[i].startsWith("--db=")) {
            db = all[i].mid(5);
            atDefaultPlace = false;
        } else if (all[i] == "--utc") {
            zone.utc = true;
        } else {
            rest.append(all[i]);
        }
    }
    qsizetype at = 1;
    if (at < rest.size() && rest[at].startsWith('-'))
        throw RunsError{"unknown option " + rest[at]};
    if (at >= rest.size())
        throw RunsError{"no command (konsivo-runs --help)"};
    const QString name = rest[at];
    const QStringList args = QStringList{rest.front()} + rest.mid(at + 1);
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
            return 0;
        }
    }
    // A report draws with Qt's painter, which wants a GUI application; no window is ever shown.
    bool wantsGui = false;
    for (int i = 1; i < argc; ++i)
        wantsGui = wantsGui || std::string(argv[i]) == "report";
    if (wantsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notes (a missing runtime directory of the offscreen platform) are no output of
    // this command's.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "konsivo-runs: %s\n", message.toUtf8().constData());
    });
    std::unique_ptr<QCoreApplication> app = wantsGui
        ? std::make_unique<QGuiApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    try {
        const Output out = runCommand(QCoreApplication::arguments());
        const QByteArray bytes = out.out.toUtf8();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        if (!out.note.isEmpty())
            std::fprintf(stderr, "konsivo-runs: %s", out.note.toUtf8().constData());
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const RunsError& e) {
        std::fprintf(stderr, "konsivo-runs: %s\n", e.message.toUtf8().constData());
        return ExitBadInput;
    }
}
