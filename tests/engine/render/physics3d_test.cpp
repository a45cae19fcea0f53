/*
 * Checks rays against 3D boxes, and the rays a camera makes from screen points. Box places a unit
 * cube on a layer, and each expected distance is that of the cube's near face, 0.5 before its
 * centre. Queries come right after the changes, with no loop step between.
 */
#include "engine/physics/physics3d.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace reef {
namespace {

BoxCollider* Box(const char* name, Vector3 at, int layer = 0) {
    auto* go = GameObject::Create(name);
    go->layer = layer;
    go->transform()->set_position(at);
    return go->AddComponent<BoxCollider>();
}

TEST(Physics3DTest, RayHitsTheNearestBoxOnTheMaskWithPointNormalAndDistance) {
    auto* near = Box("near", {0, 0, 5});
    auto* far = Box("far", {0, 0, 10});
    auto* other = Box("other", {0, 0, 2}, 9);

    // The mask holds layer 0 alone, so the closer box on layer 9 is passed over. The near box's
    // face is at 5 - 0.5 = 4.5, and its normal points back at the ray.
    RaycastHit hit = Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), INFINITY, 1 << 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(hit.transform(), near->transform());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);

    EXPECT_EQ(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1})).collider, other);  // default mask
    // The first face on this path is at z = 1.5, so a ray of length 1 ends before it.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), 1.0f));         // too short
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 1, 0})));               // beside them
    EXPECT_EQ(Physics::Raycast(Ray({0, 0, 5}, {0, 0, 1}), INFINITY, 1).collider, far)
        << "a box the ray starts in is not hit";
    near->set_enabled(false);
    EXPECT_EQ(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), INFINITY, 1).collider, far);
}

TEST(Physics3DTest, RotatedScaledBoxAndCameraRays) {
    auto* box = Box("box", {3, 0, 10});
    box->transform()->localScale = {1, 1, 4};                       // 4 deep
    box->transform()->localRotation = Quaternion::Euler(0, 90, 0);  // now 4 wide along x
    // After the turn the box covers x from 1 to 5 and z from 9.5 to 10.5. A ray at x = 4.8
    // therefore hits at 9.5, and one at 5.2 misses.
    RaycastHit hit = Physics::Raycast(Ray({4.8f, 0, 0}, {0, 0, 1}));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Ray({5.2f, 0, 0}, {0, 0, 1})));

    // The screen size is static state, so it is saved here and put back at the end for other
    // tests.
    const int oldW = Screen::width, oldH = Screen::height;
    Screen::width = 200;
    Screen::height = 100;
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->orthographicSize = 5;  // 20 x 10 world units
    // Pixel 190 of 200 is 0.95 of the width. Over 20 units centred on 0 that gives 0.95 * 20 - 10
    // = 9.
    const Ray r = cam->ScreenPointToRay({190, 50, 0});
    EXPECT_NEAR(r.origin.x, 9, 1e-4f);
    EXPECT_NEAR(r.direction.z, 1, 1e-6f);
    cam->orthographic = false;
    const Ray p = cam->ScreenPointToRay({100, 50, 0});  // the centre looks straight ahead
    EXPECT_NEAR(p.direction.z, 1, 1e-5f);
    // The perspective ray starts on the near plane, not at the camera's own position.
    EXPECT_NEAR(p.origin.z, cam->nearClipPlane, 1e-5f);
    Screen::width = oldW;
    Screen::height = oldH;
}

}  // namespace
}  // namespace reef
