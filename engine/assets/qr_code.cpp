/*
 * Turns text into a QR symbol with libqrencode and paints it, scaled by picking one module per
 * pixel, into a new texture of the requested size. A refusal comes back as a null pointer, with a
 * message if the caller passed `error`.
 */
#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/assets/texture.h"

namespace reef {

std::shared_ptr<Texture2D> EncodeQrCode(std::string_view text, int width, int height,
                                        std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Texture2D> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (text.empty()) return fail("the text is empty");
    if (width < 1 || height < 1 || !Texture2D::RefusalFor(width, height).empty())
        return fail("a QR picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels cannot be made" +
                    (width < 1 || height < 1 ? "" : ": " + Texture2D::RefusalFor(width, height)));
    // The largest symbol holds 2953 bytes; far longer texts are refused before encoding.
    errno = 0;
    // Version 0 lets the library pick the smallest symbol that fits, and level L leaves the most
    // room for data.
    QRcode* code = text.size() > 65536
                       ? nullptr
                       : QRcode_encodeData(int(text.size()),
                                           reinterpret_cast<const unsigned char*>(text.data()), 0,
                                           QR_ECLEVEL_L);
    if (!code) {
        // errno was zeroed before the call, so ERANGE here comes from the encoder and not from an
        // older failure.
        if (errno == ERANGE || text.size() > 65536)
            return fail("the text of " + std::to_string(text.size()) +
                        " bytes is too long for a QR code");
        return fail(std::string("the QR encoder failed: ") + std::strerror(errno));
    }
    // QR symbols need a light margin of four modules on each side. For a 21-module symbol
    // `modules` is 29; at width 290, x = 39 gives column -1 (margin) and x = 40 gives column 0.
    constexpr int kQuiet = 4;
    const int modules = code->width + 2 * kQuiet;
    auto tex = std::make_shared<Texture2D>(width, height, "QRCode");
    for (int y = 0; y < height; ++y) {
        const int row = (height - 1 - y) * modules / height - kQuiet;  // rows top down
        for (int x = 0; x < width; ++x) {
            const int col = x * modules / width - kQuiet;
            // The range tests come first to keep margin pixels from indexing outside `data`; the
            // low bit marks a dark module.
            const bool dark = row >= 0 && col >= 0 && row < code->width && col < code->width &&
                              (code->data[row * code->width + col] & 1);
            const std::uint8_t v = dark ? 0 : 255;
            tex->SetPixel(x, y, {v, v, v, 255});
        }
    }
    QRcode_free(code);
    return tex;
}

}  // namespace reef
