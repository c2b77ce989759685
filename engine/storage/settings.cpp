/*
 * Answers every read from an in-memory map and passes each set on to a SQLite-backed file while
 * one is open; a null file_ means memory mode. A set goes to the file first, then into the map,
 * then out as a trace event. Opening swaps in the file's contents only after they loaded
 * completely, so a failed open leaves the earlier values readable. One recursive mutex guards the
 * map, the file and the path together.
 */
#include "engine/storage/settings.h"

#include <charconv>
#include <climits>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/storage/settings_file.h"

namespace engine {
namespace {

bool inIntRange(int64_t number) {
    return number >= INT_MIN && number <= INT_MAX;
}

// The whole text must be one decimal number: "42" and "-3" pass, while "42x" stops before the end
// and "+5" or "" does not parse. A number too large for int64_t also fails.
bool parseInteger(const std::string& text, int64_t& out) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc{} && stop == end && !text.empty();
}

TraceValue toTraceValue(const Settings::Value& value) {
    return std::visit([](const auto& v) { return TraceValue{v}; }, value);
}

}  // namespace

Settings& Settings::instance() {
    // Never destroyed: code running during exit may still read settings.
    static Settings* settings = new Settings;
    return *settings;
}

// Defined here, where SettingsFile is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
Settings::Settings() = default;

Settings::~Settings() = default;

bool Settings::open(const std::string& path) {
    std::lock_guard lock(mutex_);
    // The old connection closes before the new one opens, which matters when both use the same
    // file. From here until success the store is in memory mode.
    file_.reset();
    // Remembered even when opening fails, so reopen() can try the same path again.
    path_ = path;
    auto file = std::make_unique<SettingsFile>();
    std::map<std::string, Value> loaded;
    std::string error;
    SettingsFile::Status status = file->open(path, loaded, error);
    if (status == SettingsFile::Status::Damaged) {
        std::string moveError;
        std::string aside = SettingsFile::moveAside(path, moveError);
        if (aside.empty()) {
            log("settings: %s is damaged (%s) and cannot be moved aside (%s); settings are kept in memory",
                path.c_str(), error.c_str(), moveError.c_str());
            // The line just logged already tells of memory mode, so store() must not log its own
            // notice.
            memoryNoticeGiven_ = true;
            return false;
        }
        log("settings: %s is damaged (%s); kept it as %s and started a fresh store", path.c_str(),
            error.c_str(), aside.c_str());
        // One retry on the now vacant path. If this fails too, even as Damaged, the check below
        // falls back to memory.
        status = file->open(path, loaded, error);
    }
    if (status != SettingsFile::Status::Opened) {
        log("settings: cannot use %s (%s); settings are kept in memory", path.c_str(), error.c_str());
        memoryNoticeGiven_ = true;
        return false;
    }
    if (file->skippedRows() > 0)
        log("settings: skipped %d unreadable entries in %s", file->skippedRows(), path.c_str());
    if (!file->usesWal())
        log("settings: %s cannot use a write-ahead log; using a rollback journal", path.c_str());
    values_ = std::move(loaded);
    file_ = std::move(file);
    memoryNoticeGiven_ = false;
    return true;
}

bool Settings::reopen() {
    std::lock_guard lock(mutex_);
    if (path_.empty())
        return false;
    // open() takes a reference and assigns path_, so it gets a copy instead of an alias of the
    // member. It locks mutex_ again, which the recursive mutex allows.
    std::string path = path_;
    return open(path);
}

void Settings::close() {
    std::lock_guard lock(mutex_);
    file_.reset();
    // The next set after closing logs the memory notice once more.
    memoryNoticeGiven_ = false;
}

void Settings::resetForTests() {
    std::lock_guard lock(mutex_);
    file_.reset();
    values_.clear();
    path_.clear();
    memoryNoticeGiven_ = false;
}

bool Settings::isPersistent() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

std::string Settings::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

// Call with mutex_ held, and use the pointer only while it is held: a later set can replace the
// value behind it.
const Settings::Value* Settings::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Settings::hasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return find(key) != nullptr;
}

bool Settings::getBoolForKey(const std::string& key, bool defaultValue) const {
    std::lock_guard lock(mutex_);
    const Value* value = find(key);
    if (!value)
        return defaultValue;
    if (const bool* flag = std::get_if<bool>(value))
        return *flag;
    if (const int64_t* number = std::get_if<int64_t>(value)) {
        if (*number == 0 || *number == 1)
            return *number == 1;
        return defaultValue;
    }
    const std::string& text = std::get<std::string>(*value);
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return defaultValue;
}

int Settings::getIntegerForKey(const std::string& key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    const Value* value = find(key);
    if (!value)
        return defaultValue;
    if (const bool* flag = std::get_if<bool>(value))
        return *flag ? 1 : 0;
    int64_t number = 0;
    if (const int64_t* stored = std::get_if<int64_t>(value)) {
        number = *stored;
    } else if (!parseInteger(std::get<std::string>(*value), number)) {
        return defaultValue;
    }
    // Catches stored integers and parsed strings alike: 3000000000 fits int64_t but not int, so it
    // gives the default.
    return inIntRange(number) ? static_cast<int>(number) : defaultValue;
}

std::string Settings::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(mutex_);
    const Value* value = find(key);
    if (!value)
        return defaultValue;
    if (const bool* flag = std::get_if<bool>(value))
        return *flag ? "true" : "false";
    if (const int64_t* number = std::get_if<int64_t>(value))
        return std::to_string(*number);
    return std::get<std::string>(*value);
}

void Settings::setBoolForKey(const std::string& key, bool value) {
    store(key, value);
}

void Settings::setIntegerForKey(const std::string& key, int value) {
    // The cast names the variant's int64_t alternative, as no alternative is a plain int.
    store(key, static_cast<int64_t>(value));
}

void Settings::setStringForKey(const std::string& key, const std::string& value) {
    store(key, value);
}

void Settings::store(const std::string& key, Value value) {
    // Copied for the trace now, because value is moved into the map below.
    TraceValue traced = toTraceValue(value);
    {
        std::lock_guard lock(mutex_);
        if (file_) {
            std::string error;
            // A failed write still updates the map, so this run reads the new value although the
            // file keeps the old one.
            if (!file_->write(key, value, error))
                log("settings: could not save \"%s\" (%s); it is kept for this run only", key.c_str(),
                    error.c_str());
        } else if (!memoryNoticeGiven_) {
            memoryNoticeGiven_ = true;
            log("settings: no settings file is open; settings are kept in memory for this run");
        }
        values_[key] = std::move(value);
    }
    // Emitted after the lock is released, and also when the value reached memory only.
    Trace::emit("store", {{"key", key}, {"value", std::move(traced)}});
}

}  // namespace engine
