#pragma once

namespace reef {

// The script module "web_view": WebView, EmbeddedBrowser, BrowserHelper, CaptrueScreenShot.
void RegisterWebViewBindings();

}  // namespace reef
