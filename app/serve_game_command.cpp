/*
 * Parses the options of the development game server and hands them to ServeUntilStopped(), which
 * owns the server and waits for the stop signal. Bad arguments throw cli::UsageError before a
 * server exists. The callback passed along prints the address once the server is up.
 */
#include "app/serve_game_command.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/serve_until_stopped.h"
#include "tools/dev_game_server.h"

namespace reef {

namespace {

constexpr const char* kServeGameUsage =
    "usage: reef serve-game [--port N] [--host H] [--des-key K] [--quiet]\n"
    "\n"
    "A small game server for development and tests. It listens on H:N, prints\n"
    "\"listening on H:PORT\" as its first line on stdout, answers the test commands below on\n"
    "every connection, and runs until SIGINT or SIGTERM. It logs connections and faults on\n"
    "stderr.\n"
    "\n"
    "options:\n"
    "  --port N      the port to listen on, 0 to 65535 (default 0: a free port, printed)\n"
    "  --host H      the address to listen on (default 127.0.0.1, loopback only)\n"
    "  --des-key K   the 8-byte DES key of the session: every payload is enciphered with it\n"
    "                both ways (the client installs the same key as its session key)\n"
    "  --quiet       no connection log on stderr\n"
    "  -h, --help    show this text\n"
    "\n"
    "protocol:\n";

}  // namespace

int ServeGameCommand(cli::Args& args) {
    if (args.Help()) {
        std::printf(
            "%s%s\nexit status: 0 after a signal, 1 when the address cannot be used, 2 for "
            "a usage error.\n",
            kServeGameUsage, DevGameServer::ProtocolText());
        return 0;
    }
    DevGameServerOptions options;
    // Port 0 lets the system choose; the port really used is read back from server.port() below.
    options.port = int(args.Integer("--port", 0, 65535).value_or(0));
    if (auto host = args.Value("--host")) options.host = *host;
    if (auto key = args.Value("--des-key")) {
        // Counts bytes, not characters, because a DES key is exactly 8 bytes long.
        if (key->size() != 8) throw cli::UsageError{"--des-key wants a key of 8 bytes"};
        options.desKey = *key;
    }
    const bool quiet = args.Flag("--quiet");
    // Must follow the reads of all known options, so that what remains is an argument nobody asked
    // for.
    if (auto rest = args.Rest(); !rest.empty())
        throw cli::UsageError{"unexpected argument " + rest[0]};
    if (!quiet)
        options.log = [](const std::string& line) {
            std::fprintf(stderr, "serve-game: %s\n", line.c_str());
        };

    return cli::ServeUntilStopped<DevGameServer>(
        std::move(options), [](const DevGameServer& server) {
            const std::string& host = server.host();
            // An IPv6 address contains colons itself, so it goes in brackets to keep the port
            // apart: "::1" with port 5000 prints as [::1]:5000.
            const bool v6 = host.find(':') != std::string::npos;
            std::printf("listening on %s%s%s:%d\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
                        server.port());
        });
}

}  // namespace reef
