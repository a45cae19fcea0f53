// Util's scene operations: finding and arranging objects, renumbering draw order, pointer and
// camera conversions, hit tests, images and the video player. Scripts see them in the Util
// table (util/lua_util.cpp). Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/physics/physics3d.h"

namespace reef {

class Camera;
class Canvas;
class Component;
class GameObject;
class RawImage;
class RectTransform;
class Renderer;
class RenderTexture;
class Texture2D;
class Transform;
class VideoPlayer;

struct SceneUtil {
    // ---- Scene objects ----

    // The descendant at the "/"-separated path below `go`, or null (also for a null `go`).
    static GameObject* Child(GameObject* go, std::string_view subnode);
    // The same search below `go`'s parent (a root's "parent" is the scene: null).
    static GameObject* Peer(GameObject* go, std::string_view subnode);
    // Destroys every direct child of `go` at the end of the frame, last child first.
    static void ClearChild(GameObject* go);
    // The object's layer and that of every descendant.
    static void SetLayer(GameObject* go, int layer);
    // Logs "hight" + the value, then sets the rectangle's height, keeping its width.
    static void SetRectHeight(GameObject* go, float hight);

    // ---- Draw order: every canvas, then every renderer below `root` (root included) ----

    static void SetRenderOrder(GameObject* root, int orderInLayer, bool includeInactive);
    static void SetRenderLayer(GameObject* root, const std::string& sortingLayerName,
                               bool includeInactive);
    // Shifts all orders up so that the lowest is at least `orderInLayer`; returns
    // orderInLayer + the shift.
    static int AdjustRenderOrder(GameObject* root, int orderInLayer, bool includeInactive);
    static int AdjustRenderOrderAndLayer(GameObject* root, int layerID, int orderInLayer,
                                         bool includeInactive);
    // Renumbers densely from minOrder + 1, equal orders staying equal; returns the last order
    // given (minOrder when there is nothing to renumber).
    static int UpdateRenderOrder(GameObject* root, int minOrder, bool includeInactive);
    static int UpdateRenderOrderAndLayer(GameObject* root, int layerID, int minOrder,
                                         bool includeInactive);
    // The order of a canvas or renderer; 0 for any other component.
    static int GetRenderOrder(Component* c);
    static void SetRenderOrder(Component* c, int order);

    // ---- Pointer, cameras and hits ----

    // The pointer in screen pixels: the first touch on phones (false without one), the mouse
    // elsewhere.
    static bool PointerPosition(Vector2& out);
    // The world point on the rectangle's plane under the pointer, seen through the camera
    // (ignored for rectangles on a screen-space overlay canvas).
    static Vector3 PointerToWorldInRect(RectTransform* canvasRect, Camera* camera);
    static Vector3 Pos2DTo3D(Camera* camera2D, Camera* camera3D, Vector3 pos2D);
    // The nearest box on the layer named "3D" under the point that camera2d shows pos2d at.
    static RaycastHit Check2DHit3D(Vector3 pos2d, Camera* camera2d, Camera* camera3d);
    // The name of the object carrying the nearest fish controller at or above the 2D collider
    // under the pointer, or "0".
    static std::string GetColliderName();
    // The object at or above `go` with a component of that type name, or null.
    static GameObject* FindAncestorWith(GameObject* go, std::string_view typeName);
    static bool IsPointerOverUIObject();
    // The angle of to - from in the x-y plane, in (-360, 0] degrees.
    static float Angle2D(Vector3 from, Vector3 to);
    static Vector3 PointToOutScreen(Camera* cameraMain, Transform* myTrans, int bodyWidth,
                                    bool toDir, float isRandomY);
    // The source of PointToOutScreen's random heights: an integer in [0, n) (tests replace it).
    static std::function<int(int n)> randomInt;
    static int DefaultRandomInt(int n);

    // ---- Images and screen ----

    // A width x height QR code of the url; null (logged) for an empty url or one that does
    // not fit a QR code.
    static std::shared_ptr<Texture2D> Url2QRCode(const std::string& url, int width, int height);
    // A new texture of height x width: the picture turned a quarter turn clockwise.
    static std::shared_ptr<Texture2D> RotateTexture(const Texture2D& tex);
    // Writes the texture as PNG to path + name (creating the folder `path`) or, with an empty
    // name, to path. Failures are logged and leave any old file as it was.
    static bool EncodeTextureToPNG(const Texture2D& tex, const std::string& path,
                                   const std::string& name);
    // A new texture decoded from PNG or JPEG bytes; null (logged) when they do not decode.
    static std::shared_ptr<Texture2D> GeTexByData(std::string_view data);
    // Shows the decoded picture in the raw image over its whole rectangle; bytes that do not
    // decode leave it without a texture (logged, naming the object).
    static void SetRawImageByData(RawImage* rawImg, std::string_view data);
    static void SetTextureFormate(Texture2D& texture);
    static int GetTextureFormatByInt(int t) { return t; }
    // true: portrait; false: landscape, turning between the two landscape sides only.
    static void ChangeScreen(bool state);
    // A render texture without depth buffer: 1920 x 1080 on landscape screens below 2:1; wider
    // and portrait screens keep their shape with 1080 on the short side.
    static std::shared_ptr<RenderTexture> CreatRender();

    // ---- Video ----

    static void VedioPlay(GameObject* target, int fileLocation, const std::string& path);
    static void VedioStop(GameObject* target);
    static void VideoLoopPointReached(VideoPlayer* player, std::function<void()> callback);
};

}  // namespace reef
