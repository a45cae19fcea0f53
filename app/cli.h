#pragma once
#include <optional>
#include <string>
#include <vector>

namespace reef::cli {

// A command-line error: the message is printed with a pointer to --help, exit code 2.
struct UsageError {
    std::string message;
};

// Minimal option reader over the arguments after the command name.
class Args {
public:
    explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}

    bool Flag(const std::string& name);                         // --name
    std::optional<std::string> Value(const std::string& name);  // --name V or --name=V
    std::optional<long long> Integer(const std::string& name, long long min, long long max);
    std::optional<double> Number(const std::string& name, double min);
    bool Help() { return Flag("--help") || Flag("-h"); }
    // Positional arguments left; throws UsageError on an unknown option.
    std::vector<std::string> Rest();

private:
    std::vector<std::string> args_;
};

}  // namespace reef::cli
