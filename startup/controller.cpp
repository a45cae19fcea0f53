/*
 * Routes a message by name either to one command or to the views subscribed to it. Registration
 * and removal edit two containers under one lock. ExecuteCommand copies what it needs under that
 * lock and releases it before calling out, so receivers may call back into the controller.
 */
#include "startup/controller.h"

#include <algorithm>

#include "startup/view.h"

namespace reef {

Controller& Controller::Instance() {
    static Controller instance;
    return instance;
}

void Controller::RegisterCommand(const std::string& commandName, CommandCreator creator) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap[commandName] = std::move(creator);
}

// The caller must hold m_syncRoot. The pointer is into a vector, so adding or pruning entries
// invalidates it.
Controller::ViewEntry* Controller::FindView(int id) {
    for (auto& e : m_viewCmdMap)
        if (e.id == id) return &e;
    return nullptr;
}

void Controller::PruneDeadViews() {
    std::erase_if(m_viewCmdMap, [](const ViewEntry& e) { return !e.view; });
}

void Controller::RegisterViewCommand(View* view, const std::vector<std::string>& commandNames) {
    if (!view || !view->alive()) return;
    std::lock_guard lock(m_syncRoot);
    // Pruning comes before FindView because erasing entries afterwards would invalidate the
    // pointer it returns.
    PruneDeadViews();
    ViewEntry* entry = FindView(view->GetInstanceID());
    if (!entry)
        entry = &m_viewCmdMap.emplace_back(ViewEntry{view->GetInstanceID(), Ref<View>(view), {}});
    for (const auto& name : commandNames)
        if (std::find(entry->names.begin(), entry->names.end(), name) == entry->names.end())
            entry->names.push_back(name);
}

bool Controller::HasCommand(const std::string& commandName) {
    std::lock_guard lock(m_syncRoot);
    return m_commandMap.contains(commandName);
}

void Controller::RemoveCommand(const std::string& commandName) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.erase(commandName);
}

void Controller::RemoveViewCommand(View* view, const std::vector<std::string>& commandNames) {
    if (!view) return;
    std::lock_guard lock(m_syncRoot);
    ViewEntry* entry = FindView(view->GetInstanceID());
    if (!entry) return;
    // The entry stays even when its name list becomes empty, so a view that subscribes again keeps
    // its old place in the delivery order.
    for (const auto& name : commandNames) std::erase(entry->names, name);
}

void Controller::ExecuteCommand(const Message& note) {
    // Local copies let a command or view register and remove entries while it runs; the mutex is
    // not recursive, so calling out under it would deadlock. A view that unsubscribes during
    // delivery still gets this message, because the list is already taken.
    CommandCreator creator;
    std::vector<Ref<View>> views;
    {
        std::lock_guard lock(m_syncRoot);
        if (auto it = m_commandMap.find(note.Name()); it != m_commandMap.end()) {
            creator = it->second;
        } else {
            PruneDeadViews();
            for (const auto& e : m_viewCmdMap)
                if (std::find(e.names.begin(), e.names.end(), note.Name()) != e.names.end())
                    views.push_back(e.view);
        }
    }
    // If an empty creator was registered, this test fails and nothing runs, since `views` was not
    // filled for a name that has a command.
    if (creator) {
        if (auto command = creator()) command->Execute(note);
        return;
    }
    // A view destroyed by an earlier receiver reads as null here and is skipped.
    for (const auto& v : views)
        if (View* view = v.get()) view->OnMessage(note);
}

void Controller::ResetForTests() {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.clear();
    m_viewCmdMap.clear();
}

}  // namespace reef
