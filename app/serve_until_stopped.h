// Runs a development server until SIGINT or SIGTERM.
#pragma once
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace reef::cli {

// Starts Server(options) with the stop signals blocked (its threads inherit the mask, and this
// thread takes them with sigwait), prints the address `announce` gives, waits for a stop signal
// and stops the server. Exit status: 0, or 1 when the server does not start.
template <class Server, class Options>
int ServeUntilStopped(Options options, const std::function<void(const Server&)>& announce) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::optional<Server> server;
    try {
        server.emplace(std::move(options));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef %s\n", e.what());
        return 1;
    }
    announce(*server);
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stop, &signal);
    server->Stop();
    return 0;
}

}  // namespace reef::cli
