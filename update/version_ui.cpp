#include "update/version_ui.h"

#include <utility>

#include "download/url_for_log.h"
#include "engine/core/application.h"
#include "log/log.h"

namespace reef::Version {

void VersionUi::DisplayLoading() {
    if (displayLoading) displayLoading();
}

void VersionUi::UpdateProgress(float precent, const std::string& description) {
    if (updateProgress) updateProgress(precent, description);
}

void VersionUi::UpdateDecompress() {
    if (updateDecompress) updateDecompress();
}

void VersionUi::UpdateInstall() {
    if (updateInstall) updateInstall();
}

void VersionUi::CloseProgress() {
    if (closeProgress) closeProgress();
}

void VersionUi::SetTitle(const std::string& title) {
    if (setTitle) setTitle(title);
}

void VersionUi::SetButtonName(const std::string& cancel, const std::string& confirm) {
    if (setButtonName) setButtonName(cancel, confirm);
}

void VersionUi::Show(const std::string& text, Action confirm, Action cancel, bool stay) {
    // Without a dialog neither confirm nor cancel is called, so a caller that waits for an answer
    // gets none.
    if (!show) {
        LOG::Warn("VersionUi: no dialog to show \"{0}\"", text);
        return;
    }
    show(text, std::move(confirm), std::move(cancel), stay);
}

void VersionUi::OpenURL(const std::string& url) {
    if (openUrl) {
        openUrl(url);
        return;
    }
    // Without a hook the page is not opened; only the reduced address is logged.
    LOG::Log("Application.OpenURL {0}", UrlForLog(url));
}

void VersionUi::Quit() {
    if (quit)
        quit();
    else
        Application::Quit();
}

// Afterwards Quit() ends the real application again, as its hook is empty too.
void VersionUi::Reset() {
    displayLoading = nullptr;
    updateProgress = nullptr;
    updateDecompress = nullptr;
    updateInstall = nullptr;
    closeProgress = nullptr;
    setTitle = nullptr;
    setButtonName = nullptr;
    show = nullptr;
    openUrl = nullptr;
    quit = nullptr;
}

}  // namespace reef::Version
