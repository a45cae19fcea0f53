/*
 * Moves finished packages from the main thread to a pool worker that writes them to disk. Add
 * collects items, Flush queues the batch in Shared and starts Drain unless a worker already owns
 * the queue, and Drain feeds Write until the queue is empty. Results come back as counters and
 * error texts under the Shared mutex, where Poll, Failed and savedCount read them. Both sides hold
 * Shared by shared_ptr, so a worker can outlive the saver.
 */
#include "download/package_saver.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <utility>

#include "engine/core/loop.h"
#include "engine/io/atomic_file.h"
#include "engine/io/thread_pool.h"
#include "install/arrival_checks.h"
#include "install/update_stage.h"
#include "log/log.h"

namespace reef::Download {

namespace fs = std::filesystem;

// The mutex guards everything here except folder, which is const and read by Write without the
// lock.
struct PackageSaver::Shared {
    explicit Shared(std::string f) : folder(std::move(f)) {}
    const std::string folder;
    std::mutex mutex;
    std::condition_variable written;      // pendingBytes went down
    std::deque<std::vector<Item>> queue;  // batches not started
    std::size_t pendingBytes = 0;         // queued or being written
    bool draining = false;                // a worker owns the queue
    std::size_t done = 0;                 // packages saved or failed
    std::size_t saved = 0;
    bool failed = false;
    std::vector<std::string> errors;  // not logged yet
};

PackageSaver::PackageSaver(std::string folder)
    : shared_(std::make_shared<Shared>(std::move(folder))) {}

// Hands over the last partial batch without waiting for it to be written, though Flush may still
// wait for earlier ones.
PackageSaver::~PackageSaver() {
    Flush();
}

void PackageSaver::Add(std::string name, std::shared_ptr<const Tormik::Bytes> unit,
                       std::size_t offset, std::size_t count, std::string md5) {
    batch_.push_back({std::move(name), std::move(unit), offset, count, std::move(md5)});
    ++added_;
    batchBytes_ += count;
    // Three packages of 3 MiB reach 9 MiB on the third, which passes the 8 MiB mark and sends all
    // three off.
    if (batchBytes_ >= kBatchBytes) Flush();
}

void PackageSaver::Flush() {
    if (batch_.empty()) return;
    bool start = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(batch_));
        shared_->pendingBytes += batchBytes_;
        // The exchange returns the old flag, so only a Flush that finds no active worker starts
        // one. A single Drain at a time is what keeps batches in order.
        start = !std::exchange(shared_->draining, true);
    }
    const std::size_t bytes = std::exchange(batchBytes_, 0);
    // A moved-from vector has unspecified contents, so it is cleared before the next Add uses it.
    batch_.clear();
    if (start && !ThreadPool::QueueUserWorkItem([shared = shared_] { Drain(shared); }))
        Drain(shared_);  // the process is exiting: save here
    // Past the limit, this batch waits only for those before it.
    std::unique_lock lock(shared_->mutex);
    // pendingBytes already includes this batch. With 8 MiB just queued the wait ends at 72 MiB or
    // less, that is, once the earlier batches hold at most 64 MiB.
    shared_->written.wait(lock, [&] { return shared_->pendingBytes <= kMaxPendingBytes + bytes; });
}

void PackageSaver::Drain(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        // Every batch queued by now is written and synced together: a disk whose syncs lag
        // behind the network gets fewer of them, not a growing queue.
        std::vector<Item> batch;
        {
            std::lock_guard lock(shared->mutex);
            // The empty check and the reset of draining share one lock. Otherwise a Flush in
            // between would see a worker still active, start none, and leave its batch stranded.
            if (shared->queue.empty()) {
                shared->draining = false;
                return;
            }
            batch = std::move(shared->queue.front());
            shared->queue.pop_front();
            for (; !shared->queue.empty(); shared->queue.pop_front())
                std::move(shared->queue.front().begin(), shared->queue.front().end(),
                          std::back_inserter(batch));
        }
        // Runs without the lock, so the main thread can queue more batches during slow disk work.
        Write(*shared, batch);
    }
}

void PackageSaver::Write(Shared& shared, std::vector<Item>& batch) {
    std::vector<std::string> errors;
    std::size_t written = 0, bytes = 0;
    for (Item& item : batch) {
        // Failed items count too, because Flush added their bytes to pendingBytes and the same sum
        // must come off again.
        bytes += item.count;
        const fs::path path = shared.folder + item.name;
        try {
            if (path.has_parent_path()) fs::create_directories(path.parent_path());
            AtomicFile file(path, AtomicFile::Sync::Later);
            file.Write(item.unit->data() + item.offset, item.count);
            file.Commit();
            ++written;
            Version::UpdateStage::Reach("download");
        } catch (const std::exception& e) {
            errors.push_back(std::string("写入失败2:") + e.what());
            // An empty name marks the item as failed for the counting loop below.
            item.name.clear();
        }
        // Drops the reference now, so a unit can be freed after its last package instead of at the
        // end of the batch.
        item.unit.reset();
    }
    bool synced = true;
    if (written) try {
            SyncFileSystem(shared.folder);
        } catch (const std::exception& e) {
            errors.push_back(std::string("写入失败2:") + e.what());
            // Without the sync no package of the batch counts: ten written files then add 10 to
            // done, 0 to saved, and set failed.
            synced = false;
        }
    std::size_t saved = 0;
    if (synced)
        for (const Item& item : batch) {
            if (item.name.empty()) continue;
            ++saved;
            if (!item.md5.empty()) ArrivalChecks::Record(shared.folder + item.name, item.md5);
        }
    {
        std::lock_guard lock(shared.mutex);
        shared.pendingBytes -= bytes;
        // done includes failures, otherwise Poll would never report idle after one.
        shared.done += batch.size();
        shared.saved += saved;
        if (saved != batch.size()) shared.failed = true;
        for (auto& e : errors) shared.errors.push_back(std::move(e));
    }
    shared.written.notify_all();
    Loop::Wake();  // a run waiting for its saves ends without waiting for a frame
}

bool PackageSaver::Poll() {
    std::vector<std::string> errors;
    bool idle = false;
    {
        std::lock_guard lock(shared_->mutex);
        // Takes the texts out under the lock, so each is logged once and the logging happens after
        // the lock is released.
        errors.swap(shared_->errors);
        idle = batch_.empty() && shared_->done == added_;
    }
    for (const std::string& e : errors) LOG::Error(e);
    return idle;
}

bool PackageSaver::Failed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->failed;
}

std::size_t PackageSaver::savedCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->saved;
}

}  // namespace reef::Download
