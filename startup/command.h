#pragma once
#include <functional>
#include <memory>

#include "startup/message.h"

namespace reef {

// A command run for a message name. A new instance is created for every message.
class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(const Message& message) = 0;
};

// Makes a fresh command instance; a null result runs nothing.
using CommandCreator = std::function<std::unique_ptr<ICommand>()>;

template <class T>
CommandCreator MakeCommandCreator() {
    static_assert(std::is_base_of_v<ICommand, T>, "commands derive from ICommand");
    return [] { return std::unique_ptr<ICommand>(std::make_unique<T>()); };
}

}  // namespace reef
