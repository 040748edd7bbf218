// libFuzzer target for the text decoder and the stored password: any text in a
// record's columns or the settings file must decode without a crash, and a
// password enciphered and deciphered again comes back. Links only the core library.
#include "store/Cipher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirvalo;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = DecodeText(input);
    DecipherText(input, "geheim");
    PasswordOpens(input.substr(0, 8), "geheim");
    const std::string_view key = kBuiltInSettingsKey;
    DecipherPassword(input, key, kCipherSteps);
    if (size >= kStoredPasswordLength) {
        DecipherPassword(input.substr(0, kStoredPasswordLength), key, kCipherSteps);
    }
    // Whatever bytes a text holds, enciphered they read back.
    const std::string_view plain = input.substr(0, 200);
    if (DecodeText(EncodeText(plain)) != plain) {
        std::abort();
    }
    const std::string_view password = input.substr(0, kStoredPasswordMax);
    if (password.find('\0') == std::string_view::npos && !password.empty() &&
        DecipherPassword(EncipherPassword(password, key, kCipherSteps), key, kCipherSteps) != password) {
        std::abort();
    }
    return decoded.size() > size ? 1 : 0;
}
