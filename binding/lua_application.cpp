/*
 * Gives scripts the running application, its screen and its clock as classes whose members are all
 * static, along with the enumerations that go with them. RegisterApplicationBindings just puts
 * BindApplication on the Bindings list; the classes come into being when that function is run with
 * a state. No value is kept here: each entry names an engine getter, setter or static member, or a
 * small lambda around one, so a script reads what the engine holds at that moment. An entry given
 * a getter alone offers no way to write.
 */
#include "binding/lua_application.h"

#include <string>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

// Adds four enumerations and then three classes to the given state. Nothing is remembered between
// calls, so each further state needs a call of its own.
void BindApplication(lua_State* L) {
    // Each pair ties the name a script writes to the C++ enumerator, so the numbers stay with the
    // engine. An enumerator added there has no name in scripts until it gets a pair here.
    Enum<RuntimePlatform>(L, "RuntimePlatform",
                          {{"WindowsPlayer", RuntimePlatform::WindowsPlayer},
                           {"Android", RuntimePlatform::Android},
                           {"LinuxPlayer", RuntimePlatform::LinuxPlayer}});
    Enum<NetworkReachability>(
        L, "NetworkReachability",
        {{"NotReachable", NetworkReachability::NotReachable},
         {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
         {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork}});
    Enum<SystemLanguage>(L, "SystemLanguage",
                         {{"Chinese", SystemLanguage::Chinese},
                          {"English", SystemLanguage::English},
                          {"ChineseSimplified", SystemLanguage::ChineseSimplified},
                          {"ChineseTraditional", SystemLanguage::ChineseTraditional},
                          {"Unknown", SystemLanguage::Unknown}});
    using O = ScreenOrientation;
    Enum<O>(L, "ScreenOrientation",
            {{"Portrait", O::Portrait},
             {"PortraitUpsideDown", O::PortraitUpsideDown},
             {"LandscapeLeft", O::LandscapeLeft},
             {"LandscapeRight", O::LandscapeRight},
             {"AutoRotation", O::AutoRotation}});

    // Read-only but for the frame pacing and background flags, as on a device.
    Class<Application>(L, "Application")
        .Static("Quit", [] { Application::Quit(); })
        .StaticProperty("platform", &Application::platform)
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("isEditor", &Application::isEditor)
        .StaticProperty("isPlaying", &Application::isPlaying)
        .StaticProperty("dataPath", [] { return Application::dataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath(); })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); })
        .StaticProperty("internetReachability", &Application::internetReachability)
        .StaticProperty("systemLanguage", &Application::systemLanguage)
        .StaticProperty("targetFrameRate", &Application::targetFrameRate,
                        &Application::setTargetFrameRate)
        .StaticProperty("runInBackground", &Application::runInBackground,
                        &Application::setRunInBackground)
        .StaticProperty("version", [] { return Application::version(); });

    // The screen is the host's to size (window, --size): scripts read it; what a phone lets an
    // application choose (orientation, sleep, rotation) they may set.
    Class<Screen>(L, "Screen")
        .StaticProperty("width", [] { return Screen::width; })
        .StaticProperty("height", [] { return Screen::height; })
        .StaticProperty("dpi", [] { return Screen::dpi; })
        .StaticField("sleepTimeout", &Screen::sleepTimeout)
        .StaticField("orientation", &Screen::orientation)
        .StaticField("autorotateToPortrait", &Screen::autorotateToPortrait)
        .StaticField("autorotateToPortraitUpsideDown", &Screen::autorotateToPortraitUpsideDown)
        .StaticField("autorotateToLandscapeLeft", &Screen::autorotateToLandscapeLeft)
        .StaticField("autorotateToLandscapeRight", &Screen::autorotateToLandscapeRight);

    // timeScale, fixedDeltaTime and maximumDeltaTime have setters; the measured times and
    // frameCount are for reading. Writes go through the functions of Time, unlike the StaticField
    // entries of Screen above, so whatever a setter does besides storing also happens for scripts.
    Class<Time>(L, "Time")
        .StaticProperty("deltaTime", &Time::deltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .StaticProperty("time", &Time::time)
        .StaticProperty("unscaledTime", &Time::unscaledTime)
        .StaticProperty("timeSinceLevelLoad", &Time::timeSinceLevelLoad)
        .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup)
        .StaticProperty("frameCount", &Time::frameCount)
        .StaticProperty("timeScale", &Time::timeScale, &Time::setTimeScale)
        .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::setFixedDeltaTime)
        .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::setMaximumDeltaTime);
}

void RegisterApplicationBindings() {
    // The function's address is handed over, not called, so no state has to exist at this point.
    Bindings::Add("application", &BindApplication);
}

}  // namespace reef::lua
