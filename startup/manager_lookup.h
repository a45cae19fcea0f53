#pragma once
#include <cstdint>
#include <string>

#include "engine/core/world.h"
#include "startup/app_facade.h"

namespace reef {

// A manager found by name and kept for the next call: Get() asks the facade again only when
// its registry has changed since, or when any scene object or component has been destroyed
// since (the one kept may be among them), so a caller sees exactly what
// AppFacade::Instance().GetManager<T>(name) would return. Main thread only.
template <class T>
class ManagerLookup {
public:
    explicit ManagerLookup(std::string typeName) : typeName_(std::move(typeName)) {}

    T* Get() {
        if (kept_ && revision_ == Facade::Revision() && destroyed_ == World::Get().destroyCount())
            return kept_;
        kept_ = AppFacade::Instance().GetManager<T>(typeName_);
        revision_ = Facade::Revision();
        destroyed_ = World::Get().destroyCount();
        return kept_;
    }

private:
    std::string typeName_;
    T* kept_ = nullptr;
    std::uint64_t revision_ = 0;
    std::uint64_t destroyed_ = 0;
};

}  // namespace reef
