/*
 * Keeps a name-to-function table that lets StartUpCommand add managers without knowing their
 * classes. Layers fill it through Define, and the command reads it through Get.
 */
#include "startup/manager_factories.h"

#include <map>

namespace reef {

namespace {
std::map<std::string, ManagerFactories::Add>& Table() {
    // Built on first use, so a Define from another file's static initialiser finds a constructed
    // table.
    static std::map<std::string, ManagerFactories::Add> table;
    return table;
}
}  // namespace

void ManagerFactories::Define(std::string name, Add add) {
    Table()[std::move(name)] = std::move(add);
}

ManagerFactories::Add ManagerFactories::Get(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? Add() : it->second;
}

bool ManagerFactories::IsDefined(const std::string& name) {
    return bool(Get(name));
}

void ManagerFactories::Undefine(const std::string& name) {
    Table().erase(name);
}

void ManagerFactories::Clear() {
    Table().clear();
}

}  // namespace reef
