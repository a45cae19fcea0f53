#pragma once
#include "startup/base.h"

namespace reef {

// A long-lived service on the "GameManager" object; its own start and frame steps do nothing.
class Manager : public Base {
public:
    std::string TypeName() const override { return "Manager"; }
};

}  // namespace reef
