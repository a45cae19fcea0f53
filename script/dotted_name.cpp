/*
 * Copies the viewed parts into an owned string that outlives them.
 */
#include "script/dotted_name.h"

#include "script/util.h"

namespace reef {

std::string DottedName::ToString() const {
    if (!joined_) return std::string(head_);
    return Util::BuildString(head_, ".", tail_);
}

}  // namespace reef
