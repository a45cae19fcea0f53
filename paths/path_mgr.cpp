/*
 * Fills the path registry from path-file bytes and hands records out by id. InitData and both
 * InitByBytes end in Parse, which reads record by record, refuses unusable ones, registers the
 * rest and stretches them; AddPath registers directly, without the stretch. screenRatio and
 * isStretchPath are read during the load, so they have to be set before it.
 */
#include "paths/path_mgr.h"

#include <cstdio>

#include "engine/assets/asset.h"
#include "log/log.h"
#include "paths/path_file.h"
#include "resources/resource_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"

namespace reef {

PathMgr& PathMgr::Instance() {
    static PathMgr* instance = new PathMgr();  // never destroyed
    return *instance;
}

void PathMgr::ResetForTests() {
    auto& m = Instance();
    m.m_pathDataDic.clear();
    m.m_isInit = false;
    s_upSideDown = false;
    curveInterpolationMode = 0;
    subdivisionsXSegment = 10;
    screenRatio = {1, 1};
    isStretchPath = true;
    faceCamera = nullptr;
}

void PathMgr::InitData() {
    auto* rm = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource);
    std::shared_ptr<TextAsset> asset = rm ? rm->LoadText("arts/pathbin", "paths.bytes") : nullptr;
    if (!asset) {
        LOG::Error("Error！读取路径文件失败，不存在路径文件 arts/pathbin/paths ");
        return;
    }
    Parse(asset->bytes());
    // Reached only when Parse did not throw, so a file that ends inside a record leaves the flag
    // as it was.
    m_isInit = true;
}

void PathMgr::InitByBytes(std::span<const std::uint8_t> bytes) {
    Parse(bytes);
}

void PathMgr::InitByBytes(std::string_view bytes) {
    Parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void PathMgr::Parse(std::span<const std::uint8_t> bytes) {
    PathFileReader reader(bytes);
    const std::uint32_t sig = reader.ReadSignature();
    if (sig != kPathFileSignature) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", unsigned(sig));
        LOG::Error("PathList parse sig ERROR sig = {0:X000}", std::string(hex));
    }
    const std::int32_t count = reader.ReadPathCount();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<PathData> data = reader.ReadRecord(i);
        if (std::string problem = data->Problem(); !problem.empty()) {
            LOG::Error("PathList path id = " + std::to_string(data->id) + " refused: " + problem);
            // Drops this record only: ReadRecord has consumed it whole, so the reader already
            // stands at the next one.
            continue;
        }
        if (m_pathDataDic.contains(data->id))
            LOG::Error("alread exist pathID = " + std::to_string(data->id));
        else
            m_pathDataDic.emplace(data->id, data);
        // The registry entry just added is this same object, so scaling here changes the
        // registered path. It has to happen before a curve is built from the waypoints, because
        // cached curves are not rebuilt.
        if (isStretchPath) Stretch(*data);
    }
}

// With a ratio of (1.25, 1) the point (4, 3) becomes (5, 3); with (1, 1.5) it becomes (4, 4.5).
// Equal factors scale x.
void PathMgr::Stretch(PathData& data) const {
    if (screenRatio.x >= screenRatio.y)
        for (auto& p : data.wayPoints) p.x *= screenRatio.x;
    else
        for (auto& p : data.wayPoints) p.y *= screenRatio.y;
}

std::shared_ptr<PathData> PathMgr::GetPathData(std::int32_t id) const {
    auto it = m_pathDataDic.find(id);
    return it == m_pathDataDic.end() ? nullptr : it->second;
}

std::shared_ptr<PathData> PathMgr::AddPath(std::int32_t id, float pathTime,
                                           std::vector<Vector3> waypoints,
                                           std::vector<std::optional<std::string>> pathEvents,
                                           std::vector<float> animSpeeds, bool is3D) {
    auto data = std::make_shared<PathData>(id, pathTime, std::move(waypoints),
                                           std::move(pathEvents), std::move(animSpeeds), is3D);
    if (std::string problem = data->Problem(); !problem.empty()) {
        LOG::Error("AddPath id = " + std::to_string(id) + " refused: " + problem);
        return nullptr;
    }
    if (m_pathDataDic.contains(id)) LOG::Warn("AddPath Alread exist id = " + std::to_string(id));
    // Here the newest path wins, whereas Parse keeps the first. A follower still holding the
    // replaced record keeps it alive through its shared pointer.
    m_pathDataDic[id] = data;
    return data;
}

void PathMgr::Clear() {
    m_pathDataDic.clear();
}

}  // namespace reef
