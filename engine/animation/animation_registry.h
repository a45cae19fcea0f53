#pragma once

namespace reef {

// Registers Animator (speed, controller: a controller's name or an inline controller) with the
// component registry. Idempotent.
void RegisterAnimationComponents();

}  // namespace reef
