#pragma once
// SettingsFile: the SQLite side of the settings store (internal to engine/storage).
//
// One table, "settings" (key TEXT PRIMARY KEY, kind TEXT, value), in WAL mode with synchronous=NORMAL:
// a committed set survives the process being killed at any moment; a power cut may lose the last few
// sets but never the file. Every statement uses bound parameters. Owned by Settings.
#include <map>
#include <string>

#include "engine/storage/settings.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsFile {
  public:
    enum class Status {
        Opened,       // in use; values loaded
        Unavailable,  // cannot be opened or written (missing rights, locked, not a file): work in memory
        Damaged,      // not a readable settings store: move it aside and start afresh
    };

    SettingsFile() = default;
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Opens path and reads every well-formed row into values. On failure error says why and nothing is kept
    // open. Rows of an unknown kind are skipped (and left in the file) and counted in skippedRows.
    Status open(const std::string& path, std::map<std::string, Settings::Value>& values, std::string& error);
    // Writes one value in its own transaction. False (and error) when it did not reach the file.
    bool write(const std::string& key, const Settings::Value& value, std::string& error);
    void close();

    bool usesWal() const { return wal_; }
    int skippedRows() const { return skippedRows_; }

    // Moves a damaged store and its write-ahead log aside to "<path>.corrupt" (or ".corrupt.1", ... when
    // that is taken) and drops its shared-memory index. Returns the new name, or "" when it could not move.
    static std::string moveAside(const std::string& path, std::string& error);

  private:
    Status fail(int code, const std::string& what, std::string& error);
    Status configure(std::string& error);
    Status load(std::map<std::string, Settings::Value>& values, std::string& error);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    bool wal_ = false;
    int skippedRows_ = 0;
};

}  // namespace engine
