// The markup of displayed texts: <size=N>, <color=#RRGGBB[AA]> or <color=name>, <b>, <i>, each
// closed by its own end tag (</size>, </color>, </b>, </i>).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ui_color.h"

namespace reef {

struct TextRun {
    std::string text;
    int size = 14;
    Color color;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits `text` into runs of one style, adjacent runs of the same style merged. A tag that is
// not well formed, and an end tag that does not close the innermost open tag, stay as text;
// tags still open at the end apply to the rest. Sizes are clamped to 1..500.
std::vector<TextRun> ParseRichText(std::string_view text, int baseSize, Color baseColor);

// `bytes` with every ill-formed UTF-8 sequence left out.
std::string ValidUtf8(std::string_view bytes);

}  // namespace reef
