#pragma once
// Script exposure of the loading panel and the notice dialog.
//   LoadingStage.DisplayLoading(), LoadingStage.UpdateProgress(precent, description),
//     LoadingStage.UpdateDecompress(), LoadingStage.UpdateInstall(), LoadingStage.CloseProgress();
//     read-only: panel, check, checkText, update, decompress, decompressText, install, version,
//     slider, progress, size, updating (nil when there is no panel).
//   Abonormal.SetTitle(title), Abonormal.SetButtonName(cancel, confirm),
//     Abonormal.SetTextAnchor(TextAnchor.X), Abonormal.Show(text, onConfirm[, onCancel[, stay]])
//     (onConfirm and onCancel are functions; a script error in one is logged by the caller of
//     the button); read-only: panel, confirm, confirm2, cancel, confirmLable, confirm2Lable,
//     cancelLable, content, titleLable; read and write: anchor, isSetTitle, isSetButton,
//     titleStr, cancelStr, confirmStr. Load, ResetStr, Reset and Close are the host's only.
#include "lua/lua_api.h"

namespace reef {

void BindLoading(lua_State* L);
// Adds BindLoading to lua::Bindings as "loading".
void RegisterLoadingBindings();

}  // namespace reef
