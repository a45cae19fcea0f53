// The update server's version endpoint for development (`reef serve-update`).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/dev_update_server.h"

namespace reef {

struct VersionEndpointOptions {
    // The hot-resource base address handed out (plain; encrypted in the answer).
    std::string hotUrl;
    // When set, the base address is asked for at each answer instead (the current version's
    // folder of a versioned tree); called on the server's thread.
    std::function<std::string()> hotUrlNow;
    // The application version the server calls current; empty: the client's own (so clients
    // always take the resource path).
    std::string appVersion;
    bool force = false;
    // The clients' module downloader ("down_type": 1 segmented, 2 single-file, 3 ranged
    // multi-part); 0: not announced, so clients keep their own.
    int downType = 0;
    // The offered package: its address (plain) and size in bytes.
    std::string apkUrl;
    std::int64_t size = 0;
};

// Answers the form POST ("cmd" = "version") with {"error_code":0,"version":[entry]} whose
// addresses are DESEncrypt cipher texts, with the DESEncrypt::KEY current when this is called
// (on the main thread; the handler keeps its own copy, so it may run on the server's thread).
// Another "cmd" or a malformed form gets error_code 1.
DevUpdateHandler MakeVersionEndpoint(const VersionEndpointOptions& options);

// The value of `name` in a URL-encoded form body (decoded), or nullopt.
std::optional<std::string> FormValue(const std::string& body, const std::string& name);

}  // namespace reef
