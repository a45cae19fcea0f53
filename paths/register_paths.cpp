/*
 * Declares the path components and their template fields to the ComponentRegistry, adds the path
 * bindings, and offers a reset of PathMgr.
 */
#include "paths/register_paths.h"

#include "engine/animation/tween_path.h"
#include "engine/core/component_registry.h"
#include "paths/lua_paths.h"
#include "paths/path_comp.h"
#include "paths/path_convert.h"
#include "paths/path_mgr.h"
#include "paths/path_tag.h"

namespace reef {

void RegisterPaths() {
    ComponentRegistry::Register<PathComp>("PathComp");
    // Templates find a field by the string, so renaming one breaks them. nodeParam is the one
    // field whose type is spelled out.
    ComponentRegistry::Register<PathTag>("PathTag")
        .Field("nodeParam", &PathTag::nodeParam, "PathNodeParam[]")
        .Field("is3D", &PathTag::is3D)
        .Field("remarks", &PathTag::remarks)
        .Field("pathName", &PathTag::pathName);
    ComponentRegistry::Register<PathConvert>("PathConvert");
    ComponentRegistry::Register<TweenPath>("TweenPath").Field("loops", &TweenPath::loops);
    RegisterPathsBindings();
}

void ResetPaths() {
    PathMgr::ResetForTests();
}

}  // namespace reef
