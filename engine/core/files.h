#pragma once
// Files: where assets are found and where the game may write.
//
// Asset names ("home.png", "particles/click.plist") are resolved against the search paths in order: the
// default roots first (the asset folder the host gives), then the paths appended after them, each taken
// relative to every root. The writable directory is a setting; on the desktop the host points it at
// --data-dir or the user's XDG data directory.
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Files {
  public:
    static Files& instance();

    // Default roots come first; appended search paths are looked up under each root.
    void setDefaultRoots(std::vector<std::string> roots);
    void addSearchPath(const std::string& path);  // appended after the defaults; a missing folder is fine
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    void resetSearchPaths();  // back to the defaults alone

    // The full path of an asset name, or "" when no search path holds it. Absolute paths are taken as they
    // are.
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const { return !fullPath(name).empty(); }
    std::optional<std::string> readText(const std::string& name) const;
    std::optional<std::vector<unsigned char>> readBytes(const std::string& name) const;

    // The directory the game may write to, always ending in '/'. Created on first use.
    void setWritablePath(const std::string& path);
    std::string writablePath() const;

  private:
    std::vector<std::string> roots_;
    std::vector<std::string> searchPaths_;
    std::string writable_;
};

// Reads a whole file by its real path; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace engine
