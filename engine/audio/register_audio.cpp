/*
 * Registers audio, and resets it by clearing the world first, so that sources release their
 * channels while the device is open.
 */
#include "engine/audio/register_audio.h"

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/lua_audio.h"
#include "engine/core/world.h"

namespace reef {

void RegisterEngineAudio() {
    RegisterAudioComponents();
    RegisterAudioBindings();
}

void ResetEngineAudio() {
    World::Get().Clear();
    AudioDevice::Reset();
}

}  // namespace reef
