#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "startup/command.h"
#include "startup/message.h"

namespace reef {

class View;

// The command bus: message name -> command, view -> subscribed message names. Both maps are
// guarded by one lock; commands and views run outside it, on the caller's thread. Views are
// held weakly: a destroyed view is skipped and forgotten. Views receive a message in the order
// in which they first subscribed.
class Controller {
public:
    // Created on first use (thread-safe).
    static Controller& Instance();

    // Registers (or replaces) the command for a message name.
    void RegisterCommand(const std::string& commandName, CommandCreator creator);
    // Subscribes the view to each name not yet in its list.
    void RegisterViewCommand(View* view, const std::vector<std::string>& commandNames);
    bool HasCommand(const std::string& commandName);
    void RemoveCommand(const std::string& commandName);
    // Unsubscribes the view from those of the names that are in its list.
    void RemoveViewCommand(View* view, const std::vector<std::string>& commandNames);

    // Runs a new instance of the message's command if one is registered; otherwise delivers the
    // message to every live view subscribed to its name. A name with a command never reaches
    // views.
    void ExecuteCommand(const Message& note);

    // Forgets every command and subscription (tests).
    void ResetForTests();

private:
    Controller() = default;

    struct ViewEntry {
        int id;
        Ref<View> view;
        std::vector<std::string> names;
    };
    ViewEntry* FindView(int id);
    void PruneDeadViews();

    std::map<std::string, CommandCreator> m_commandMap;
    std::vector<ViewEntry> m_viewCmdMap;  // first-subscription order
    std::mutex m_syncRoot;
};

}  // namespace reef
