#include "startup/language.h"

#include "crypto/crypto_prefs.h"
#include "engine/core/application.h"

namespace reef {

std::string CurrentLanguage() {
    std::string stored = CryptoPrefs::GetString("cur_language_save_key");
    if (!stored.empty()) return stored;
    switch (Application::systemLanguage()) {
        case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
        default: return "English";
    }
}

}  // namespace reef
