// Downloaded packages written to their folder on the worker pool, so that saving many small
// packages never holds up a frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/file_writer_buffer.h"

namespace reef::Download {

// Packages added during a frame form one batch; Flush() hands the batch to the worker pool,
// which writes each package through a temporary file and a rename and then syncs the file
// system once for the whole batch. Batches run one after another, in order; the batches that
// queued up while one was written are written together, with one sync. A package counts
// as saved only once its batch is synced. Use from the main thread; Poll() logs the failures
// the workers met. Dropping the saver lets queued batches finish on their own. While earlier
// batches of more than kMaxPendingBytes wait to be written (a disk slower than the network),
// Flush waits for the workers: memory stays bounded.
class PackageSaver {
public:
    // `folder` ends with "/".
    explicit PackageSaver(std::string folder);
    ~PackageSaver();
    PackageSaver(const PackageSaver&) = delete;
    PackageSaver& operator=(const PackageSaver&) = delete;

    // Queues bytes [offset, offset + count) of `unit` as folder + name; the unit is shared,
    // not copied. Flushes by itself once the batch holds kBatchBytes. `md5`: the digest the
    // bytes were checked against as they arrived (empty: none); once saved, the package is
    // recorded in ArrivalChecks.
    void Add(std::string name, std::shared_ptr<const Tormik::Bytes> unit, std::size_t offset,
             std::size_t count, std::string md5 = {});
    void Flush();
    // Logs what failed since the last call. True when every package added so far is saved
    // (or failed) and nothing is queued or being written.
    bool Poll();
    // Whether a package could not be saved.
    bool Failed() const;
    std::size_t savedCount() const;

    static constexpr std::size_t kBatchBytes = 8u << 20;
    static constexpr std::size_t kMaxPendingBytes = 64u << 20;

private:
    struct Shared;
    struct Item {
        std::string name;
        std::shared_ptr<const Tormik::Bytes> unit;
        std::size_t offset = 0, count = 0;
        std::string md5;
    };
    static void Drain(const std::shared_ptr<Shared>& shared);
    static void Write(Shared& shared, std::vector<Item>& batch);

    std::shared_ptr<Shared> shared_;
    std::vector<Item> batch_;
    std::size_t batchBytes_ = 0;
    std::size_t added_ = 0;
};

}  // namespace reef::Download
