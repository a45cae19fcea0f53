// Files written whole or not at all.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace reef {

// Writes a file through a temporary one in the same folder (".<name>.tmp-<pid>-<n>"): the bytes
// go to the temporary file, which Commit() flushes, syncs and renames over the target (then it
// syncs the folder). Until Commit() succeeds an existing target is untouched; on any failure,
// and when the writer is dropped without a commit, the temporary file is removed.
// Every failure throws reef::Error naming the target and the cause.
class AtomicFile {
public:
    // Later: Commit() renames without syncing; the caller makes a batch of such files durable
    // with SyncFiles before it relies on them (one journal commit covers most of the batch).
    enum class Sync { Now, Later };
    explicit AtomicFile(std::filesystem::path target, Sync sync = Sync::Now);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void Commit();

    const std::filesystem::path& target() const { return target_; }
    std::size_t written() const { return written_; }

private:
    [[noreturn]] void Fail(const std::string& cause);
    void Discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::size_t written_ = 0;
    bool committed_ = false;
    Sync sync_;
};

// Makes the renames done in the folder durable (fsync of the folder); a folder that cannot be
// opened for it (some file systems) is left as it is.
void SyncFolder(const std::filesystem::path& folder);

// Makes written files and their names durable: syncs each file, then each of their folders.
// Throws reef::Error when the data cannot be written (a full disk found at write-back, an I/O
// error).
void SyncFiles(const std::vector<std::filesystem::path>& files);

// Makes everything written to the file system that holds `folder` durable, in one call
// (syncfs): one sync for a whole batch of files. Throws reef::Error when the folder cannot be
// opened or the write-back failed (a full disk found late, an I/O error).
void SyncFileSystem(const std::filesystem::path& folder);

// The whole file in one call (creates missing parent folders).
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace reef
