#pragma once
// A control's event as scripts hold it (lua_ui.h: UiEvent, UiEventBool, ...): the control,
// weakly, and its event member.
#include "engine/base/error.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui_event.h"

namespace reef::lua {

template <class... A>
struct EventRef {
    Ref<Component> owner;
    UiEvent<A...>* ev = nullptr;

    UiEvent<A...>& get() const {
        if (!owner) throw Error("attempt to use an event of a destroyed control");
        return *ev;
    }
};

template <class T, class... A>
EventRef<A...> EventOf(T& control, UiEvent<A...> T::*member) {
    return {Ref<Component>(&control), &(control.*member)};
}

}  // namespace reef::lua
