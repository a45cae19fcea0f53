/*
 * Registers the view for its four update messages when it awakes, before anything arrives.
 */
#include "startup/view.h"

#include "startup/noti_const.h"

namespace reef {

void AppView::Awake() {
    RegisterMessage(this, {NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_EXTRACT,
                           NotiConst::UPDATE_DOWNLOAD, NotiConst::UPDATE_PROGRESS});
}

}  // namespace reef
