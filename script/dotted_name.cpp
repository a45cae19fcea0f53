/*
 * Builds the owned text of a dotted name, reserving the exact joined length first.
 */
#include "script/dotted_name.h"

namespace reef {

std::string DottedName::ToString() const {
    if (!joined_) return std::string(head_);
    std::string out;
    out.reserve(head_.size() + 1 + tail_.size());
    out.append(head_).append(1, '.').append(tail_);
    return out;
}

}  // namespace reef
