#pragma once
// Script exposure of the user-interface components: ScrollView (and EDirection), PageView,
// PageViewRect, ListViewSwipeHandler, GuideHighlightMask, Gray, ButtonAnimation,
// ButtonPointDown, TextSpacing, SetFlowTexMaterial, UIStretchAdaptater, FixScreenRatio,
// FixScreenRatioShare, GetCanvasSize, onSlider, staraward, LoopList, the list view
// (ListView, ListViewItemData, ListViewInputHandler) and DListView; and Util.SetGuideUI,
// Util.SetSquareGuideUI. Callbacks are script functions: reading one gives back the function a
// script set (nil for none), assigning nil clears it. DListView.onItemBind(item, dataIndex,
// data) fills an item view when it is bound to a record.
#include "lua/lua_api.h"

namespace reef {

void BindWidgets(lua_State* L);
// Adds BindWidgets to lua::Bindings as "widgets" and the guide calls to Util.
void RegisterWidgetsBindings();

}  // namespace reef
