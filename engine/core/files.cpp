/*
 * Turns asset names into real paths, reads files whole and provides the writable directory. Reads
 * by name go through fullPath() and then readWholeFile(), and a failure at either stage comes back
 * as nullopt. Lookups touch the disk each time and nothing is cached, so a change of roots or
 * search paths takes effect at the next call.
 */
#include "engine/core/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;

Files& Files::instance() {
    static Files files;
    return files;
}

void Files::setDefaultRoots(std::vector<std::string> roots) {
    roots_ = std::move(roots);
}

void Files::addSearchPath(const std::string& path) {
    searchPaths_.push_back(path);
}

void Files::resetSearchPaths() {
    searchPaths_.clear();
}

std::string Files::fullPath(const std::string& name) const {
    if (name.empty())
        return {};
    // The error_code overloads report a missing or unreadable path as false instead of throwing.
    std::error_code ec;
    if (name.front() == '/')
        return fs::is_regular_file(name, ec) ? name : std::string{};
    std::vector<std::string> roots = roots_;
    // With no roots set, names are looked up in the current directory.
    if (roots.empty())
        roots.push_back(".");
    // Every root itself first, then each appended path in the order given, under every root.
    for (const std::string& root : roots) {
        fs::path direct = fs::path(root) / name;
        if (fs::is_regular_file(direct, ec))
            return direct.string();
    }
    // With roots A and B and search path hd, x.png is tried as A/x.png, B/x.png, A/hd/x.png, then
    // B/hd/x.png. The first regular file wins, so a file directly under a root hides one of the
    // same name in a search path.
    for (const std::string& sub : searchPaths_) {
        for (const std::string& root : roots) {
            fs::path candidate = fs::path(root) / sub / name;
            if (fs::is_regular_file(candidate, ec))
                return candidate.string();
        }
    }
    return {};
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;  // a folder opens as a stream but reads nothing
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    // Inserting an empty buffer counts as a failure on the output stream, so an empty file skips
    // the copy and yields an empty string, not nullopt.
    if (in.peek() != std::ifstream::traits_type::eof())
        out << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return out.str();
}

std::optional<std::string> Files::readText(const std::string& name) const {
    std::string path = fullPath(name);
    if (path.empty())
        return std::nullopt;
    return readWholeFile(path);
}

std::optional<std::vector<unsigned char>> Files::readBytes(const std::string& name) const {
    auto text = readText(name);
    if (!text)
        return std::nullopt;
    return std::vector<unsigned char>(text->begin(), text->end());
}

void Files::setWritablePath(const std::string& path) {
    writable_ = path;
    if (!writable_.empty() && writable_.back() != '/')
        writable_ += '/';
}

std::string Files::writablePath() const {
    std::string path = writable_.empty() ? (fs::temp_directory_path() / "lullaby/").string() : writable_;
    std::error_code ec;
    // Runs on every call, so a directory deleted meanwhile is made again. An error is not reported
    // here; the path is returned regardless, and the caller notices when opening a file in it
    // fails.
    fs::create_directories(path, ec);
    return path;
}

}  // namespace engine
