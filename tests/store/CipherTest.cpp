/*
 * Checks the cipher in three ways: frozen constants and known answers tie it to data already
 * stored, a slow second generator confirms the keystream, and round trips take texts and passwords
 * through their stored forms and back. A text is XORed with a keystream and the result is encoded
 * as printable symbols; reading goes the same way backwards. Random input comes from fixed seeds,
 * so a failure repeats with the same bytes. The last tests read the settings key from a file in a
 * temporary folder.
 */
#include "store/Cipher.h"

#include "platform/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace mirvalo {
namespace {

// The string includes the zero byte and the bytes above 127, where terminators and signed chars
// cause trouble. The counter is an int because an 8-bit type cannot hold the end value 256.
std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return s;
}

// Every file ever written depends on these: a changed constant or a changed
// algorithm makes stored texts, check values and passwords unreadable. If this
// test fails, undo the change; never adjust the expected values.
TEST(CipherFrozen, ConstantsNeverChange) {
    EXPECT_EQ(kCipherSteps, 11);
    EXPECT_EQ(kCipherExtraSteps, 5);
    EXPECT_EQ(kCipherWarmUp, 64);
    EXPECT_EQ(kCipherFoldMask, 0xA7);
    EXPECT_EQ(kCipherFeedbackTap, 27);
    EXPECT_EQ(kCheckWord, "Gz7kQe");
    EXPECT_EQ(kTextAlphabet, "xMiUvKjZCy9r6kmQ1qfLY/F7eEo+Htd2nOX3TAawBhVpb84zNRSGPW5lDJgus0cI");
    EXPECT_EQ(kPasswordAlphabet, ".JyCz4KhA7O8frSTcpmqRHMVtwbL5-0ZxDNs96eWPBolvdFgUnk3Xi2uQG1EYjaI");
    EXPECT_EQ(kPasswordOutOfRange, '*');
    EXPECT_EQ(std::vector<int>(std::begin(kPasswordBitsA), std::end(kPasswordBitsA)),
              (std::vector<int>{6, 1, 3, 7, 0, 4}));
    EXPECT_EQ(std::vector<int>(std::begin(kPasswordBitsB), std::end(kPasswordBitsB)),
              (std::vector<int>{2, 5, 0, 7, 3, 6}));
    EXPECT_EQ(kBuiltInSettingsKey, "b4hOL4eRT");
}

TEST(CipherFrozen, KnownAnswers) {
    // Seven bytes are two full groups and one byte over: 8 symbols, then 2 symbols and 2 blanks.
    EXPECT_EQ(EncodeText("Mirvalo"), "kAaH5Kj+zM  ");
    EXPECT_EQ(EncipherText("Zahnarzt 14 Uhr", "geheim"), "w8cBorg0Qi9Ut39nGvFx");
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the e would become part of it. The 19-byte key also brings the folding of long keys into
    // the known answers.
    EXPECT_EQ(EncipherText("Gr\xF6\xDF"
                           "e und L\xE4nge",
                           "ein langes Passwort"),
              "jL3j6QjuuZ01StYyYTHn");
    EXPECT_EQ(CheckValue("geheim"), "gMQI2ryD");
    EXPECT_EQ(CheckValue("x"), "KCwtT6ZL");
    // Made once by EncipherPassword with the built-in settings key; the filler differs
    // from call to call, the password read back must not.
    EXPECT_EQ(DecipherPassword("6vjy.D5IT2uqiMriMwjCJx5WL8COwgw6l", kBuiltInSettingsKey, kCipherSteps), "geheim");
    EXPECT_EQ(DecipherPassword("IfpZPbqmoQ6Qx90uxvmUV0tGX72crEsUt", kBuiltInSettingsKey, kCipherSteps),
              "sechzehn Zeichen");
    EXPECT_EQ(DecipherPassword("*FG.pHt5QEFB46X-2wvy92r0SvLP3kMIV", kBuiltInSettingsKey, kCipherSteps),
              "ein Passwort mit");
}

// The generator as the algorithm states it, one shift per step; the program takes
// many steps at once and must give the same keystream.
std::string ReferenceCipherText(std::string_view text, std::string key, int steps) {
    // Taken before the padding, so the real key length counts: "geheim" gives 64 - 6 = 58 steps
    // although it then grows to eight bytes.
    const int warmUp = kCipherWarmUp - static_cast<int>(key.size());
    while (key.size() < 8) {
        key.push_back(' ');
    }
    // Folds a long key into its first eight bytes. The loop must run downwards because a changed
    // byte may be folded again: with 19 bytes, key[18] goes into key[10] and key[10] later into
    // key[2].
    for (std::size_t i = key.size(); i >= 9; --i) {
        key[i - 9] = static_cast<char>(key[i - 9] ^ key[i - 1] ^ static_cast<char>(kCipherFoldMask));
    }
    // Without the cast, a byte above 127 could be sign-extended and spoil its neighbours in the OR
    // below.
    auto u = [&key](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(key[i])}; };
    std::uint32_t L = u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
    std::uint32_t H = u(4) << 24 | u(5) << 16 | u(6) << 8 | u(7);
    // Moves the 64-bit register, H above L, by n steps and returns its lowest eight bits. The
    // feedback bit is taken before the shifts, and H is shifted before L because it needs the old
    // top bit of L. With n = 0 the same byte comes out again.
    auto next = [&](int n) {
        for (int s = 0; s < n; ++s) {
            const std::uint32_t f = (H >> 31) ^ ((L >> kCipherFeedbackTap) & 1);
            H = (H << 1) | (L >> 31);
            L = (L << 1) | f;
        }
        return static_cast<unsigned char>(L & 0xFF);
    };
    unsigned char k = next(warmUp);
    std::string out;
    // Counting from 1 puts the extra steps after bytes 3, 6, 9 and so on: with 11 steps the
    // register moves 11, 11, 16. The sum is an int, so 255 + 5 gives 260 and does not wrap.
    for (std::size_t i = 1; i <= text.size(); ++i) {
        out.push_back(static_cast<char>(static_cast<unsigned char>(text[i - 1]) ^ k));
        k = next(i % 3 == 0 ? steps + kCipherExtraSteps : steps);
    }
    return out;
}

TEST(CipherText, MatchesTheStepByStepGenerator) {
    std::mt19937 rng(7);
    for (int steps : {0, 1, 11, 40, 255}) {
        // Lengths 0, 3, 6 up to 63 cover keys that are padded as well as keys that are folded.
        for (std::size_t keyLength = 0; keyLength <= static_cast<std::size_t>(kCipherWarmUp); keyLength += 3) {
            const std::string key = RandomBytes(rng, keyLength);
            const std::string text = RandomBytes(rng, 50);
            EXPECT_EQ(CipherText(text, key, static_cast<std::uint8_t>(steps)), ReferenceCipherText(text, key, steps))
                << "key length " << keyLength << ", steps " << steps;
        }
    }
}

// The keystream depends on the key and the steps but not on the text, so a second XOR cancels the
// first. Lengths 2, 3 and 4 lie around the first extra steps.
TEST(CipherText, AppliedTwiceGivesTheTextBack) {
    std::mt19937 rng(11);
    for (std::size_t n : {0, 1, 2, 3, 4, 80, 300}) {
        const std::string text = RandomBytes(rng, n);
        const std::string once = CipherText(text, "geheim", kCipherSteps);
        EXPECT_EQ(once.size(), n);
        EXPECT_EQ(CipherText(once, "geheim", kCipherSteps), text);
    }
}

// The warm-up is 64 minus the key length: 64 bytes leave 0 steps, 65 would leave -1.
TEST(CipherText, RefusesKeysLongerThanTheWarmUpBase) {
    const std::string longest(static_cast<std::size_t>(kCipherWarmUp), 'k');
    EXPECT_NO_THROW(CipherText("x", longest, kCipherSteps));
    EXPECT_THROW(CipherText("x", longest + "k", kCipherSteps), std::invalid_argument);
}

// Through the stored form: every byte value, every length to 300 and every key
// length the cipher accepts.
TEST(EncipherText, RoundTrips) {
    const std::string all = AllBytes();
    EXPECT_EQ(DecipherText(EncipherText(all, "geheim"), "geheim"), all);

    std::mt19937 rng(3);
    for (std::size_t n = 0; n <= 300; ++n) {
        const std::string text = RandomBytes(rng, n);
        const std::string stored = EncipherText(text, "Passwort");
        ASSERT_EQ(stored.size() % 4, 0u) << n;
        ASSERT_EQ(DecipherText(stored, "Passwort"), text) << "length " << n;
    }
    for (std::size_t keyLength = 1; keyLength <= static_cast<std::size_t>(kCipherWarmUp); ++keyLength) {
        const std::string key = RandomBytes(rng, keyLength);
        ASSERT_EQ(DecipherText(EncipherText(all, key), key), all) << "key length " << keyLength;
    }
}

// A cipher byte that happens to be a blank at the end of a text used to be taken
// for padding and dropped: the text lost its end, or a password stopped opening
// its own appointments.
TEST(EncipherText, KeepsCipherBytesThatAreBlanks) {
    for (std::size_t n = 1; n <= 7; ++n) {
        // Enciphers to nothing but blanks.
        const std::string plain = CipherText(std::string(n, ' '), "geheim", kCipherSteps);
        // Confirms the premise: the enciphered text really is n blanks. Otherwise the round trip
        // below could pass without meeting one.
        ASSERT_EQ(CipherText(plain, "geheim", kCipherSteps), std::string(n, ' '));
        EXPECT_EQ(DecipherText(EncipherText(plain, "geheim"), "geheim"), plain) << n;
    }

    // A password whose enciphered check word ends in a blank.
    std::mt19937 rng(1);
    std::string password;
    // Roughly one candidate in 256 should fit, so the limit leaves ample room. The characters run
    // from 33 to 126, which keeps blanks out of the password itself.
    for (int i = 0; i < 100000; ++i) {
        std::string candidate(8, ' ');
        for (auto& c : candidate) {
            c = static_cast<char>('!' + rng() % 94);
        }
        if (CipherText(kCheckWord, candidate, kCipherSteps).back() == ' ') {
            password = candidate;
            break;
        }
    }
    ASSERT_FALSE(password.empty());
    EXPECT_TRUE(PasswordOpens(CheckValue(password), password)) << password;
}

TEST(EncodeText, GroupsOfThreeBytesBecomeFourSymbols) {
    struct Case {
        std::size_t bytes, symbols;
    };
    for (const auto& c : {Case{0, 0}, Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{4, 8}, Case{6, 8}, Case{60, 80}}) {
        const std::string bytes(c.bytes, 'a');
        const std::string symbols = EncodeText(bytes);
        EXPECT_EQ(symbols.size(), c.symbols) << c.bytes;
        EXPECT_EQ(DecodeText(symbols), bytes) << c.bytes;
    }
    // Blanks that belong to the bytes are encoded as symbols, and the alphabet has no blank.
    // Blanks at the end of an encoded string can therefore only be padding, and "ab " stays
    // distinct from "ab".
    EXPECT_EQ(DecodeText(EncodeText("ab ")), "ab ");
    EXPECT_EQ(DecodeText(EncodeText("a  ")), "a  ");
    // 256 bytes: 85 full groups and one byte, written as two symbols and two blanks.
    const std::string symbols = EncodeText(AllBytes());
    ASSERT_EQ(symbols.size(), 344u);
    EXPECT_EQ(symbols.substr(342), "  ");
    for (char c : symbols.substr(0, 342)) {
        EXPECT_NE(kTextAlphabet.find(c), std::string_view::npos);
    }
}

// The data files drop trailing blanks of a column; the padding must survive that.
TEST(DecodeText, PaddingTrimmedByTheStoreStillDecodes) {
    // Trimmed, "a" keeps two symbols and "abcde" seven, so a last group of two symbols must still
    // give one byte and one of three symbols two.
    for (std::string bytes : {"a", "ab", "abcd", "abcde"}) {
        std::string symbols = EncodeText(bytes);
        symbols.erase(symbols.find_last_not_of(' ') + 1);
        EXPECT_EQ(DecodeText(symbols), bytes);
    }
}

TEST(DecodeText, AcceptsAnyString) {
    // Characters outside the alphabet read as symbol 63.
    EXPECT_EQ(DecodeText("!!!!"), "\xFF\xFF\xFF");
    EXPECT_EQ(DecodeText(""), "");
    EXPECT_EQ(DecodeText("    "), "");
    // One symbol carries six bits, too few for a byte, and is dropped without an error.
    EXPECT_EQ(DecodeText("x"), "");
    std::mt19937 rng(5);
    for (std::size_t n = 0; n < 2000; ++n) {
        const std::string symbols = RandomBytes(rng, n % 41);
        const std::string bytes = DecodeText(symbols);
        // Up to three symbols left over add at most two bytes: 7 symbols allow 1 * 3 + 2 = 5.
        EXPECT_LE(bytes.size(), symbols.size() / 4 * 3 + 2);
    }
}

TEST(CheckValue, EightSymbolsForEveryPassword) {
    std::mt19937 rng(9);
    for (std::size_t n = 1; n <= static_cast<std::size_t>(kCipherWarmUp); ++n) {
        const std::string password = RandomBytes(rng, n);
        const std::string check = CheckValue(password);
        EXPECT_EQ(check.size(), 8u) << n;
        EXPECT_TRUE(PasswordOpens(check, password)) << n;
    }
    EXPECT_FALSE(PasswordOpens(CheckValue("geheim"), "Geheim"));
    EXPECT_FALSE(PasswordOpens("", "geheim"));
}

TEST(EncipherText, StoredTextCutToEightyCharacters) {
    const std::string sixty(60, 'T');
    EXPECT_EQ(EncipherText(sixty, "geheim").size(), 80u);

    const std::string longer = sixty + "und noch mehr Text";
    // The 78 bytes give 104 symbols. The cut at 80 falls between two groups, and a keystream byte
    // does not depend on later text, so the first 60 bytes decipher without the rest.
    const std::string cut = EncipherText(longer, "geheim").substr(0, 80);
    EXPECT_EQ(DecipherText(cut, "geheim"), sixty);
}

// Two stored forms of one password differ, so equality can be judged only on the deciphered
// passwords.
TEST(EncipherPassword, RoundTripsWithRandomFiller) {
    const std::string key(kBuiltInSettingsKey);
    const std::string first = EncipherPassword("geheim", key, kCipherSteps);
    const std::string second = EncipherPassword("geheim", key, kCipherSteps);
    EXPECT_EQ(first.size(), kStoredPasswordLength);
    EXPECT_NE(first, second);
    EXPECT_EQ(DecipherPassword(first, key, kCipherSteps), "geheim");
    EXPECT_EQ(DecipherPassword(second, key, kCipherSteps), "geheim");

    std::mt19937 rng(13);
    for (std::size_t n = 1; n <= 40; ++n) {
        std::string password = RandomBytes(rng, n);
        for (auto& c : password) {
            c = static_cast<char>(c == 0 ? 1 : c);
        }
        const std::string stored = EncipherPassword(password, key, kCipherSteps);
        ASSERT_EQ(stored.size(), kStoredPasswordLength) << n;
        for (char c : stored) {
            EXPECT_TRUE(kPasswordAlphabet.find(c) != std::string_view::npos || c == kPasswordOutOfRange);
        }
        // A password above kStoredPasswordMax bytes is cut without an error.
        EXPECT_EQ(DecipherPassword(stored, key, kCipherSteps), password.substr(0, kStoredPasswordMax)) << n;
    }
    // Every byte value, sixteen at a time.
    const std::string all = AllBytes();
    // The first slice starts with a zero byte, so a zero cannot serve as the end mark of a
    // password.
    for (std::size_t i = 0; i < all.size(); i += 16) {
        const std::string password = all.substr(i, 16);
        EXPECT_EQ(DecipherPassword(EncipherPassword(password, key, kCipherSteps), key, kCipherSteps), password);
    }
}

TEST(EncipherPassword, EmptyAndDamagedForms) {
    const std::string key(kBuiltInSettingsKey);
    EXPECT_EQ(EncipherPassword("", key, kCipherSteps), "");
    EXPECT_EQ(DecipherPassword("", key, kCipherSteps), "");
    const std::string stored = EncipherPassword("geheim", key, kCipherSteps);
    // One character short or one too many gives an empty password, the same answer as for nothing
    // stored.
    EXPECT_EQ(DecipherPassword(stored.substr(0, 32), key, kCipherSteps), "");
    EXPECT_EQ(DecipherPassword(stored + "x", key, kCipherSteps), "");
    // Another key gives a wrong password of the same length, without an error.
    const std::string wrong = DecipherPassword(stored, "anderer", kCipherSteps);
    EXPECT_EQ(wrong.size(), 6u);
    EXPECT_NE(wrong, "geheim");
    // Symbols outside the alphabet read as a wrong password, never out of bounds.
    EXPECT_EQ(DecipherPassword(std::string(33, '#'), key, kCipherSteps).size(), kStoredPasswordMax);
}

// Points MIRVALO_HOME at a temporary folder for one test and puts the old state back afterwards.
// ResetProgramFolder follows each change of the variable.
class SettingsKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The value is copied because setenv may invalidate the pointer from getenv. hadHome_
        // keeps "not set" apart from "set but empty", so that TearDown can restore either.
        const char* old = std::getenv("MIRVALO_HOME");
        hadHome_ = old != nullptr;
        oldHome_ = hadHome_ ? old : "";
        setenv("MIRVALO_HOME", dir_.path().toStdString().c_str(), 1);
        ResetProgramFolder();
    }
    void TearDown() override {
        if (hadHome_) {
            setenv("MIRVALO_HOME", oldHome_.c_str(), 1);
        } else {
            unsetenv("MIRVALO_HOME");
        }
        ResetProgramFolder();
    }
    // Opening with WriteOnly replaces earlier content. The file is closed when the function
    // returns, so SettingsKey then finds the whole text.
    void WriteSettings(const QByteArray& content) {
        QFile file(QString::fromStdString(SettingsFileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir_;
    bool hadHome_ = false;
    std::string oldHome_;
};

// A missing settings file and an empty PasswdKey both lead to the built-in key.
TEST_F(SettingsKeyTest, BuiltInKeyWithoutSetting) {
    EXPECT_EQ(SettingsKey(), kBuiltInSettingsKey);
    WriteSettings("[Safety]\nPasswd=\nPasswdKey=\n");
    EXPECT_EQ(SettingsKey(), kBuiltInSettingsKey);
}

TEST_F(SettingsKeyTest, SettingReplacesTheBuiltInKey) {
    WriteSettings("[Safety]\nPasswdKey=Schl\xC3\xBCssel42\n");
    // The file holds the umlaut as two UTF-8 bytes, the key as one Latin-1 byte. This matters
    // because both the bytes and the length of a key shape the keystream.
    EXPECT_EQ(SettingsKey(), "Schl\xFCssel42");
}

} // namespace
} // namespace mirvalo
