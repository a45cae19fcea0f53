/*
 * Checks how renderers share and copy materials, how property blocks travel in and out, and how
 * templates fill in a renderer's fields. A renderer's slots hold shared materials until material()
 * or materials() is called, which replaces them with copies of its own. The world, the resource
 * folders and the component types are state shared between tests, so the fixture clears the first
 * two and registers the types before each test.
 */
#include "engine/render/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/assets/asset_lookup.h"
#include "engine/assets/material_property_block.h"
#include "engine/assets/templates.h"
#include "engine/core/component_registry.h"
#include "engine/core/world.h"
#include "engine/render/render_registry.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Clear();
        RegisterRenderComponents();
    }
    void TearDown() override {
        World::Get().Clear();
        // The template test adds a temporary folder, which must not stay among the resource
        // folders once the test is over.
        Resources::Clear();
    }
};

TEST_F(RendererTest, MaterialGivesOneOwnCopyPerRendererAndLeavesTheSharedOneAlone) {
    auto fish = std::make_shared<Material>("Fish/Standard", "Fish");
    fish->SetFloat("_Speed", 2);
    auto* a = GameObject::Create("a")->AddComponent<SpriteRenderer>();
    auto* b = GameObject::Create("b")->AddComponent<SpriteRenderer>();
    a->sharedMaterials = {fish};
    b->sharedMaterials = {fish};

    // The first call copies Fish with its values and stores the copy in slot 0 of a. Renderer b
    // keeps the original in its slot.
    auto own = a->material();
    ASSERT_NE(own, fish);
    EXPECT_EQ(own->name(), "Fish (Instance)");
    EXPECT_EQ(own->GetFloat("_Speed"), 2);
    EXPECT_EQ(a->material(), own) << "the copy is made once";
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_TRUE(a->IsInstance(own.get()));
    EXPECT_FALSE(b->IsInstance(own.get()));
    // The copy stands alone: changing its speed to 5 leaves the shared material at 2, and so also
    // what b shows.
    own->SetFloat("_Speed", 5);
    EXPECT_EQ(fish->GetFloat("_Speed"), 2);
    EXPECT_EQ(b->sharedMaterial(), fish);

    // Every slot; empty slots stay empty; copies already made are reused.
    auto glow = std::make_shared<Material>("Fish/Add", "Glow");
    a->sharedMaterials.push_back(nullptr);
    a->sharedMaterials.push_back(glow);
    // Slot 0 already holds an own copy and is kept, the null slot is passed through, and Glow gets
    // copied now.
    auto all = a->materials();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], own);
    EXPECT_EQ(all[1], nullptr);
    EXPECT_EQ(all[2]->name(), "Glow (Instance)");
    // A second call returns the same pointers, so it makes no further copies.
    EXPECT_EQ(a->materials(), all);

    // Setting the material puts that material itself in slot 0.
    a->set_material(glow);
    // This is Glow itself and not an instance, so changing it here would reach others that use it.
    EXPECT_EQ(a->sharedMaterial(), glow);
    // With no material there is nothing to copy, so the result is null instead of a new default
    // material.
    EXPECT_EQ(GameObject::Create("c")->AddComponent<MeshRenderer>()->material(), nullptr);
}

TEST_F(RendererTest, PropertyBlocksAreCopiedInAndOut) {
    auto* r = GameObject::Create("fish")->AddComponent<MeshRenderer>();
    const int speed = Shader::PropertyToID("_AnimSpeed");
    EXPECT_EQ(Shader::PropertyToID("_AnimSpeed"), speed);
    EXPECT_EQ(Shader::IDToName(speed), "_AnimSpeed");
    // An id that was never handed out gives an empty name and no error.
    EXPECT_EQ(Shader::IDToName(-1), "");

    MaterialPropertyBlock block;
    // Reading from a renderer without a block leaves an empty one, and the read itself doesn't
    // give the renderer a block.
    r->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    EXPECT_FALSE(r->HasPropertyBlock());
    block.SetFloat(speed, 0.5f);
    block.SetVector("_PlayVector", {0.25f, 0.5f, 2, 1});
    block.SetTexture(Shader::PropertyToID("_AnimMap"), "map");
    EXPECT_FALSE(r->HasPropertyBlock()) << "nothing reaches the renderer before Set";
    // The version has to grow with each Set, so that a reader can tell the block has changed
    // without comparing its contents.
    const unsigned before = r->blockVersion();
    r->SetPropertyBlock(block);
    EXPECT_GT(r->blockVersion(), before);
    // The renderer took a copy, so this late change must not reach it, and the value read back
    // below is still 0.5.
    block.SetFloat(speed, 9);

    MaterialPropertyBlock out;
    r->GetPropertyBlock(out);
    EXPECT_EQ(out.GetFloat("_AnimSpeed"), 0.5f);
    EXPECT_EQ(out.GetVector("_PlayVector"), Vector4(0.25f, 0.5f, 2, 1));
    EXPECT_EQ(out.GetTexture(Shader::PropertyToID("_AnimMap")), "map");
    EXPECT_TRUE(out.HasFloat(speed));
    // Kinds of value are kept apart: an id set as a float is not found as a vector.
    EXPECT_FALSE(out.HasVector(speed));
    EXPECT_EQ(out.GetFloat("_Missing"), 0);
    // Setting an empty block is the way to take a renderer's block off again.
    r->SetPropertyBlock(MaterialPropertyBlock());
    EXPECT_FALSE(r->HasPropertyBlock());
}

TEST_F(RendererTest, TemplatesNameMaterialsAndShareThem) {
    test::TempDir dir;
    // The template below names this file by its path without the extension, while FishBase is
    // found by its name through AssetLookup.
    dir.Write(
        "Materials/Glow.json",
        R"({"shader": "Fish/Add", "renderQueue": 3100, "properties": {"_Color": [1, 0, 0]}})");
    Resources::AddFolder(dir.str());
    auto base = std::make_shared<Material>("Fish/Standard", "FishBase");
    AssetLookup::Add(base);
    const json fish = json::parse(R"({"name": "fish", "components": [
        {"type": "SpriteRenderer", "fields": {"materials": ["FishBase", "Materials/Glow"],
          "sortingOrder": 3, "flipX": true, "color": [1, 1, 1, 0.5]}}]})");

    auto* a = Templates::Instantiate(fish)->GetComponent<SpriteRenderer>();
    auto* b = Templates::Instantiate(fish)->GetComponent<SpriteRenderer>();
    ASSERT_EQ(a->sharedMaterials.size(), 2u);
    EXPECT_EQ(a->sharedMaterials[0], base);
    EXPECT_EQ(a->sharedMaterials[1]->renderQueue(), 3100);
    // Both instances point to one loaded material, so loading Glow a second time must not give a
    // second object.
    EXPECT_EQ(a->sharedMaterials[1], b->sharedMaterials[1]) << "one material for every fish";
    EXPECT_EQ(a->sortingOrder, 3);
    EXPECT_TRUE(a->flipX);
    EXPECT_EQ(a->color.a, 0.5f);

    // A copy keeps a per-renderer copy made at run time.
    auto own = a->material();
    // The copied renderer takes over the slot as it is, so both renderers now refer to the same
    // instance.
    auto* copy = Templates::Copy(a->gameObject())->GetComponent<SpriteRenderer>();
    EXPECT_EQ(copy->sharedMaterials[0], own);

    // One name may name assets of different types.
    auto ctl = std::make_shared<AnimatorController>("FishBase");
    // The lookup goes by type as well as name, so adding the controller doesn't hide the material
    // called FishBase.
    AssetLookup::Add(ctl);
    EXPECT_EQ(AssetLookup::Find<Material>("FishBase"), base);
    EXPECT_EQ(AssetLookup::Find<AnimatorController>("FishBase"), ctl);

    // The three bad values are an unknown name, a string where an array is due, and a number in
    // the array. Each must throw an Error that names the field.
    for (const char* bad : {R"(["NoSuchMaterial"])", R"("FishBase")", R"([3])"}) {
        json t = fish;
        t["components"][0]["fields"]["materials"] = json::parse(bad);
        try {
            Templates::Instantiate(t);
            // This line is reached only if the bad value was accepted.
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("'materials'")) << bad;
        }
    }
}

}  // namespace
}  // namespace reef
