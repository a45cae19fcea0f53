#pragma once

namespace reef {

// Registers the path components with the component registry, so that templates and scripts
// can create them: "PathComp", "PathTag" (nodeParam, is3D, remarks, pathName), "PathConvert"
// and the engine's "TweenPath" (loops); lists the path bindings. Safe to call again.
void RegisterPaths();
// Empties the path registry and restores its settings (tests).
void ResetPaths();

}  // namespace reef
