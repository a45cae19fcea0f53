#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace reef {

class Facade;

// How each manager is added, defined by the layer that owns the manager's class (at program
// start, before the start-up command runs). Main thread only.
//
//   ManagerFactories::Define("LuaManager",
//                            [](Facade& f) { return f.AddManager<LuaManager>("LuaManager"); });
class ManagerFactories {
public:
    using Add = std::function<Component*(Facade&)>;

    // Defines (or redefines) how the manager `name` is added.
    static void Define(std::string name, Add add);
    // The definition for `name`, or an empty function.
    static Add Get(const std::string& name);
    static bool IsDefined(const std::string& name);
    static void Undefine(const std::string& name);
    // Forgets every definition (tests).
    static void Clear();
};

}  // namespace reef
