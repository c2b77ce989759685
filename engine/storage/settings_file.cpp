/*
 * Stores typed settings as rows of one SQLite table and reads them back. Opening runs in a fixed
 * order: connect, check the file, set the journal mode, create the table, prepare the writer, then
 * load the rows; write() depends on the statement prepared on the way. Failures are sorted into
 * damaged, where the caller may move the file aside and open again, and unavailable, where the
 * file is left alone.
 */
#include "engine/storage/settings_file.h"

#include <sqlite3.h>

#include <filesystem>

namespace engine {
namespace fs = std::filesystem;

namespace {

// The value column has no declared type, so SQLite keeps each value as it was bound: the string
// "42" stays text and readRow can compare the stored type with kind. An existing table is left as
// it is.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    "key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value) WITHOUT ROWID";
// A second write of a key replaces the whole row, so kind changes along with value when a setting
// changes type.
constexpr const char* kUpsert = "INSERT OR REPLACE INTO settings (key, kind, value) VALUES (?1, ?2, ?3)";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM settings";

constexpr const char* kKindBool = "bool";
constexpr const char* kKindInteger = "integer";
constexpr const char* kKindString = "string";

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool isDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A prepared statement finalized on every path out.
class Statement {
  public:
    // When preparing fails stmt_ stays null, which sqlite3_finalize accepts. Check prepareCode()
    // before stepping.
    Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepareCode() const { return code_; }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int code_ = SQLITE_OK;
};

std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    // Asked for after the text, so the count matches its UTF-8 form. Building the string from the
    // count keeps embedded zero bytes.
    int bytes = sqlite3_column_bytes(stmt, column);
    if (!text || bytes <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// Runs a statement that answers with one text row (a pragma); out gets the text. Returns the SQLite code.
int queryText(sqlite3* db, const char* sql, std::string& out) {
    Statement statement(db, sql);
    if (statement.prepareCode() != SQLITE_OK)
        return statement.prepareCode();
    int code = sqlite3_step(statement.get());
    if (code == SQLITE_ROW) {
        out = columnText(statement.get(), 0);
        return SQLITE_OK;
    }
    // No row is a success that leaves out untouched; configure() relies on this to see that the
    // settings table does not exist yet.
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// Reads one row; false when its kind and stored type do not agree.
bool readRow(sqlite3_stmt* stmt, Settings::Value& value) {
    std::string kind = columnText(stmt, 1);
    // The type is taken before the value is fetched, since a column read may convert it.
    int type = sqlite3_column_type(stmt, 2);
    if (kind == kKindBool && type == SQLITE_INTEGER) {
        sqlite3_int64 number = sqlite3_column_int64(stmt, 2);
        // A bool row holding 7, say, is rejected instead of being read as true.
        if (number != 0 && number != 1)
            return false;
        value = number == 1;
        return true;
    }
    if (kind == kKindInteger && type == SQLITE_INTEGER) {
        // The cast selects the int64_t alternative even where sqlite3_int64 is a different type of
        // the same width.
        value = static_cast<int64_t>(sqlite3_column_int64(stmt, 2));
        return true;
    }
    if (kind == kKindString && type == SQLITE_TEXT) {
        value = columnText(stmt, 2);
        return true;
    }
    return false;
}

}  // namespace

SettingsFile::~SettingsFile() {
    close();
}

void SettingsFile::close() {
    // The statement goes before its connection, because sqlite3_close refuses while statements
    // remain. Null pointers are accepted and reset afterwards, so closing twice does nothing more.
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_)
        sqlite3_close(db_);  // the last connection checkpoints the log into the file
    db_ = nullptr;
    wal_ = false;
}

SettingsFile::Status SettingsFile::fail(int code, const std::string& what, std::string& error) {
    // Read before close(), since the message belongs to the connection. Without a connection the
    // text comes from the code alone.
    const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    error = what + ": " + detail;
    close();
    return isDamage(code) ? Status::Damaged : Status::Unavailable;
}

SettingsFile::Status SettingsFile::open(const std::string& path,
                                        std::map<std::string, Settings::Value>& values, std::string& error) {
    close();
    skippedRows_ = 0;
    if (path.empty()) {
        error = "no path given";
        return Status::Unavailable;
    }
    // A failure to create the folder is not reported here; if the folder is still missing, opening
    // the database fails below and gives the error.
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, ec);

    int code = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK)
        return fail(code, "cannot open the file", error);
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db_, 2000);
    // SQLite may fall back to read-only access when the file is write-protected. That counts as
    // unavailable, as no set could be saved.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        error = "the file is read-only";
        close();
        return Status::Unavailable;
    }
    Status status = configure(error);
    if (status != Status::Opened)
        return status;
    return load(values, error);
}

SettingsFile::Status SettingsFile::configure(std::string& error) {
    // Checks first, changes after: a damaged or foreign file is moved aside exactly as it was found.
    std::string check;
    // SQLite reads the file lazily, so a file that is no database usually shows up here and not in
    // sqlite3_open_v2.
    int code = queryText(db_, "PRAGMA quick_check", check);
    if (code != SQLITE_OK)
        return fail(code, "cannot check the file", error);
    // A sound file answers with the single row "ok"; otherwise the first row describes a problem.
    if (check != "ok") {
        error = "integrity check failed: " + check;
        close();
        return Status::Damaged;
    }
    std::string existing;
    code =
        queryText(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'settings'", existing);
    if (code != SQLITE_OK)
        return fail(code, "cannot read the file's tables", error);
    if (!existing.empty()) {
        Statement probe(db_, kSelectAll);
        if (probe.prepareCode() != SQLITE_OK) {
            // A "settings" table of another shape: this file is not a settings store.
            Status status = fail(probe.prepareCode(), "not a settings store", error);
            // A missing column gives SQLITE_ERROR, which fail() reports as Unavailable; it is
            // turned into Damaged here so the file is moved aside. Other codes, such as a lock,
            // keep their status.
            return (probe.prepareCode() & 0xff) == SQLITE_ERROR ? Status::Damaged : status;
        }
    }

    std::string mode;
    code = queryText(db_, "PRAGMA journal_mode=WAL", mode);
    if (code != SQLITE_OK)
        return fail(code, "cannot start the write-ahead log", error);
    // Some file systems cannot share the log's index; the rollback journal is just as safe, only slower.
    wal_ = mode == "wal";
    code = sqlite3_exec(db_, wal_ ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr,
                        nullptr);
    if (code != SQLITE_OK)
        return fail(code, "cannot set the sync mode", error);
    code = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return fail(code, "cannot create the settings table", error);
    // Must follow the table's creation: preparing looks up the table and its columns.
    code = sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr);
    if (code != SQLITE_OK)
        return fail(code, "cannot prepare the settings writer", error);
    return Status::Opened;
}

SettingsFile::Status SettingsFile::load(std::map<std::string, Settings::Value>& values, std::string& error) {
    // Rows gather in a local map, so the caller's map is untouched unless the whole read succeeds.
    std::map<std::string, Settings::Value> loaded;
    {
        Statement select(db_, kSelectAll);
        if (select.prepareCode() != SQLITE_OK)
            return fail(select.prepareCode(), "cannot read the settings", error);
        int code;
        while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
            Settings::Value value;
            if (readRow(select.get(), value)) {
                loaded[columnText(select.get(), 0)] = std::move(value);
            } else {
                ++skippedRows_;
            }
        }
        if (code != SQLITE_DONE)
            return fail(code, "cannot read the settings", error);
    }
    values = std::move(loaded);
    return Status::Opened;
}

bool SettingsFile::write(const std::string& key, const Settings::Value& value, std::string& error) {
    if (!upsert_) {
        error = "the file is not open";
        return false;
    }
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (const bool* flag = std::get_if<bool>(&value)) {
        sqlite3_bind_text(upsert_, 2, kKindBool, -1, SQLITE_STATIC);
        // Bools are stored as integers 0 and 1; kind is what tells them from integer settings on
        // loading.
        sqlite3_bind_int(upsert_, 3, *flag ? 1 : 0);
    } else if (const int64_t* number = std::get_if<int64_t>(&value)) {
        sqlite3_bind_text(upsert_, 2, kKindInteger, -1, SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 3, *number);
    } else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text(upsert_, 2, kKindString, -1, SQLITE_STATIC);
        // SQLITE_TRANSIENT makes SQLite copy the text, while the kind names are constants that
        // outlive the statement and need no copy.
        sqlite3_bind_text64(upsert_, 3, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    // With no surrounding BEGIN, this step runs and commits its own transaction.
    int code = sqlite3_step(upsert_);
    if (code != SQLITE_DONE)
        error = sqlite3_errmsg(db_);
    // The statement is reused for the next set, and SQLite rejects new bindings until it is reset.
    // This runs after a failed step too.
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    return code == SQLITE_DONE;
}

// The database must be closed first, as open() leaves it when it reports Damaged.
std::string SettingsFile::moveAside(const std::string& path, std::string& error) {
    std::error_code ec;
    std::string target = path + ".corrupt";
    // Looks for a free name: settings.db.corrupt, then settings.db.corrupt.1 up to .999. A
    // leftover "-wal" also blocks a name, so an older copy's log is not overwritten.
    for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) {
        if (n > 999) {
            error = "too many damaged copies kept already";
            return {};
        }
        target = path + ".corrupt." + std::to_string(n);
    }
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // A log left beside a fresh file would be replayed into it: it goes with the damaged copy.
    for (const char* suffix : {"-wal", "-journal"}) {
        std::string companion = path + suffix;
        if (!fs::exists(companion, ec))
            continue;
        // The companion takes the new base name plus its suffix, which is how SQLite pairs a log
        // with its database. If it cannot be renamed it is deleted, so that it does not stay
        // beside the fresh file.
        fs::rename(companion, target + suffix, ec);
        if (ec && !fs::remove(companion, ec)) {
            error = "cannot move " + companion + " aside";
            return {};
        }
    }
    fs::remove(path + "-shm", ec);  // only an index of the log; rebuilt on open
    return target;
}

}  // namespace engine
