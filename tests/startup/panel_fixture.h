/*
 * Builds the scene that start-up panel tests run in. Two JSON node trees are registered as
 * built-in prefabs, the UI root prefab is instantiated under an "AppMain" object, and a background
 * image is added to its canvas. The base fixture's SetUp empties the scene, so it has to run
 * before any object is made here. Tests then reach the scene through the fixture's pointers and
 * its background sprite.
 */
#pragma once
#include <memory>

#include "engine/assets/sprite.h"
#include "engine/assets/templates.h"
#include "engine/assets/texture.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_graphic.h"
#include "startup/panel_template.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {

// The loading panel's nodes, as small as they can be.
inline constexpr const char* kLoadingPanel = R"json({
  "name": "LoadingPanel",
  "children": [
    { "name": "BG", "components": [ { "type": "Image" } ] },
    { "name": "version", "components": [ { "type": "Text" } ] },
    { "name": "check", "children": [ { "name": "Text", "components": [ { "type": "Text" } ] } ] },
    { "name": "update", "active": false, "children": [
        { "name": "Slider", "components": [ { "type": "Slider" } ] },
        { "name": "progress", "components": [ { "type": "Text" } ] },
        { "name": "size", "components": [ { "type": "Text" } ] },
        { "name": "Text", "components": [ { "type": "Text" } ] } ] },
    { "name": "decompress", "active": false, "components": [ { "type": "Text" } ] },
    { "name": "install", "active": false }
  ]
})json";

// The notice dialog's nodes.
inline constexpr const char* kAbnormalPanel = R"json({
  "name": "AbnormalPanel",
  "children": [
    { "name": "title", "components": [ { "type": "Text" } ] },
    { "name": "bg_in", "children": [ { "name": "content", "components": [ { "type": "Text" } ] } ] },
    { "name": "confirm", "components": [ { "type": "Image" }, { "type": "Button" } ],
      "children": [ { "name": "Text", "components": [ { "type": "Text" } ] } ] },
    { "name": "confirm2", "components": [ { "type": "Image" }, { "type": "Button" } ],
      "children": [ { "name": "Text", "components": [ { "type": "Text" } ] } ] },
    { "name": "cancel", "components": [ { "type": "Image" }, { "type": "Button" } ],
      "children": [ { "name": "Text", "components": [ { "type": "Text" } ] } ] }
  ]
})json";

// A start-up host with the start-up canvas under "AppMain" (notice layer and the scene's
// background image "Canvas/Image") and both panel templates in the template set.
class PanelTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // The loader is static and outlives a test, so it is cleared both here and in TearDown to
        // keep one test's loader out of the next.
        PanelTemplate::loader = nullptr;
        Resources::AddBuiltin("Prefabs/Loading/LoadingPanel", kLoadingPanel);
        Resources::AddBuiltin("Prefabs/Update/AbnormalPanel", kAbnormalPanel);
        appMain = GameObject::Create("AppMain");
        // A failed assertion leaves SetUp at once and the test body is not run, so the lookups
        // below can count on the prefab's nodes.
        ASSERT_TRUE(Resources::Instantiate("Prefabs/UIRoot", appMain));
        notice = GameObject::Find(kNoticeLayerPath);
        ASSERT_TRUE(notice);
        GameObject* image = GameObject::Create("Image");
        // The canvas comes from the prefab, so this lookup works only after the Instantiate call
        // above.
        image->SetParent(appMain->FindChild("UIRoot/Canvas"));
        backgroundSprite = Sprite::FromTexture(std::make_shared<Texture2D>(4, 4, "bg"));
        image->AddComponent<Image>()->sprite = backgroundSprite;
        // Puts the image after the nodes that the prefab brought, whatever place SetParent gave
        // it.
        image->SetAsLastSibling();
    }
    void TearDown() override {
        PanelTemplate::loader = nullptr;
        StartupTest::TearDown();
    }

    // Both pointers are set anew for each test and do not own their objects; the base TearDown
    // clears the scene they point into.
    GameObject* appMain = nullptr;
    GameObject* notice = nullptr;
    std::shared_ptr<Sprite> backgroundSprite;
};

}  // namespace reef::test
