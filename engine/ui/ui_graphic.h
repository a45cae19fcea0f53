#pragma once
#include <memory>
#include <string>

#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture.h"
#include "engine/base/math.h"
#include "engine/base/rect.h"
#include "engine/base/ui_color.h"
#include "engine/core/component.h"
#include "engine/ui/ui_layout.h"

namespace reef {

class Canvas;
class RectTransform;

// Something drawn on a canvas (by the render pass, engine/render_pass.h). A graphic with
// raycastTarget is hit where its rectangle contains the pointer and no raycast filter (canvas
// group, mask) above it says otherwise.
class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;
    std::shared_ptr<Material> material;  // null: the default UI material

    RectTransform* rectTransform() const;
    // The enabled canvas this graphic belongs to, or null.
    Canvas* canvas() const;
    // Whether the graphic takes a hit at the screen point, filters above it included.
    virtual bool Raycast(Vector2 screenPoint);
};

class Image : public Graphic {
public:
    std::string TypeName() const override { return "Image"; }
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    float fillAmount = 1;
    bool preserveAspect = false;
};

class RawImage : public Graphic {
public:
    std::string TypeName() const override { return "RawImage"; }
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};
};

class Text : public Graphic {
public:
    std::string TypeName() const override { return "Text"; }
    std::string text;
    int fontSize = 14;
    // Where the lines sit in the rectangle (and how each line aligns).
    TextAnchor alignment = TextAnchor::UpperLeft;
    // <size=N>, <color=...>, <b>, <i> markup; off: the text is drawn as written.
    bool supportRichText = true;
    // Wrap: lines break at the rectangle's width; Overflow: only at line breaks.
    enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    float lineSpacing = 1;
    // Extra layout units between neighbouring characters of a line (a mesh effect's).
    float letterSpacing = 0;
};

}  // namespace reef
