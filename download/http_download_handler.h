// The streaming receiver of a segment request.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/file_writer_buffer.h"
#include "engine/io/web_request.h"

namespace reef::Tormik {

// Appends every piece of the body to its buffer and reports its size; the end of a successful
// body trims the buffer. With a limit (the length of the range asked for) a body that runs past
// it is refused at once: the transfer stops there (a server that ignores the range and sends the
// whole merged file costs the range's length, not the file's), and the attempt fails.
//
// Held by a shared_ptr, it takes a network body on the web I/O thread (keeping and hashing off
// the main thread); the main thread gets the sizes only. With digests set, each package's MD5 is
// computed as its bytes arrive, so the body is hashed once, while it is received. With a limit
// the buffer is sized for the whole range up front and the hashing runs on the worker pool,
// following the I/O thread (so several bodies hash at once and the I/O thread only copies); the
// body and its verdict are ready once the hashing has caught up with the end (settled()).
class HttpDownloadHandler final : public DownloadHandlerScript,
                                  public IoReceiver,
                                  public std::enable_shared_from_this<HttpDownloadHandler> {
public:
    HttpDownloadHandler();
    ~HttpDownloadHandler() override;

    // Called with the size of every non-empty piece, on the main thread.
    std::function<void(std::size_t)> onReceive;

    // Before sending.
    void SetLimit(std::size_t bytes);
    // The packages' lengths in body order and their digests (an empty digest is not checked).
    // Without lengths the whole body is one package, checked against md5s[0].
    void SetDigests(std::vector<std::size_t> lengths, std::vector<std::string> md5s);

    std::shared_ptr<IoReceiver> ioReceiver() const override;
    bool TakeOnIoThread(const char* data, std::size_t length) override {
        return Take(data, length);
    }
    void ReceiveTaken(std::size_t length) override {
        if (onReceive) onReceive(length);
    }
    bool ReceiveData(const char* data, std::size_t length) override {
        if (length == 0) return true;
        if (!Take(data, length)) return false;
        if (onReceive) onReceive(length);
        return true;
    }
    std::string refusal() const override {
        if (!overrun_) return {};
        return "the server sent more than the " + std::to_string(*limit_) +
               " bytes of the range (it ignores Range)";
    }
    bool overrun() const { return overrun_; }
    void CompleteContent() override;
    // The body has ended and its hashing is done (any thread; once true, stays true). The worker
    // that settles it wakes the frame loop.
    bool settled() const;

    // Once settled: the body; null before.
    std::shared_ptr<const Bytes> Data() const;
    // Once settled: whether every package held its digest; empty without digests.
    std::optional<bool> digestsMatch() const;

private:
    bool Take(const char* data, std::size_t length);
    void Hash(const std::uint8_t* data, std::size_t length);
    void EndPackage();
    // The worker pool's turn: hashes what has been written until it has caught up.
    void HashWritten();
    // The body's end: the buffer handed out and the verdict made. Hashing is done.
    void Settle();
    void Verdict();

    FileWriterBuffer writer_;
    std::optional<std::size_t> limit_;
    std::size_t received_ = 0;  // the thread that takes the body
    bool overrun_ = false;

    // Hashing on the worker pool (with a limit and digests).
    mutable std::mutex mu_;
    std::size_t written_ = 0;  // bytes in the buffer the workers may hash; mu_
    std::size_t hashed_ = 0;   // the hashing job only
    bool hashing_ = false;     // a job is queued or running; mu_
    bool ended_ = false;       // mu_
    bool settled_ = false;     // mu_

    struct Md5State;
    std::unique_ptr<Md5State> md5_;  // null without digests
    std::vector<std::size_t> lengths_;
    std::vector<std::string> md5s_;
    std::size_t package_ = 0;      // the package being hashed
    std::size_t packageLeft_ = 0;  // its bytes still to come
    bool allMatch_ = true;
    std::optional<bool> digestsMatch_;
};

}  // namespace reef::Tormik
