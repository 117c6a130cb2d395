// platform/database: the thin layer over libsqlite3.
#include "platform/database.hpp"

#include "platform/whole_file.hpp"

#include <cerrno>
#include <sqlite3.h>

namespace karven {

namespace {

// Remembers the first failure, with the library's message. (Its
// sqlite3_system_errno() reads errno after the fact, which may by then
// tell of another call: not used.)
void fail(database_output& d, int result) {
    if (d.failed) return;
    d.failed = true;
    d.reason = d.db ? sqlite3_errmsg(d.db) : sqlite3_errstr(result);
}

bool usable(const database_output& d, statement_id s) { return !d.failed && s < d.statements.size(); }

}  // namespace

int open_database(database_output& d, const std::string& path) {
    if (const int error = open_named_replacing(d.file, path); error != 0) {
        d.failed = true;
        d.error = error;
        return error;
    }
    const int result = sqlite3_open_v2(d.file.temp_path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
    if (result != SQLITE_OK) fail(d, result);
    // No journal and no flush while it is written: a failed run's file is
    // thrown away, and the whole file is flushed before it takes its name.
    if (!d.failed)
        run_sql(d, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
                   "PRAGMA cache_size = -32768; BEGIN;");
    if (!d.failed) return 0;
    (void)close_database(d, false);
    d.failed = true;
    return EIO;
}

bool run_sql(database_output& d, const char* sql) {
    if (d.failed) return false;
    if (const int result = sqlite3_exec(d.db, sql, nullptr, nullptr, nullptr); result != SQLITE_OK) fail(d, result);
    return !d.failed;
}

statement_id prepare_statement(database_output& d, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (d.failed) return d.statements.size() + 1;  // no statement: later calls do nothing
    if (const int result = sqlite3_prepare_v3(d.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        result != SQLITE_OK) {
        fail(d, result);
        return d.statements.size() + 1;
    }
    d.statements.push_back(statement);
    return d.statements.size() - 1;
}

void bind_number(database_output& d, statement_id s, int index, long long value) {
    if (usable(d, s)) (void)sqlite3_bind_int64(d.statements[s], index, value);
}

void bind_null(database_output& d, statement_id s, int index) {
    if (usable(d, s)) (void)sqlite3_bind_null(d.statements[s], index);
}

void bind_text(database_output& d, statement_id s, int index, std::string_view text) {
    if (usable(d, s))
        (void)sqlite3_bind_text(d.statements[s], index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

long long run_statement(database_output& d, statement_id s) {
    if (!usable(d, s)) return 0;
    sqlite3_stmt* statement = d.statements[s];
    const int result = sqlite3_step(statement);
    (void)sqlite3_reset(statement);
    if (result != SQLITE_DONE) {
        fail(d, result);
        return 0;
    }
    return sqlite3_last_insert_rowid(d.db);
}

bool close_database(database_output& d, bool keep) {
    if (keep) run_sql(d, "COMMIT;");
    for (sqlite3_stmt* statement : d.statements) sqlite3_finalize(statement);
    d.statements.clear();
    if (d.db) {
        if (const int result = sqlite3_close(d.db); result != SQLITE_OK) fail(d, result);
        d.db = nullptr;
    }
    if (!is_open(d.file)) return !d.failed;
    // The file is closed only now: its descriptor going would take the
    // library's locks on it with it.
    const bool kept = keep && !d.failed;
    if (const int error = settle_file(d.file, kept); error != 0 && kept) {
        d.failed = true;
        d.error = error;
    }
    return !d.failed;
}

}  // namespace karven
