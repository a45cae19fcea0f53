#pragma once
#include <string>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef::test {

// A child rectangle with its lower left corner at (x, y) of the parent's lower left corner.
inline GameObject* RectBox(GameObject* parent, const std::string& name, float x, float y, float w,
                           float h) {
    auto* go = GameObject::Create(name);
    go->SetParent(parent);
    auto* rt = RectTransform::Ensure(go);
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    return go;
}

// The same with an image of colour `c`.
inline Image* ColorBox(GameObject* parent, const std::string& name, float x, float y, float w,
                       float h, Color c) {
    auto* img = RectBox(parent, name, x, y, w, h)->AddComponent<Image>();
    img->color = c;
    return img;
}

// A screen-size canvas with an event system, and pointer helpers that step one frame each.
// Mixed into test fixtures: call BuildStage() in SetUp and ClearStage() in TearDown.
class UiStage {
protected:
    void BuildStage(int width, int height) {
        InputDriver::Reset();
        Screen::width = width;
        Screen::height = height;
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas_ = GameObject::Create("Canvas");
        RectTransform::Ensure(canvas_);
        canvas_->AddComponent<Canvas>();
        canvas_->AddComponent<GraphicRaycaster>();
    }
    static void ClearStage() {
        World::Get().Clear();
        InputDriver::Reset();
        Screen::width = 1280;
        Screen::height = 720;
    }

    // A box with an image, its lower left corner at (x, y) of the parent's (default: the
    // canvas's) lower left corner.
    GameObject* Box(GameObject* parent, const std::string& name, float x, float y, float w,
                    float h) {
        GameObject* go = RectBox(parent ? parent : canvas_, name, x, y, w, h);
        go->AddComponent<Image>();
        return go;
    }
    static void Frame() { Loop::Step(1.0 / 30); }
    static void Down(float x, float y) {
        InputDriver::PointerDown(0, {x, y});
        Frame();
    }
    static void Move(float x, float y) {
        InputDriver::PointerMove(0, {x, y});
        Frame();
    }
    static void Up(float x, float y) {
        InputDriver::PointerUp(0, {x, y});
        Frame();
    }
    static void Tap(float x, float y) {
        Down(x, y);
        Up(x, y);
    }

    GameObject* canvas_ = nullptr;
};

}  // namespace reef::test
