// A particle system stand-in: the values scripts and effects scale (start size, per axis or
// uniform) and the play state. No particles are simulated.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace reef {

class ParticleSystem : public Component {
public:
    std::string TypeName() const override { return "ParticleSystem"; }

    // Uniform start size, or three per-axis multipliers when startSize3D is set.
    float startSize = 1;
    bool startSize3D = false;
    float startSizeXMultiplier = 1;
    float startSizeYMultiplier = 1;
    float startSizeZMultiplier = 1;
    float simulationSpeed = 1;
    bool playOnAwake = true;
    bool loop = true;

    bool isPlaying() const { return playing_; }
    void Play() { playing_ = true; }
    void Stop() { playing_ = false; }
    void Pause() { playing_ = false; }
    void Clear() {}

    void Awake() override {
        if (playOnAwake) playing_ = true;
    }

private:
    bool playing_ = false;
};

class ParticleSystemRenderer : public Renderer {
public:
    std::string TypeName() const override { return "ParticleSystemRenderer"; }
    float minParticleSize = 0;
    float maxParticleSize = 0.5f;
};

}  // namespace reef
