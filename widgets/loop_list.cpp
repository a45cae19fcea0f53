/*
 * Keeps a set of items scrolling downward and brings a chosen one to rest. Start gathers the items
 * and measures their spacing, and until that has succeeded Run is refused and Update moves
 * nothing. Run begins the movement and may arm a countdown; RunCheck, called directly or by that
 * countdown, rearranges the items and computes the braking. A running frame goes Move, Wrap,
 * Check, so the stop is tested on positions that already include this frame's shift and recycling.
 */
#include "widgets/loop_list.h"

#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

namespace {

Vector3 Pos(GameObject* go) {
    return go->transform()->localPosition;
}

// Moves an item. An item with a rectangle is placed first (a first placement takes the
// rectangle's own position) and takes the move at once, so later placements keep it.
void Place(GameObject* go, Vector3 p) {
    auto* rt = go->GetComponent<RectTransform>();
    if (rt) rt->Resolve();
    go->transform()->localPosition = p;
    if (rt) rt->Resolve();
}

}  // namespace

void LoopList::ResetItems(bool isResetPos) {
    list.clear();
    index_list.clear();
    list_vec3.clear();
    id_order.clear();
    count = 0;
    indexResetPos = 0;
    GameObject* first = gameObject()->FindChild("0");
    float h = 0;
    if (first) {
        if (auto* rt = first->GetComponent<RectTransform>()) h = rt->size().y;
    }
    // One slot is the height of item "0" plus 26: a height of 100 gives rests at 0, 126, 252.
    // Without a usable height the slots are 26 apart.
    const Vector3 step{0, (std::isfinite(h) ? h : 0) + 26, 0};
    const int children = int(gameObject()->children().size());
    for (int n = 0; n < children; ++n) {
        GameObject* item = gameObject()->FindChild(std::to_string(n));
        // Inactive or missing numbers leave no gap: with "1" inactive, "0" and "2" take slots 0
        // and 1, and id_order maps id 2 to slot 1.
        if (!item || !item->activeSelf()) continue;
        list.push_back(item);
        index_list.push_back(item);
        const Vector3 rest{step.x * float(count), step.y * float(count), 0};
        if (isResetPos) Place(item, rest);
        list_vec3.push_back(rest);
        id_order[n] = count;
        ++count;
    }
}

bool LoopList::Usable() const {
    return count >= 2 && distance > 0 && std::isfinite(distance);
}

void LoopList::Start() {
    ResetItems(true);
    check_y = 0;
    if (count < 2) {
        Debug::LogError("LoopList needs two or more active items, " + gameObject()->Path() +
                        " has " + std::to_string(count));
        return;
    }
    distance = std::abs(Pos(list[0]).y - Pos(list[1]).y);
    // The item in the highest slot, above which Wrap puts the next one that leaves the bottom.
    last = list[size_t(count - 1)];
}

void LoopList::Run(int id, Callback<> cb, float delay_time) {
    auto it = id_order.find(id);
    if (it == id_order.end() || !Usable()) {
        Debug::LogError(" looplist Run can't find id = " + std::to_string(id));
        return;
    }
    pendingCheck_ = -1;
    callback = std::move(cb);
    index = it->second;
    bcheck = bcheck_value = false;
    brun = true;
    // A zero or non-finite delay arms no countdown, so the reel runs until RunCheck is called. A
    // negative one becomes 0 and expires in the next Update in which time has passed.
    time = std::isfinite(delay_time) ? delay_time : 0;
    if (time != 0) pendingCheck_ = std::max(0.f, time);
}

void LoopList::RunCheck() {
    if (!Usable() || index < 0 || index >= count) return;
    // Finds the item for the bottom slot so that the chosen one lands in slot changde_value %
    // count. With 5 items, index 1 and changde_value 4, a is -3 + 5 = 2, and items 2, 3, 4, 0, 1
    // fill the slots upward.
    int a = index - changde_value % count;
    if (a < 0) a += count;
    for (int i = 0; i < count; ++i) {
        Place(index_list[size_t(a)], list_vec3[size_t(i)]);
        a = a == count - 1 ? 0 : a + 1;
    }
    bcheck = true;
    bback = false;
    const float y = Pos(index_list[size_t(index)]).y;
    bcheck_value = y < check_y;
    // The way left down to -offsetY. From y = 430 with offsetY 20 it is 450, and a speed of 30
    // gives -sqrt(900 * 0.5 / 450) = -1.
    const float room = y + offsetY;
    // The deceleration that brings the speed down over the way to the overshoot; without room
    // for it the reel slows at once.
    tempAccelete =
        room > 0 ? -std::sqrt(currentspeed * currentspeed * 0.5f / room) : -std::abs(currentspeed);
    if (!std::isfinite(tempAccelete)) tempAccelete = -std::abs(currentspeed);
}

void LoopList::ResetStataus() {
    pendingCheck_ = -1;
    bcheck = bcheck_value = brun = bback = false;
    callback = nullptr;
}

void LoopList::ResetPosition() {
    for (size_t i = 0; i < index_list.size() && i < list_vec3.size(); ++i)
        Place(index_list[i], list_vec3[i]);
    indexResetPos = 0;
}

void LoopList::Move() {
    GameObject* target = bcheck ? index_list[size_t(index)] : nullptr;
    for (GameObject* item : list) {
        if (!bcheck) {
            if (currentspeed < speed)
                currentspeed += accelete * 0.03f;
            else if (currentspeed > speed)
                currentspeed = speed;
        } else if (bback) {
            currentspeed = -2;
        } else if (Pos(target).y > -offsetY && currentspeed > 0) {
            // The floor of 2 keeps the target moving until it has passed -offsetY; braking to zero
            // could leave it hanging above.
            currentspeed += tempAccelete * 0.03f;
            if (currentspeed < 2) currentspeed = 2;
        }
        const Vector3 p = Pos(item);
        Place(item, {p.x - vector_up.x * currentspeed, p.y - vector_up.y * currentspeed,
                     p.z - vector_up.z * currentspeed});
    }
}

void LoopList::Wrap() {
    if (indexResetPos < 0 || indexResetPos >= count || !last) indexResetPos = 0;
    GameObject* item = list[size_t(indexResetPos)];
    // At most one item is recycled per call, in list order, once it is more than one spacing below
    // zero.
    if (Pos(item).y >= -distance) return;
    const Vector3 top = Pos(last);
    Place(item, {top.x, top.y + distance, top.z});
    last = item;
    indexResetPos = indexResetPos == count - 1 ? 0 : indexResetPos + 1;
}

void LoopList::Check() {
    if (!bcheck) return;
    GameObject* target = index_list[size_t(index)];
    const float y = Pos(target).y;
    // Check works in stages: the target must first have been above check_y, then drop below
    // -offsetY, then rise past 0. Each turning point is pinned to its exact position.
    if (!bcheck_value) {
        if (y > check_y) bcheck_value = true;
        return;
    }
    if (y < -offsetY && !bback) {
        Place(target, {0, -offsetY, 0});
        bback = true;
    }
    if (bback && Pos(target).y > 0) {
        Place(target, {0, 0, 0});
        // The flags go down before the callback fires, so nothing here overwrites a new Run made
        // from it.
        brun = bback = false;
        Fire("LoopList.callback", callback);
    }
}

void LoopList::Update() {
    if (pendingCheck_ >= 0) {
        pendingCheck_ -= Time::deltaTime();
        if (pendingCheck_ < 0) {
            pendingCheck_ = -1;
            RunCheck();
        }
    }
    if (!brun || !Usable()) return;
    // Tested before Move so that no destroyed item is placed. The reset also drops the callback
    // without firing it.
    for (GameObject* item : list)
        if (!item->alive()) {
            Debug::LogError("LoopList: an item was destroyed; the reel stops");
            ResetStataus();
            return;
        }
    Move();
    Wrap();
    Check();
}

}  // namespace reef
