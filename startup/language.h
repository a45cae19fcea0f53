#pragma once
#include <string>

namespace reef {

// The display language: the name stored under "cur_language_save_key" in the encrypted prefs
// when it is not empty; else "ChineseSimplified" or "ChineseTraditional" when the system
// language is one of these; else "English". A stored entry that cannot be decrypted gives
// "English", with one logged error per damaged entry; callers never see the failure.
std::string CurrentLanguage();

}  // namespace reef
