/*
 * Renders paths as a picture of the x/y plane. DrawPaths first checks the waypoints, samples both
 * curves of each path and grows a bounding box; a Canvas then derives one scale and offset from
 * that box, so the box must be complete before the Canvas is made. Pixels are overwritten in
 * drawing order: background, axes, screen frame, then path after path. Pixel y grows upwards like
 * world y. A path that cannot be placed is refused with an Error before anything is drawn.
 */
#include "tools/path_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/error.h"
#include "engine/io/atomic_file.h"

namespace reef {

namespace {

constexpr Color32 kBackground{18, 24, 36, 255};
constexpr Color32 kGrid{34, 44, 60, 255};
constexpr Color32 kScreen{120, 130, 150, 255};
// Picked by position in the list and reused after the eighth, so the ninth path has the first
// one's colour.
constexpr Color32 kPalette[] = {
    {255, 99, 71, 255},   {80, 200, 120, 255}, {90, 160, 255, 255},  {255, 200, 60, 255},
    {200, 110, 255, 255}, {60, 220, 220, 255}, {255, 140, 200, 255}, {180, 220, 90, 255},
};

// Blends from a (t = 0) to b (t = 1) and makes the result opaque. t must stay within 0..1, or a
// channel could leave the byte range. Example: 71 towards 255 at 0.6 is 71 + 184 * 0.6 = 181.4,
// stored as 181.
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

// A point in pixels (double: fitting a picture onto coordinates near the float range must not
// overflow).
struct Px {
    double x, y;
};

// Pixel coordinates as integers; points far outside the picture are pulled in to stay outside.
int ToInt(double v) {
    return int(std::lround(std::clamp(v, -1e6, 1e6)));
}

// Maps world coordinates to pixels and draws into a texture it only borrows, so the texture must
// outlive it. Line alone clips; the other shapes pass pixels beyond the edge on to SetPixel.
class Canvas {
public:
    Canvas(Texture2D& tex, double minX, double minY, double maxX, double maxY) : tex_(tex) {
        const double side = double(std::min(tex.width(), tex.height()));
        // 4% of the shorter side, at least 8 pixels but no more than a quarter of it: 28.8 for
        // 1280x720, and 4 for a side of 16, which leaves half of a tiny picture to draw in.
        const double margin = std::min(std::max(8.0, side * 0.04), side / 4);
        // The lower limit avoids a division by zero when the points coincide or lie on a
        // horizontal or vertical line.
        const double w = std::max(maxX - minX, 1e-3), h = std::max(maxY - minY, 1e-3);
        // The smaller ratio serves both axes, so shapes keep their proportions. Example: a 2000 x
        // 1000 box in 1280x720 gives 1222.4 / 2000 = 0.6112 and 662.4 / 1000 = 0.6624; 0.6112 is
        // used and the width fills the picture.
        scale_ = std::min((double(tex.width()) - 2 * margin) / w,
                          (double(tex.height()) - 2 * margin) / h);
        // The negated comparison also catches NaN.
        if (!(scale_ > 0) || !std::isfinite(scale_)) scale_ = 1;
        // Puts the centre of the box at the centre of the picture.
        offX_ = double(tex.width()) * 0.5 - (minX + maxX) * 0.5 * scale_;
        offY_ = double(tex.height()) * 0.5 - (minY + maxY) * 0.5 * scale_;
    }

    Px ToPixel(double x, double y) const { return {x * scale_ + offX_, y * scale_ + offY_}; }
    Px ToPixel(const Vector3& p) const { return ToPixel(p.x, p.y); }

    // A square of size x size pixels around x, y. An even size leans to the lower side: 2 covers
    // offsets -1 and 0, 3 covers -1 to 1.
    void Dot(int x, int y, Color32 c, int size) {
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx)
                tex_.SetPixel(x + dx - size / 2, y + dy - size / 2, c);
    }

    // A line in pixels; `dash` > 0 draws only every other run of that many pixels. Only the
    // part inside the picture is drawn, one dot per pixel it crosses there.
    void Line(Px a, Px b, Color32 c, int size = 1, int dash = 0) {
        // The padding keeps dots whose centre is just outside but whose square reaches in.
        // Clipping first also bounds the step count below, which for a far-off end point would not
        // fit an int.
        if (!Clip(a, b, double(size) + 1)) return;
        // Stepping along the longer axis moves at most one pixel at a time, so no gaps appear:
        // (0,0) to (10,4) takes 10 steps with y rising 0.4 each. At least one step is taken, so a
        // zero-length line does not divide by zero.
        const double len = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
        const int steps = std::max(1, int(std::ceil(len)));
        for (int i = 0; i <= steps; ++i) {
            // With dash 3, phases 0 to 2 are drawn, 3 to 5 skipped, and so on. The short-circuit
            // leaves the phase alone for solid lines.
            if (dash > 0 && ((dashPhase_++ / dash) & 1)) continue;
            const double t = double(i) / double(steps);
            Dot(ToInt(a.x + (b.x - a.x) * t), ToInt(a.y + (b.y - a.y) * t), c, size);
        }
    }

    // Draws the outline only, 2 * half + 1 pixels wide, so half = 3 gives a 7 pixel square.
    void Square(Px p, int half, Color32 c) {
        const int x = ToInt(p.x), y = ToInt(p.y);
        for (int d = -half; d <= half; ++d) {
            tex_.SetPixel(x + d, y - half, c);
            tex_.SetPixel(x + d, y + half, c);
            tex_.SetPixel(x - half, y + d, c);
            tex_.SetPixel(x + half, y + d, c);
        }
    }

    void Disc(Px p, int radius, Color32 c) {
        const int x = ToInt(p.x), y = ToInt(p.y);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius) tex_.SetPixel(x + dx, y + dy, c);
    }

    // Draws two arms that meet at `at`; `dir` may have any length because it is normalised here. A
    // near-zero or NaN direction draws nothing.
    void Arrow(Px at, Px dir, double length, Color32 c) {
        const double m = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        if (!(m >= 1e-6)) return;
        dir = {dir.x / m, dir.y / m};
        for (double side : {-1.0, 1.0}) {
            // Arms 150 degrees either side of the direction of travel.
            const double cs = -0.866, sn = 0.5 * side;
            const Px arm{dir.x * cs - dir.y * sn, dir.x * sn + dir.y * cs};
            Line(at, {at.x + arm.x * length, at.y + arm.y * length}, c, 2);
        }
    }

    // `at` is the lower left corner of the first character and px the size of one glyph cell.
    // Characters other than digits and '-' are left blank but still take their width: three
    // columns and one gap.
    void Text(Px at, const std::string& text, Color32 c, int px) {
        int x = ToInt(at.x), y = ToInt(at.y);
        for (char ch : text) {
            int g = ch == '-' ? 10 : (ch >= '0' && ch <= '9') ? ch - '0' : -1;
            // Bit 14 is the top left cell and bit 0 the bottom right. Row 0 is the top of the
            // glyph while pixel y grows upwards, hence 4 - row.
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
    // Cuts the segment to the picture grown by `pad` (Liang-Barsky); false when nothing of it
    // is inside.
    bool Clip(Px& a, Px& b, double pad) const {
        // NaN or infinity would spoil the ratios below, so such a segment is dropped.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
            !std::isfinite(b.y))
            return false;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double lo[2] = {-pad, -pad};
        const double hi[2] = {double(tex_.width()) - 1 + pad, double(tex_.height()) - 1 + pad};
        double t0 = 0, t1 = 1;
        // One entry per edge, in the order left, right, bottom, top. The point at t is inside an
        // edge while t * p <= q.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - lo[0], hi[0] - a.x, a.y - lo[1], hi[1] - a.y};
        for (int k = 0; k < 4; ++k) {
            // The segment runs parallel to this edge: it is either wholly outside or not limited
            // by it.
            if (p[k] == 0) {
                if (q[k] < 0) return false;
                continue;
            }
            const double r = q[k] / p[k];
            // Negative p means the segment enters across this edge, positive that it leaves.
            // Example with pad 2: from x = -102 to 98, the left edge gives p = -200, q = -100, r =
            // 0.5, so the new start is x = -2.
            if (p[k] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            if (t0 > t1) return false;
        }
        // Both new ends are computed from the old start, which the next line overwrites.
        const Px from = a;
        a = {from.x + dx * t0, from.y + dy * t0};
        b = {from.x + dx * t1, from.y + dy * t1};
        return true;
    }

    Texture2D& tex_;
    // Pixels per world unit, and the pixel position of the world origin.
    double scale_ = 1, offX_ = 0, offY_ = 0;
    // Runs on from one Line call to the next. A curve is drawn as many short pieces, and
    // restarting the pattern at each would turn dots into a solid line.
    int dashPhase_ = 0;
};

// Samples of both curves of a path, in world units.
struct Samples {
    std::vector<Vector3> catmull, spline;
};

bool Finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

std::string Text(const Vector3& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(p.x), double(p.y), double(p.z));
    return buf;
}

[[noreturn]] void Refuse(const PathData& path, const std::string& what) {
    throw Error("path " + std::to_string(path.id) + ": " + what);
}

// Throws for a waypoint that is not a finite point.
void CheckWaypoints(const PathData& path, const std::vector<Vector3>& w) {
    for (std::size_t i = 0; i < w.size(); ++i)
        if (!Finite(w[i]))
            Refuse(path,
                   "waypoint " + std::to_string(i) + " " + Text(w[i]) + " is not a finite point");
}

// The curves of a path sampled along their length. Throws when a curve leaves the range of
// 32-bit floats (waypoints too far apart), naming the waypoint where it does.
Samples Sample(PathData& path) {
    Samples s;
    const auto& w = path.GetCurWayPoints();
    // No curve without two points; the empty result makes the drawing loops skip the curves and
    // arrows.
    if (w.size() < 2) return s;
    // 24 steps per waypoint, both ends included: 4 waypoints give 96 steps and 97 samples.
    const int n = int(w.size()) * 24;
    auto catmull = path.GetCatmullRomCurve();
    auto spline = path.GetCurve();
    const auto& nodes = spline->curveLength->nodePosInCurve;
    const int sections = int(w.size()) - 1;
    for (int i = 0; i <= n; ++i) {
        const float f = float(i) / float(n);
        // Turns the fraction of the length into the curve's own parameter, which GetPoint expects.
        // The spline takes the fraction as it is.
        const float perc = catmull->ConvertToConstantPathPerc(f);
        const Vector3 c = catmull->GetPoint(perc);
        const Vector3 sp = spline->GetPositionOnCurve(f);
        if (!Finite(c) || !Finite(sp)) {
            // Finds the section for the message. The Catmull-Rom parameter splits evenly: with 4
            // waypoints, 0.5 * 3 = 1.5 means between 1 and 2, and the clamp keeps a parameter of 1
            // in the last section. For the spline, the node positions are walked until the next
            // one lies beyond f.
            int from = 0;
            if (!Finite(c))
                from = std::clamp(int(std::floor(perc * float(sections))), 0, sections - 1);
            else
                while (from + 1 < sections && std::size_t(from + 1) < nodes.size() &&
                       nodes[std::size_t(from) + 1] <= f)
                    ++from;
            Refuse(path, std::string(Finite(c) ? "the spline" : "the Catmull-Rom") +
                             " curve is not finite between waypoints " + std::to_string(from) +
                             " and " + std::to_string(from + 1) +
                             " (the waypoints are too far apart for 32-bit floats)");
        }
        s.catmull.push_back(c);
        s.spline.push_back(sp);
    }
    return s;
}

}  // namespace

std::shared_ptr<Texture2D> DrawPaths(const std::vector<std::shared_ptr<PathData>>& paths,
                                     const PathPictureOptions& options) {
    std::vector<Samples> samples;
    // Starts inside out, so the first point sets both limits, and min > max still holds if no
    // point was added.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto grow = [&](double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (const auto& p : paths) {
        // Comes before the sampling, so that a bad waypoint is reported as such and not as a
        // broken curve.
        CheckWaypoints(*p, p->GetCurWayPoints());
        samples.push_back(Sample(*p));
        // Waypoints and curves both count, since a curve can swing out beyond its waypoints.
        for (const auto& v : p->GetCurWayPoints()) grow(v.x, v.y);
        for (const auto& v : samples.back().catmull) grow(v.x, v.y);
        for (const auto& v : samples.back().spline) grow(v.x, v.y);
    }
    if (options.screen) {
        const double hx = std::fabs(double(options.screen->x)) / 2;
        const double hy = std::fabs(double(options.screen->y)) / 2;
        if (!std::isfinite(hx) || !std::isfinite(hy)) throw Error("the screen size is not finite");
        grow(-hx, -hy);
        grow(hx, hy);
    }
    // Nothing to show: a box from -1 to 1 around the origin gives the Canvas something to scale.
    if (!(minX <= maxX)) minX = minY = -1, maxX = maxY = 1;

    auto tex = std::make_shared<Texture2D>(std::max(options.width, 1), std::max(options.height, 1),
                                           "paths");
    Canvas canvas(*tex, minX, minY, maxX, maxY);
    // Line drops points that are not finite, but Disc, Square and Text convert them to integers
    // directly, so waypoints are tested before the first pixel is set.
    for (const auto& p : paths) {
        const auto& w = p->GetCurWayPoints();
        for (std::size_t i = 0; i < w.size(); ++i) {
            const Px at = canvas.ToPixel(w[i]);
            if (!std::isfinite(at.x) || !std::isfinite(at.y))
                Refuse(*p, "waypoint " + std::to_string(i) + " " + Text(w[i]) +
                               " has no place in the picture");
        }
    }
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x) tex->SetPixel(x, y, kBackground);

    // Axes through the origin.
    canvas.Line(canvas.ToPixel(minX, 0), canvas.ToPixel(maxX, 0), kGrid);
    canvas.Line(canvas.ToPixel(0, minY), canvas.ToPixel(0, maxY), kGrid);
    if (options.screen) {
        const double hx = options.screen->x / 2, hy = options.screen->y / 2;
        const Px c[] = {canvas.ToPixel(-hx, -hy), canvas.ToPixel(hx, -hy), canvas.ToPixel(hx, hy),
                        canvas.ToPixel(-hx, hy)};
        for (int i = 0; i < 4; ++i) canvas.Line(c[i], c[(i + 1) % 4], kScreen);
    }

    // samples[k] belongs to paths[k], as both were filled in the same order.
    for (std::size_t k = 0; k < paths.size(); ++k) {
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
                // With 97 samples the arrows sit at 19, 38, 58 and 77. Sample returns either
                // nothing or at least 49 points, so i - 1 below is a valid index.
                const std::size_t i = s.catmull.size() * std::size_t(a) / 5;
                const Px at = canvas.ToPixel(s.catmull[i]);
                const Px before = canvas.ToPixel(s.catmull[i - 1]);
                // The step from the previous sample gives the direction; if both fall on the same
                // point, Arrow draws nothing.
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
            const Px at = canvas.ToPixel(w[0]);
            // The offset moves the id clear of the start disc, whose radius is 5.
            canvas.Text({at.x + 8, at.y + 6}, std::to_string(paths[k]->id), color, 2);
        }
    }
    return tex;
}

void WritePathsPicture(const std::vector<std::shared_ptr<PathData>>& paths,
                       const PathPictureOptions& options, const std::string& file) {
    // The picture is drawn and encoded in memory first, so a refused path throws before the file
    // is touched.
    const auto png = DrawPaths(paths, options)->EncodeToPNG();
    WriteFileAtomically(file, {reinterpret_cast<const char*>(png.data()), png.size()});
}

}  // namespace reef
