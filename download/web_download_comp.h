// A component that fetches one address into memory and hands the finished request to its
// callbacks.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "binding/script_ref.h"
#include "engine/core/component.h"

namespace reef {

class GameObject;
class WebRequest;

class WebDownloadComp : public Component {
public:
    using OnCompeleteEvent = std::function<void(const std::shared_ptr<WebRequest>&)>;

    std::string TypeName() const override { return "WebDownloadComp"; }

    // The component on `go`, attached when there is none.
    static WebDownloadComp* GetComp(GameObject* go);
    // A new scene object "WebDownloadComp" with the component; nothing removes it later.
    static WebDownloadComp* Get();

    // A new GET request to `url` with a 20-second time-out, kept in `www`. Throws reef::Error
    // for an empty url.
    std::shared_ptr<WebRequest> CreateWebRequest();
    // Starts the fetch of `www` (made here when it is missing, already sent, or for another
    // address). When it ends, on success and on failure alike, onFinished(www) and then
    // onCompelete(www) are called; an error of either is logged and the other still runs.
    void Download();

    ScriptFunction onFinished;
    OnCompeleteEvent onCompelete;
    std::string url;
    std::shared_ptr<WebRequest> www;
    // A longer answer ends the fetch as a failure instead of growing the buffer.
    std::size_t maxBytes = std::size_t(64) << 20;

    void OnDestroy() override;

private:
    Routine Fetch();
    std::weak_ptr<WebRequest> sent_;  // the last request Download sent
};

}  // namespace reef
