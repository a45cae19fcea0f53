#pragma once
#include <string_view>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"

namespace reef {

// Local placement of a scene object. The hierarchy itself lives on GameObject; the transform
// forwards to it so that code can walk either.
class Transform : public Component {
public:
    std::string TypeName() const override { return "Transform"; }

    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::one();

    Transform* parent() const;
    void SetParent(Transform* p);
    int childCount() const;
    Transform* GetChild(int index) const;
    Transform* Find(std::string_view path) const;
};

}  // namespace reef
