/*
 * Receives a body piece by piece, buffers it, and checks the MD5 of each package in it as the
 * bytes come in. Take copies a piece into the buffer, then hashes it on the spot or, with a limit
 * set, leaves it to a single pool job that chases the written length. CompleteContent marks the
 * end, and whichever finishes last, it or the job, runs Settle. mu_ guards the hand-over between
 * the two, and Data and digestsMatch give nothing until settled_ is set under it.
 */
#include "download/http_download_handler.h"

#include <openssl/evp.h>

#include "crypto/digest.h"
#include "engine/core/loop.h"
#include "engine/io/thread_pool.h"
#include "install/md5_hex.h"

namespace reef::Tormik {

struct HttpDownloadHandler::Md5State {
    Md5State() : ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {}
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx;
    bool ok = false;  // a digest is under way
};

HttpDownloadHandler::HttpDownloadHandler() = default;
HttpDownloadHandler::~HttpDownloadHandler() = default;

std::shared_ptr<IoReceiver> HttpDownloadHandler::ioReceiver() const {
    auto self = std::const_pointer_cast<HttpDownloadHandler>(weak_from_this().lock());
    return self;
}

void HttpDownloadHandler::SetLimit(std::size_t bytes) {
    limit_ = bytes;
    writer_.ReserveExactly(bytes);
}

void HttpDownloadHandler::SetDigests(std::vector<std::size_t> lengths,
                                     std::vector<std::string> md5s) {
    lengths_ = std::move(lengths);
    md5s_ = std::move(md5s);
    if (md5s_.empty()) return;
    md5_ = std::make_unique<Md5State>();
    package_ = 0;
    packageLeft_ = lengths_.empty() ? 0 : lengths_[0];
    md5_->ok = md5_->ctx && EVP_DigestInit_ex(md5_->ctx.get(), EVP_md5(), nullptr) == 1;
    // Empty packages end before any byte arrives.
    if (!lengths_.empty())
        while (package_ < lengths_.size() && packageLeft_ == 0) EndPackage();
}

bool HttpDownloadHandler::Take(const char* data, std::size_t length) {
    if (length == 0) return true;
    // The subtraction cannot wrap, since received_ stays within the limit. With a limit of 100 and
    // 60 bytes in, a piece of 50 exceeds the 40 left and is refused whole, so none of it reaches
    // the buffer.
    if (limit_ && length > *limit_ - received_) {
        overrun_ = true;
        return false;
    }
    received_ += length;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    writer_.Write(bytes, 0, length);  // with a limit the buffer does not move
    if (!md5_) return true;
    if (!limit_) {  // the buffer may move: hash here
        Hash(bytes, length);
        return true;
    }
    bool queue = false;
    {
        std::lock_guard lock(mu_);
        written_ = received_;
        // Queues a job just when none is queued or running, so one job at a time owns hashed_ and
        // the digest state.
        queue = !std::exchange(hashing_, true);
    }
    // The job's own shared_ptr keeps the handler alive if the request drops it midway.
    if (queue &&
        !ThreadPool::QueueUserWorkItem([self = shared_from_this()] { self->HashWritten(); }))
        HashWritten();  // the pool is closing
    return true;
}

void HttpDownloadHandler::HashWritten() {
    for (;;) {
        std::size_t end = 0;
        {
            std::lock_guard lock(mu_);
            end = written_;
            // Caught up: hashing_ is cleared under the same lock that reads written_ and ended_,
            // so a later Take queues a new job and a later CompleteContent settles by itself.
            if (end == hashed_) {
                hashing_ = false;
                if (!ended_ || settled_) return;
            }
        }
        if (end == hashed_) break;  // the body ended while this job ran: settle it here
        Hash(writer_.Peek() + hashed_, end - hashed_);
        hashed_ = end;
    }
    Settle();
    Loop::Wake();
}

void HttpDownloadHandler::Hash(const std::uint8_t* data, std::size_t length) {
    if (lengths_.empty()) {  // the whole body is one package
        if (md5_->ok) md5_->ok = EVP_DigestUpdate(md5_->ctx.get(), data, length) == 1;
        return;
    }
    // With lengths {3, 0, 4} and a piece of 5 bytes, 3 finish the first package, the empty second
    // ends at once, and 2 go to the third, leaving packageLeft_ at 2. Bytes past the last package
    // are not hashed.
    while (length > 0 && package_ < lengths_.size()) {
        const std::size_t n = std::min(length, packageLeft_);
        if (md5_->ok) md5_->ok = EVP_DigestUpdate(md5_->ctx.get(), data, n) == 1;
        data += n;
        length -= n;
        packageLeft_ -= n;
        while (package_ < lengths_.size() && packageLeft_ == 0) EndPackage();
    }
}

// Compares the finished package's digest and starts the next package's.
void HttpDownloadHandler::EndPackage() {
    Md5Digest digest{};
    unsigned size = 0;
    const bool done = md5_->ok && EVP_DigestFinal_ex(md5_->ctx.get(), digest.data(), &size) == 1 &&
                      size == digest.size();
    const std::string& want = package_ < md5s_.size() ? md5s_[package_] : std::string();
    // An empty expected digest skips the comparison; a failed computation counts as a mismatch.
    if (!want.empty() && (!done || !SameMd5Hex(HexLower(digest), want))) allMatch_ = false;
    ++package_;
    if (lengths_.empty() || package_ >= lengths_.size()) return;
    packageLeft_ = lengths_[package_];
    // A finalised context must be initialised again before reuse. ok starts afresh too, while
    // allMatch_ keeps an earlier mismatch.
    md5_->ok = EVP_DigestInit_ex(md5_->ctx.get(), EVP_md5(), nullptr) == 1;
}

void HttpDownloadHandler::CompleteContent() {
    {
        std::lock_guard lock(mu_);
        if (ended_) return;
        ended_ = true;
        if (hashing_) return;  // the job settles it
    }
    Settle();
}

bool HttpDownloadHandler::settled() const {
    std::lock_guard lock(mu_);
    return settled_;
}

std::shared_ptr<const Bytes> HttpDownloadHandler::Data() const {
    return settled() ? writer_.Data() : nullptr;
}

std::optional<bool> HttpDownloadHandler::digestsMatch() const {
    return settled() ? digestsMatch_ : std::nullopt;
}

void HttpDownloadHandler::Settle() {
    writer_.WriteEnd();
    Verdict();
    // Set last and under the lock, so a thread that sees settled() true also sees the finished
    // buffer and verdict.
    std::lock_guard lock(mu_);
    settled_ = true;
}

void HttpDownloadHandler::Verdict() {
    if (!md5_) return;
    if (lengths_.empty()) {
        // One package: its digest must match, empty or not.
        Md5Digest digest{};
        unsigned size = 0;
        const bool done = md5_->ok &&
                          EVP_DigestFinal_ex(md5_->ctx.get(), digest.data(), &size) == 1 &&
                          size == digest.size();
        digestsMatch_ = done && SameMd5Hex(HexLower(digest), md5s_.front());
        return;
    }
    // A body shorter than its packages fails elsewhere; its missing packages do not match.
    digestsMatch_ = allMatch_ && package_ >= lengths_.size();
}

}  // namespace reef::Tormik
