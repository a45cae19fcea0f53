/*
 * Keeps preferences in an in-memory map and copies changes to an SQLite table on request. Public
 * calls reach one shared State, mostly through Opened(), which checks the thread and loads the
 * file on first use. Setters and deletions edit the map and note the key; Save passes the noted
 * keys to WritePending, which looks up their current values. When the file fails at opening,
 * loading or saving, FallBackToMemory closes it and the store carries on with the map alone.
 */
#include "engine/io/prefs.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <variant>

#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

// One row of the table "prefs": key TEXT, type 'string' | 'int' | 'float', value TEXT, INTEGER
// or REAL (NULL for a NaN float, which SQLite cannot store).
using Value = std::variant<std::string, std::int32_t, float>;

// `value` has no declared type, so SQLite keeps each value in the storage class it was bound with,
// and Load can check that class against `type`. The primary key is what lets INSERT OR REPLACE
// overwrite an entry.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)";

// Owns one prepared statement and finalizes it on scope exit. A failed prepare is remembered in
// rc_, so check ok() before stepping; finalizing the null statement it leaves does nothing.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return stmt_; }
    int Step() { return sqlite3_step(stmt_); }
    // Makes the statement ready for another Step; sqlite3_reset alone would keep the old bindings.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

enum class Mode { Closed, File, Memory };

// The store's whole state. After opening, `db` is non-null only in File mode; Memory mode keeps
// `values` without a handle, and Closed has neither.
struct State {
    Mode mode = Mode::Closed;
    sqlite3* db = nullptr;
    std::string path;
    // std::less<> allows lookups by string_view without building a std::string.
    std::map<std::string, Value, std::less<>> values;
    // Keys set or deleted since the last save; `cleared` when DeleteAll came first.
    std::set<std::string, std::less<>> changed;
    bool cleared = false;

    // Closes the handle without saving; pending changes reach the file through Save or Close.
    ~State() {
        if (db) sqlite3_close_v2(db);
    }
};

State& S() {
    static State s;
    return s;
}

void RequireMainThread() {
    if (!MainThread::IsCurrent()) throw Error("PlayerPrefs is main-thread only");
}

std::string DefaultPath() {
    return (fs::path(Application::persistentDataPath()) / PlayerPrefs::kFileName).string();
}

void CloseDb(State& s) {
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
}

// Gives up the file for this run: one error naming the file and the cause; the values stay in
// memory and the file is left as it is.
void FallBackToMemory(State& s, const std::string& what, const std::string& cause) {
    // `cause` is already a std::string here, so closing the handle that produced the SQLite
    // message does not affect it.
    CloseDb(s);
    s.mode = Mode::Memory;
    s.changed.clear();
    s.cleared = false;
    Debug::LogError("PlayerPrefs: cannot " + what + " \"" + s.path + "\": " + cause +
                    "; preferences are kept in memory for this run");
}

// Runs a statement without parameters; returns false on failure.
bool Run(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    // Only SQLITE_DONE counts as success, so a statement that returns a row would be reported as
    // failed.
    return st.ok() && st.Step() == SQLITE_DONE;
}

// Reads every row into s.values. Returns an empty string or the cause of the failure.
std::string Load(State& s) {
    Statement st(s.db, "SELECT key, type, value FROM prefs");
    if (!st.ok()) return sqlite3_errmsg(s.db);
    int skipped = 0;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        sqlite3_stmt* row = st.get();
        // Checked before the text is read, because sqlite3_column_text would convert other types
        // instead of rejecting them.
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT ||
            sqlite3_column_type(row, 1) != SQLITE_TEXT) {
            ++skipped;
            continue;
        }
        // Built from pointer and byte count, so a key with an embedded zero byte is kept whole.
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                        size_t(sqlite3_column_bytes(row, 0)));
        std::string_view type(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)),
                              size_t(sqlite3_column_bytes(row, 1)));
        const int vt = sqlite3_column_type(row, 2);
        if (type == "string" && vt == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
            s.values.insert_or_assign(std::move(key),
                                      std::string(text, size_t(sqlite3_column_bytes(row, 2))));
        } else if (type == "int" && vt == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(row, 2);
            // SQLite integers have 64 bits: a stored 2147483648 is counted as skipped rather than
            // cut to 32 bits.
            if (v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max()) {
                ++skipped;
                continue;
            }
            s.values.insert_or_assign(std::move(key), std::int32_t(v));
        } else if (type == "float" && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
            s.values.insert_or_assign(std::move(key), float(sqlite3_column_double(row, 2)));
        } else if (type == "float" && vt == SQLITE_NULL) {
            s.values.insert_or_assign(std::move(key), std::numeric_limits<float>::quiet_NaN());
        } else {
            ++skipped;
        }
    }
    // The loop also ends on an error, and then the rows read so far are not the whole store.
    if (rc != SQLITE_DONE) return sqlite3_errmsg(s.db);
    if (skipped)
        Debug::LogWarning("PlayerPrefs: \"" + s.path + "\" has " + std::to_string(skipped) +
                          " unreadable entries; they are ignored and left in the file");
    return {};
}

// Reads the whole file through SQLite's structural check. Returns an empty string or the cause.
std::string Check(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check(1)");
    // A file that is not a database fails here, at prepare or at the first step, rather than
    // giving a verdict row.
    if (!check.ok() || check.Step() != SQLITE_ROW) return sqlite3_errmsg(db);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    std::string verdict = text ? text : "";
    if (verdict == "ok") return {};
    if (auto nl = verdict.find('\n'); nl != std::string::npos && verdict.starts_with("***"))
        verdict.erase(0, nl + 1);  // the "*** in database main ***" heading
    return "the database is damaged (" + verdict + ")";
}

void OpenFile(State& s, const std::string& path) {
    // Set before anything can fail, because FallBackToMemory names this path in its message.
    s.path = path;
    s.values.clear();
    s.changed.clear();
    s.cleared = false;

    if (const fs::path folder = fs::path(path).parent_path(); !folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            return FallBackToMemory(s, "use",
                                    "its folder cannot be created (" + ec.message() + ")");
    }
    int rc =
        sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It holds the detailed
        // message, and FallBackToMemory closes it.
        std::string cause = s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(rc);
        return FallBackToMemory(s, "open", cause);
    }
    // Waits up to 2000 ms for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(s.db, 2000);

    // Reads only: a file that is not a database or is damaged is never written to.
    if (std::string cause = Check(s.db); !cause.empty()) return FallBackToMemory(s, "read", cause);
    // A read-only file skips the schema step but is still loaded, so its values can be read from
    // memory after the fallback below.
    const bool readOnly = sqlite3_db_readonly(s.db, "main") == 1;
    if (!readOnly && !Run(s.db, kSchema)) return FallBackToMemory(s, "write", sqlite3_errmsg(s.db));
    if (std::string cause = Load(s); !cause.empty()) {
        // Drops the rows loaded before the error, so the memory store does not start half filled.
        s.values.clear();
        return FallBackToMemory(s, "read", cause);
    }
    if (readOnly) return FallBackToMemory(s, "write", "the file is read-only");
    s.mode = Mode::File;
}

State& Opened() {
    RequireMainThread();
    State& s = S();
    // Memory mode is not Closed, so a file that failed is not tried again, or its error logged
    // again, on each access.
    if (s.mode == Mode::Closed) OpenFile(s, DefaultPath());
    return s;
}

// Fills ?1 to ?3 of the insert statement with key, type name and value. SQLITE_TRANSIENT makes
// SQLite copy the text, so the strings need not outlive the call.
bool Bind(sqlite3_stmt* st, const std::string& key, const Value& v) {
    auto text = [&](int i, std::string_view t) {
        return sqlite3_bind_text(st, i, t.data(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    };
    if (!text(1, key)) return false;
    if (auto* str = std::get_if<std::string>(&v)) return text(2, "string") && text(3, *str);
    if (auto* i = std::get_if<std::int32_t>(&v))
        return text(2, "int") && sqlite3_bind_int(st, 3, *i) == SQLITE_OK;
    const float f = std::get<float>(v);
    if (!text(2, "float")) return false;
    // NaN is stored as NULL under type 'float', which Load turns back into NaN. Other floats widen
    // to double exactly and return unchanged.
    return (std::isnan(f) ? sqlite3_bind_null(st, 3) : sqlite3_bind_double(st, 3, f)) == SQLITE_OK;
}

// Writes the pending changes in one transaction; returns an empty string or the cause.
std::string WritePending(State& s) {
    // IMMEDIATE takes the write lock at the start, so a conflict with another writer shows up
    // before anything is changed.
    if (!Run(s.db, "BEGIN IMMEDIATE")) return sqlite3_errmsg(s.db);
    auto fail = [&] {
        // Copied before ROLLBACK, which would replace the connection's error message.
        std::string cause = sqlite3_errmsg(s.db);
        Run(s.db, "ROLLBACK");
        return cause;
    };
    // Comes before the key loop, so entries set after DeleteAll survive: set a, DeleteAll, set b
    // leaves `cleared` with `changed` = {b}, and the file ends up with b alone.
    if (s.cleared && !Run(s.db, "DELETE FROM prefs")) return fail();
    Statement put(s.db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
    Statement del(s.db, "DELETE FROM prefs WHERE key = ?1");
    if (!put.ok() || !del.ok()) return fail();
    for (const std::string& key : s.changed) {
        // `changed` holds names only; the map decides what happens. A key missing from it was
        // deleted, and a key set to 1 and then 2 is written once, as 2.
        auto it = s.values.find(key);
        Statement* st = &put;
        bool bound;
        if (it == s.values.end()) {
            st = &del;
            bound = sqlite3_bind_text(del.get(), 1, key.data(), int(key.size()),
                                      SQLITE_TRANSIENT) == SQLITE_OK;
        } else {
            bound = Bind(put.get(), key, it->second);
        }
        if (!bound || st->Step() != SQLITE_DONE) return fail();
        st->Reset();
    }
    if (!Run(s.db, "COMMIT")) return fail();
    return {};
}

template <typename T>
void Set(std::string_view key, T value) {
    State& s = Opened();
    s.values.insert_or_assign(std::string(key), Value(std::move(value)));
    s.changed.emplace(key);
}

// D may differ from T: GetString passes a string_view, which becomes a std::string only if the
// default is returned.
template <typename T, typename D>
T Get(std::string_view key, D defaultValue) {
    State& s = Opened();
    auto it = s.values.find(key);
    if (it == s.values.end()) return T(defaultValue);
    // get_if gives null for another type: after SetFloat("n", 1), GetInt("n", 5) returns 5.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return T(defaultValue);
}

}  // namespace

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Get<std::string>(key, defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    Set(key, value);
}
std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    return Get<std::int32_t>(key, defaultValue);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Get<float>(key, defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return Opened().values.contains(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    State& s = Opened();
    auto it = s.values.find(key);
    // An absent key adds no pending change, so a later Save has nothing to write for it.
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.changed.emplace(key);
}

void PlayerPrefs::DeleteAll() {
    State& s = Opened();
    s.values.clear();
    // Earlier changes no longer matter, since the save empties the table first.
    s.changed.clear();
    s.cleared = true;
}

void PlayerPrefs::Save() {
    State& s = Opened();
    // Nothing to do in Memory mode or without pending changes, so repeated calls start no
    // transaction.
    if (s.mode != Mode::File || (!s.cleared && s.changed.empty())) return;
    if (std::string cause = WritePending(s); !cause.empty())
        return FallBackToMemory(s, "save to", cause);
    // Reached only after the commit; a failed save drops the pending marks in FallBackToMemory and
    // keeps the values.
    s.changed.clear();
    s.cleared = false;
}

void PlayerPrefs::Open(const std::string& path) {
    // Saves the old file first, because OpenFile clears the values and the pending changes.
    Close();
    OpenFile(S(), path.empty() ? DefaultPath() : path);
}

void PlayerPrefs::Close() {
    RequireMainThread();
    State& s = S();
    // The mode test matters: Save goes through Opened(), which would open the default file if the
    // store were closed.
    if (s.mode == Mode::File) Save();
    // Save may have fallen back to memory and closed the handle already; CloseDb accepts a null
    // one.
    CloseDb(s);
    s.mode = Mode::Closed;
    s.path.clear();
    s.values.clear();
    s.changed.clear();
    s.cleared = false;
}

// Reads the state without Opened(), so asking for the path does not open the file. After a
// fallback it still names the file that failed.
std::string PlayerPrefs::path() {
    RequireMainThread();
    return S().path;
}

// Does not open the file either, so it is false before first use.
bool PlayerPrefs::persistent() {
    RequireMainThread();
    return S().mode == Mode::File;
}

}  // namespace reef
