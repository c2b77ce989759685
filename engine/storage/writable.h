#pragma once
// Files the game writes into its writable directory: downloaded promotion pictures ("adImage.png") and screen
// captures ("GalleryImageName.png").
//
// Names come from configuration and downloads, so they are checked: writablePathFor joins a plain file name
// onto engine::Files::instance().writablePath() and refuses anything that could land elsewhere. Whole files
// are written atomically (a temporary name in the same folder, then a rename), so a reader or a crash never
// sees half a picture: the old file stays until the new one is complete.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// True for a plain file name that stays inside one folder: not empty, not "." or "..", at most 255 bytes,
// no '/' or '\\', no NUL or other control character.
bool isPlainFileName(const std::string& fileName);

// The writable directory followed by fileName, or "" (and a log line) when fileName is not a plain file name.
std::string writablePathFor(const std::string& fileName);

// Writes a file in one piece: bytes go to a temporary file beside the target ("." + name + ".part-XXXXXX"),
// which is flushed to disk and then renamed over the target. Until commit() nothing at the target changes;
// a writer destroyed without commit() removes its temporary file. Errors are logged.
// One writer per file; who creates it keeps it (a downloader keeps one per running download).
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool begin();  // creates the temporary file; false when the folder cannot take it
    bool append(const void* data, size_t size);
    bool append(std::string_view bytes) { return append(bytes.data(), bytes.size()); }
    bool commit();   // flushes, renames onto the target; false (target untouched) on any error
    void discard();  // drops what was written

    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporary_; }

  private:
    void fail(const char* what);

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
};

// The whole file at once through an AtomicFileWriter.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
inline bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace engine
