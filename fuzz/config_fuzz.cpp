// The configuration text ("config.txt"), then the same bytes as the stored override that is
// applied after it.
#include <cstdint>
#include <string>

#include "core/app_const.h"
#include "crypto/base64.h"
#include "crypto/crypto_prefs.h"
#include "engine/base/error.h"
#include "engine/io/prefs.h"
#include "fuzz_support.h"
#include "startup/app_main.h"

using namespace reef;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    PlayerPrefs::Open((fuzz::ScratchDir() / "prefs.sqlite3").string());
    // A throwaway key for the stored override.
    CryptoPrefs::Configure(std::string(32, 'k'), Base64Encode(std::string(16, 'v')));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::Text(data, size));
    AppConst::ResetToDefaults();
    CryptoPrefs::DeleteKey("tormik_nerla_evn_key");
    try {
        AppMain::InitConfig(text);
    } catch (const Error&) {
    }
    CryptoPrefs::SetString("tormik_nerla_evn_key", text);
    try {
        AppMain::InitConfig("{}");
    } catch (const Error&) {
    }
    return 0;
}
