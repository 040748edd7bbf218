/*
 * Decodes stored texts and XORs them with a cached keystream, which is remade only when a longer
 * text comes.
 */
#include "store/SelectScan.h"

#include "dates/Helper.h"
#include "store/Cipher.h"

#include <algorithm>

namespace mirvalo {

std::string Decipherer::Decipher(std::string_view stored) {
    std::string bytes;
    Decipher(stored, bytes);
    return bytes;
}

void Decipherer::Decipher(std::string_view stored, std::string& bytes) {
    DecodeTextInto(stored, bytes);
    if (keystream_.size() < bytes.size()) {
        // Enciphering zero bytes yields the bare keystream. Its length at least doubles: with 80
        // bytes held and 100 needed, 160 are made.
        keystream_ =
            CipherText(std::string(std::max(bytes.size(), 2 * keystream_.size()), '\0'), password_, kCipherSteps);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ keystream_[i]);
    }
}

} // namespace mirvalo
