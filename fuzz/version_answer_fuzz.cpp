// The version server's answer: the parse, then the decision with its decryption of the
// addresses and its numbers, on the desktop and on a phone (the low-quality address).
#include <cctype>
#include <cstdint>
#include <string>

#include "core/app_const.h"
#include "crypto/des_encrypt.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "fuzz_support.h"
#include "update/version_answer.h"

using namespace reef;

namespace {

// "http://" or "https://", in any case.
bool IsWebAddress(std::string_view url) {
    std::string head(url.substr(0, 8));
    for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
    return head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    // A throwaway 8-character key for the encrypted addresses.
    DESEncrypt::KEY = "fuzzkey8";
    SystemInfo::astcSupported = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppConst::ResetToDefaults();
    try {
        const Version::VersionEntry entry = Version::ParseVersionAnswer(fuzz::Text(data, size));
        for (auto platform : {RuntimePlatform::LinuxPlayer, RuntimePlatform::Android}) {
            Application::SetPlatform(platform);
            try {
                const Version::Decision d = Version::Decide(entry);
                if (!IsWebAddress(d.resources ? d.baseUrl : d.apkurl))
                    fuzz::Broken("the decision names an address that is not http or https");
            } catch (const Error&) {
            }
        }
    } catch (const Error&) {
    }
    return 0;
}
