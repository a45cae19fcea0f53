#include "app/serve_update_command.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/serve_until_stopped.h"
#include "update/dev_update_server.h"

namespace reef {

namespace {

constexpr const char* kHelp =
    "usage: reef serve-update --root DIR [--port N] [--quiet]\n"
    "\n"
    "A development server for a tree made by 'reef publish'. It listens on 127.0.0.1 only,\n"
    "prints \"listening on http://127.0.0.1:PORT/\" as its first line on stdout (point the\n"
    "client's hot-resource address there) and runs until SIGINT (Ctrl-C) or SIGTERM. It logs\n"
    "one line per request on stderr.\n"
    "\n"
    "It serves the files below DIR with GET and HEAD, HTTP/1.1 keep-alive, and single byte\n"
    "ranges as clients read res_bundle_data.dat: \"Range: bytes=a-b\", \"bytes=a-\" and\n"
    "\"bytes=-n\" get 206 with Content-Range; a range that starts past the end gets 416 with\n"
    "\"Content-Range: bytes */SIZE\"; a header with several ranges, another unit or bad syntax\n"
    "is ignored (200 and the whole file). Queries (\"?t=...\") are ignored. Paths stay inside\n"
    "DIR: \"..\" segments and files whose real path lies outside DIR (through symbolic links)\n"
    "get 403; names starting with '.' and folders get 404. It is written on standalone asio\n"
    "and needs no other server; in production serve the tree from nginx, a CDN or an object\n"
    "store instead (see 'reef publish --help').\n"
    "\n"
    "options:\n"
    "  --root DIR    the tree to serve\n"
    "  --port N      the port to listen on, 0 to 65535 (default 0: a free port, printed)\n"
    "  --quiet       no request log on stderr\n"
    "  -h, --help    show this text\n"
    "\n"
    "exit status: 0 after a signal, 1 when DIR or the port cannot be used, 2 for a usage\n"
    "error.\n";

}  // namespace

int ServeUpdateCommand(cli::Args& args) {
    if (args.Help()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    DevUpdateServerOptions options;
    auto root = args.Value("--root");
    options.port = int(args.Integer("--port", 0, 65535).value_or(0));
    const bool quiet = args.Flag("--quiet");
    if (auto rest = args.Rest(); !rest.empty())
        throw cli::UsageError{"unexpected argument " + rest[0]};
    if (!root) throw cli::UsageError{"serve-update wants --root DIR"};
    options.root = *root;
    if (!quiet)
        options.log = [](const std::string& line) {
            std::fprintf(stderr, "serve-update: %s\n", line.c_str());
        };
    // The version-check endpoint joins options.routes here once it exists.

    return cli::ServeUntilStopped<DevUpdateServer>(
        std::move(options), [](const DevUpdateServer& server) {
            std::printf("listening on http://%s:%d/\n", DevUpdateServer::kHost, server.port());
        });
}

}  // namespace reef
