/*
 * Moves a playing position forward in game time and reports its start and end through events.
 * OnEnable may start playback, Update advances it until playLength is reached, and OnDisable stops
 * and rewinds.
 */
#include "engine/render/video_player.h"

#include "engine/core/application.h"
#include "engine/core/time.h"

namespace reef {

std::function<double(const VideoPlayer&)> VideoPlayer::lengthOf;

std::string VideoPlayer::ResolvePath(FileLocation location, const std::string& path) {
    auto under = [&](const std::string& folder) { return folder + "/" + path; };
    switch (location) {
        case FileLocation::RelativeToProjectFolder:
        case FileLocation::RelativeToDataFolder: return under(Application::dataPath());
        case FileLocation::RelativeToStreamingAssetsFolder:
            return under(Application::streamingAssetsPath());
        case FileLocation::RelativeToPersistentDataFolder:
            return under(Application::persistentDataPath());
        case FileLocation::AbsolutePathOrURL: break;
    }
    return path;
}

void VideoPlayer::OpenVideoFromFile(FileLocation location, const std::string& path, bool autoPlay) {
    // Play ignores a player that is already playing, so stopping first is what lets the new source
    // fire started.
    Stop();
    source = VideoSource::Url;
    url = ResolvePath(location, path);
    if (autoPlay) Play();
}

bool VideoPlayer::hasSource() const {
    return source == VideoSource::Url ? !url.empty() : clip != nullptr;
}

double VideoPlayer::playLength() const {
    if (length > 0) return length;
    if (source == VideoSource::VideoClip && clip && clip->length() > 0) return clip->length();
    return lengthOf ? lengthOf(*this) : 0;
}

void VideoPlayer::Play() {
    if (!hasSource() || playing_) return;
    // Set before the event, so a listener sees isPlaying as true and a nested Play does nothing.
    playing_ = true;
    started.Invoke(this);
}

void VideoPlayer::Pause() {
    playing_ = false;
}

void VideoPlayer::Stop() {
    playing_ = false;
    time = 0;
}

void VideoPlayer::OnEnable() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() {
    Stop();
}

void VideoPlayer::Update() {
    if (!playing_) return;
    time += Time::deltaTime() * playbackSpeed;
    const double end = playLength();
    if (end <= 0 || time < end) return;
    if (isLooping) {
        // The overshoot is dropped: with a length of 10, a time of 10.02 restarts at 0, not 0.02.
        time = 0;
    } else {
        time = end;
        playing_ = false;
    }
    // Comes last, so that a listener which opens or plays another video is not overwritten
    // afterwards.
    loopPointReached.Invoke(this);
}

}  // namespace reef
