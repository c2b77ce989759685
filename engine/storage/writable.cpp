/*
 * Checks names meant for the writable directory and replaces files whole. A write goes through
 * begin, any number of appends and commit, which share the descriptor and name of one temporary
 * file; commit renames it onto the target. A failed step sets failed_, and append and commit then
 * refuse until begin starts afresh. Cleanup is left to discard, which works in any state because
 * it checks the descriptor and the name separately.
 */
#include "engine/storage/writable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFileNameBytes = 255;

// A refused name may hold anything; the log gets a printable, bounded copy.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text.substr(0, 80))
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    if (text.size() > 80)
        out += "...";
    return out;
}

void syncDirectory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // makes the rename itself durable; a failure here leaves the file complete anyway
    ::close(fd);
}

}  // namespace

bool isPlainFileName(const std::string& fileName) {
    if (fileName.empty() || fileName.size() > kMaxFileNameBytes)
        return false;
    if (fileName == "." || fileName == "..")
        return false;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, fall
    // below 0x20 and be refused, and UTF-8 names with them.
    for (unsigned char c : fileName) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

std::string writablePathFor(const std::string& fileName) {
    if (!isPlainFileName(fileName)) {
        log("storage: refused the file name \"%s\" for the writable directory", printable(fileName).c_str());
        return {};
    }
    // Joined without a separator, so writablePath() has to end in one.
    return Files::instance().writablePath() + fileName;
}

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::fail(const char* what) {
    // Reads errno, so it has to be called right after the failing call, before another call can
    // change it.
    log("storage: cannot write %s: %s (%s)", path_.c_str(), what, std::strerror(errno));
    failed_ = true;
}

bool AtomicFileWriter::begin() {
    discard();
    failed_ = false;
    fs::path target(path_);
    if (path_.empty() || !target.has_filename()) {
        log("storage: cannot write \"%s\": not a file path", printable(path_).c_str());
        failed_ = true;
        return false;
    }
    fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // For "pics/a.png" the pattern is "pics/.a.png.part-XXXXXX". It stays in the target's folder
    // because rename cannot cross file systems. mkostemp overwrites the X's in place, so the name
    // is kept only after success.
    std::string pattern = (directory / ("." + target.filename().string() + ".part-XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail("cannot create a temporary file");
        return false;
    }
    temporary_ = pattern;
    ::fchmod(fd_, 0644);  // mkostemp makes 0600; these are ordinary pictures
    return true;
}

bool AtomicFileWriter::append(const void* data, size_t size) {
    if (fd_ < 0 || failed_)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // write may take less than asked: of 10000 bytes it may take 4096, and the next round sends
    // the other 5904.
    while (size > 0) {
        ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write failed");
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    bool ok = ::fsync(fd_) == 0;
    if (!ok)
        fail("flush failed");
    // close comes first in the test, so the descriptor is closed even after a failed flush; ok
    // only prevents a second log line.
    if (::close(fd_) != 0 && ok) {
        fail("close failed");
        ok = false;
    }
    // Reset before any discard, which would otherwise close the same number twice.
    fd_ = -1;
    if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        fail("rename failed");
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    temporary_.clear();
    fs::path target(path_);
    syncDirectory(target.has_parent_path() ? target.parent_path().string() : ".");
    return true;
}

void AtomicFileWriter::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    AtomicFileWriter writer(path);
    return writer.begin() && writer.append(data, size) && writer.commit();
}

}  // namespace engine
