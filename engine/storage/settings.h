#pragma once
// Settings: the persisted key-value store ("soundState", "cLevel", "adImagePath", ...).
//
// Values are bool, integer or string, read with a default and written one at a time. The host opens the
// store on <data-dir>/settings.db before the game runs; until then (or when the file cannot be opened) the
// store keeps its values in memory for this run only and says so in one log line.
//
// On disk it is one SQLite table in WAL mode; every set is its own transaction, so a process killed in the
// middle of a write loses at most that write. A damaged file is moved aside to "<name>.corrupt" and a fresh
// store is started. Reads come from an in-memory copy, so they cost no disk access.
//
// Reading a key stored with another type converts where the meaning is plain and otherwise gives the default:
//   as bool:    integer 0 / 1 -> false / true; string "true" / "false" -> false / true
//   as integer: bool -> 0 / 1; a string that is exactly a decimal integer in range ("42", "-3") -> its value
//   as string:  bool -> "true" / "false"; integer -> its decimal text
// Anything else (integer 7 as bool, "abc" as integer, an integer beyond the int range) gives the default.
//
// Every set emits the trace event "store" {"key": key, "value": value} with the value's own type.
// Main-thread use is the rule; the store also guards itself with a lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace engine {

class SettingsFile;

class Settings {
  public:
    static constexpr const char* kFileName = "settings.db";

    // The process-wide store. Lives until the process ends.
    static Settings& instance();

    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Uses the file at path (created, with its folder, when missing) and shows its contents; values that
    // lived only in memory are dropped. Returns false, logs one line and keeps working in memory with what it
    // held when the file cannot be used.
    bool open(const std::string& path);
    // Opens the last opened path again (a restart in miniature). False when nothing was ever opened.
    bool reopen();
    // Closes the file. The values stay readable; later sets live in memory only.
    void close();
    // Closes the file and forgets every value and the last path: a fresh in-memory store.
    void resetForTests();

    bool isPersistent() const;  // a file is open
    std::string path() const;   // the last opened path, "" when none

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    bool hasKey(const std::string& key) const;

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);

    using Value = std::variant<bool, int64_t, std::string>;

  private:
    void store(const std::string& key, Value value);
    const Value* find(const std::string& key) const;

    mutable std::recursive_mutex mutex_;  // recursive: a log observer or trace sink may read settings
    std::map<std::string, Value> values_;
    std::unique_ptr<SettingsFile> file_;  // null while working in memory
    std::string path_;
    bool memoryNoticeGiven_ = false;
};

}  // namespace engine
