#pragma once
// Script exposure of the service library Util: data folders, files, digests, text building,
// logging and the asset helpers. Byte arrays are Lua strings.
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
// The script-call helpers and the device class are added to the same Util table by their own
// bindings: every binding opens it as lua::Class<Util>(L, "Util"), which adds to one class.
// The asset classes themselves are bound with the resource manager (resources/lua_resources.h).
#include "binding/lua_api.h"

namespace reef {

void BindUtil(lua_State* L);
// Util's values, formatting, time, device, network and language helpers (lua_util_values.cpp):
//   Int, Long, Float (numbers, numeric text, booleans; halves to even), Random(min, max),
//   Uid, IP2String, Int32ToBytes(value, bytes[, index]) -> ok, the bytes written,
//   PrintBytes(bytes, st), ToByteUnit, ToByteUnitFormat, FormatForMoney, CheckIsFormat,
//   CheckIsUrlFormat, GetTime, GetTimeString, Time2Stamp(os.date("*t") table), Timer(second,
//   text), NetAvailable and IsWifi (read-only properties), SceneName, OpenUrl,
//   ApplicationQuit, GetCurrentLanguage.
void BindUtilValues(lua_State* L);
// Adds BindUtil to lua::Bindings as "util".
void RegisterUtilBindings();

}  // namespace reef
