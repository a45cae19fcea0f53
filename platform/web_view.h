// Web pages over the game. `WebView` stands in for the platform's web view: in a window
// session a loaded page opens in the desktop's browser (Util.OpenUrl); headless it is only
// recorded. `BrowserHelper` finds or adds the web view and loads pages unchanged.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace reef {

class WebView : public Component {
public:
    std::string TypeName() const override { return "WebView"; }
    // Shows the view; `fade` and `edge` (a sliding edge, 0 for none) over `duration` seconds.
    void Show(bool fade, int edge, float duration);
    void Hide(bool fade, int edge, float duration);
    // Loads the address as given (no percent-encoding).
    void Load(const std::string& url);
    // Removes the view's object.
    void Close();

    std::string url;  // the page loaded last
    bool visible = false;
    float showDuration = 0;  // the last Show's duration

    // Every address loaded by any view, oldest first (headless runs record them here).
    static const std::vector<std::string>& loaded();
    static void ResetLoaded();
};

// An embedded browser a template may carry; BrowserHelper never uses it and deactivates its
// object.
class EmbeddedBrowser : public Component {
public:
    std::string TypeName() const override { return "EmbeddedBrowser"; }
};

class BrowserHelper : public Component {
public:
    std::string TypeName() const override { return "BrowserHelper"; }
    // The child that carries an added web view.
    static constexpr const char* kWebViewName = "WebView";

    Ref<WebView> webView;
    Ref<EmbeddedBrowser> embeddedBrowser;
    Ref<GameObject> browserObj;

    void Awake() override;
    // Shows the web view (no fade, no sliding edge, over 0.4 s) and loads the address.
    void LoadPage(const std::string& url);
    WebView* GetWebView() const { return webView.get(); }
    EmbeddedBrowser* GetEmbeddedBrowser() const { return embeddedBrowser.get(); }
};

}  // namespace reef
