#pragma once
#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "startup/command.h"
#include "startup/controller.h"

namespace reef {

// Registry of the managers (components on the "GameManager" scene object, found by name) and
// front of the command bus. The manager dictionary is static and used on the main thread only;
// a manager whose component was destroyed reads as absent.
class Facade {
public:
    Facade();
    virtual ~Facade() = default;
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    // Commands, forwarded to the controller (the multi forms once per name).
    void RegisterCommand(const std::string& commandName, CommandCreator creator);
    template <class T>
    void RegisterCommand(const std::string& commandName) {
        RegisterCommand(commandName, MakeCommandCreator<T>());
    }
    void RemoveCommand(const std::string& commandName);
    bool HasCommand(const std::string& commandName);
    void RegisterMultiCommand(const CommandCreator& creator,
                              const std::vector<std::string>& commandNames);
    template <class T>
    void RegisterMultiCommand(const std::vector<std::string>& commandNames) {
        RegisterMultiCommand(MakeCommandCreator<T>(), commandNames);
    }
    void RemoveMultiCommand(const std::vector<std::string>& commandNames);

    // Sends a message with that name and body (no type) through the controller.
    void SendMessageCommand(const std::string& message, std::any body = {});

    // The manager registered under typeName if there is one (null if it is not a T); otherwise a
    // new T added to the "GameManager" object and registered. Adding runs the component's Awake
    // before it is registered. Null, with an error logged, when there is no "GameManager" object.
    template <class T>
    T* AddManager(const std::string& typeName) {
        static_assert(std::is_base_of_v<Component, T>, "managers are components");
        if (Component* existing = Find(typeName)) return dynamic_cast<T*>(existing);
        GameObject* host = GameManagerObject();
        if (!host) {
            NoHostObject(typeName);
            return nullptr;
        }
        T* added = host->AddComponent<T>();
        Register(typeName, added);
        return added;
    }
    // Registers an existing component unless the name is taken by a live manager.
    void AddManager(const std::string& typeName, Component* obj);

    // The live manager registered under typeName as a T, or null. A missing "GameManager" logs
    // "not contains gamemanager".
    template <class T>
    T* GetManager(const std::string& typeName) {
        Component* c = Find(typeName);
        if (!c) {
            MissingManager(typeName);
            return nullptr;
        }
        return dynamic_cast<T*>(c);
    }

    // Destroys the registered manager (at the end of the frame) and unregisters it.
    void RemoveManager(const std::string& typeName);

    // The "GameManager" scene object, looked up by name when first needed and again once the
    // cached object has been destroyed.
    static GameObject* GameManagerObject();

    // Forgets every manager and the cached "GameManager" object (tests).
    static void ResetManagers();

    // Changes whenever a manager is registered or removed, or the registry is reset.
    static std::uint64_t Revision() { return m_revision; }

protected:
    Controller& m_controller;

private:
    static Component* Find(const std::string& typeName);
    static void Register(const std::string& typeName, Component* c);
    static void MissingManager(const std::string& typeName);
    static void NoHostObject(const std::string& typeName);

    static inline Ref<GameObject> m_GameManager;
    static inline std::map<std::string, Ref<Component>> m_Managers;
    static inline std::uint64_t m_revision = 0;
};

}  // namespace reef
