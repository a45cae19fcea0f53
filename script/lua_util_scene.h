#pragma once
// Script exposure of Util's scene operations (script/util_scene.h), added to the Util table:
//   Child(go or component, subnode), Peer(go or component, subnode), Get(go or component,
//   subnode, Class), Add(go, Class), ClearChild, SetLayer, SetRectHeight,
//   SetRenderOrder(root, order, includeInactive) / SetRenderOrder(carrier, order),
//   SetRenderLayer, AdjustRenderOrder, AdjustRenderOrderAndLayer, UpdateRenderOrder,
//   UpdateRenderOrderAndLayer, GetRenderOrder, PointerToWorldInRect, Pos2DTo3D, Check2DHit3D
//   (a RaycastHit; its collider is nil on a miss), GetColliderName, IsPointerOverUIObject,
//   Angle2D, PointToOutScreen, Url2QRCode, RotateTexture, EncodeTextureToPNG, GeTexByData,
//   SetRawImageByData (bytes are Lua strings), SetTextureFormate, GetTextureFormatByInt,
//   ChangeScreen, CreatRender, VedioPlay, VedioStop, VideoLoopPointReached(player, fn).
// The callback of VideoLoopPointReached is held by the player until it is destroyed.
#include "binding/lua_api.h"

namespace reef {

void BindUtilScene(lua_State* L);
// Adds BindUtilScene to lua::Bindings as "util_scene" (after "util").
void RegisterUtilSceneBindings();

}  // namespace reef
