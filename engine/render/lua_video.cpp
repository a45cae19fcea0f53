/*
 * Exposes the video player, its two events and render textures to a Lua state. BindVideo registers
 * the component fields first, describes the classes by hand, then lets the registered fields fill
 * in the rest of the player. An event reaches a script as a small handle, and its methods look the
 * player up again at every call.
 */
#include "engine/render/lua_video.h"

#include <string>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "engine/assets/asset.h"
#include "engine/assets/texture.h"
#include "engine/base/error.h"
#include "engine/core/object.h"
#include "engine/render/render_registry.h"
#include "engine/render/video_player.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/runtime.h"

namespace reef::lua {

namespace {

// A player's event as scripts hold it: the player (weakly) and which event.
struct PlayerEvent {
    Ref<VideoPlayer> player;
    UiEvent<VideoPlayer*> VideoPlayer::*member = nullptr;

    UiEvent<VideoPlayer*>& get() const {
        // A script can keep the handle longer than the player lives, so the check runs on every
        // use and ends in a script error.
        if (!player) throw Error("attempt to use an event of a destroyed video player");
        return (*player).*member;
    }
};

}  // namespace

void BindVideo(lua_State* L) {
    // BindRegisteredFields below depends on these registrations, and BindVideo may run before
    // anything else has made them.
    RegisterRenderComponents();

    Class<PlayerEvent>(L, "VideoPlayerEvent")
        .Method("AddListener",
                [](PlayerEvent& e, ScriptFunction fn) {
                    // An empty function is refused here, at the call that passed it, not when the
                    // event later fires.
                    if (!fn) throw Error("AddListener expects a function");
                    // The listener holds its own copy of the function. The returned id is what
                    // RemoveListener takes.
                    return e.get().AddListener([fn](VideoPlayer* p) { fn.Call(p); });
                })
        .Method("RemoveListener", [](PlayerEvent& e, int id) { return e.get().RemoveListener(id); })
        .Method("RemoveAllListeners", [](PlayerEvent& e) { e.get().RemoveAllListeners(); })
        .Property("listenerCount", [](PlayerEvent& e) { return e.get().listenerCount(); });

    using VP = VideoPlayer;
    Class<VP>(L, "VideoPlayer")
        .Base<Component>()
        .Field("time", &VP::time)
        .Property("isPlaying", &VP::isPlaying)
        .Property("isPrepared", &VP::isPrepared)
        .Method("Play", &VP::Play)
        .Method("Pause", &VP::Pause)
        .Method("Stop", &VP::Stop)
        .Method(
            "OpenVideoFromFile",
            [](VP& p, VP::FileLocation where, const std::string& path) {
                // The default for autoPlay exists only in the C++ declaration, so the short form
                // has its own overload and plays at once.
                p.OpenVideoFromFile(where, path);
            },
            [](VP& p, VP::FileLocation where, const std::string& path, bool autoPlay) {
                p.OpenVideoFromFile(where, path, autoPlay);
            })
        .Property("loopPointReached",
                  [](VP& p) {
                      // Each read makes a new handle, but the listeners live in the player, so all
                      // handles to one event share them.
                      return PlayerEvent{Ref<VP>(&p), &VP::loopPointReached};
                  })
        .Property("started", [](VP& p) {
            return PlayerEvent{Ref<VP>(&p), &VP::started};
        });
    // Brings in the fields from the component registry, such as url and isLooping. The time field
    // is not registered there, hence its own line above.
    BindRegisteredFields(L, Class<VP>(L, "VideoPlayer"));
    Enum<VideoSource>(L, "VideoSource",
                      {{"VideoClip", VideoSource::VideoClip}, {"Url", VideoSource::Url}});
    Enum<VP::FileLocation>(
        L, "VideoPlayer.FileLocation",
        {{"AbsolutePathOrURL", VP::FileLocation::AbsolutePathOrURL},
         {"RelativeToProjectFolder", VP::FileLocation::RelativeToProjectFolder},
         {"RelativeToStreamingAssetsFolder", VP::FileLocation::RelativeToStreamingAssetsFolder},
         {"RelativeToDataFolder", VP::FileLocation::RelativeToDataFolder},
         {"RelativeToPersistentDataFolder", VP::FileLocation::RelativeToPersistentDataFolder}});

    Class<RenderTexture>(L, "RenderTexture")
        .Base<Texture2D>()
        .Static("New", [](int w, int h,
                          int depth) { return std::make_shared<RenderTexture>(w, h, depth); })
        .Field("depth", &RenderTexture::depth);
}

}  // namespace reef::lua

namespace reef {

void RegisterVideoBindings() {
    lua::Bindings::Add("video", &lua::BindVideo);
}

}  // namespace reef
