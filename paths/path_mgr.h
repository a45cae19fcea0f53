#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "paths/path_data.h"

namespace reef {

// The process-wide registry of fish paths, read from the path file "paths.bytes" in the
// resource bundle "arts/pathbin" (layout: paths/path_file.h) and handed out by id. Loading is
// additive; a repeated id keeps the first path. Main thread only.
//
// Paths a follower could not use (fewer than two waypoints, fewer animation speeds than
// waypoints, fewer events than waypoints when the path has any) are refused when they are read
// or added, with an error naming the id.
class PathMgr {
public:
    // The registry, created empty on first use and never destroyed.
    static PathMgr& Instance();

    std::map<std::int32_t, std::shared_ptr<PathData>> m_pathDataDic;

    // True once InitData has read the whole file.
    bool IsInit() const { return m_isInit; }

    // Hand out paths turned upside down (a half turn in the screen plane).
    static inline bool s_upSideDown = false;
    // Interpolation mode of the spline curves paths build (0 Hermite, 2 BSpline).
    static inline std::int32_t curveInterpolationMode = 0;
    // Samples per segment of the Catmull-Rom curves paths build.
    static inline std::int32_t subdivisionsXSegment = 10;
    // Stretch applied to paths as they are read (only the larger factor's axis is scaled).
    static inline Vector2 screenRatio{1, 1};
    static inline bool isStretchPath = true;
    // Kept for scripts; the path code does not use it.
    static inline Ref<Component> faceCamera;

    // Loads "paths.bytes" from bundle "arts/pathbin" through the ResourceManager and parses it;
    // IsInit turns true when the last record has been read. A missing asset is logged and
    // leaves IsInit false. Throws reef::Error for data that ends inside a record or has a
    // negative count (the records read before stay registered; IsInit stays false).
    void InitData();
    // Parses bytes of the same layout; IsInit is not touched. Throws as InitData does.
    void InitByBytes(std::span<const std::uint8_t> bytes);
    void InitByBytes(std::string_view bytes);

    // The path with that id, or null.
    std::shared_ptr<PathData> GetPathData(std::int32_t id) const;

    // Stores a new path under `id` (not stretched), replacing any path there (with the warning
    // "AddPath Alread exist id = <id>"), and returns it. A path a follower could not use is
    // refused with an error: nothing changes and the result is null.
    std::shared_ptr<PathData> AddPath(std::int32_t id, float pathTime,
                                      std::vector<Vector3> waypoints,
                                      std::vector<std::optional<std::string>> pathEvents,
                                      std::vector<float> animSpeeds, bool is3D);

    // Empties the registry; IsInit keeps its value.
    void Clear();

    // Empty registry, IsInit false and the static settings at their defaults (tests).
    static void ResetForTests();

private:
    PathMgr() = default;
    void Parse(std::span<const std::uint8_t> bytes);
    void Stretch(PathData& data) const;
    bool m_isInit = false;
};

}  // namespace reef
