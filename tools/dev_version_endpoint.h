// The update server's version endpoint for development (`reef serve-update`).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "tools/dev_update_server.h"

namespace reef {

struct VersionEndpointOptions {
    // The hot-resource base address handed out (plain; encrypted in the answer).
    std::string hotUrl;
    // The application version the server calls current; empty: the client's own (so clients
    // always take the resource path).
    std::string appVersion;
    bool force = false;
    // The offered package: its address (plain) and size in bytes.
    std::string apkUrl;
    std::int64_t size = 0;
};

// Answers the form POST ("cmd" = "version") with {"error_code":0,"version":[entry]} whose
// addresses are DESEncrypt cipher texts. The addresses are encrypted here, on the calling
// (main) thread, with the current DESEncrypt::KEY; the handler only builds the answer, so it
// may run on the server's thread. Another "cmd" or a malformed form gets error_code 1.
DevUpdateHandler MakeVersionEndpoint(const VersionEndpointOptions& options);

// The value of `name` in a URL-encoded form body (decoded), or nullopt.
std::optional<std::string> FormValue(const std::string& body, const std::string& name);

}  // namespace reef
