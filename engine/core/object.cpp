/*
 * Numbers objects as they are constructed, counting up from 1.
 */
#include "engine/core/object.h"

namespace reef {

namespace {
int g_nextId = 1;
}

Object::Object() : id_(g_nextId++) {}

}  // namespace reef
