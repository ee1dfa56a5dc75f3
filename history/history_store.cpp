#include "history/history_store.h"

#include <sqlite3.h>

#include <cctype>
#include <utility>

#include "history/curve_blob.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "run/batch_text.h"

namespace konsivo {

namespace {

// One script a schema step: Migrations[v] takes a file of version v to v + 1. Version 0 is a
// new, empty file.
constexpr const char* Migrations[] = {
    // 0 -> 1
    "CREATE TABLE calibrations ("
    " id INTEGER PRIMARY KEY,"
    " name1 TEXT NOT NULL, factor1 TEXT NOT NULL, name2 TEXT NOT NULL, factor2 TEXT NOT NULL,"
    " name3 TEXT NOT NULL, factor3 TEXT NOT NULL, name4 TEXT NOT NULL, factor4 TEXT NOT NULL,"
    " name5 TEXT NOT NULL, factor5 TEXT NOT NULL, name6 TEXT NOT NULL, factor6 TEXT NOT NULL,"
    " name7 TEXT NOT NULL, factor7 TEXT NOT NULL, name8 TEXT NOT NULL, factor8 TEXT NOT NULL,"
    " UNIQUE (name1, factor1, name2, factor2, name3, factor3, name4, factor4,"
    "         name5, factor5, name6, factor6, name7, factor7, name8, factor8));"
    "CREATE TABLE runs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " start_utc_ms INTEGER NOT NULL,"
    " end_utc_ms INTEGER NOT NULL,"
    " class INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " time_control_1 INTEGER NOT NULL,"
    " time_control_2 INTEGER NOT NULL,"
    " order_code BLOB, recipe_code BLOB, batch_state BLOB, batch_volume BLOB,"
    " order_text TEXT NOT NULL, recipe_text TEXT NOT NULL,"
    " calibration_id INTEGER NOT NULL REFERENCES calibrations (id),"
    " t1_seconds INTEGER, t1_value INTEGER, t1_text TEXT,"
    " t2_seconds INTEGER, t2_value INTEGER, t2_text TEXT,"
    " t3_seconds INTEGER, t3_value INTEGER, t3_text TEXT,"
    " points BLOB NOT NULL,"
    " record_stem TEXT NOT NULL,"
    " published INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX runs_by_start ON runs (start_utc_ms);"
    "CREATE INDEX runs_by_calibration ON runs (calibration_id);"
    "CREATE INDEX runs_unpublished ON runs (id) WHERE published = 0;",
    // 1 -> 2: a run may have no level (a record of format 1 did not keep it); level is then 0.
    "ALTER TABLE runs ADD COLUMN has_level INTEGER NOT NULL DEFAULT 1;",
    // 2 -> 3: a run the program joined under way (it started during the run and did not see its
    // start) is flagged.
    "ALTER TABLE runs ADD COLUMN joined INTEGER NOT NULL DEFAULT 0;",
};
// Ties the scripts to the version: migrate() indexes this array up to SchemaVersion - 1, so
// raising the version without adding a script must not compile.
static_assert(std::size(Migrations) == HistoryStore::SchemaVersion);

// has_level and joined come last; a file of version 1 (read-only, not migrated) has a level for
// every run, and one of version 1 or 2 no run joined under way.
constexpr const char* RunColumnsV1 =
    "runs.id, start_utc_ms, end_utc_ms, class, level, time_control_1, time_control_2,"
    " order_code, recipe_code, batch_state, batch_volume,"
    " name1, factor1, name2, factor2, name3, factor3, name4, factor4,"
    " name5, factor5, name6, factor6, name7, factor7, name8, factor8,"
    " t1_seconds, t1_value, t1_text, t2_seconds, t2_value, t2_text, t3_seconds, t3_value, t3_text,"
    " points, record_stem";

std::string runColumns(int version)
{
    return std::string(RunColumnsV1) + (version >= 2 ? ", has_level" : ", 1") +
        (version >= 3 ? ", joined" : ", 0");
}

constexpr const char* RunsFrom = " FROM runs JOIN calibrations ON calibrations.id = calibration_id";

// The low byte is the primary result code; extended codes carry detail above it.
// SQLITE_BUSY_SNAPSHOT, 517, masks to 5, which is SQLITE_BUSY, and so counts as Locked.
HistoryFault faultOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return HistoryFault::Locked;
    case SQLITE_FULL: return HistoryFault::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return HistoryFault::Damaged;
    default: return HistoryFault::Other;
    }
}

[[noreturn]] void fail(sqlite3* db, int code, const std::string& what)
{
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw HistoryError{faultOf(code), what + ": " + printableText(text)};
}

void exec(sqlite3* db, const char* sql)
{
    if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        fail(db, rc, "history database");
}

// A prepared statement, finalized at scope end; binds count from 1.
class Statement {
public:
    // When preparing fails the destructor does not run, but stmt_ is then still null, so there is
    // nothing to finalize.
    Statement(sqlite3* db, const std::string& sql)
        : db_(db)
    {
        if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
            rc != SQLITE_OK)
            fail(db, rc, "history database");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, std::int64_t v) { check(sqlite3_bind_int64(stmt_, i, v)); }
    void bindText(int i, const std::string& s)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so callers may pass temporaries such as
        // the result of BatchText. An empty string still has a non-null data pointer and is bound
        // as empty text, not NULL, as the NOT NULL columns need.
        check(sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
    }
    void bindBlob(int i, const std::string& s)
    {
        // As with text, an empty string becomes a blob of length zero, not NULL. An empty curve
        // can thus be stored in the NOT NULL points column, and an all-zero block stays distinct
        // from one never read.
        check(sqlite3_bind_blob(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
    }
    void bindNull(int i) { check(sqlite3_bind_null(stmt_, i)); }

    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(db_, rc, "history database");
    }

    // Columns count from 0, unlike binds. The integer getters return 0 for NULL, so code that must
    // tell the two apart asks here first.
    bool isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
    std::int64_t integer(int i) const { return sqlite3_column_int64(stmt_, i); }
    std::int32_t integer32(int i) const { return sqlite3_column_int(stmt_, i); }
    std::string bytes(int i) const
    {
        // Serves text and blob columns alike. SQLite gives a null pointer for NULL and for a blob
        // of length zero; both become an empty string. The pointer is valid only until the next
        // step or finalize, hence the copy.
        const void* p = sqlite3_column_blob(stmt_, i);
        const int n = sqlite3_column_bytes(stmt_, i);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(db_, rc, "history database");
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE .. COMMIT, rolled back when left by an exception.
class Transaction {
public:
    explicit Transaction(sqlite3* db)
        : db_(db)
    {
        // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and
        // not midway, after something has been read. If this throws, no transaction is open and
        // the destructor does not run.
        exec(db, "BEGIN IMMEDIATE");
    }
    ~Transaction()
    {
        // Calls SQLite directly and ignores the result: exec() could throw, and a throw from a
        // destructor ends the program.
        if (db_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        // Clearing db_ after the COMMIT is what disarms the rollback. If COMMIT fails, exec()
        // throws first and the destructor still rolls back.
        exec(db_, "COMMIT");
        db_ = nullptr;
    }

private:
    sqlite3* db_;
};

// A block is 64 bytes; its trailing zeros are left out on disk and put back when read. A block
// never read (empty) is NULL.
void bindBlock(Statement& s, int i, const std::string& block)
{
    if (block.empty()) {
        s.bindNull(i);
        return;
    }
    // "AB" followed by 62 zeros is stored as 2 bytes. A block of nothing but zeros finds no last
    // byte and is stored as a blob of length zero.
    const std::size_t end = block.find_last_not_of('\0');
    s.bindBlob(i, block.substr(0, end == std::string::npos ? 0 : end + 1));
}

std::string blockAt(const Statement& s, int i)
{
    // NULL must be told apart before the padding, or a block never read would come back as 64
    // zeros.
    if (s.isNull(i))
        return {};
    std::string block = s.bytes(i);
    if (block.size() < BatchBlockSize)
        block.resize(BatchBlockSize, '\0');
    return block;
}

std::int64_t calibrationId(sqlite3* db, const MeasurementRun& row)
{
    std::string where;
    for (std::size_t i = 1; i <= RunCorrectionRows; ++i) {
        const std::string n = std::to_string(i);
        where += (i == 1 ? "" : " AND ") + ("name" + n + " = ?") + " AND factor" + n + " = ?";
    }
    const auto bindCorrections = [&row](Statement& s) {
        for (std::size_t i = 0; i < RunCorrectionRows; ++i) {
            s.bindText(static_cast<int>(2 * i + 1), row.corrections[i].name);
            s.bindText(static_cast<int>(2 * i + 2), row.corrections[i].factor);
        }
    };
    {
        Statement find(db, "SELECT id FROM calibrations WHERE " + where);
        bindCorrections(find);
        if (find.step())
            return find.integer(0);
    }
    Statement add(db,
                  "INSERT INTO calibrations (name1, factor1, name2, factor2, name3, factor3, name4,"
                  " factor4, name5, factor5, name6, factor6, name7, factor7, name8, factor8)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bindCorrections(add);
    add.step();
    return sqlite3_last_insert_rowid(db);
}

// The fields after the id, in the order of the INSERT and UPDATE below, from index first.
void bindRunFields(Statement& s, const MeasurementRun& row, std::int64_t calibration)
{
    int i = 1;
    s.bind(i++, row.startUtcMs);
    s.bind(i++, row.endUtcMs);
    s.bind(i++, row.degree);
    s.bind(i++, row.level.value_or(0));
    s.bind(i++, row.timeControl1);
    s.bind(i++, row.timeControl2);
    bindBlock(s, i++, row.orderCode);
    bindBlock(s, i++, row.recipeCode);
    bindBlock(s, i++, row.batchState);
    bindBlock(s, i++, row.batchVolume);
    s.bindText(i++, batchText(row.orderCode));
    s.bindText(i++, batchText(row.recipeCode));
    s.bind(i++, calibration);
    for (const RunMark& m : row.marks) {
        if (m.taken) {
            s.bind(i++, m.seconds);
            s.bind(i++, m.value);
            s.bindText(i++, m.text);
        } else {
            s.bindNull(i++);
            s.bindNull(i++);
            s.bindNull(i++);
        }
    }
    s.bindBlob(i++, encodeCurve(row.points));
    s.bindText(i++, row.recordStem);
    s.bind(i++, row.level ? 1 : 0);
    s.bind(i++, row.joined ? 1 : 0);
}

constexpr const char* RunFieldNames[] = {
    "start_utc_ms",   "end_utc_ms",  "class",          "level",       "time_control_1",
    "time_control_2", "order_code",  "recipe_code",    "batch_state", "batch_volume",
    "order_text",     "recipe_text", "calibration_id", "t1_seconds",  "t1_value",
    "t1_text",        "t2_seconds",  "t2_value",       "t2_text",     "t3_seconds",
    "t3_value",       "t3_text",     "points",         "record_stem", "has_level",
    "joined"};
constexpr int RunFieldCount = static_cast<int>(std::size(RunFieldNames));

// The field names, each followed by suffix, comma-separated.
std::string runFieldList(const char* suffix)
{
    // With the suffix " = ?" the list starts "start_utc_ms = ?, end_utc_ms = ?" for UPDATE; with
    // an empty suffix it is the plain column list for INSERT.
    std::string list;
    for (const char* name : RunFieldNames)
        list += (list.empty() ? "" : ", ") + std::string(name) + suffix;
    return list;
}

MeasurementRun rowAt(const Statement& s)
{
    MeasurementRun row;
    int i = 0;
    row.id = s.integer(i++);
    row.startUtcMs = s.integer(i++);
    row.endUtcMs = s.integer(i++);
    row.degree = s.integer32(i++);
    const std::int32_t level = s.integer32(i++);
    row.timeControl1 = s.integer32(i++);
    row.timeControl2 = s.integer32(i++);
    row.orderCode = blockAt(s, i++);
    row.recipeCode = blockAt(s, i++);
    row.batchState = blockAt(s, i++);
    row.batchVolume = blockAt(s, i++);
    for (RunCorrection& c : row.corrections) {
        c.name = s.bytes(i++);
        c.factor = s.bytes(i++);
    }
    for (RunMark& m : row.marks) {
        m.taken = !s.isNull(i);
        m.seconds = s.integer32(i++);
        m.value = s.integer32(i++);
        m.text = s.bytes(i++);
    }
    std::optional<std::vector<RunPoint>> points = decodeCurve(s.bytes(i++));
    if (!points)
        throw HistoryError{HistoryFault::Damaged,
                           "history database: the curve of run " + std::to_string(row.id) +
                               " is damaged"};
    row.points = std::move(*points);
    row.recordStem = s.bytes(i++);
    if (s.integer(i++) != 0)
        row.level = level;
    row.joined = s.integer(i++) != 0;
    return row;
}

// The row at s, or, when unreadable is given, nothing for a row that cannot be read, told there.
std::optional<MeasurementRun> rowOrUnreadable(const Statement& s,
                                              std::vector<HistoryStore::SetAsideRun>* unreadable)
{
    if (!unreadable)
        return rowAt(s);
    try {
        return rowAt(s);
    } catch (const HistoryError& e) {
        // The start is the second column.
        unreadable->push_back({s.integer(0), e.message, s.integer(1)});
        return std::nullopt;
    }
}

std::vector<MeasurementRun> rowsOf(Statement& s, std::vector<HistoryStore::SetAsideRun>* unreadable)
{
    std::vector<MeasurementRun> rows;
    while (s.step())
        if (std::optional<MeasurementRun> row = rowOrUnreadable(s, unreadable))
            rows.push_back(std::move(*row));
    return rows;
}

// A reader that may not write the folder (the office's account, a share mounted read-only) must
// not need the -wal and -shm files, and one that may must not leave them behind. While a writer
// has the file open its -wal exists, and the reader shares the writer's -shm (read-only where it
// may not write it). Without a -wal nobody writes, or a writer died after its last checkpoint:
// the file alone is the whole database, read as immutable, without locks or side files.
std::string readOnlyUri(const std::string& path)
{
    const std::string name = utf8FileName(path);
    // An absolute path goes after an empty authority, so that one that begins with // is no host.
    std::string uri = name.starts_with('/') ? "file://" : "file:";
    static const char* const Hex = "0123456789ABCDEF";
    for (const unsigned char c : name) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 0xF];
        }
    }
    uri += "?mode=ro";
    if (!isRegularFile(path + "-wal"))
        uri += "&immutable=1";
    return uri;
}

}  // namespace

std::string printableText(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 0xF];
        }
    }
    return out;
}

HistoryStore::HistoryStore(const std::string& path, Mode mode)
{
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const std::string name = mode == Mode::ReadOnly ? readOnlyUri(path) : utf8FileName(path);
    if (const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
        rc != SQLITE_OK) {
        const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw HistoryError{faultOf(rc), "cannot open " + path + ": " + printableText(text)};
    }
    try {
        sqlite3_busy_timeout(db_, BusyWaitMs);
        if (mode == Mode::ReadWrite) {
            // Another program's database, or one of a newer version, is refused before anything
            // is written to it: the journal mode below is already a write to its header.
            refuseForeign();
            // WAL: konsivo-runs and the publisher read while the program writes. FULL: a
            // committed run survives a power loss too, at one flush a run, on the writer's thread.
            exec(db_, "PRAGMA journal_mode = WAL");
            exec(db_, "PRAGMA synchronous = FULL");
            migrate();
            version_ = SchemaVersion;
        } else {
            // A file the program has not migrated yet is read as it is.
            version_ = schemaVersion();
            const int version = version_;
            if (version < 1 || version > SchemaVersion)
                throw HistoryError{HistoryFault::Damaged,
                                   path + " is no history database of version " +
                                       std::to_string(SchemaVersion) + " (user_version " +
                                       std::to_string(version) + ")"};
        }
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

HistoryStore::~HistoryStore() { sqlite3_close(db_); }

int HistoryStore::schemaVersion()
{
    Statement s(db_, "PRAGMA user_version");
    // SQLite reports 0 for a file whose user_version was never set, which is what migrate() takes
    // for a new one.
    return s.step() ? s.integer32(0) : 0;
}

void HistoryStore::refuseForeign()
{
    const int version = schemaVersion();
    if (version > SchemaVersion)
        throw HistoryError{HistoryFault::Other,
                           "history database of a newer version " + std::to_string(version) +
                               "; this program writes version " + std::to_string(SchemaVersion)};
    // A file of version 0 must be empty: anything else is some other database.
    if (version == 0) {
        Statement tables(db_, "SELECT count(*) FROM sqlite_master");
        if (tables.step() && tables.integer(0) != 0)
            throw HistoryError{HistoryFault::Damaged, "the file holds another database"};
    }
}

void HistoryStore::migrate()
{
    Transaction t(db_);
    // Once more inside the transaction: another program may have written meanwhile.
    refuseForeign();
    const int version = schemaVersion();
    if (version == SchemaVersion)
        return;
    for (int v = version; v < SchemaVersion; ++v)
        exec(db_, Migrations[v]);
    // user_version takes no bound parameter; the number is the program's own constant.
    exec(db_, ("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    t.commit();
}

std::int64_t HistoryStore::insertRun(const MeasurementRun& row)
{
    return insertRuns({row}).front();
}

std::vector<std::int64_t> HistoryStore::insertRuns(const std::vector<MeasurementRun>& rows)
{
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    std::vector<std::int64_t> ids;
    for (const MeasurementRun& row : rows)
        ids.push_back(insertLocked(row));
    t.commit();
    return ids;
}

std::set<std::string> HistoryStore::recordStems()
{
    std::lock_guard lock(mutex_);
    // Runs without a record file have an empty stem and are left out, so that an empty stem never
    // counts as one already there.
    Statement s(db_, "SELECT record_stem FROM runs WHERE record_stem <> ''");
    std::set<std::string> stems;
    while (s.step())
        stems.insert(s.bytes(0));
    return stems;
}

std::int64_t HistoryStore::insertLocked(const MeasurementRun& row)
{
    const std::int64_t calibration = calibrationId(db_, row);
    std::string marks;
    for (int i = 0; i < RunFieldCount; ++i)
        marks += i == 0 ? "?" : ", ?";
    Statement s(db_, "INSERT INTO runs (" + runFieldList("") + ") VALUES (" + marks + ")");
    bindRunFields(s, row, calibration);
    s.step();
    return sqlite3_last_insert_rowid(db_);
}

void HistoryStore::updateRun(std::int64_t runId, const MeasurementRun& row)
{
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    const std::int64_t calibration = calibrationId(db_, row);
    Statement s(db_, "UPDATE runs SET published = 0, " + runFieldList(" = ?") + " WHERE id = ?");
    bindRunFields(s, row, calibration);
    s.bind(RunFieldCount + 1, runId);
    s.step();
    t.commit();
}

void HistoryStore::reserveIdsFrom(std::int64_t next)
{
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    // AUTOINCREMENT gives the row after the one sqlite_sequence names.
    {
        Statement raise(db_, "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = 'runs'");
        raise.bind(1, next - 1);
        raise.step();
    }
    if (sqlite3_changes(db_) == 0) {
        Statement add(db_, "INSERT INTO sqlite_sequence (name, seq) VALUES ('runs', ?)");
        add.bind(1, next - 1);
        add.step();
    }
    t.commit();
}

std::int64_t HistoryStore::highestId()
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT coalesce(max(id), 0) FROM runs");
    return s.step() ? s.integer(0) : 0;
}

// A run that started exactly at the cutoff stays.
std::int64_t HistoryStore::pruneBefore(std::int64_t cutoffUtcMs)
{
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    Statement s(db_, "DELETE FROM runs WHERE start_utc_ms < ?");
    s.bind(1, cutoffUtcMs);
    s.step();
    // Read before the second DELETE, which would replace the count with its own.
    const std::int64_t gone = sqlite3_changes64(db_);
    // Calibrations go after the runs that refer to them, and just those that no remaining run
    // uses. When no run went, the scan is spared.
    if (gone > 0)
        exec(db_,
             "DELETE FROM calibrations WHERE NOT EXISTS"
             " (SELECT 1 FROM runs WHERE calibration_id = calibrations.id)");
    t.commit();
    return gone;
}

std::optional<MeasurementRun> HistoryStore::run(std::int64_t runId, SetAsideRun* unreadable)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT " + runColumns(version_) + RunsFrom + " WHERE runs.id = ?");
    s.bind(1, runId);
    if (!s.step())
        return std::nullopt;
    std::vector<SetAsideRun> bad;
    std::optional<MeasurementRun> row = rowOrUnreadable(s, unreadable ? &bad : nullptr);
    if (!bad.empty())
        *unreadable = bad.front();
    return row;
}

std::vector<MeasurementRun> HistoryStore::runs(const RunFilter& filter,
                                               std::vector<SetAsideRun>* unreadable)
{
    std::lock_guard lock(mutex_);
    // Only fixed conditions are put together; every value the user gave is a bound parameter.
    std::string where = " WHERE 1";
    if (filter.fromUtcMs)
        where += " AND start_utc_ms >= ?1";
    if (filter.toUtcMs)
        where += " AND start_utc_ms < ?2";
    if (filter.recipe)
        where += " AND recipe_text = ?3";
    if (filter.order)
        where += " AND order_text = ?4";
    if (filter.degree)
        where += " AND class = ?5";
    Statement s(db_,
                "SELECT " + runColumns(version_) + RunsFrom + where +
                    " ORDER BY start_utc_ms, runs.id");
    if (filter.fromUtcMs)
        s.bind(1, *filter.fromUtcMs);
    if (filter.toUtcMs)
        s.bind(2, *filter.toUtcMs);
    if (filter.recipe)
        s.bindText(3, *filter.recipe);
    if (filter.order)
        s.bindText(4, *filter.order);
    if (filter.degree)
        s.bind(5, *filter.degree);
    return rowsOf(s, unreadable);
}

std::int64_t HistoryStore::runCount()
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT count(*) FROM runs");
    return s.step() ? s.integer(0) : 0;
}

std::vector<MeasurementRun> HistoryStore::unpublishedRuns(std::size_t limit,
                                                          std::vector<SetAsideRun>* setAside)
{
    std::lock_guard lock(mutex_);
    std::vector<MeasurementRun> rows;
    std::vector<SetAsideRun> bad;
    {
        Statement s(db_,
                    "SELECT " + runColumns(version_) + RunsFrom +
                        " WHERE published = 0 ORDER BY runs.id LIMIT ?");
        s.bind(1, static_cast<std::int64_t>(limit));
        while (s.step()) {
            // One row that does not decode must not stop every later run from going out.
            if (std::optional<MeasurementRun> row = rowOrUnreadable(s, &bad))
                rows.push_back(std::move(*row));
        }
    }
    for (const SetAsideRun& b : bad) {
        Statement mark(db_, "UPDATE runs SET published = ? WHERE id = ?");
        mark.bind(1, SetAside);
        mark.bind(2, b.id);
        mark.step();
    }
    if (setAside)
        setAside->insert(setAside->end(), bad.begin(), bad.end());
    return rows;
}

void HistoryStore::markPublished(std::int64_t runId)
{
    std::lock_guard lock(mutex_);
    // A single statement commits by itself, so it needs no Transaction. An id that is not there
    // changes nothing, and a later updateRun() sets the flag back to 0.
    Statement s(db_, "UPDATE runs SET published = 1 WHERE id = ?");
    s.bind(1, runId);
    s.step();
}

}  // namespace konsivo
