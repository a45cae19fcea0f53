/*
 * Draws paths into a texture and writes it as a PNG file. DrawPaths first samples both curves of
 * each path and gathers their extent, because Canvas fixes its scale and offset when it is built;
 * only then does it draw axes, screen frame, curves, arrows, waypoints and ids, later ones over
 * earlier ones. Sampling asks each record for its curves, which builds and caches them there for
 * the waypoints current at that time.
 */
#include "paths/path_picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/atomic_file.h"
#include "engine/error.h"

namespace reef {

namespace {

constexpr Color32 kBackground{18, 24, 36, 255};
constexpr Color32 kGrid{34, 44, 60, 255};
constexpr Color32 kScreen{120, 130, 150, 255};
constexpr Color32 kPalette[] = {
    {255, 99, 71, 255},   {80, 200, 120, 255}, {90, 160, 255, 255},  {255, 200, 60, 255},
    {200, 110, 255, 255}, {60, 220, 220, 255}, {255, 140, 200, 255}, {180, 220, 90, 255},
};

// A channel of 99 mixed with 255 at t = 0.6 gives 192.6, rounded to 193. Alpha becomes 255
// whatever the inputs hold.
Color32 Mix(Color32 a, Color32 b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return std::uint8_t(std::lround(float(x) + (float(y) - float(x)) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// 3x5 digits and a minus sign, one row per 3 bits, top row first.
constexpr std::uint16_t kGlyphs[11] = {
    0b111101101101111, 0b010110010010111, 0b111001111100111, 0b111001111001111,
    0b101101111001001, 0b111100111001111, 0b111100111101111, 0b111001001001001,
    0b111101111101111, 0b111101111001111, 0b000000111000000,
};

// Maps world x and y onto the texture with one scale for both, so shapes keep their proportions; z
// is dropped. The drawing methods take pixels, so callers convert with ToPixel first.
class Canvas {
public:
    Canvas(Texture2D& tex, float minX, float minY, float maxX, float maxY) : tex_(tex) {
        // An 800 x 600 texture gets a margin of 24. A 16 x 9 extent then allows 752 / 16 = 47
        // pixels per unit across and 552 / 9 = 61.3 upwards; the smaller, 47, is used so that both
        // fit.
        const float margin = std::max(8.0f, float(std::min(tex.width(), tex.height())) * 0.04f);
        // A path along one axis has no extent in the other; the lower bound avoids a division by
        // zero.
        const float w = std::max(maxX - minX, 1e-3f), h = std::max(maxY - minY, 1e-3f);
        scale_ =
            std::min((float(tex.width()) - 2 * margin) / w, (float(tex.height()) - 2 * margin) / h);
        // A texture smaller than its two margins gives a negative scale, which would mirror the
        // picture.
        if (!(scale_ > 0)) scale_ = 1;
        offX_ = float(tex.width()) * 0.5f - (minX + maxX) * 0.5f * scale_;
        offY_ = float(tex.height()) * 0.5f - (minY + maxY) * 0.5f * scale_;
    }

    Vector2 ToPixel(const Vector3& p) const { return {p.x * scale_ + offX_, p.y * scale_ + offY_}; }
    float scale() const { return scale_; }

    void Dot(int x, int y, Color32 c, int size) {
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx)
                tex_.SetPixel(x + dx - size / 2, y + dy - size / 2, c);
    }

    // A line in pixels; `dash` > 0 draws only every other run of that many pixels.
    void Line(Vector2 a, Vector2 b, Color32 c, int size = 1, int dash = 0) {
        // Steps along the longer axis so that neighbouring dots leave no gaps: (0, 0) to (10, 4)
        // takes 10 steps and 11 dots.
        const float len = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
        // An infinite length has no usable step count, so such a line is left out.
        if (!std::isfinite(len)) return;
        const int steps = std::max(1, int(std::ceil(len)));
        for (int i = 0; i <= steps; ++i) {
            // With dash 3, phases 0 to 2 draw and 3 to 5 do not. The phase carries on from call to
            // call, since the pieces of a curve can be shorter than a dash and would otherwise
            // each begin with a drawn run.
            if (dash > 0 && ((dashPhase_++ / dash) & 1)) continue;
            const float t = float(i) / float(steps);
            Dot(int(std::lround(a.x + (b.x - a.x) * t)), int(std::lround(a.y + (b.y - a.y) * t)), c,
                size);
        }
    }

    void Square(Vector2 p, int half, Color32 c) {
        const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        for (int d = -half; d <= half; ++d) {
            tex_.SetPixel(x + d, y - half, c);
            tex_.SetPixel(x + d, y + half, c);
            tex_.SetPixel(x - half, y + d, c);
            tex_.SetPixel(x + half, y + d, c);
        }
    }

    void Disc(Vector2 p, int radius, Color32 c) {
        const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius) tex_.SetPixel(x + dx, y + dy, c);
    }

    void Arrow(Vector2 at, Vector2 dir, float length, Color32 c) {
        const float m = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        if (m < 1e-6f) return;
        dir = {dir.x / m, dir.y / m};
        for (float side : {-1.0f, 1.0f}) {
            // Arms 150 degrees either side of the direction of travel.
            const float cs = -0.866f, sn = 0.5f * side;
            // Rotates dir: for (1, 0) and length 12 the arms end about 10.4 pixels back and 6 to
            // either side.
            const Vector2 arm{dir.x * cs - dir.y * sn, dir.x * sn + dir.y * cs};
            Line(at, {at.x + arm.x * length, at.y + arm.y * length}, c, 2);
        }
    }

    // A cell is 4 * px wide, three columns and a gap; characters other than digits and minus leave
    // it blank. Bit 14 of a glyph is its top left corner, and row 0 lands at the highest y because
    // y grows upwards.
    void Text(Vector2 at, const std::string& text, Color32 c, int px) {
        int x = int(std::lround(at.x)), y = int(std::lround(at.y));
        for (char ch : text) {
            int g = ch == '-' ? 10 : (ch >= '0' && ch <= '9') ? ch - '0' : -1;
            if (g >= 0)
                for (int row = 0; row < 5; ++row)
                    for (int col = 0; col < 3; ++col)
                        if (kGlyphs[g] >> (14 - (row * 3 + col)) & 1)
                            for (int dy = 0; dy < px; ++dy)
                                for (int dx = 0; dx < px; ++dx)
                                    tex_.SetPixel(x + col * px + dx, y + (4 - row) * px + dy, c);
            x += 4 * px;
        }
    }

private:
    Texture2D& tex_;
    float scale_ = 1, offX_ = 0, offY_ = 0;
    int dashPhase_ = 0;
};

// Samples of both curves of a path, in world units.
struct Samples {
    std::vector<Vector3> catmull, spline;
};

// Takes 24 steps per waypoint plus the end point, so 3 waypoints give 73 samples per curve. With
// fewer than two waypoints both lists stay empty and no curve is drawn.
Samples Sample(PathData& path) {
    Samples s;
    const auto& w = path.GetCurWayPoints();
    if (w.size() < 2) return s;
    const int n = int(w.size()) * 24;
    auto catmull = path.GetCatmullRomCurve();
    auto spline = path.GetCurve();
    for (int i = 0; i <= n; ++i) {
        const float f = float(i) / float(n);
        // The conversion makes equal steps of f equal distances along the curve, which the spacing
        // of the arrows relies on.
        s.catmull.push_back(catmull->GetPoint(catmull->ConvertToConstantPathPerc(f)));
        s.spline.push_back(spline->GetPositionOnCurve(f));
    }
    return s;
}

}  // namespace

std::shared_ptr<Texture2D> DrawPaths(const std::vector<std::shared_ptr<PathData>>& paths,
                                     const PathPictureOptions& options) {
    auto tex = std::make_shared<Texture2D>(std::max(options.width, 1), std::max(options.height, 1),
                                           "paths");
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x) tex->SetPixel(x, y, kBackground);

    std::vector<Samples> samples;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto grow = [&](const Vector3& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    for (const auto& p : paths) {
        samples.push_back(Sample(*p));
        for (const auto& v : p->GetCurWayPoints()) grow(v);
        for (const auto& v : samples.back().catmull) grow(v);
        for (const auto& v : samples.back().spline) grow(v);
    }
    if (options.screen) {
        grow({-options.screen->x / 2, -options.screen->y / 2, 0});
        grow({options.screen->x / 2, options.screen->y / 2, 0});
    }
    // Without a single finite point minX is still above maxX, so a box from -1 to 1 is used
    // instead.
    if (!(minX <= maxX)) minX = minY = -1, maxX = maxY = 1;
    Canvas canvas(*tex, minX, minY, maxX, maxY);

    // Axes through the origin.
    canvas.Line(canvas.ToPixel({minX, 0, 0}), canvas.ToPixel({maxX, 0, 0}), kGrid);
    canvas.Line(canvas.ToPixel({0, minY, 0}), canvas.ToPixel({0, maxY, 0}), kGrid);
    if (options.screen) {
        const float hx = options.screen->x / 2, hy = options.screen->y / 2;
        const Vector3 c[] = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
        for (int i = 0; i < 4; ++i)
            canvas.Line(canvas.ToPixel(c[i]), canvas.ToPixel(c[(i + 1) % 4]), kScreen);
    }

    for (std::size_t k = 0; k < paths.size(); ++k) {
        // Colours go by list position and repeat after eight paths.
        const Color32 color = kPalette[k % std::size(kPalette)];
        const Samples& s = samples[k];
        for (std::size_t i = 1; i < s.catmull.size(); ++i)
            canvas.Line(canvas.ToPixel(s.catmull[i - 1]), canvas.ToPixel(s.catmull[i]), color, 2);
        // The spline on top, dotted and lighter, so that both show where they run together.
        for (std::size_t i = 1; i < s.spline.size(); ++i)
            canvas.Line(canvas.ToPixel(s.spline[i - 1]), canvas.ToPixel(s.spline[i]),
                        Mix(color, {255, 255, 255, 255}, 0.6f), 1, 3);
        // Direction of travel: arrows at every fifth of the way, at constant speed.
        if (s.catmull.size() > 2)
            for (int a = 1; a <= 4; ++a) {
                // With 73 samples the arrows sit at 14, 29, 43 and 58. A list that is not empty
                // holds at least 49, so i - 1 stays valid.
                const std::size_t i = s.catmull.size() * std::size_t(a) / 5;
                const Vector2 at = canvas.ToPixel(s.catmull[i]);
                const Vector2 before = canvas.ToPixel(s.catmull[i - 1]);
                canvas.Arrow(at, {at.x - before.x, at.y - before.y}, 12,
                             Mix(color, {255, 255, 255, 255}, 0.5f));
            }
        const auto& w = paths[k]->GetCurWayPoints();
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (i == 0)
                canvas.Disc(canvas.ToPixel(w[i]), 5, color);
            else
                canvas.Square(canvas.ToPixel(w[i]), 3, {255, 255, 255, 255});
        }
        if (!w.empty()) {
            const Vector2 at = canvas.ToPixel(w[0]);
            // The offset keeps the id clear of the start disc, whose radius is 5.
            canvas.Text({at.x + 8, at.y + 6}, std::to_string(paths[k]->id), color, 2);
        }
    }
    return tex;
}

void WritePathsPicture(const std::vector<std::shared_ptr<PathData>>& paths,
                       const PathPictureOptions& options, const std::string& file) {
    // The picture is finished in memory first, so the file is not touched if drawing throws.
    const auto png = DrawPaths(paths, options)->EncodeToPNG();
    WriteFileAtomically(file, {reinterpret_cast<const char*>(png.data()), png.size()});
}

}  // namespace reef
