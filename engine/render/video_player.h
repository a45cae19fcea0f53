// A video player stand-in: it decodes nothing, but keeps the play state and time of the
// source it is given and reaches its loop point (its end) once the source's length has
// played, deterministically in game time. The length comes from the clip, from `length`
// when set, or from the process-wide `lengthOf` hook (tests); unknown (0) never ends.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/asset.h"
#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

namespace reef {

enum class VideoSource { VideoClip = 0, Url = 1 };

class VideoPlayer : public Component {
public:
    std::string TypeName() const override { return "VideoPlayer"; }

    // The folders a file path may be relative to (OpenVideoFromFile).
    enum class FileLocation {
        AbsolutePathOrURL = 0,
        RelativeToProjectFolder = 1,
        RelativeToStreamingAssetsFolder = 2,
        RelativeToDataFolder = 3,
        RelativeToPersistentDataFolder = 4,
    };

    VideoSource source = VideoSource::VideoClip;
    std::string url;
    std::shared_ptr<VideoClip> clip;
    bool playOnAwake = true;
    bool isLooping = false;
    double playbackSpeed = 1;
    double length = 0;  // seconds; 0: from the clip or the hook
    double time = 0;    // the playing position

    // Fired with the player whenever playback reaches the end.
    UiEvent<VideoPlayer*> loopPointReached;
    UiEvent<VideoPlayer*> started;

    static std::function<double(const VideoPlayer&)> lengthOf;

    // Sets `url` from the location and path (source Url), rewinds, and plays when asked.
    void OpenVideoFromFile(FileLocation location, const std::string& path, bool autoPlay = true);
    // The folder-resolved address of `path` for the location.
    static std::string ResolvePath(FileLocation location, const std::string& path);

    void Play();
    void Pause();
    void Stop();  // also rewinds
    bool isPlaying() const { return playing_; }
    bool isPrepared() const { return hasSource(); }
    bool hasSource() const;
    // The length in seconds that playback runs to; 0 when unknown.
    double playLength() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool playing_ = false;
};

}  // namespace reef
