// Named sorting layers: renderers and canvases draw layer by layer (by value, lowest first),
// then by their order within the layer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace reef {

struct SortingLayer {
    int id = 0;
    std::string name;
    int value = 0;  // the drawing rank; "Default" has id 0

    // The layers in drawing order. There is always "Default" (id 0).
    static const std::vector<SortingLayer>& layers();
    // Replaces the layers, in drawing order; "Default" is kept (put first when missing). Ids
    // of names already known are kept, new names get new ids.
    static void SetLayers(const std::vector<std::string>& namesInOrder);
    // 0 for an unknown name (the default layer).
    static int NameToID(std::string_view name);
    // "" for an unknown id.
    static std::string IDToName(int id);
    // The rank of the layer with this id; 0 for an unknown id.
    static int GetLayerValueFromID(int id);
    static bool IsValid(int id);
    // Back to "Default" alone (tests).
    static void Reset();
};

// The engine's 32 object layers (GameObject::layer), named; unnamed layers read as "".
struct LayerMask {
    static std::string LayerToName(int layer);
    // -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // The mask with the bits of the named layers.
    static int GetMask(const std::vector<std::string>& names);
    // Names layer `layer` (0..31); the built-in ones are 0 "Default", 1 "TransparentFX",
    // 2 "Ignore Raycast", 4 "Water" and 5 "UI".
    static void SetLayerName(int layer, std::string name);
    static void Reset();
};

}  // namespace reef
