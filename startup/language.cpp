/*
 * Prefers the language stored in the encrypted prefs, falls back to the system language, and
 * remembers the last read failure so that repeated calls do not flood the log.
 */
#include "startup/language.h"

#include <exception>

#include "crypto/crypto_prefs.h"
#include "engine/core/application.h"
#include "log/log.h"

namespace reef {

namespace {
// The damaged entry already reported, so a panel redrawn every frame logs it once.
std::string& ReportedDamage() {
    static std::string reported;
    return reported;
}
}  // namespace

std::string CurrentLanguage() {
    std::string stored;
    try {
        stored = CryptoPrefs::GetString("cur_language_save_key");
        // A successful read, even of an empty value, forgets the remembered failure, so the same
        // damage turning up later is logged again.
        ReportedDamage().clear();
    } catch (const std::exception& e) {
        std::string why = e.what();
        if (ReportedDamage() != why) {
            ReportedDamage() = why;
            LOG::Error("The stored language cannot be read (" + why + "); using English");
        }
        return "English";
    }
    if (!stored.empty()) return stored;
    switch (Application::systemLanguage()) {
        case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
        default: return "English";
    }
}

}  // namespace reef
