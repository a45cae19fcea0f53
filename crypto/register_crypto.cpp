/*
 * Hands registration of the crypto bindings on to RegisterCryptoBindings.
 */
#include "crypto/register_crypto.h"

#include "crypto/lua_crypto.h"

namespace reef {

void RegisterCrypto() {
    RegisterCryptoBindings();
}

void ResetCrypto() {}

}  // namespace reef
