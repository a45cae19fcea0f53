/*
 * Pushes an asset to Lua under the most specific class the runtime has bound.
 */
#include "engine/assets/asset_value.h"

#include "lua/object_box.h"
#include "lua/runtime.h"

namespace reef::lua {

int Convert<AnyAsset>::Push(lua_State* L, const AnyAsset& v) {
    if (!v.asset) {
        lua_pushnil(L);
        return 1;
    }
    Runtime* rt = Runtime::From(L);
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;
    AssetClasses::FindFirst([&]<class T>() {
        T* p = dynamic_cast<T*>(v.asset.get());
        if (!p) return false;
        cls = rt->FindClass(typeid(T));
        ptr = p;
        // An unbound class lets the search go on to its bases; cls and ptr are set together so
        // that they describe the same type.
        return cls != nullptr;
    });
    if (!cls) throw Error(v.asset->TypeName() + " is not bound to the scripts");
    PushOwned(L, v.asset, ptr, cls);
    return 1;
}

}  // namespace reef::lua
