/*
 * Takes a connection from host name to queued messages on one I/O thread, while closes and
 * synchronous sends can come from other threads. Connect posts Resolve, which opens a socket for
 * ConnectNext; OnConnect tries the next address or starts receiving, and OnRead cuts, deciphers
 * and queues chunks until the queue is full or the attempt ends. Posted and completed steps
 * compare generations under m_locker before they touch the connection. Where both locks are
 * needed, m_locker comes first and the queue's lock second.
 */
#include "net/socket_link.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "engine/base/error.h"
#include "log/log.h"
#include "net/byte_buffer.h"
#include "net/network_manager.h"

namespace reef {

namespace {

// OnRead counts rounds from 0 and reads directly while the round is below this, so one completion
// handles at most 17 chunks. Then io_ can run posted writes and wake-ups.
constexpr int kReadsInARow = 16;

std::string ErrnoText(int e) {
    return std::error_code(e, std::system_category()).message();
}

std::string LocalDateTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Writes all of `data`, waiting for room in the socket's send buffer at most `timeout` in
// total. Returns the failure, or an empty text.
std::string SendAll(int fd, std::string_view data, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so a slow peer can't stretch the wait: with 500 ms allowed and 200 ms gone, the
    // next poll waits at most 300 ms.
    const auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE.
        // MSG_DONTWAIT makes a full send buffer return at once in any socket mode, leaving the
        // wait to the deadline.
        const ssize_t r =
            ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            done += std::size_t(r);
            continue;
        }
        const int e = errno;
        if (r < 0 && e == EINTR) continue;
        if (r < 0 && (e == EAGAIN || e == EWOULDBLOCK)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return "the send timed out after " + std::to_string(timeout.count()) + " ms (" +
                       std::to_string(done) + " of " + std::to_string(data.size()) +
                       " bytes written)";
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, int(left.count())) < 0 && errno != EINTR) return ErrnoText(errno);
            continue;
        }
        // A send that returns 0 sets no errno, so it is reported as EPIPE.
        return ErrnoText(r < 0 ? e : EPIPE);
    }
    return {};
}

bool IsUnresolved(const asio::error_code& ec) {
    return ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again ||
           ec == asio::error::no_data;
}

}  // namespace

// The buffer has at least 1 byte: a receive into an empty one completes with 0 bytes, which OnRead
// takes for the server closing.
SocketLink::SocketLink(Options options, std::size_t recvSize)
    : options_(options),
      work_(asio::make_work_guard(io_)),
      byteBuffer(std::make_shared<std::vector<char>>(std::max<std::size_t>(recvSize, 1))),
      memStream(options.decoderAtStart ? std::make_shared<FrameDecoder>() : nullptr),
      thread_([this] {
          for (;;) {
              try {
                  io_.run();
                  return;
              } catch (...) {  // handlers catch their own; keep serving
                  LOG::Error("socket I/O thread: " + ExceptionText(std::current_exception()));
              }
          }
      }) {}

SocketLink::~SocketLink() {
    NetworkManager::CancelWait(this);
    Close();
    // Cancelled operations complete (as stale ones) and the thread runs out of work.
    work_.reset();
    // Handlers capture this as a plain pointer, so the members must outlive the thread. The join
    // also waits for a host lookup in progress.
    thread_.join();
}

void SocketLink::Connect(std::string host, std::int32_t port) {
    std::string closeError;
    std::uint64_t gen;
    {
        std::lock_guard lock(m_locker);
        // If gen_ was 4, it becomes 5 and Resolve is given 5. A Close or another Connect before
        // the lookup makes it 6, and Resolve then returns without posting an event.
        closeError = CloseLocked();
        gen = gen_;
    }
    LogCloseError(closeError);
    asio::post(io_, [this, host = std::move(host), port, gen] { Resolve(host, port, gen); });
}

// The lookup blocks, so it runs without m_locker to keep Close and the state queries responsive;
// hence one generation check before it and one after.
void SocketLink::Resolve(const std::string& host, std::int32_t port, std::uint64_t gen) {
    {
        std::lock_guard lock(m_locker);
        if (gen != gen_) return;  // closed before the lookup began
    }
    bool unresolved = false;
    std::string failure;
    auto endpoints = std::make_shared<std::vector<tcp::endpoint>>();
    try {
        if (port < 0 || port > 65535)
            throw Error("the port " + std::to_string(port) + " is out of range");
        // An empty name would otherwise resolve to the local host.
        if (host.empty()) {
            unresolved = true;
            failure = "no host name";
        } else {
            tcp::resolver resolver(io_);
            asio::error_code ec;
            auto results =
                resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
            if (IsUnresolved(ec) || (!ec && results.empty())) {
                unresolved = true;
                failure = ec ? ec.message() : "no address";
            } else if (ec) {
                throw asio::system_error(ec, "resolve");
            } else {
                // A socket of the first address's family; the connect tries that family's
                // addresses in turn.
                const auto family = results.begin()->endpoint().protocol();
                // Addresses A (IPv6), B (IPv4), C (IPv6) give the list A, C. The first result
                // matches itself, so front() below has an element.
                for (const auto& r : results)
                    if (r.endpoint().protocol() == family) endpoints->push_back(r.endpoint());
            }
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }

    std::string closeError;
    {
        std::lock_guard lock(m_locker);
        if (gen != gen_) return;  // closed or reconnected during the lookup
        if (failure.empty()) {
            try {
                auto socket = std::make_shared<tcp::socket>(io_);
                socket->open(endpoints->front().protocol());
                m_socket = socket;
                ConnectNext(gen, socket, endpoints, 0);
                return;
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        closeError = CloseLocked();
        NetworkManager::AddEvent(Protocal::Exception, nullptr);
    }
    if (!options_.reportHostInvalid)
        LOG::Error("OnConnect asr" + failure);
    else if (unresolved)
        LOG::Error("host invalid");
    else
        LOG::Error("ConnectServer" + failure);
    LogCloseError(closeError);
}

// Both callers hold m_locker, which OnConnect locks too; asio doesn't run the handler inside
// async_connect, so this can't deadlock. The handler's shared pointers keep socket and list alive.
void SocketLink::ConnectNext(std::uint64_t gen, SocketPtr socket,
                             std::shared_ptr<std::vector<tcp::endpoint>> endpoints,
                             std::size_t index) {
    const tcp::endpoint target = (*endpoints)[index];
    socket->async_connect(target,
                          [this, gen, socket, endpoints, index](const asio::error_code& ec) {
                              OnConnect(gen, socket, endpoints, index, ec);
                          });
}

void SocketLink::OnConnect(std::uint64_t gen, SocketPtr socket,
                           std::shared_ptr<std::vector<tcp::endpoint>> endpoints, std::size_t index,
                           const asio::error_code& ec) {
    std::string failure, closeError;
    {
        std::lock_guard lock(m_locker);
        if (gen != gen_) return;  // closed meanwhile (the connect was cancelled)
        try {
            // The same socket object is reopened under the same generation, so the whole list is
            // one attempt. With three addresses, failures at index 0 and 1 move on; one at index 2
            // throws and posts a single 102.
            if (ec && index + 1 < endpoints->size()) {
                asio::error_code ignored;
                socket->close(ignored);
                socket->open((*endpoints)[index + 1].protocol());
                ConnectNext(gen, socket, endpoints, index + 1);
                return;
            }
            if (ec) throw asio::system_error(ec);
            if (options_.noDelay) socket->set_option(tcp::no_delay(true));
            socket->non_blocking(true);  // for the reads in a row in OnRead
            // A new connection starts a new stream: nothing of an earlier one is kept.
            if (memStream) memStream->Reset();
            received_ = 0;
            pending_ = 0;
            // Started before 101 is posted, so a failure to start posts 102 alone. Messages still
            // come after the 101, because OnRead runs on this thread and must wait for this
            // handler to return.
            StartReceiveLocked(gen, socket);
            connected_ = true;
            NetworkManager::AddEvent(Protocal::Connect, nullptr);
        } catch (const std::exception& e) {
            failure = e.what();
            closeError = CloseLocked();
            NetworkManager::AddEvent(Protocal::Exception, nullptr);
        }
    }
    if (failure.empty())
        LOG::Log("connected");
    else
        LOG::Error("OnConnect asr" + failure);
    LogCloseError(closeError);
}

void SocketLink::StartReceiveLocked(std::uint64_t gen, const SocketPtr& socket) {
    Buffer buffer = byteBuffer;
    const std::size_t room = NetworkManager::ReceiveRoom(buffer->size(), pending_, this);
    // A wake-up may arrive before this line, but Resume needs m_locker, which is held here, so it
    // finds the flag already set.
    waiting_ = room == 0;
    if (waiting_) return;
    socket->async_receive(asio::buffer(buffer->data(), room),
                          [this, gen, socket, buffer](const asio::error_code& ec, std::size_t n) {
                              OnRead(gen, socket, buffer, ec, n);
                          });
}

// The caller holds the queue lock, while OnRead and Disconnect take that lock with m_locker held.
// Locking m_locker here could therefore deadlock, so the work is posted.
void SocketLink::Wake() {
    asio::post(io_, [this] { Resume(); });
}

void SocketLink::Resume() {
    std::uint64_t gen;
    std::string failure;
    {
        std::lock_guard lock(m_locker);
        if (!waiting_ || !m_socket) return;  // the attempt ended meanwhile
        gen = gen_;
        try {
            StartReceiveLocked(gen, m_socket);
            return;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    LOG::Warn("OnRead ex = " + failure);
    Disconnect(gen, DisType::Exception, failure);
}

void SocketLink::OnRead(std::uint64_t gen, const SocketPtr& socket, Buffer buffer,
                        asio::error_code ec, std::size_t n) {
    std::shared_ptr<FrameDecoder> decoder;
    std::shared_ptr<const EncryptFun> decrypt;
    {
        std::lock_guard lock(m_locker);
        if (gen != gen_) return;  // closed locally: nothing more from this connection
        decoder = memStream;
        decrypt = decryptFun;
    }
    // Data that is already there is read at once, a bounded number of chunks in a row, before
    // waiting for the next completion.
    for (int round = 0;; ++round) {
        if (ec == asio::error::eof || (!ec && n < 1)) {
            LOG::Error("SocketClient OnRead bytesRead < 1");
            Disconnect(gen, DisType::Disconnect, "bytesRead < 1");
            return;
        }
        if (ec) {
            LOG::Warn("OnRead ex = " + ec.message());
            Disconnect(gen, DisType::Exception, ec.message());
            return;
        }

        // Cut and decipher outside the lock; the decoder is used by this thread only.
        std::string failure;
        std::shared_ptr<MessageBatch> batch;
        try {
            if (!decoder) throw Error("no receive buffers (OnInit was not called)");
            cuts_.clear();
            if (auto block = decoder->Feed(buffer->data(), n, cuts_)) {
                // The chunk's buffers are allocated together and (without a deciphering hook)
                // borrow the chunk's bytes: queueing a message costs no allocation of its own.
                batch = std::make_shared<MessageBatch>();
                // With a hook the buffers are built from its results; without one they point into
                // the block, so the batch must hold it.
                const bool borrow = !(decrypt && *decrypt);
                if (borrow) batch->block = block;
                batch->buffers.reserve(cuts_.size());
                const std::string_view bytes(*block);
                for (const auto& c : cuts_) {
                    // Payloads of 10 and 30 bytes count as 12 + 32 = 44, with 2 bytes of length
                    // prefix each.
                    batch->wireBytes += 2 + c.size;
                    const auto payload = bytes.substr(c.offset, c.size);
                    if (borrow)
                        batch->buffers.emplace_back(ByteBuffer::Borrow{}, payload);
                    else
                        batch->buffers.emplace_back((*decrypt)(payload));
                }
            }
        } catch (const std::exception& e) {
            failure = e.what();  // the messages before the failing one are still delivered
        }
        {
            std::lock_guard lock(m_locker);
            // A close during the cutting drops this chunk. Since queueing shares this lock hold,
            // no message of the connection is added after a local Close has returned.
            if (gen != gen_) return;
            if (batch) NetworkManager::AddMessages(std::move(batch));
            received_ += n;
            pending_ = decoder ? decoder->buffered() : 0;
            if (failure.empty()) {
                try {
                    decoder = memStream;
                    decrypt = decryptFun;
                    buffer = byteBuffer;
                    if (round < kReadsInARow) {
                        // No waiter is passed: without room, StartReceiveLocked below asks again
                        // and registers this link.
                        const std::size_t room =
                            NetworkManager::ReceiveRoom(buffer->size(), pending_, nullptr);
                        if (room > 0) {
                            n = socket->receive(asio::buffer(buffer->data(), room), 0, ec);
                            // would_block means nothing more has arrived, so an asynchronous
                            // receive takes over. Data, end of stream and other errors go back to
                            // the top to be judged there.
                            if (ec != asio::error::would_block) continue;
                        }
                    }
                    StartReceiveLocked(gen, socket);
                    return;
                } catch (const std::exception& e) {
                    failure = e.what();
                }
            }
        }
        LOG::Warn("OnRead ex = " + failure);
        Disconnect(gen, DisType::Exception, failure);
        return;
    }
}

// The reader and a sender can both notice one broken connection. The first moves the generation on
// and posts the event; the second finds its number outdated and posts nothing.
bool SocketLink::Disconnect(std::uint64_t gen, DisType kind, const std::string& text) {
    std::string closeError;
    {
        std::lock_guard lock(m_locker);
        if (gen != gen_) return false;
        closeError = CloseLocked();
        NetworkManager::AddEvent(
            kind == DisType::Disconnect ? Protocal::Disconnect : Protocal::Exception, nullptr);
    }
    LOG::Warn("Time:" + LocalDateTime() + ",Connection was closed by the server:>" + text +
              " Distype:>" + DisTypeName(kind));
    LogCloseError(closeError);
    return true;
}

std::string SocketLink::CloseLocked() {
    // Counted up even without a socket, because that is what ends an attempt still in its lookup.
    ++gen_;
    connected_ = false;
    waiting_ = false;
    if (!m_socket) return {};
    asio::error_code ec;
    m_socket->shutdown(tcp::socket::shutdown_both, ec);  // fails when never connected: fine
    std::string error;
    m_socket->close(ec);
    if (ec) error = ec.message();
    m_socket.reset();  // pending completions hold the socket until they have run
    return error;
}

void SocketLink::LogCloseError(const std::string& error) {
    if (!error.empty()) LOG::Warn("NetSocket.close, exp: " + error);
}

void SocketLink::Close() {
    std::string closeError;
    {
        std::lock_guard lock(m_locker);
        closeError = CloseLocked();
    }
    LogCloseError(closeError);
}

// Disconnect locks m_locker itself, and a std::mutex can't be locked twice by one thread, so the
// lock is released first. If a new attempt starts in between, gen no longer matches and it is left
// alone.
void SocketLink::Abort(const std::string& text) {
    std::uint64_t gen;
    {
        std::lock_guard lock(m_locker);
        if (!m_socket) return;
        gen = gen_;
    }
    Disconnect(gen, DisType::Exception, text);
}

bool SocketLink::hasSocket() {
    std::lock_guard lock(m_locker);
    return m_socket != nullptr;
}

bool SocketLink::connected() {
    std::lock_guard lock(m_locker);
    return m_socket && connected_;
}

SocketLink::Sent SocketLink::WriteSync(std::string_view frame, bool requireConnected,
                                       const std::string& errorPrefix, bool causeAsText) {
    std::string error;
    std::uint64_t gen;
    {
        std::lock_guard lock(m_locker);
        if (!m_socket || (requireConnected && !connected_)) return Sent::NoSocket;
        gen = gen_;
        // Holding the lock for the whole write keeps frames of different threads from mixing. In
        // exchange, OnRead and other callers may wait up to sendTimeout.
        error = SendAll(m_socket->native_handle(), frame, options_.sendTimeout);
        if (error.empty()) return Sent::Ok;
    }
    LOG::Error(errorPrefix + error);
    // Part of the frame may already be sent, and another frame after it would be misread, so the
    // connection ends.
    Disconnect(gen, DisType::Exception, causeAsText ? error : std::string());
    return Sent::Failed;
}

void SocketLink::WriteAsync(std::string frame, std::string errorPrefix) {
    asio::post(io_, [this, frame = std::move(frame), errorPrefix = std::move(errorPrefix)] {
        WriteSync(frame, true, errorPrefix, true);
    });
}

// A hang-up or error can be reported together with POLLOUT and then makes the answer false, as
// does a poll that times out with r = 0.
bool SocketLink::IsWritable(const std::string& errorPrefix) {
    std::string error;
    {
        std::lock_guard lock(m_locker);
        if (!m_socket) return false;
        pollfd p{m_socket->native_handle(), POLLOUT, 0};
        const int r = ::poll(&p, 1, 1);
        if (r >= 0)
            return r > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
        error = ErrnoText(errno);
    }
    LOG::Error(errorPrefix + error);
    return false;
}

// Replaced, not resized: a pending receive still writes into the old vector, which its handler
// keeps alive, and resizing could move that memory.
void SocketLink::SetRecvMaxSize(std::size_t size) {
    std::lock_guard lock(m_locker);
    byteBuffer = std::make_shared<std::vector<char>>(std::max<std::size_t>(size, 1));
}

// An empty function becomes a null pointer, which makes OnRead borrow the bytes. A chunk being
// deciphered keeps the old hook.
void SocketLink::SetDecrypt(EncryptFun decrypt) {
    std::lock_guard lock(m_locker);
    decryptFun = decrypt ? std::make_shared<const EncryptFun>(std::move(decrypt)) : nullptr;
}

void SocketLink::SetDecoder(bool on) {
    std::lock_guard lock(m_locker);
    memStream = on ? std::make_shared<FrameDecoder>() : nullptr;
}

}  // namespace reef
