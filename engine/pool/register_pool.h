// The pool room's one registration and its reset.
#pragma once

namespace reef {

// Adds the pool bindings. Idempotent.
void RegisterEnginePool();
// Forgets every pool (tests); empties the world first, as the copies belong to it.
void ResetEnginePool();

}  // namespace reef
