#include "engine/draw/render_text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>

#include "engine/core/debug.h"
#include "engine/draw/render_pass.h"
#include "engine/io/regular_file.h"

namespace reef {

namespace {
std::string g_fontSetting;
bool g_fontErrorLogged = false;
}  // namespace

void RenderFont::SetPath(std::string path) {
    g_fontSetting = std::move(path);
    g_fontErrorLogged = false;
    render::CloseFonts();
}

const std::vector<std::string>& RenderFont::DefaultPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    };
    return paths;
}

std::string RenderFont::Resolve() {
    if (const char* env = std::getenv(kEnvVar); env && *env) return env;
    if (!g_fontSetting.empty()) return g_fontSetting;
    std::error_code ec;
    for (const auto& p : DefaultPaths())
        if (std::filesystem::is_regular_file(p, ec)) return p;
    return {};
}

namespace render {

namespace {

struct Fonts {
    std::string path;
    std::string bytes;  // the font file, read once (only a regular file, at most kMaxFontFileBytes)
    struct Open {
        TTF_Font* font;
        long long lastUsed;
    };
    std::map<int, Open> bySizeAndStyle;  // size * 4 + style bits; at most kMaxOpenFonts
    long long uses = 0;
    bool failed = false;
};
Fonts& OpenFonts() {
    static Fonts f;
    return f;
}

void LogFontError(const std::string& why) {
    if (g_fontErrorLogged) return;
    g_fontErrorLogged = true;
    std::string looked;
    for (const auto& p : RenderFont::DefaultPaths()) looked += (looked.empty() ? "" : ", ") + p;
    Debug::LogError("Render: " + why + "; texts are not drawn. Set the setting \"" +
                    RenderFont::kSetting + "\" (or $" + RenderFont::kEnvVar +
                    ") to a TrueType font file (looked for: " + looked + ")");
}

TTF_Font* Font(int size, bool bold, bool italic) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        LogFontError(std::string("the font library does not start (") + TTF_GetError() + ")");
        return nullptr;
    }
    Fonts& f = OpenFonts();
    const std::string& path = f.path;
    if (f.failed) return nullptr;
    if (path.empty()) {
        f.failed = true;
        LogFontError("no font found");
        return nullptr;
    }
    const int key = size * 4 + (bold ? 1 : 0) + (italic ? 2 : 0);
    if (auto it = f.bySizeAndStyle.find(key); it != f.bySizeAndStyle.end()) {
        it->second.lastUsed = ++f.uses;
        return it->second.font;
    }
    if (f.bySizeAndStyle.size() >= std::size_t(RenderFont::kMaxOpenFonts)) {
        // The least recently used goes (texts keep their rasters, not their fonts).
        auto oldest = std::min_element(
            f.bySizeAndStyle.begin(), f.bySizeAndStyle.end(),
            [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
        TTF_CloseFont(oldest->second.font);
        f.bySizeAndStyle.erase(oldest);
    }
    if (f.bytes.empty()) {
        try {
            f.bytes = ReadRegularFile(path, RenderFont::kMaxFileBytes);
        } catch (const std::exception& e) {
            f.failed = true;
            LogFontError(std::string("the font cannot be read (") + e.what() + ")");
            return nullptr;
        }
    }
    TTF_Font* font =
        TTF_OpenFontRW(SDL_RWFromConstMem(f.bytes.data(), int(f.bytes.size())), 1, size);
    if (!font) {
        f.failed = true;
        LogFontError("the font " + path + " cannot be opened (" + TTF_GetError() + ")");
        return nullptr;
    }
    TTF_SetFontStyle(font, (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0));
    f.bySizeAndStyle[key] = {font, ++f.uses};
    return font;
}

TTF_Font* FontOf(const TextRun& r) {
    return Font(r.size, r.bold, r.italic);
}

// A piece of one run that lays out as a unit: a word, a space, one CJK character, or a break.
struct Token {
    int run;
    std::string text;
    bool space = false;
    bool lineBreak = false;
    int width = 0;
};

// Characters that may break anywhere (CJK ideographs, kana, hangul, full-width forms).
bool BreaksAnywhere(std::uint32_t cp) {
    return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7af) ||
           (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xff00 && cp <= 0xffef) ||
           (cp >= 0x20000 && cp <= 0x3ffff);
}

std::uint32_t DecodeAt(const std::string& s, std::size_t i, std::size_t* len) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    n = std::min(n, s.size() - i);
    std::uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    *len = n;
    return cp;
}

std::vector<Token> Tokenise(const std::vector<TextRun>& runs) {
    std::vector<Token> out;
    for (int r = 0; r < int(runs.size()); ++r) {
        const std::string& s = runs[r].text;
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t len;
            const std::uint32_t cp = DecodeAt(s, i, &len);
            if (cp == '\n') {
                out.push_back({r, {}, false, true});
            } else if (cp == ' ' || cp == '\t') {
                out.push_back({r, " ", true});
            } else if (cp == '\r') {
            } else if (BreaksAnywhere(cp) || out.empty() || out.back().run != r ||
                       out.back().space || out.back().lineBreak) {
                out.push_back({r, s.substr(i, len)});
            } else {
                Token& last = out.back();
                std::size_t lastLen;
                if (BreaksAnywhere(DecodeAt(last.text, 0, &lastLen)))
                    out.push_back({r, s.substr(i, len)});
                else
                    last.text += s.substr(i, len);
            }
            i += len;
        }
    }
    return out;
}

struct Segment {
    int run;
    std::string text;
    int x, width;
    int first = 0;  // the line's character number of its first character
};

std::size_t CharLength(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    return std::min<std::size_t>(c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4, s.size() - i);
}

int CountChars(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i)) ++n;
    return n;
}
struct Line {
    std::vector<Segment> segments;
    int width = 0;
    int ascent = 0, height = 0;
    bool wrapped = false;  // begun by wrapping, not by a line break
};

// a + b, held far below int overflow (widths of overlong lines).
int Saturated(int a, int b) {
    return int(std::min<long long>((long long)a + b, std::numeric_limits<int>::max() / 4));
}

// The bytes of the first `chars` UTF-8 characters of `text`.
std::size_t BytesOf(std::string_view text, int chars) {
    std::size_t i = 0;
    for (; i < text.size() && chars > 0; --chars) {
        std::size_t len;
        DecodeAt(std::string(text.substr(i, 4)), 0, &len);
        i += len;
    }
    return i;
}

// The part of segment `s`, drawn from *x, that falls within [0, limit): a segment inside is
// drawn whole; an overlong one (a huge unspaced line) is cut first, so only what can be seen is
// rasterised. *x becomes where the part starts.
std::string VisiblePart(TTF_Font* font, const Segment& s, int limit, int* x) {
    if (*x >= limit || *x + s.width <= 0) return {};
    if (*x >= 0 && *x + s.width <= limit) return s.text;
    std::string_view text = s.text;
    if (*x < 0) {  // drop the characters wholly left of the block
        int extent = 0, count = 0;
        TTF_MeasureUTF8(font, s.text.c_str(), -*x, &extent, &count);
        const std::size_t cut = BytesOf(text, count);
        text.remove_prefix(cut);
        int dropped = 0;
        TTF_SizeUTF8(font, s.text.substr(0, cut).c_str(), &dropped, nullptr);
        *x += dropped;
    }
    int extent = 0, count = 0;
    const std::string rest(text);
    TTF_MeasureUTF8(font, rest.c_str(), limit - std::max(*x, 0), &extent, &count);
    return rest.substr(0, BytesOf(rest, count + 1));  // and the character cut by the edge
}

}  // namespace

void CloseFonts() {
    Fonts& f = OpenFonts();
    if (TTF_WasInit())
        for (auto& [key, open] : f.bySizeAndStyle) TTF_CloseFont(open.font);
    f.bySizeAndStyle.clear();
    f.path.clear();
    std::string().swap(f.bytes);
    f.failed = false;
}

TextBlock RasteriseText(const TextLayoutRequest& rq) {
    TextBlock block;
    if (rq.runs.empty()) return block;
    // The font file may have been chosen anew ($REEF_FONT, the setting) since the last text.
    if (const std::string path = RenderFont::Resolve(); path != OpenFonts().path) {
        CloseFonts();
        OpenFonts().path = path;
    }
    for (const auto& r : rq.runs)
        if (!FontOf(r)) return block;
    std::vector<Token> tokens = Tokenise(rq.runs);

    std::vector<Line> lines(1);
    auto touch = [&](Line& line, int run) {
        TTF_Font* f = FontOf(rq.runs[run]);
        line.ascent = std::max(line.ascent, TTF_FontAscent(f));
        // Clamped: a huge or negative spacing must not overflow (nor fold lines upwards).
        const float skip =
            std::clamp(float(TTF_FontLineSkip(f)) * rq.lineSpacing, 0.f, float(kMaxRenderSize));
        line.height = std::max(line.height, int(std::lround(skip)));
    };
    int heightAbove =
        0;  // of the lines before the last: lines past the block's limit are not laid out
    for (Token& t : tokens) {
        Line* line = &lines.back();
        if (heightAbove >= kMaxRenderSize) {
            lines.pop_back();
            break;
        }
        if (!t.lineBreak) TTF_SizeUTF8(FontOf(rq.runs[t.run]), t.text.c_str(), &t.width, nullptr);
        if (t.lineBreak) {
            touch(*line, t.run);
            heightAbove += line->height;
            lines.emplace_back();
            continue;
        }
        if (rq.wrapWidth > 0 && !line->segments.empty() && !t.space &&
            line->width + t.width > rq.wrapWidth) {
            // Spaces at the end of a wrapped line take no room.
            while (!line->segments.empty() && line->segments.back().text == " ") {
                line->width -= line->segments.back().width;
                line->segments.pop_back();
            }
            heightAbove += line->height;
            lines.emplace_back();
            line = &lines.back();
            line->wrapped = true;
        }
        if (t.space && line->wrapped && line->segments.empty()) continue;
        touch(*line, t.run);
        if (!line->segments.empty() && line->segments.back().run == t.run &&
            line->segments.back().text != " " && !t.space) {
            line->segments.back().text += t.text;
        } else {
            line->segments.push_back({t.run, t.text, line->width, 0});
        }
        line->width = Saturated(line->width, t.width);
    }
    // Segment widths as rendered (merged text may kern differently from its tokens).
    int blockWidth = 0, blockHeight = 0;
    // Letter spacing moves each character of a line right by the spacing times its number.
    const float spacing =
        std::isfinite(rq.letterSpacing) ? std::clamp(rq.letterSpacing, -1000.f, 1000.f) : 0;
    auto spaced = [spacing](int chars) {  // the spacing before character `chars`, bounded
        return int(std::clamp(double(spacing) * chars, -1e9, 1e9));
    };
    for (Line& line : lines) {
        int x = 0, chars = 0;
        for (Segment& s : line.segments) {
            TTF_SizeUTF8(FontOf(rq.runs[s.run]), s.text.c_str(), &s.width, nullptr);
            s.first = chars;
            s.x = Saturated(x, spaced(chars));
            x = Saturated(x, s.width);
            chars += CountChars(s.text);
        }
        line.width = std::max(0, Saturated(x, spaced(std::max(0, chars - 1))));
        if (line.height == 0) touch(line, 0);
        blockWidth = std::max(blockWidth, line.width);
        blockHeight += line.height;
    }
    if (blockWidth <= 0 || blockHeight <= 0) return block;
    blockWidth = std::min(blockWidth, kMaxRenderSize);
    blockHeight = std::min(blockHeight, kMaxRenderSize);

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, blockWidth, blockHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return block;
    SDL_FillRect(surface, nullptr, 0);
    const int column = int(rq.alignment) % 3;  // 0 left, 1 centre, 2 right
    int y = 0;
    for (const Line& line : lines) {
        const int offset = column == 0   ? 0
                           : column == 1 ? (blockWidth - line.width) / 2
                                         : blockWidth - line.width;
        for (const Segment& s : line.segments) {
            if (s.text == " ") continue;
            const TextRun& run = rq.runs[s.run];
            TTF_Font* font = FontOf(run);
            auto channel = [](float v) {
                return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255));
            };
            SDL_Color c{channel(run.color.r), channel(run.color.g), channel(run.color.b),
                        channel(run.color.a)};
            auto blit = [&](const std::string& piece, int x) {
                SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, piece.c_str(), c);
                if (!glyphs) return;
                SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);  // pieces do not overlap
                SDL_Rect at{x, y + line.ascent - TTF_FontAscent(font), glyphs->w, glyphs->h};
                SDL_BlitSurface(glyphs, nullptr, surface, &at);
                SDL_FreeSurface(glyphs);
            };
            if (spacing == 0) {
                int x = offset + s.x;
                const std::string visible = VisiblePart(font, s, blockWidth, &x);
                if (!visible.empty()) blit(visible, x);
                continue;
            }
            // Character by character: each at its place in the unspaced segment plus spacing;
            // those past the block's right edge are not rastered.
            int n = 0;
            for (std::size_t i = 0; i < s.text.size(); ++n) {
                const std::size_t len = CharLength(s.text, i);
                int before = 0;
                TTF_SizeUTF8(font, s.text.substr(0, i).c_str(), &before, nullptr);
                const int x = Saturated(Saturated(offset + s.x, before), spaced(n));
                if (x >= blockWidth) break;
                blit(s.text.substr(i, len), x);
                i += len;
            }
        }
        y += line.height;
    }
    block.surface = surface;
    block.width = blockWidth;
    block.height = blockHeight;
    return block;
}

}  // namespace render
}  // namespace reef
