#pragma once
// The text cipher: a keyed shift-register stream cipher and a printable encoding,
// used for enciphered appointments and memos, the notes, the check value in
// Secret, and the password kept in the settings file.
//
// All strings are byte strings (Windows-1252 where they are text). Every operation
// keys its own generator from its key argument, so no two operations can disturb
// each other's state.
//
// The constants below are part of every stored file: enciphered texts, check
// values and the stored password are readable only under exactly these values.
// They are frozen by tests; never change one.
#include <cstdint>
#include <string>
#include <string_view>

namespace mirvalo {

// Generator steps between two keystream bytes; callers pass it as Steps.
inline constexpr std::uint8_t kCipherSteps = 11;
// Added to Steps after every third byte of a text.
inline constexpr int kCipherExtraSteps = 5;
// A text key of length n first advances the generator kCipherWarmUp - n steps;
// longer keys are refused.
inline constexpr int kCipherWarmUp = 64;
// Mixed into key bytes beyond the eighth when the key is folded to 8 bytes.
inline constexpr std::uint8_t kCipherFoldMask = 0xA7;
// Bit of the low word that is fed back together with the top bit.
inline constexpr int kCipherFeedbackTap = 27;
// The word whose enciphered form is the check value of a password.
inline constexpr std::string_view kCheckWord = "Gz7kQe";
// Symbols of the text encoding, index 0..63.
inline constexpr std::string_view kTextAlphabet = "xMiUvKjZCy9r6kmQ1qfLY/F7eEo+Htd2nOX3TAawBhVpb84zNRSGPW5lDJgus0cI";
// Symbols of the stored password, index 0..63, and the symbol that says "more than
// 16 characters".
inline constexpr std::string_view kPasswordAlphabet =
    ".JyCz4KhA7O8frSTcpmqRHMVtwbL5-0ZxDNs96eWPBolvdFgUnk3Xi2uQG1EYjaI";
inline constexpr char kPasswordOutOfRange = '*';
// Bit positions of a password byte that make up its two symbols, lowest symbol bit
// first; together they cover all eight bits.
inline constexpr std::uint8_t kPasswordBitsA[6] = {6, 1, 3, 7, 0, 4};
inline constexpr std::uint8_t kPasswordBitsB[6] = {2, 5, 0, 7, 3, 6};
// Length of the stored password form, and the longest password it keeps.
inline constexpr std::size_t kStoredPasswordLength = 33;
inline constexpr std::size_t kStoredPasswordMax = 16;

// The key under which the password is kept in the settings file when the settings
// do not name another one (Safety/PasswdKey).
inline constexpr std::string_view kBuiltInSettingsKey = "b4hOL4eRT";

// XORs Text with the keystream of Key; applying it twice gives Text back. The
// result may hold any byte value. A key longer than kCipherWarmUp bytes throws
// std::invalid_argument.
std::string CipherText(std::string_view Text, std::string_view Key, std::uint8_t Steps);

// Three bytes become four symbols of kTextAlphabet. A last group of one or two
// bytes is written as two or three symbols followed by blanks, so that the length
// stays a multiple of four and the decoder still knows how many bytes it held.
std::string EncodeText(std::string_view Bytes);

// The inverse of EncodeText. Trailing blanks (the padding, which the data files
// may also have trimmed away) end the text; any other character outside the
// alphabet reads as symbol 63. Any string is accepted.
std::string DecodeText(std::string_view Symbols);
// DecodeText into out (replacing what it held), reusing its storage: the scans
// decode one text after another.
void DecodeTextInto(std::string_view Symbols, std::string& out);

// The 33-symbol form of a password (at most its first 16 bytes), with random
// filler; empty for an empty password.
std::string EncipherPassword(std::string_view Password, std::string_view Key, std::uint8_t Steps);
// The password back from its stored form; empty unless Stored is 33 characters.
std::string DecipherPassword(std::string_view Stored, std::string_view Key, std::uint8_t Steps);

// EncodeText(CipherText(plain, password, kCipherSteps)) and back.
std::string EncipherText(std::string_view plain, std::string_view password);
std::string DecipherText(std::string_view stored, std::string_view password);

// The check value of a password: its enciphered check word, 8 symbols.
std::string CheckValue(std::string_view password);
// Whether password opens an appointment whose Secret is secret.
bool PasswordOpens(std::string_view secret, std::string_view password);

// The key for the stored password: key PasswdKey of section Safety in the settings
// file, as Windows-1252 bytes; kBuiltInSettingsKey when the key is missing or empty.
std::string SettingsKey();

} // namespace mirvalo
