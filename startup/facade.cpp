/*
 * Passes command calls on to the shared controller and keeps the dictionary of managers by name.
 * Managers are held through Ref, so one destroyed elsewhere reads as null and its name can be
 * filled again. Changes to the dictionary go together with a step of m_revision.
 */
#include "startup/facade.h"

#include "log/log.h"
#include "startup/manager_name.h"

namespace reef {

Facade::Facade() : m_controller(Controller::Instance()) {}

void Facade::RegisterCommand(const std::string& commandName, CommandCreator creator) {
    m_controller.RegisterCommand(commandName, std::move(creator));
}

void Facade::RemoveCommand(const std::string& commandName) {
    m_controller.RemoveCommand(commandName);
}

bool Facade::HasCommand(const std::string& commandName) {
    return m_controller.HasCommand(commandName);
}

void Facade::RegisterMultiCommand(const CommandCreator& creator,
                                  const std::vector<std::string>& commandNames) {
    // Each name gets its own copy of the creator, so removing one name leaves the others working.
    for (const auto& name : commandNames) m_controller.RegisterCommand(name, creator);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
    for (const auto& name : commandNames) m_controller.RemoveCommand(name);
}

void Facade::SendMessageCommand(const std::string& message, std::any body) {
    m_controller.ExecuteCommand(Message(message, std::move(body)));
}

void Facade::AddManager(const std::string& typeName, Component* obj) {
    // The first live manager under a name wins and later ones are ignored. If the earlier one has
    // been destroyed, Find gives null and the new one takes its place.
    if (!obj || !obj->alive() || Find(typeName)) return;
    Register(typeName, obj);
}

void Facade::RemoveManager(const std::string& typeName) {
    auto it = m_Managers.find(typeName);
    if (it == m_Managers.end()) return;
    // Destroys the manager component itself, not the scene object it sits on. A manager already
    // destroyed only loses its entry.
    if (Component* c = it->second.get()) GameObject::Destroy(c);
    m_Managers.erase(it);
    ++m_revision;
}

GameObject* Facade::GameManagerObject() {
    // Searches the scene only while no live object is cached, so a host created later or recreated
    // is picked up.
    if (!m_GameManager) m_GameManager = Ref<GameObject>(GameObject::Find("GameManager"));
    return m_GameManager.get();
}

void Facade::ResetManagers() {
    // Only forgets the managers; unlike RemoveManager, it does not destroy their components.
    m_Managers.clear();
    m_GameManager = nullptr;
    ++m_revision;
}

Component* Facade::Find(const std::string& typeName) {
    auto it = m_Managers.find(typeName);
    // Null covers both an unknown name and an entry whose component has been destroyed.
    return it == m_Managers.end() ? nullptr : it->second.get();
}

void Facade::Register(const std::string& typeName, Component* c) {
    // Overwrites any existing entry, so the check for a live one belongs to the caller, as in
    // AddManager.
    m_Managers[typeName] = Ref<Component>(c);
    ++m_revision;
}

void Facade::MissingManager(const std::string& typeName) {
    // Only the game manager's absence is logged; other names are passed over silently.
    if (typeName == ManagerName::Game) LOG::Error("not contains gamemanager");
}

void Facade::NoHostObject(const std::string& typeName) {
    LOG::Error("AddManager {0}: no GameManager scene object", typeName);
}

}  // namespace reef
