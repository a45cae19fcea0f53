/*
 * Gives the game its web pages: `BrowserHelper::Awake` settles on one web view, and `LoadPage`
 * shows it and hands it the address. `WebView` itself keeps only the last address, the visible
 * flag and the last duration. The list of loaded addresses is shared by all views and grows with
 * each `Load` until `ResetLoaded` empties it.
 */
#include "platform/web_view.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/draw/render_pass.h"
#include "log/log.h"
#include "util/util.h"

namespace reef {

namespace {
std::vector<std::string>& Loaded() {
    static std::vector<std::string> loaded;
    return loaded;
}
}  // namespace

void WebView::Show(bool, int, float duration) {
    visible = true;
    showDuration = duration;
}

void WebView::Hide(bool, int, float) {
    visible = false;
}

void WebView::Load(const std::string& address) {
    url = address;
    Loaded().push_back(address);
    // A player in a window sees the page in the desktop's browser.
    if (RenderPass::hasWindow()) Util::OpenUrl(address);
}

void WebView::Close() {
    GameObject::Destroy(gameObject());
}

const std::vector<std::string>& WebView::loaded() {
    return Loaded();
}

void WebView::ResetLoaded() {
    Loaded().clear();
}

void BrowserHelper::Awake() {
    webView = Ref<WebView>(gameObject()->GetComponentInChildren<WebView>(true));
    if (embeddedBrowser && embeddedBrowser->gameObject())
        embeddedBrowser->gameObject()->SetActive(false);
    // A child already called `kWebViewName` is reused and only gains the component; a new object
    // is made when there is no such child.
    if (!webView) {
        Transform* child = transform()->Find(kWebViewName);
        GameObject* holder = child ? child->gameObject() : nullptr;
        if (!holder) {
            holder = GameObject::Create(kWebViewName);
            holder->SetParent(gameObject());
        }
        // `browserObj` is set on this path only, so it stays as it was when a web view was found
        // above.
        browserObj = Ref<GameObject>(holder);
        webView = Ref<WebView>(holder->AddComponent<WebView>());
    }
    LOG::Log("BrowserHelper: pages open in the web view of " + webView->gameObject()->name);
}

void BrowserHelper::LoadPage(const std::string& url) {
    if (!webView) {
        LOG::Error("BrowserHelper.LoadPage: " + gameObject()->name + " has no web view");
        return;
    }
    webView->Show(false, 0, 0.4f);
    webView->Load(url);
}

}  // namespace reef
