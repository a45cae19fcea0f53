#pragma once
#include <stdexcept>
#include <string>

namespace reef {

// The one exception type the host raises to its callers.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace reef
