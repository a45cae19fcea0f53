/*
 * Searches for the panel's "GM" child each frame, activates it once and then stops searching.
 */
#include "log/gm_easter_egg.h"

namespace reef {

void GMEasterEgg::Update() {
    if (found_) return;
    GameObject* panel = GameObject::Find(kPanelPath);
    GameObject* gm = panel ? panel->FindChild("GM") : nullptr;
    if (!gm) return;
    gm->SetActive(true);
    GM = gm;
    found_ = true;
}

}  // namespace reef
