// Numbered milestone events posted to the game's web back end.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"

namespace reef {

class WebPost : public Component {
public:
    std::string TypeName() const override { return "WebPost"; }

    // The component on its own scene object "WebPost", made on first use and kept across
    // scene changes.
    static WebPost* Instance();

    // Same as NewPost.
    void Post(int ntype, std::function<void()> onComplete);
    // Posts event `ntype` to the management and api endpoints; onComplete (may be empty) runs
    // once when the management post has finished, whatever its outcome.
    void NewPost(int ntype, std::function<void()> onComplete);
    // Posts event `ntype` to the game-manager endpoint; runs across frames.
    Routine CorPost(int ntype);

    std::map<std::int32_t, std::int32_t> countdic;
};

}  // namespace reef
