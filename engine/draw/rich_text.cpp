/*
 * Turns marked-up text into styled runs and, separately, filters bytes down to well-formed UTF-8.
 * The parser makes one forward scan: plain text goes out in the current style, while each accepted
 * tag changes that style and pushes the old one on a stack, from which the matching end tag
 * restores it. Colour and size values go through small helpers that return nothing on bad input,
 * and this makes the whole tag fall back to literal text. The two public functions share no state
 * and do not call each other; the parser copies the bytes of the text unchecked.
 */
#include "engine/draw/rich_text.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace reef {

namespace {

// Packed as 0xRRGGBBAA, the order FromRgba unpacks: orange, 0xffa500ff, becomes red 1, green
// 165/255, blue 0, alpha 1.
struct NamedColor {
    std::string_view name;
    std::uint32_t rgba;
};
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffffff},    {"black", 0x000000ff},     {"blue", 0x0000ffff},
    {"brown", 0xa52a2aff},   {"cyan", 0x00ffffff},      {"darkblue", 0x0000a0ff},
    {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},     {"grey", 0x808080ff},
    {"gray", 0x808080ff},    {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
    {"magenta", 0xff00ffff}, {"maroon", 0x800000ff},    {"navy", 0x000080ff},
    {"olive", 0x808000ff},   {"orange", 0xffa500ff},    {"purple", 0x800080ff},
    {"red", 0xff0000ff},     {"silver", 0xc0c0c0ff},    {"teal", 0x008080ff},
    {"white", 0xffffffff},   {"yellow", 0xffff00ff},
};

Color FromRgba(std::uint32_t v) {
    return {float((v >> 24) & 0xff) / 255.f, float((v >> 16) & 0xff) / 255.f,
            float((v >> 8) & 0xff) / 255.f, float(v & 0xff) / 255.f};
}

std::optional<Color> ParseColor(std::string_view v) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        std::string_view hex = v.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        std::uint32_t x = 0;
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), x, 16);
        // The end check refuses a value with a bad digit later on, such as "12x456", where
        // from_chars stops early but reports success. Eight digits at most always fit 32 bits.
        if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
        // Six digits carry no alpha, so they move up a byte and become opaque: ff8000 gives
        // 0xff8000ff.
        return FromRgba(hex.size() == 6 ? (x << 8) | 0xff : x);
    }
    std::string lower(v);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& n : kNamedColors)
        if (n.name == lower) return FromRgba(n.rgba);
    return std::nullopt;
}

// Only a bare decimal number passes: "900" gives 500 and "-5" gives 1, but "20px", an empty value
// or one too large for int gives nothing.
std::optional<int> ParseSize(std::string_view v) {
    int n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return std::clamp(n, 1, 500);
}

enum class Tag { Size, Color, Bold, Italic };

struct Style {
    int size;
    Color color;
    bool bold = false, italic = false;
};

struct Open {
    Tag tag;
    // The whole style, not just the changed property, so closing a tag is a plain assignment.
    Style before;
};

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, int baseSize, Color baseColor) {
    std::vector<TextRun> runs;
    Style style{std::clamp(baseSize, 1, 500), baseColor};
    std::vector<Open> open;
    // Merging looks at the style alone, so "a<b></b>c" yields the single run "ac", and a rejected
    // '<' joins the text around it.
    auto append = [&](std::string_view piece) {
        if (piece.empty()) return;
        if (!runs.empty()) {
            TextRun& last = runs.back();
            if (last.size == style.size && last.color == style.color && last.bold == style.bold &&
                last.italic == style.italic) {
                last.text += piece;
                return;
            }
        }
        runs.push_back({std::string(piece), style.size, style.color, style.bold, style.italic});
    };
    // Applies the tag in `body` (between '<' and '>'); false when it is not markup.
    auto apply = [&](std::string_view body) {
        const bool closing = !body.empty() && body[0] == '/';
        if (closing) body.remove_prefix(1);
        std::string_view name = body, value;
        if (auto eq = body.find('='); eq != std::string_view::npos) {
            name = body.substr(0, eq);
            value = body.substr(eq + 1);
        }
        Tag tag;
        if (name == "size")
            tag = Tag::Size;
        else if (name == "color")
            tag = Tag::Color;
        else if (name == "b")
            tag = Tag::Bold;
        else if (name == "i")
            tag = Tag::Italic;
        else
            return false;
        if (closing) {
            // An end tag must name the innermost open tag and carry no '='. In "<b><i>x</b>" the
            // italic tag is on top, so "</b>" stays as text and both styles remain in force.
            if (body != name || open.empty() || open.back().tag != tag) return false;
            style = open.back().before;
            open.pop_back();
            return true;
        }
        // Changes go to a copy, so a tag refused below leaves both the style and the stack
        // untouched.
        Style next = style;
        switch (tag) {
            case Tag::Size: {
                auto n = ParseSize(value);
                if (!n) return false;
                next.size = *n;
                break;
            }
            case Tag::Color: {
                auto c = ParseColor(value);
                if (!c) return false;
                next.color = *c;
                break;
            }
            case Tag::Bold:
                if (body != name) return false;
                next.bold = true;
                break;
            case Tag::Italic:
                if (body != name) return false;
                next.italic = true;
                break;
        }
        open.push_back({tag, style});
        style = next;
        return true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        append(text.substr(i, lt - i));
        // A tag ends at the next '>' before any other '<' (searching no further keeps the
        // parse linear in the text).
        const std::size_t gt = text.find_first_of("<>", lt + 1);
        // The npos test must come before text[gt], and apply runs last because it changes the
        // style when it succeeds.
        if (gt == std::string_view::npos || text[gt] != '>' ||
            !apply(text.substr(lt + 1, gt - lt - 1))) {
            append(text.substr(lt, 1));
            // Only the '<' becomes text and the scan resumes right behind it, so in "<<b>" the
            // second '<' still opens a bold tag.
            i = lt + 1;
            continue;
        }
        i = gt + 1;
    }
    return runs;
}

std::string ValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        // `min` is the smallest code point that needs this length; anything below it is an
        // overlong form. E0 80 80 decodes to 0, under 0x800, and is refused.
        std::uint32_t min = 0, cp = 0;
        if (c < 0x80)
            len = 1, cp = c;
        else if (c >= 0xc2 && c < 0xe0)
            len = 2, cp = c & 0x1f, min = 0x80;
        else if (c >= 0xe0 && c < 0xf0)
            len = 3, cp = c & 0x0f, min = 0x800;
        else if (c >= 0xf0 && c < 0xf5)
            len = 4, cp = c & 0x07, min = 0x10000;
        // A length of 0 marks a byte that cannot start a sequence; the second test keeps a
        // sequence cut off by the end of the input from being read past it.
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Surrogates, D800 to DFFF, are not characters in UTF-8, so ED A0 80 is dropped although
        // its bytes have the right shape.
        if (ok && (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000))) ok = false;
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            ++i;  // skip one byte and resynchronise
        }
    }
    return out;
}

}  // namespace reef
