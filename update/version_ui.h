// The loading panel, the notice dialog and the few platform actions the version check drives.
// The start-up layer's panel and dialog are connected here by RegisterUpdate; tests and tools
// replace single hooks. An empty hook does nothing (a dialog hook also logs its text).
#pragma once
#include <functional>
#include <string>

namespace reef::Version {

struct VersionUi {
    using Action = std::function<void()>;

    // LoadingStage.
    static inline std::function<void()> displayLoading;
    static inline std::function<void(float precent, const std::string& description)> updateProgress;
    static inline std::function<void()> updateDecompress;
    static inline std::function<void()> updateInstall;
    static inline std::function<void()> closeProgress;

    // Abonormal: title and button names for the next Show, then the dialog itself. `cancel`
    // may be empty (one button).
    static inline std::function<void(const std::string& title)> setTitle;
    static inline std::function<void(const std::string& cancel, const std::string& confirm)>
        setButtonName;
    static inline std::function<void(const std::string& text, Action confirm, Action cancel,
                                     bool stay)>
        show;

    // Opens a page in the system browser.
    static inline std::function<void(const std::string& url)> openUrl;
    // Ends the application (Application::Quit when empty).
    static inline std::function<void()> quit;

    // Convenience calls that skip empty hooks.
    static void DisplayLoading();
    static void UpdateProgress(float precent, const std::string& description);
    static void UpdateDecompress();
    static void UpdateInstall();
    static void CloseProgress();
    static void SetTitle(const std::string& title);
    static void SetButtonName(const std::string& cancel, const std::string& confirm);
    static void Show(const std::string& text, Action confirm, Action cancel, bool stay = false);
    static void OpenURL(const std::string& url);
    static void Quit();

    // Every hook empty (tests).
    static void Reset();
};

}  // namespace reef::Version
