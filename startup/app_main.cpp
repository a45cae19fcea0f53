/*
 * Boots the program from one surviving component. Awake claims the single instance, sets up
 * logging and the dispatcher, and starts LoadConfig as a coroutine. That routine reads the
 * configuration, may wait for the analytics hook, and then has CheckInit create the scene objects.
 * A configuration failure is recorded and start-up continues without the update.
 */
#include "startup/app_main.h"

#include "core/app_const.h"
#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/io/web_request.h"
#include "log/log.h"
#include "startup/main_thread_dispatcher.h"

namespace reef {

void AppMain::Awake() {
    if (instance_ && instance_ != this) {
        // instance_ still names the first object, so the OnDestroy of this duplicate returns early
        // and leaves the log and the instance alone.
        GameObject::DestroyImmediate(gameObject());
        return;
    }
    instance_ = this;
    GameObject::DontDestroyOnLoad(gameObject());

    LOG::RegLogHander(true);
    LOG::Log("AppMain Awake ...");

    Application::setTargetFrameRate(30);
    Screen::sleepTimeout = SleepTimeout::NeverSleep;

    gameObject()->AddComponent<MainThreadDispatcher>();
    StartCoroutine(LoadConfig());
}

Routine AppMain::LoadConfig() {
    const std::string path = Application::streamingAssetsPath() + "/config.txt";
    auto request = WebRequest::Get(path);
    co_await request->SendWebRequest();
    bool gate = false;
    try {
        if (request->result() != WebRequestResult::Success)
            throw Error("cannot read " + path + ": " + request->error());
        InitConfig(request->text(), path);
        configRead_ = true;
        LOG::Log("AppMain LoadConfig CheckInit...");
        gate = AppConst::isGameDotEnable && AppConst::isDotBeforeLogin &&
               bool(StartupHooks::preLoginAnalytics);
    } catch (const std::exception& e) {
        LOG::Error(std::string("AppMain.LoadConfig err ") + e.what());
        configError_ = e.what();
    }
    if (!configRead_) {
        // Without a configuration there is no update server to ask: the packaged files run.
        AppConst::UpdateMode = false;
        AppConst::UpdateCheck = false;
    }
    if (gate) {
        // The analytics post ends by itself (success or failure); start-up then goes on.
        co_await StartupHooks::preLoginAnalytics();
    }
    CheckInit();
    // Set last, so whoever sees configDone() true finds that CheckInit has already run.
    configDone_ = true;
}

void AppMain::CheckInit() {
    for (const auto& name : objNames) {
        if (GameObject::Find(name)) continue;
        // Named explicitly so that a later Find(name) matches; a template that gives no object is
        // skipped.
        if (auto* go = Resources::Instantiate("Prefabs/" + name)) go->name = name;
    }
}

void AppMain::OnApplicationPause(bool paused) {
    if (paused) {
        // A paused mobile app may be killed without further notice, so the log is flushed now.
        LOG::FlushLog();
    } else if (StartupHooks::activateApp) {
        StartupHooks::activateApp();
    }
}

void AppMain::OnDestroy() {
    if (instance_ != this) return;
    LOG::OnDestory();
    instance_ = nullptr;
}

}  // namespace reef
