#include "binding/register_binding.h"

#include "binding/bindings.h"

namespace reef {

void RegisterBinding() {}

void ResetBinding() {
    lua::Bindings::Clear();
}

}  // namespace reef
