// The boot layer's one registration and its reset.
#pragma once

namespace reef {

// Registers and defines "GameManager" and lists its binding. Idempotent.
void RegisterBoot();
void ResetBoot();

}  // namespace reef
