#include "ui_binding/drop_behaviour.h"

#include <memory>

namespace reef {

void DropBehaviour::OnDrop(PointerEventData& e) {
    if (!dropFunc) return;
    // The scripts get a copy of the event: the event system's own data lives only while it
    // routes the pointer.
    dropFunc.Call(obj.get(), std::make_shared<PointerEventData>(e));
}

}  // namespace reef
