#pragma once
#include <string>

#include "engine/base/error.h"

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

// A script error that is a stack overflow: host calls into the scripts nested too deeply (see
// lua::HostCall), or the engine's own stack ran out. Passing back up through the nested calls it
// keeps its message and the traceback of the point where it was raised, so the outermost caller
// gets one clear error instead of a message grown by a traceback per level.
class ScriptStackOverflow : public ScriptError {
public:
    using ScriptError::ScriptError;
};

}  // namespace reef
