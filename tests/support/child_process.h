// End-to-end helpers: a child process (argv, extra environment, stdout and stderr into a file)
// and the configuration of a game copy.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace reef::test {

// One child process: argv, extra environment, stdout and stderr into `log`.
struct Child {
    pid_t pid = -1;
    std::filesystem::path log;

    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          std::filesystem::path out)
        : log(std::move(out)) {
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e) envs.emplace_back(*e);
        for (const auto& e : env) envs.push_back(e);
        std::vector<char*> a, v;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (const auto& s : envs) v.push_back(const_cast<char*>(s.c_str()));
        v.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), v.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // The wait status.
    int Wait() {
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    void Stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        Wait();
    }
    std::string Output() const { return ReadFile(log); }
    // The port of a server that prints "listening on http://127.0.0.1:<port>/"; 0 when it has
    // not within four seconds.
    int ListeningPort() const {
        static const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/\n");
        for (int i = 0; i < 400; ++i) {
            std::smatch m;
            const std::string out = Output();
            if (std::regex_search(out, m, listening)) return std::stoi(m[1]);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
};

// Sets "key": "value" in a game's config.txt (a key it already holds).
inline void SetConfigValue(const std::filesystem::path& config, const std::string& key,
                           const std::string& value) {
    const std::string text =
        std::regex_replace(ReadFile(config), std::regex("\"" + key + "\": \"[^\"]*\""),
                           "\"" + key + "\": \"" + value + "\"");
    std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace reef::test
