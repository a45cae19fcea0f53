/*
 * Sets up the development update server and its version endpoint from the command line.
 * ServeUpdateCommand() reads the options, lets GameVersion() and LoadKey() supply what a game
 * folder or the settings hold, and then starts the server through ServeUntilStopped(). The
 * endpoint's answer contains the server's own address, which is known only after the port is
 * bound, so its handler is put into a shared slot once the server listens. Options, version, key
 * and package are checked before the server starts.
 */
#include "app/serve_update_command.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/serve_until_stopped.h"
#include "core/settings.h"
#include "crypto/des_encrypt.h"
#include "engine/io/regular_file.h"
#include "tools/dev_update_server.h"
#include "tools/dev_version_endpoint.h"
#include "tools/publish.h"

namespace reef {

namespace {

constexpr const char* kServeUpdateHelp =
    "usage: reef serve-update --root DIR [--port N] [--quiet] [--game GAME_DIR]\n"
    "                         [version endpoint options]\n"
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
    "store instead (see 'reef publish --help'). Files are streamed from disk; a connection\n"
    "idle for 30 s, or whose request has not fully arrived 10 s after it began, is closed;\n"
    "out of file descriptors it pauses accepting instead of spinning.\n"
    "\n"
    "A tree published with versions (DIR/current pointing at DIR/<N>/) is served whole, and\n"
    "the version answer's hot-resource address is the base address (this server, or\n"
    "--hot-url where another server serves DIR) followed by /<N>, read at each answer:\n"
    "after a new publish new checks get the new version, while clients fetching the old one\n"
    "finish it from its own folder.\n"
    "\n"
    "options:\n"
    "  --root DIR    the tree to serve\n"
    "  --port N      the port to listen on, 0 to 65535 (default 0: a free port, printed)\n"
    "  --quiet       no request log on stderr\n"
    "  --game DIR    take the deployment key and the application version from a game\n"
    "                folder: its settings.dev.json, chosen as 'reef run --data DIR' chooses\n"
    "                (--settings, else $REEF_SETTINGS, else the game's, else the sample\n"
    "                game's), and the application version it reports (\"Version\" and\n"
    "                \"VersionFlag\" of StreamingAssets/config.txt), so that the server and\n"
    "                that game agree\n"
    "  -h, --help    show this text\n"
    "\n"
    "The version endpoint (the update server's form POST, cmd=version) answers at\n"
    "--update-path with {\"error_code\":0,\"version\":[entry]}, its addresses encrypted with\n"
    "the deployment key \"DESEncrypt.KEY\" (8 ASCII characters; never printed):\n"
    "  --update-path P   where it answers (default /reef/update; clients' UpdateUrl)\n"
    "  --hot-url URL     the address where DIR is served (default: this server); the\n"
    "                    answer hands it out, followed by /<N> when DIR has versions\n"
    "  --app-version V   the current application version (default: the client's own, so\n"
    "                    clients take the resource path; another value offers a package)\n"
    "  --force           the offered application update is forced (default: optional)\n"
    "  --download-type N the downloader clients use for optional modules: 1 segmented\n"
    "                    ranges of the merged file, 2 one request per package, 3 each\n"
    "                    package in up to five ranges at once (default: not announced;\n"
    "                    clients use 1)\n"
    "  --apk FILE        offer FILE as the application package; it is served at\n"
    "                    /<file name> (ranges too, streamed) and its size is announced\n"
    "  --size N          the announced package size in bytes (default: FILE's size)\n"
    "  --settings FILE   deployment settings (JSON) holding the key; default:\n"
    "                    $REEF_SETTINGS, else --game's settings.dev.json, else the sample\n"
    "                    game's\n"
    "\n"
    "exit status: 0 after a signal, 1 when DIR, the port, the key or --apk FILE cannot be\n"
    "used, 2 for a usage error.\n";

namespace fs = std::filesystem;

// The deployment key for the answer's addresses: --settings, else $REEF_SETTINGS, else the
// sample game's development settings beside the binary (with a warning).
bool LoadKey(const std::optional<std::string>& file, const std::optional<fs::path>& game) {
    // The first source that gives a path wins, and a later one is not tried when that file fails
    // to load: the error is printed and the command ends.
    try {
        // An empty --settings value counts as not given, and so does an empty environment variable
        // below.
        std::string path = file.value_or("");
        if (path.empty())
            if (const char* env = std::getenv(Settings::kEnvVar); env && *env) path = env;
        std::error_code ec;
        // The error_code overload returns false for a missing or unreadable path instead of
        // throwing, so the search simply goes on.
        if (path.empty() && game && fs::is_regular_file(*game / "settings.dev.json", ec)) {
            path = (*game / "settings.dev.json").string();
            std::fprintf(stderr, "reef serve-update: using the game's settings %s\n", path.c_str());
        }
        if (path.empty()) {
            // Looks beside the binary rather than in the working directory. For /opt/bin/reef the
            // candidates are /opt/bin/../game/settings.dev.json and then
            // /opt/bin/../share/reef/game/settings.dev.json.
            const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
            for (const fs::path& p :
                 {bin / "../game/settings.dev.json", bin / "../share/reef/game/settings.dev.json"})
                if (fs::is_regular_file(p, ec)) {
                    path = p.string();
                    break;
                }
            if (path.empty()) throw std::runtime_error("no deployment settings (--settings FILE)");
            // Says which file was picked when the user named none, since a key other than the
            // client's would make the addresses in the answer unreadable to it.
            std::fprintf(stderr, "reef serve-update: using the development settings %s\n",
                         path.c_str());
        }
        // The order matters: the cipher takes its key from the settings loaded just before. Both
        // are process-wide, so this has to be done before the endpoint answers.
        Settings::LoadFile(path);
        DESEncrypt::ConfigureFromSettings();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef serve-update: %s\n", e.what());
        return false;
    }
}

// The application version the game reports, from its StreamingAssets/config.txt.
std::optional<std::string> GameVersion(const fs::path& game) {
    const fs::path config = game / "StreamingAssets" / "config.txt";
    // Each failure prints its reason here and gives nullopt, so the caller only has to return its
    // exit code.
    try {
        const auto json = nlohmann::json::parse(ReadRegularFile(config));
        // As the client sends it: AppConst::AppVersion().
        auto flag = json.find("VersionFlag");
        // "Version" must be a JSON string; a number is refused. A missing or non-text
        // "VersionFlag" becomes "Default", so "1.2.0" alone gives "1.2.0_Default".
        if (auto it = json.find("Version"); it != json.end() && it->is_string())
            return it->get<std::string>() + "_" +
                   (flag != json.end() && flag->is_string() ? flag->get<std::string>()
                                                            : std::string("Default"));
        std::fprintf(stderr, "reef serve-update: %s has no \"Version\" text\n", config.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reef serve-update: cannot read %s: %s\n", config.c_str(), e.what());
    }
    return std::nullopt;
}

}  // namespace

int ServeUpdateCommand(cli::Args& args) {
    if (args.Help()) {
        std::fputs(kServeUpdateHelp, stdout);
        return 0;
    }
    DevUpdateServerOptions options;
    auto root = args.Value("--root");
    options.port = int(args.Integer("--port", 0, 65535).value_or(0));
    const bool quiet = args.Flag("--quiet");
    const std::string updatePath = args.Value("--update-path").value_or("/reef/update");
    const auto hotUrl = args.Value("--hot-url");
    VersionEndpointOptions endpoint;
    const auto appVersion = args.Value("--app-version");
    // Left empty when not given, which stands for the client's own version as the help describes.
    endpoint.appVersion = appVersion.value_or("");
    std::optional<fs::path> game;
    if (auto g = args.Value("--game")) game = *g;
    endpoint.force = args.Flag("--force");
    // The option accepts 1 to 3, so 0 is free to mean that no downloader is announced.
    endpoint.downType = int(args.Integer("--download-type", 1, 3).value_or(0));
    const auto apk = args.Value("--apk");
    const auto size = args.Integer("--size", 0, 1LL << 62);
    const auto settings = args.Value("--settings");
    // Runs after all options have been read, and before the checks below, so a leftover argument
    // is reported ahead of a missing --root.
    if (auto rest = args.Rest(); !rest.empty())
        throw cli::UsageError{"unexpected argument " + rest[0]};
    if (!root) throw cli::UsageError{"serve-update wants --root DIR"};
    if (updatePath.empty() || updatePath[0] != '/')
        throw cli::UsageError{"--update-path wants a path starting with /"};
    options.root = *root;

    // An explicit --app-version wins, and the game's config.txt is then not read at all. If it is
    // needed but cannot be used, the command stops instead of falling back to the client's
    // version, because server and game might then disagree.
    if (game && !appVersion) {
        auto version = GameVersion(*game);
        if (!version) return 1;
        endpoint.appVersion = *version;
    }
    // Done before the server starts, so a bad key ends the command without a port ever being
    // opened.
    if (!LoadKey(settings, game)) return 1;
    std::string apkName;
    if (apk) {
        std::error_code ec;
        if (!fs::is_regular_file(*apk, ec)) {
            std::fprintf(stderr, "reef serve-update: --apk %s is not a file\n", apk->c_str());
            return 1;
        }
        // Only the file name becomes part of the address: /tmp/build/app.apk is served as
        // /app.apk.
        apkName = "/" + fs::path(*apk).filename().string();
        // An explicit --size overrides the real size in the announcement; the file served stays
        // the same.
        endpoint.size = size ? *size : std::int64_t(fs::file_size(*apk));
        options.files[apkName] = *apk;
    } else if (size) {
        // Without --apk a size can still be announced, but apkUrl is left unset.
        endpoint.size = *size;
    }
    // The answer needs the port, known once the server listens; until then it is 503.
    auto slot = std::make_shared<std::shared_ptr<const DevUpdateHandler>>();
    // The route is moved into the server with the options, so it shares the slot by value. The
    // outer pointer is common to the route and the callback below; the inner one is null until the
    // handler is stored.
    options.routes[updatePath] = [slot](const DevUpdateRequest& request) {
        // The atomic load pairs with the atomic_store below, as requests may arrive while the
        // handler is being stored. It also yields a reference of its own, which keeps the handler
        // alive during the call.
        if (auto handler = std::atomic_load(slot.get())) return (*handler)(request);
        DevUpdateResponse r;
        r.status = 503;
        return r;
    };
    if (!quiet)
        options.log = [](const std::string& line) {
            std::fprintf(stderr, "serve-update: %s\n", line.c_str());
        };
    // The options are moved away here, so the callback uses the separate `root`, `hotUrl` and
    // `apkName`. Capturing by reference works because ServeUntilStopped() runs the callback before
    // it returns.
    return cli::ServeUntilStopped<DevUpdateServer>(
        std::move(options), [&](const DevUpdateServer& server) {
            // server.port() gives the bound port, also when --port was 0.
            const std::string self = "http://" + std::string(DevUpdateServer::kHost) + ":" +
                                     std::to_string(server.port());
            endpoint.hotUrl = hotUrl.value_or(self);
            endpoint.hotUrlNow = [base = endpoint.hotUrl, root = fs::path(*root)] {
                const auto current = CurrentPublishedVersion(root);
                return current ? base + "/" + std::to_string(*current) : base;
            };
            // Uses this server's address even with --hot-url, because the package is served from
            // here.
            if (!apkName.empty()) endpoint.apkUrl = self + apkName;
            // Every endpoint field must be set before this line: the handler is built from them
            // and from then on replaces the 503 answer.
            std::atomic_store(slot.get(), std::make_shared<const DevUpdateHandler>(
                                              MakeVersionEndpoint(endpoint)));
            // Printed after the handler is stored, so a client that waits for this line does not
            // meet the 503.
            std::printf("listening on http://%s:%d/\n", DevUpdateServer::kHost, server.port());
        });
}

}  // namespace reef
