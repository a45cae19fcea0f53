#include "modules/file_fetch_comp.h"

#include <utility>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/io/web_request.h"
#include "modules/data_folder_prep.h"
#include "modules/guarded.h"

namespace reef {

namespace {
// A request for `url`; null, logged, when it cannot be made.
std::shared_ptr<WebRequest> MakeRequest(const std::string& url) {
    try {
        return WebRequest::Get(url);
    } catch (const std::exception& e) {
        Debug::LogError("FileFetchComp: cannot fetch \"" + url + "\": " + e.what());
        return nullptr;
    }
}
}  // namespace

FileFetchComp* FileFetchComp::GetComp(GameObject* go) {
    if (!go) return nullptr;
    if (auto* c = go->GetComponent<FileFetchComp>()) return c;
    return go->AddComponent<FileFetchComp>();
}

void FileFetchComp::Finish(const char* operation) {
    if (ScriptFunction f = onFinished)
        Guarded(std::string("FileFetchComp.") + operation, [&] { f.Call(); });
}

template <class T>
void FileFetchComp::Finish(const char* operation, const T& argument) {
    if (ScriptFunction f = onFinished)
        Guarded(std::string("FileFetchComp.") + operation, [&] { f.Call(argument); });
}

FileFetchComp* FileFetchComp::DownloadFile(GameObject* go, std::string url, ScriptFunction fn) {
    FileFetchComp* c = GetComp(go);
    if (!c) return nullptr;
    c->onFinished = std::move(fn);
    c->DownloadFileCor(std::move(url));
    return c;
}

FileFetchComp* FileFetchComp::DownloadFiles(GameObject* go, std::vector<std::string> urls,
                                            ScriptFunction fn) {
    FileFetchComp* c = GetComp(go);
    if (!c) return nullptr;
    c->onFinished = std::move(fn);
    c->DownloadFilesCor(std::move(urls));
    return c;
}

FileFetchComp* FileFetchComp::MoveStreamingAssetsFiles(GameObject* go,
                                                       std::vector<std::string> urls,
                                                       ScriptFunction fn) {
    return DownloadFiles(go, std::move(urls), std::move(fn));
}

FileFetchComp* FileFetchComp::MoveFiles(GameObject* go, std::vector<std::string> srcPaths,
                                        std::vector<std::string> dstPaths, ScriptFunction fn) {
    FileFetchComp* c = GetComp(go);
    if (!c) return nullptr;
    c->onFinished = std::move(fn);
    c->StartCoroutine(c->MoveAll(std::move(srcPaths), std::move(dstPaths)));
    return c;
}

FileFetchComp* FileFetchComp::FirstMoveFiles(GameObject* go, ScriptFunction fn) {
    FileFetchComp* c = GetComp(go);
    if (!c) return nullptr;
    c->onFinished = std::move(fn);
    c->StartCoroutine(c->Prepare());
    return c;
}

void FileFetchComp::DownloadFileCor(std::string url) {
    StartCoroutine(FetchOne(std::move(url)));
}

void FileFetchComp::DownloadFilesCor(std::vector<std::string> urls) {
    StartCoroutine(FetchAll(std::move(urls)));
}

void FileFetchComp::ExtractFile(std::string localPath, std::string writePath) {
    StartCoroutine(DataFolderPrep::ExtractFile(std::move(localPath), std::move(writePath)));
}

Routine FileFetchComp::FetchOne(std::string url) {
    auto request = MakeRequest(url);
    if (request) co_await request->SendWebRequest();
    Finish("DownloadFile", request);
}

Routine FileFetchComp::FetchAll(std::vector<std::string> urls) {
    loadList.clear();
    for (const std::string& url : urls) {
        auto request = MakeRequest(url);
        if (!request) continue;
        loadList.push_back(request);
        co_await request->SendWebRequest();
    }
    Finish("DownloadFiles", loadList);
}

Routine FileFetchComp::MoveAll(std::vector<std::string> srcPaths,
                               std::vector<std::string> dstPaths) {
    if (dstPaths.size() < srcPaths.size()) {
        Debug::LogError("FileFetchComp.MoveFiles: " + std::to_string(srcPaths.size()) +
                        " sources but " + std::to_string(dstPaths.size()) +
                        " destinations; nothing is copied");
    } else {
        for (std::size_t i = 0; i < srcPaths.size(); ++i) {
            bool ok = false;
            co_await DataFolderPrep::ExtractFile(srcPaths[i], dstPaths[i], &ok);
            if (!ok) break;  // logged by ExtractFile
        }
    }
    Finish("MoveFiles");
}

Routine FileFetchComp::Prepare() {
    auto result = DataFolderPrep::Result::Failed;
    co_await DataFolderPrep::Prepare(&result);
    if (result == DataFolderPrep::Result::Prepared) DataFolderPrep::StoreLocalVersion();
    Finish("FirstMoveFiles");
}

void FileFetchComp::OnDestroy() {
    onFinished.Reset();
}

}  // namespace reef
