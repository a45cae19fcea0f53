#pragma once
// Script exposure of the service library Util, the one class every member of Util is added to:
// data folders, files, digests, text building, logging and the asset helpers. Byte arrays are
// Lua strings.
//   Util.DataPath, Util.DataZipPath        read-only properties, computed on every read
//   Util.GetStreamingAssetUrl(), BuildString(a, b[, c]), IsFileExist, GetFileText,
//   ReadAllText (nil for a missing file), ReadAllBytes, LoadData (nil when absent),
//   GetFileSize, IsFileLocked(path or FileInfo), WriteFileLocked(path, bytes), CreateDir,
//   DeleteDir, CopyDirectory, PathNormalize, md5, md5file, Log, LogWarning, LogError,
//   SaveTexture(texture, savePath)
//   Util.LoadAsset(bundle, name[, class]) the asset as its own class (TextAsset, Texture2D,
//   ...); with a class (TextAsset or "TextAsset") only an asset of that class.
//   LoadTemplateAsset, LoadTextureAsset, LoadAudioClipAsset, LoadSpriteAsset, Texture2Sprite,
//   LoadTemplate / LoadSprite / LoadTexture / LoadAudioClip / LoadMaterial (always nil),
//   ReleaseUnusedAssets, ClearMemory (unused assets, then a full script collection).
//   FileInfo.New(path) with FullName, Name, Exists, Length: the file-information object.
// Values, formatting, time, device, network and language:
//   Int, Long, Float (numbers, numeric text, booleans; halves to even), Random(min, max),
//   Uid, IP2String, Int32ToBytes(value, bytes[, index]) -> ok, the bytes written,
//   PrintBytes(bytes, st), ToByteUnit, ToByteUnitFormat, FormatForMoney, CheckIsFormat,
//   CheckIsUrlFormat, GetTime, GetTimeString, Time2Stamp(os.date("*t") table), Timer(second,
//   text), NetAvailable and IsWifi (read-only properties), SceneName, OpenUrl,
//   ApplicationQuit, GetCurrentLanguage.
// Scene operations (util/util_scene.h):
//   Child(go or component, subnode), Peer(go or component, subnode), Get(go or component,
//   subnode, Class), Add(go, Class), ClearChild, SetLayer, SetRectHeight,
//   SetRenderOrder(root, order, includeInactive) / SetRenderOrder(carrier, order),
//   SetRenderLayer, AdjustRenderOrder, AdjustRenderOrderAndLayer, UpdateRenderOrder,
//   UpdateRenderOrderAndLayer, GetRenderOrder, PointerToWorldInRect, Pos2DTo3D, Check2DHit3D
//   (a RaycastHit; its collider is nil on a miss), GetColliderName, IsPointerOverUIObject,
//   Angle2D, PointToOutScreen, Url2QRCode, RotateTexture, EncodeTextureToPNG, GeTexByData,
//   SetRawImageByData (bytes are Lua strings), SetTextureFormate, GetTextureFormatByInt,
//   ChangeScreen, CreatRender, VedioPlay, VedioStop, VideoLoopPointReached(player, fn).
//   The callback of VideoLoopPointReached is held by the player until it is destroyed.
// The script calls: CallMethod(module, func[, up to four arguments]), GetFunction(name[,
//   logMiss]), GetLuaFuncion, CallLuaMethod(module, func[, logMiss]).
// The device class: SetDeviceInformation, GetDeviceName, GetDeviceType, m_DeviceName and
//   m_DeviceType (read-only integers), Util.DEVICE_NAME and Util.DEVICE_TYPE (also global).
// Diagnostics: AddGMEasterEgg(go) adds GMEasterEgg (log/gm_easter_egg.h) to the scene object.
// A plain table stored under "Util" before the class existed is merged into it. The asset
// classes themselves are the assets room's (engine/assets/lua_assets.h).
#include "lua/lua_api.h"

namespace reef {

class Util;
namespace lua {
template <class T>
class Class;
}  // namespace lua

void BindUtil(lua_State* L);
// Adds BindUtil to lua::Bindings as "util".
void RegisterUtilBindings();

// Members of Util that layers above this one provide: each part adds them to the class while
// the "util" module binds. Adding a part again does nothing.
using UtilPart = void (*)(lua::Class<Util>& util);
void AddUtilPart(UtilPart part);

}  // namespace reef
