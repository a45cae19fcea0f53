#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "widgets/widget_call.h"

namespace reef {

// A vertical reel: the active children "0", "1", ... scroll down endlessly, each item leaving
// the bottom reappearing above the top, until a stop is asked for; the reel then slows,
// overshoots by offsetY, creeps back and calls back with the chosen item at local y = 0.
// Speeds are in units per movement step (one per item and frame).
class LoopList : public Component {
public:
    std::string TypeName() const override { return "LoopList"; }

    std::vector<GameObject*> list;
    std::vector<GameObject*> index_list;
    int count = 0;
    int indexResetPos = 0;
    float speed = 1;
    float accelete = 10;
    float time = 3.5f;
    float currentspeed = 0;
    float distance = 0;
    GameObject* last = nullptr;
    int index = 0;
    bool bcheck = false;
    bool bcheck_value = false;
    bool brun = false;
    bool bback = false;
    Callback<> callback;
    std::vector<Vector3> list_vec3;
    float check_y = 0;
    int changde_value = 4;
    float offsetY = 20;
    float tempAccelete = 0;
    Vector3 vector_up{0, 1, 0};
    std::map<int, int> id_order;

    void Start() override;
    void Update() override;

    void ResetItems(bool isResetPos);
    void ResetStataus();
    void ResetPosition();
    void Run(int id, Callback<> cb, float delay_time);
    void RunCheck();
    // Seconds until the pending stop (negative: none).
    float pendingCheck() const { return pendingCheck_; }

private:
    bool Usable() const;
    void Move();
    void Wrap();
    void Check();

    float pendingCheck_ = -1;
};

}  // namespace reef
