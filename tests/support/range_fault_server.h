#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/connection_threads.h"

namespace reef::test {

// A loopback HTTP/1.1 server of one file that answers "Range: bytes=a-b" with 206 over
// keep-alive connections, and misbehaves on request. Any other path gets 404. Stops and joins
// when destroyed, ending stalls.
class RangeFaultServer {
public:
    enum class Fault {
        None,
        IgnoreRange,  // 200 with the whole file
        WrongBytes,   // 206, the right length, one byte flipped
        ServerError,  // 500
        Truncate,     // 206 announcing the whole range, half of it sent, then closed
        ShortBody,    // 206 without a length, half of the range, then closed
        Reset,        // half of the range, then a TCP reset
        Stall,        // headers and half of the range, then silence until the client leaves
        EndlessOk,    // 200 without a length, then bytes without end until the client leaves
    };

    struct Served {
        std::string target;  // path and query as sent
        std::string range;   // the Range header ("" when none)
        int attempt = 0;     // 1 for the first request with this range, 2 for the next, ...
        int connection = 0;  // which connection carried it (1-based)
        Fault fault = Fault::None;
    };

    // Serves `file` at `path`.
    explicit RangeFaultServer(std::string file, std::string path = "/res_bundle_data.dat");
    ~RangeFaultServer();
    RangeFaultServer(const RangeFaultServer&) = delete;
    RangeFaultServer& operator=(const RangeFaultServer&) = delete;

    // "http://127.0.0.1:<port>/".
    std::string base() const;
    // Chooses the answer of each request (called on the server's threads); None by default.
    void SetFaults(std::function<Fault(const Served&)> plan);
    // Holds every answer until this many requests wait at once (or `seconds` passed), then
    // answers everything from then on at once.
    void HoldUntilInFlight(int count, double seconds);

    std::vector<Served> served() const;
    // How many connections carried requests.
    int connections() const;
    // The most requests that were being answered at one time.
    int maxInFlight() const;
    // Body bytes sent by EndlessOk answers so far.
    std::uint64_t endlessBytes() const;

private:
    void Serve(int fd, int connection);
    bool Answer(int fd, const Served& s, std::uint64_t first, std::uint64_t last, bool ranged);
    bool WaitClientGone(int fd);

    std::string file_;
    std::string path_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::function<Fault(const Served&)> plan_;
    std::vector<Served> served_;
    std::map<std::string, int> attempts_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    std::uint64_t endlessBytes_ = 0;
    int holdUntil_ = 0;
    double holdSeconds_ = 0;
    ConnectionThreads threads_;  // last: stopped before the state its connections use
};

}  // namespace reef::test
