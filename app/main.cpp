// The reef executable: runs the host and its development tools.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/api_command.h"
#include "app/cli.h"
#include "app/host_runner.h"
#include "app/new_command.h"
#include "app/pack_command.h"
#include "app/package_command.h"
#include "app/paths_command.h"
#include "app/publish_command.h"
#include "app/script_command.h"
#include "app/serve_game_command.h"
#include "app/serve_update_command.h"

namespace {

using reef::cli::Args;
using reef::cli::UsageError;

// Runs the host and hands its result back as the exit status. HostOptions::From reads its options
// before Rest is asked, so what Rest returns is what no option claimed, and the first such
// argument is named in the usage error.
int RunCommand(Args& args) {
    if (args.Help()) {
        std::printf(
            "usage: reef run [options]\n\n"
            "Boots the host from its start-up component on a packaged data folder and runs\n"
            "frames until the application quits, Ctrl-C, or the budget ends. Prints where its\n"
            "log file is (exit status below).\n\noptions:\n%s",
            reef::HostOptions::HelpText());
        return 0;
    }
    auto options = reef::HostOptions::From(args);
    if (auto rest = args.Rest(); !rest.empty()) throw UsageError{"unexpected argument " + rest[0]};
    return reef::RunHost(options);
}

// One row of the command table: the word typed after reef, its line in the help, and the function
// whose return value becomes the exit status of the process.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(Args&);
};

// Both the dispatch in main and PrintHelp walk this table, so a new row is enough to add a
// command. The help lists the rows in this order.
const Command kCommands[] = {
    {"run", "run the host on a packaged data folder (the sample game by default)", RunCommand},
    {"pack", "build resource bundles and their manifest from a folder", reef::PackCommand},
    {"serve-game", "run the development game server (framed test messages)",
     reef::ServeGameCommand},
    {"paths", "build and inspect fish path files", reef::PathsCommand},
    {"script", "run a Lua test script in the booted host", reef::ScriptCommand},
    {"publish", "build a hot-resource tree from a folder of zip packages", reef::PublishCommand},
    {"serve-update", "serve a published hot-resource tree on loopback (byte ranges)",
     reef::ServeUpdateCommand},
    {"new", "write a minimal game to a new folder, to start a game from", reef::NewCommand},
    {"package", "make one hot-update package (zip) of a folder of files", reef::PackageCommand},
    {"api", "print the script API (every bound class and its members) as Markdown",
     reef::ApiCommand},
};

void PrintHelp() {
    std::printf("usage: reef COMMAND [options]\n\ncommands:\n");
    // The column is 13 wide because the longest name, serve-update, has 12 characters; a name
    // longer than 13 would push its summary out of line.
    for (auto& c : kCommands) std::printf("  %-13s %s\n", c.name, c.summary);
    std::printf("\n'reef COMMAND --help' describes a command's options.\n");
}

}  // namespace

// Finds the command named by the first argument and runs it on the remaining ones. Commands report
// wrong usage by throwing UsageError, which becomes status 2 here; other results are the command's
// own return value.
int main(int argc, char** argv) {
    // The argument count is tested first, since argv[1] is not a string to compare when no command
    // was given.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        PrintHelp();
        // Help that was asked for is a success; a bare reef prints the same text but counts as a
        // usage error.
        return argc < 2 ? 2 : 0;
    }
    for (auto& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // Skips the program and command names: for reef pack a b the command sees a and b.
        Args args(std::vector<std::string>(argv + 2, argv + argc));
        try {
            return c.run(args);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "reef %s: %s (see 'reef %s --help')\n", c.name, e.message.c_str(),
                         c.name);
            return 2;
        }
    }
    // Reached when no name matched, as a matching command returns from inside the loop.
    std::fprintf(stderr, "reef: unknown command '%s' (see 'reef --help')\n", argv[1]);
    return 2;
}
