#include "store/TextMatch.h"
#include "platform/Cp1252.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <random>

namespace mirvalo {
namespace {

// The rule spelled out on Unicode strings, without any of the matcher's shortcuts.
bool ReferenceMatches(const std::string& search, const std::string& text) {
    std::string s = search;
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) {
        s.erase(0, 1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) {
        s.pop_back();
    }
    if (s.empty()) {
        return false;
    }
    QString q = FromCp1252(s).toLower();
    const QString t = FromCp1252(text).toLower();
    if (!q.contains(u' ')) {
        return t.contains(q);
    }
    q.replace(QStringLiteral("   "), QStringLiteral(" "));
    q.replace(QStringLiteral("  "), QStringLiteral(" "));
    q.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList words = q.split(u' ');
    if (words.size() < 2 || words.size() > 5) {
        return false;
    }
    for (const QString& w : words) {
        if (!t.contains(w)) {
            return false;
        }
    }
    return true;
}

TEST(TextMatch, LowerCaseTableIsUnicodeLowerCasingForEveryByte) {
    const auto& table = Cp1252LowerTable();
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char l = static_cast<char>(table[static_cast<std::size_t>(b)]);
        EXPECT_EQ(FromCp1252(std::string_view(&l, 1)), FromCp1252(std::string_view(&c, 1)).toLower()) << "byte " << b;
    }
}

TEST(TextMatch, Cases) {
    struct Case {
        const char* search;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"  M\xFCller  ", "Anruf bei M\xDCLLER", true}, // Müller / MÜLLER
        {"zahn arzt", "Zahnarzt", true},
        {"arzt zahn", "Zahnarzt", true},
        {"zahn arzt", "Zahn", false},
        {"a b c d e f", "abcdef", false}, // six words
        {"a b c d e", "abcde", true},     // five words
        {"", "irgendwas", false},
        {" \t ", "irgendwas", false},
        {"termin", "", false},
        {"Stra\xDF"
         "e",
         "STRASSE", false}, // no case folding of ß to ss
        {"\x8A"
         "koda",
         "\x9A"
         "KODA",
         true}, // Š / š
        {"\x9C"
         "uvre",
         "\x8C"
         "UVRE",
         true},                           // œ / Œ
        {"\xFF", "\x9F", true},           // ÿ / Ÿ
        {"\xE9t\xE9", "\xC9T\xC9", true}, // été / ÉTÉ
        {"a\tb", "A\tB", true},           // a tab is no blank: one word
        {"a\tb", "a b", false},
        {"zahn      arzt", "Zahnarzt", true},               // shortened to one blank
        {"zahn                    arzt", "Zahnarzt", true}, // shortened to two blanks: an empty word, which occurs
        {"a                    b c d e", "abcde", false},   // ...and counts as a word: six
        {"Zahn", "Termin Zahnarzt", true},
        {"arzt", "Termin Zahnar", false}, // no match past the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextMatches(c.search, c.text), c.expected) << '"' << c.search << "\" in \"" << c.text << '"';
        EXPECT_EQ(ReferenceMatches(c.search, c.text), c.expected) << "reference: " << c.search;
    }
}

// The matcher looks for a rare byte of each word first and compares sixteen or
// thirty-two bytes at a time; random texts over a small alphabet check it against the rule.
TEST(TextMatch, AgreesWithTheRuleOnRandomTexts) {
    const std::string alphabet = "aAzZ \xE4\xC4\xDF\x8A\x9A\xFF\x9Fxe1";
    std::mt19937 rng(4711);
    const auto randomText = [&](int maxLen) {
        std::string s(static_cast<std::size_t>(rng() % static_cast<unsigned>(maxLen + 1)), ' ');
        for (char& c : s) {
            c = alphabet[rng() % alphabet.size()];
        }
        return s;
    };
    for (int i = 0; i < 40000; ++i) {
        // Half with 16-byte steps only (32-byte ones where the processor has them).
        AllowWideTextSearch(i % 4 < 2);
        const std::string search = randomText(7);
        const std::string text = randomText(i % 2 == 0 ? 40 : 90);
        const bool expected = ReferenceMatches(search, text);
        ASSERT_EQ(TextMatches(search, text), expected) << "search \"" << search << "\" text \"" << text << '"';
        // Word by word, as a search over a text and a memo asks.
        const TextMatcher matcher(search);
        ASSERT_EQ(matcher.Possible() && matcher.WordsIn(text) == matcher.AllWords(), expected)
            << "search \"" << search << "\" text \"" << text << '"';
        // The scans' pre-filter never turns a match away.
        if (expected) {
            ASSERT_TRUE(TextMatcher(search).MayMatch(text)) << "search \"" << search << "\" text \"" << text << '"';
        }
    }
    AllowWideTextSearch(true);
}

} // namespace
} // namespace mirvalo
