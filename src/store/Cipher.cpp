/*
 * Enciphers texts and passwords by XOR with a keyed shift register and writes the result as
 * printable symbols. Texts pass through CipherText and then EncodeText, and back in the opposite
 * order; XOR undoes itself, so CipherText serves both directions. Passwords take a separate path
 * with a fixed length, their own alphabet and no warm-up. Because each operation starts a fresh
 * Generator, enciphering and deciphering must draw the same number of steps in the same order, or
 * all that follows comes out wrong.
 */
#include "store/Cipher.h"

#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <array>
#include <random>
#include <stdexcept>

namespace mirvalo {

namespace {

static_assert(kTextAlphabet.size() == 64 && kPasswordAlphabet.size() == 64);
// If this symbol were in the alphabet, DecipherPassword would read it as a length instead of
// falling back to the maximum.
static_assert(kPasswordAlphabet.find(kPasswordOutOfRange) == std::string_view::npos);
static_assert(kCheckWord.size() == 6 && kBuiltInSettingsKey.size() == 9);
static_assert(kCipherFeedbackTap >= 0 && kCipherFeedbackTap < 32);

// A 64-bit shift register H:L shifted left by one per step; the top bit xor the tap
// bit of L enters at the bottom. Each cipher operation keys one of its own.
class Generator {
public:
    explicit Generator(std::string_view key) {
        std::string k(key);
        // Keys "ab" and "ab " therefore load the same register; in CipherText they still differ
        // through the warm-up, 62 steps against 61.
        while (k.size() < 8) {
            k.push_back(' ');
        }
        // Longer keys are folded into their first eight bytes from the end, so that
        // every byte of the key counts.
        for (std::size_t i = k.size(); i >= 9; --i) {
            // Going downwards matters from 17 bytes on: k[16] is mixed into k[8] first, and k[8]
            // into k[0] last. Upwards, k[16] would never reach the first eight bytes.
            k[i - 9] = static_cast<char>(static_cast<unsigned char>(k[i - 9]) ^ static_cast<unsigned char>(k[i - 1]) ^
                                         kCipherFoldMask);
        }
        auto word = [&k](std::size_t from) {
            return (std::uint64_t{static_cast<unsigned char>(k[from])} << 24) |
                   (std::uint64_t{static_cast<unsigned char>(k[from + 1])} << 16) |
                   (std::uint64_t{static_cast<unsigned char>(k[from + 2])} << 8) |
                   std::uint64_t{static_cast<unsigned char>(k[from + 3])};
        };
        // Key bytes 4 to 7 form H and bytes 0 to 3 form L, each with its first byte on top.
        state_ = (word(4) << 32) | word(0);
    }

    // Up to tap + 1 steps at once: until then every bit fed back still comes from
    // the register as it was, so the whole run is one shift and one xor.
    void Advance(int steps) {
        constexpr int kMaxRun = kCipherFeedbackTap + 1;
        while (steps > 0) {
            const int k = steps < kMaxRun ? steps : kMaxRun;
            // Both shifts bring the k bits about to be fed back down to the bottom: for k = 11
            // these are bits 63 to 53 and bits 27 to 17. The mask below removes what lies above
            // them. A warm-up of 60 steps runs as 28 + 28 + 4.
            const std::uint64_t fed = (state_ >> (64 - k)) ^ (state_ >> (kCipherFeedbackTap + 1 - k));
            state_ = (state_ << k) | (fed & ((std::uint64_t{1} << k) - 1));
            steps -= k;
        }
    }

    // Below 8 steps, neighbouring bytes would share register bits, and 0 steps would repeat the
    // same byte.
    std::uint8_t Next(int steps) {
        Advance(steps);
        return static_cast<std::uint8_t>(state_ & 0xFF);
    }

private:
    std::uint64_t state_ = 0;
};

// Index of every byte in an alphabet, or -1.
std::array<int, 256> IndexTable(std::string_view alphabet) {
    std::array<int, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
}

const std::array<int, 256>& TextIndex() {
    static const std::array<int, 256> table = IndexTable(kTextAlphabet);
    return table;
}

const std::array<int, 256>& PasswordIndex() {
    static const std::array<int, 256> table = IndexTable(kPasswordAlphabet);
    return table;
}

// bits[j] names the bit of byte that becomes bit j of the symbol index. With kPasswordBitsA, byte
// 0x41 (bits 0 and 6) gives 16 + 1 = 17; with kPasswordBitsB it gives 4 + 32 = 36.
int PickBits(std::uint8_t byte, const std::uint8_t (&bits)[6]) {
    int index = 0;
    for (int j = 0; j < 6; ++j) {
        index |= ((byte >> bits[j]) & 1) << j;
    }
    return index;
}

// Bits 0, 3, 6 and 7 are held by both symbols. The first symbol wins there, so the second one
// supplies only bits 2 and 5.
std::uint8_t JoinBits(int symbolA, int symbolB) {
    int byte = 0;
    for (int b = 0; b < 8; ++b) {
        int bit = -1;
        for (int j = 0; j < 6 && bit < 0; ++j) {
            if (kPasswordBitsA[j] == b) {
                bit = (symbolA >> j) & 1;
            }
        }
        for (int j = 0; j < 6 && bit < 0; ++j) {
            if (kPasswordBitsB[j] == b) {
                bit = (symbolB >> j) & 1;
            }
        }
        byte |= (bit > 0 ? 1 : 0) << b;
    }
    return static_cast<std::uint8_t>(byte);
}

// The filler only has to differ between two calls; it carries no secret.
int RandomSymbolIndex(int bound) {
    // One engine per thread, so concurrent calls need no lock.
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, bound - 1)(engine);
}

} // namespace

std::string CipherText(std::string_view Text, std::string_view Key, std::uint8_t Steps) {
    if (Key.size() > static_cast<std::size_t>(kCipherWarmUp)) {
        throw std::invalid_argument("cipher key longer than the warm-up base");
    }
    Generator generator(Key);
    // The key length takes part in the start position: a 6-byte key warms up for 58 steps, a
    // 64-byte key for none.
    std::uint8_t k = generator.Next(kCipherWarmUp - static_cast<int>(Key.size()));
    std::string result(Text.size(), '\0');
    for (std::size_t i = 1; i <= Text.size(); ++i) {
        result[i - 1] = static_cast<char>(static_cast<unsigned char>(Text[i - 1]) ^ k);
        // i counts from 1, so the longer stride comes after bytes 3, 6, 9 and so on: 16 steps
        // instead of 11 with kCipherSteps. The sum is an int and cannot wrap at 255.
        k = generator.Next(i % 3 == 0 ? Steps + kCipherExtraSteps : Steps);
    }
    return result;
}

std::string EncodeText(std::string_view Bytes) {
    std::string out;
    out.reserve((Bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < Bytes.size(); i += 3) {
        const std::size_t have = Bytes.size() - i < 3 ? Bytes.size() - i : 3;
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            const unsigned char b = j < have ? static_cast<unsigned char>(Bytes[i + j]) : ' ';
            // The first byte takes the lowest bits, and symbols are cut off from the low end too.
            // "A" alone gives 0x202041, whose two lowest six-bit groups are both 1, so the output
            // is "MM" and two blanks.
            v |= std::uint32_t{b} << (8 * j);
        }
        // n bytes need n + 1 symbols; the rest of the group would carry only padding.
        const std::size_t symbols = have == 3 ? 4 : have + 1;
        for (std::size_t s = 0; s < 4; ++s) {
            out.push_back(s < symbols ? kTextAlphabet[(v >> (6 * s)) & 63] : ' ');
        }
    }
    return out;
}

std::string DecodeText(std::string_view Symbols) {
    std::string out;
    DecodeTextInto(Symbols, out);
    return out;
}

void DecodeTextInto(std::string_view Symbols, std::string& out) {
    // The alphabet has no blank, so trimming cannot take away a real symbol. A string of blanks
    // decodes to nothing.
    const auto last = Symbols.find_last_not_of(' ');
    Symbols = last == std::string_view::npos ? std::string_view{} : Symbols.substr(0, last + 1);
    const auto& index = TextIndex();
    // Symbols must not point into out, whose content is dropped here before the first symbol is
    // read.
    out.clear();
    out.reserve(Symbols.size() / 4 * 3 + 3);
    for (std::size_t i = 0; i < Symbols.size(); i += 4) {
        const std::size_t have = Symbols.size() - i < 4 ? Symbols.size() - i : 4;
        std::uint32_t v = 0;
        for (std::size_t s = 0; s < have; ++s) {
            const int x = index[static_cast<unsigned char>(Symbols[i + s])];
            v |= static_cast<std::uint32_t>(x < 0 ? 63 : x) << (6 * s);
        }
        // A short last group holds one byte less than it has symbols.
        const std::size_t bytes = have == 4 ? 3 : have - 1;
        // A single leftover symbol holds only six bits and yields no byte.
        for (std::size_t j = 0; j < bytes; ++j) {
            out.push_back(static_cast<char>((v >> (8 * j)) & 0xFF));
        }
    }
}

std::string EncipherPassword(std::string_view Password, std::string_view Key, std::uint8_t Steps) {
    if (Password.empty()) {
        return {};
    }
    const std::size_t n = Password.size();
    const std::size_t kept = n < kStoredPasswordMax ? n : kStoredPasswordMax;
    Generator generator(Key);
    std::array<std::uint8_t, kStoredPasswordMax> bytes{};
    for (std::size_t i = 0; i < kept; ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<unsigned char>(Password[i]) ^ generator.Next(Steps));
    }
    // Layout: the length symbol at 0, the first symbols of the 16 bytes at 1 to 16, their second
    // symbols at 17 to 32.
    std::string out(kStoredPasswordLength, ' ');
    // The length is kept modulo 16 and a random multiple of 16 varies the symbol: 6 characters
    // give index 5, 21, 37 or 53.
    out[0] = n <= kStoredPasswordMax ? kPasswordAlphabet[(n - 1) + 16 * static_cast<std::size_t>(RandomSymbolIndex(4))]
                                     : kPasswordOutOfRange;
    for (std::size_t i = 0; i < kStoredPasswordMax; ++i) {
        if (i < kept) {
            out[1 + i] = kPasswordAlphabet[static_cast<std::size_t>(PickBits(bytes[i], kPasswordBitsA))];
            out[17 + i] = kPasswordAlphabet[static_cast<std::size_t>(PickBits(bytes[i], kPasswordBitsB))];
        } else {
            out[1 + i] = kPasswordAlphabet[static_cast<std::size_t>(RandomSymbolIndex(64))];
            out[17 + i] = kPasswordAlphabet[static_cast<std::size_t>(RandomSymbolIndex(64))];
        }
    }
    return out;
}

std::string DecipherPassword(std::string_view Stored, std::string_view Key, std::uint8_t Steps) {
    if (Stored.size() != kStoredPasswordLength) {
        return {};
    }
    const auto& index = PasswordIndex();
    const int first = index[static_cast<unsigned char>(Stored[0])];
    // Undoes the random multiple: 37 % 16 + 1 = 6. A first symbol outside the alphabet means 16,
    // so a longer password comes back as its first 16 bytes.
    const std::size_t n = first < 0 ? kStoredPasswordMax : static_cast<std::size_t>(first % 16) + 1;
    Generator generator(Key);
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // A damaged symbol reads as 0: the result is a wrong password, as with a wrong key.
        const int a = index[static_cast<unsigned char>(Stored[1 + i])];
        const int b = index[static_cast<unsigned char>(Stored[17 + i])];
        const std::uint8_t byte = JoinBits(a < 0 ? 0 : a, b < 0 ? 0 : b);
        out[i] = static_cast<char>(byte ^ generator.Next(Steps));
    }
    return out;
}

std::string EncipherText(std::string_view plain, std::string_view password) {
    return EncodeText(CipherText(plain, password, kCipherSteps));
}

std::string DecipherText(std::string_view stored, std::string_view password) {
    return CipherText(DecodeText(stored), password, kCipherSteps);
}

std::string CheckValue(std::string_view password) {
    return EncipherText(kCheckWord, password);
}

bool PasswordOpens(std::string_view secret, std::string_view password) {
    // An empty or blank secret decodes to an empty string and so opens with no password.
    return DecipherText(secret, password) == kCheckWord;
}

std::string SettingsKey() {
    const TIniFile ini(QString::fromStdString(SettingsFileName()));
    // A password stored under one key comes back wrong once PasswdKey names another.
    const QString key = ini.ReadString(QStringLiteral("Safety"), QStringLiteral("PasswdKey"), QString());
    if (key.isEmpty()) {
        return std::string(kBuiltInSettingsKey);
    }
    return ToCp1252(key);
}

} // namespace mirvalo
