// The deployment settings text.
#include <cstdint>
#include <string>

#include "core/settings.h"
#include "engine/base/error.h"
#include "fuzz_support.h"

using namespace reef;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Settings are shared between runs, so each input starts from none.
    Settings::Clear();
    try {
        Settings::LoadText(std::string(fuzz::Text(data, size)), "settings.json");
        // Reached only when the text loads; an Error from either call is an accepted outcome.
        Settings::Find("DESEncrypt.KEY");
    } catch (const Error&) {
    }
    return 0;
}
