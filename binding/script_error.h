#pragma once
#include <string>

#include "engine/error.h"

namespace reef {

// A Lua error raised inside a host call into the scripts. message() is the Lua error text
// (usually "chunk:line: text"), traceback() the Lua stack at the point of the error;
// what() holds both.
class ScriptError : public Error {
public:
    ScriptError(std::string message, std::string traceback)
        : Error(traceback.empty() ? message : message + "\n" + traceback),
          message_(std::move(message)),
          traceback_(std::move(traceback)) {}

    const std::string& message() const { return message_; }
    const std::string& traceback() const { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

}  // namespace reef
