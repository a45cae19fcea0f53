/*
 * Runs a real nginx as a child process of the test and tears it down again. The constructor
 * resolves the served folder, picks a work folder and calls Start with a newly probed port, up to
 * five times. Start writes the config, forks, execs nginx and polls until the child is ready or
 * gone. Once the child has been reaped, pid_ goes back to -1, which turns a later Stop into a
 * no-op. The log readers open files in the work folder, so they work only while that folder
 * exists.
 */
#include "tests/support/nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace reef::test {

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, so a log that nginx has not created yet is
// simply empty.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A loopback port that was free a moment ago.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The order matters: the fd test keeps bind away from a failed socket, and getsockname must
    // follow bind because sin_port is 0 and the kernel picks the port there.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool NginxServer::Available() {
    return ::access(kBinary, X_OK) == 0;
}

std::string NginxServer::MissingReason() {
    return std::string("nginx is not installed (") + kBinary +
           " is missing; scripts/bootstrap installs nginx-light)";
}

NginxServer::NginxServer(fs::path root, NginxOptions options) : options_(std::move(options)) {
    if (!Available()) throw std::runtime_error(MissingReason());
    std::error_code ec;
    // The config needs an absolute path, since nginx would resolve a relative root against its -p
    // prefix. A missing folder sets ec and ends in the message below.
    root_ = fs::canonical(root, ec);
    if (ec || !fs::is_directory(root_))
        throw std::runtime_error("nginx: '" + root.string() + "' is not a folder to serve");
    workDir_ = options_.workDir;
    if (workDir_.empty()) {
        fs::path base = fs::temp_directory_path();
        if (const char* t = std::getenv("REEF_TEST_TMP"); t && *t) base = t;
        // The pid separates test processes, the counter separates servers within one process, and
        // the random number avoids a folder left behind by an earlier process with the same pid.
        static std::atomic<int> counter{0};
        workDir_ = base / ("nginx-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                           "-" + std::to_string(std::random_device{}()));
        // Only a generated folder is deleted later; one passed in by the caller stays, logs
        // included.
        ownWorkDir_ = true;
    }
    workDir_ = fs::absolute(workDir_);
    // nginx creates its log files and the last level of its temp paths, but not the parents, so
    // both must exist before it starts.
    fs::create_directories(workDir_ / "logs");
    fs::create_directories(workDir_ / "temp");

    std::string failure;
    // Each attempt probes another port and rewrites the config. A failure other than a taken port
    // would only repeat, so it ends the loop.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Start(FreePort(), failure)) return;
        // Another process may have taken the port between the probe and nginx's bind.
        if (failure.find("Address already in use") == std::string::npos) break;
    }
    // The destructor does not run when a constructor throws, so the folder is removed here. The
    // failure text already holds the logs.
    if (ownWorkDir_) fs::remove_all(workDir_, ec);
    throw std::runtime_error("nginx did not start: " + failure);
}

NginxServer::~NginxServer() {
    // nginx must be gone before its folder is removed, or it could still be writing there.
    Stop();
    if (ownWorkDir_) {
        std::error_code ec;
        fs::remove_all(workDir_, ec);
    }
}

std::string NginxServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::filesystem::path NginxServer::AccessLogPath() const {
    return workDir_ / "logs" / "access.log";
}

std::string NginxServer::accessLog() const {
    // nginx logs a request after its client may already have the whole answer: read until
    // the log stops growing.
    std::string log = Slurp(AccessLogPath());
    // Two equal reads 25 ms apart end the wait, and 40 rounds cap it at about one second. A log
    // that is still empty after the first pause is returned empty.
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::string again = Slurp(AccessLogPath());
        if (again == log) break;
        log = std::move(again);
    }
    return log;
}

std::string NginxServer::errorLog() const {
    return Slurp(workDir_ / "logs" / "error.log");
}

// Makes one attempt on the given port. The failure text is set only when it returns false.
bool NginxServer::Start(int port, std::string& failure) {
    const fs::path conf = workDir_ / "nginx.conf";
    const fs::path pidFile = workDir_ / "nginx.pid";
    const fs::path errorLogPath = workDir_ / "logs" / "error.log";
    const fs::path temp = workDir_ / "temp";
    // A pid file left by an earlier run in this folder would pass the readiness check below too
    // early.
    fs::remove(pidFile);
    {
        std::ofstream out(conf, std::ios::trunc);
        // As root nginx would switch its workers to "nobody", who may not read the test's
        // folders: keep them as the test's own user.
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwuid(::geteuid());
            const group* gr = ::getgrgid(::getegid());
            if (pw && gr) out << "user " << pw->pw_name << " " << gr->gr_name << ";\n";
        }
        out << "worker_processes 1;\n"
            << "pid " << pidFile.string() << ";\n"
            << "error_log " << errorLogPath.string() << " warn;\n"
            << "events { worker_connections 64; }\n"
            << "http {\n"
            << "    log_format reef '$request_method $request_uri $status $body_bytes_sent "
               "$http_range';\n"
            << "    access_log " << AccessLogPath().string() << " reef;\n"
            << "    client_body_temp_path " << (temp / "body").string() << ";\n"
            << "    proxy_temp_path " << (temp / "proxy").string() << ";\n"
            << "    fastcgi_temp_path " << (temp / "fastcgi").string() << ";\n"
            << "    uwsgi_temp_path " << (temp / "uwsgi").string() << ";\n"
            << "    scgi_temp_path " << (temp / "scgi").string() << ";\n"
            << "    default_type application/octet-stream;\n"
            << "    server {\n"
            << "        listen 127.0.0.1:" << port << ";\n"
            << "        root " << root_.string() << ";\n";
        // nginx rejects limit_rate without a value, so an empty option leaves the directive out.
        if (!options_.limitRate.empty())
            out << "        limit_rate " << options_.limitRate << ";\n";
        out << "    }\n}\n";
    }

    // Everything the child needs is prepared before fork: after it only exec-safe calls.
    const std::string prefix = workDir_.string() + "/", confText = conf.string(),
                      errText = errorLogPath.string(),
                      stderrText = (workDir_ / "logs" / "stderr.log").string();
    // These pointers borrow from the strings above, which must live until execv. With "daemon
    // off;" the nginx master stays our direct child, so pid_ is the process to signal and reap.
    // The -e option sends messages from before the config is read to the same error log.
    std::vector<const char*> argv{"nginx",          "-p",   prefix.c_str(),  "-c",
                                  confText.c_str(), "-e",   errText.c_str(), "-g",
                                  "daemon off;",    nullptr};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (::getppid() != parent) ::_exit(127);
        const int out = ::open(stderrText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execv(kBinary, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    pid_ = pid;
    port_ = port;

    // Ready once the pid file is written (after the listening socket is bound) and the port
    // accepts; an exit on the way is a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // With WNOHANG a running child gives 0. A match means it has exited and is reaped, so pid_
        // must be cleared before the number can be reused.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A death by signal is reported as -1. The constructor searches this text for the
            // taken-port message, so the logs have to be part of it.
            failure = "exit status " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n" +
                      Slurp(workDir_ / "logs" / "stderr.log") + errorLog();
            return false;
        }
        // The port alone proves little, as another process that took it would accept too; the pid
        // file ties the answer to this nginx.
        if (fs::exists(pidFile) && Accepts(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    failure = "it did not accept connections on port " + std::to_string(port) + "\n" + errorLog();
    return false;
}

void NginxServer::Stop() {
    // Besides skipping a stopped server, this keeps -1 away from kill, where it means every
    // process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);  // fast shutdown: the master stops its worker and exits
    int status = 0;
    // Allows about five seconds (500 times 10 ms) for a normal exit before SIGKILL; the blocking
    // waitpid after that leaves no zombie.
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace reef::test
