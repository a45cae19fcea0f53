// The audio room's one registration and its reset.
#pragma once

namespace reef {

// Registers AudioSource and its script exposure. Idempotent.
void RegisterEngineAudio();
// Empties the world (sources give back their channels), closes the device and puts the default
// (silent "dummy") driver back (tests).
void ResetEngineAudio();

}  // namespace reef
