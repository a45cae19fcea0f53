#pragma once

namespace reef {

// Lets the start-up panels (PanelTemplate) load their templates through the "ResourceManager":
// with UpdateMode on, the asset `name` of the bundle for `path`. With UpdateMode off, or without
// the manager, the template set (the game's Resources folder) serves them.
void InstallPanelTemplateLoader();

}  // namespace reef
