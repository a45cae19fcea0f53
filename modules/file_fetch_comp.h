// A component scripts attach to any object to fetch files through the engine's web requests
// (remote addresses, local files and packaged files alike), to copy files, and to run the
// first-run preparation of the data folder.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "binding/script_ref.h"
#include "engine/core/component.h"

namespace reef {

class GameObject;
class WebRequest;

// The static operations get or attach the component on `go`, store onFinished in it, start the
// routine there and return the component. Operations running at once share onFinished (the
// last stored wins) and loadList. A fetch or write that fails is logged and ends its routine,
// which still calls onFinished: a script never waits for ever.
class FileFetchComp : public Component {
public:
    std::string TypeName() const override { return "FileFetchComp"; }

    // Called when an operation ends; its arguments depend on the operation.
    ScriptFunction onFinished;
    // The requests of the last DownloadFiles run, in request order.
    std::vector<std::shared_ptr<WebRequest>> loadList;

    static FileFetchComp* GetComp(GameObject* go);
    // onFinished(request) once the fetch has ended, failed or not.
    static FileFetchComp* DownloadFile(GameObject* go, std::string url, ScriptFunction onFinished);
    // Fetches one after another; onFinished(loadList) once all have ended.
    static FileFetchComp* DownloadFiles(GameObject* go, std::vector<std::string> urls,
                                        ScriptFunction onFinished);
    // The same as DownloadFiles; nothing is written.
    static FileFetchComp* MoveStreamingAssetsFiles(GameObject* go, std::vector<std::string> urls,
                                                   ScriptFunction onFinished);
    // Copies srcPaths[i] to dstPaths[i] in order (fetch, then write); onFinished().
    static FileFetchComp* MoveFiles(GameObject* go, std::vector<std::string> srcPaths,
                                    std::vector<std::string> dstPaths, ScriptFunction onFinished);
    // The first-run preparation of the data folder without the version comparison; stores
    // "LocalVersion" when the folder was filled; onFinished().
    static FileFetchComp* FirstMoveFiles(GameObject* go, ScriptFunction onFinished);

    void DownloadFileCor(std::string url);
    void DownloadFilesCor(std::vector<std::string> urls);
    // Fetches localPath and writes the body to writePath (created or replaced); a failed
    // fetch writes nothing.
    void ExtractFile(std::string localPath, std::string writePath);

    void OnDestroy() override;

private:
    Routine FetchOne(std::string url);
    Routine FetchAll(std::vector<std::string> urls);
    Routine MoveAll(std::vector<std::string> srcPaths, std::vector<std::string> dstPaths);
    Routine Prepare();
    void Finish(const char* operation);
    template <class T>
    void Finish(const char* operation, const T& argument);
};

}  // namespace reef
