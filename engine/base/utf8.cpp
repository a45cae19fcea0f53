#include "engine/base/utf8.h"

#include <cstddef>

namespace reef {

std::string DecodeUtf8(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte (Unicode table 3-7).
        int length = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        if (length == 0) {  // a continuation byte or a byte that never starts a sequence
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 1; k < length; ++k, ++j) {
            const unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
            if (j >= n || s[j] < low || s[j] > high) {
                ok = false;
                break;
            }
        }
        if (ok)
            out.append(bytes.data() + i, std::size_t(length));
        else
            out += kReplacement;  // the maximal subpart s[i, j) becomes one replacement
        i = j;
    }
    return out;
}

}  // namespace reef
