#pragma once
// The word search shared by the appointment and contact selections.
//
// Texts are Windows-1252 bytes. Lower-casing follows Unicode: every character of
// the code page is lower-cased as QString::toLower does it, through a table built
// once from platform/Cp1252. Every character of the code page lower-cases to a
// single character of the code page, so comparing the lower-cased bytes is the
// same as comparing the lower-cased Unicode texts.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mirvalo {

// Byte -> its lower-case byte.
const std::array<unsigned char, 256>& Cp1252LowerTable();

// Search prepared once for many texts: a selection tests every record with the
// same search.
class TextMatcher {
public:
    explicit TextMatcher(std::string_view search);
    bool Matches(std::string_view text) const;
    // Whether the text a directly followed by b matches, without joining them.
    bool Matches(std::string_view a, std::string_view b) const;
    // False only when text cannot match: it lacks the anchor byte of the word
    // with the rarest one, or of the word with the next rarest (every word must
    // occur). Far cheaper than Matches, so a scan asks this first.
    bool MayMatch(std::string_view text) const;

    // The words one at a time, for a search over two texts decided apart: bit i
    // stands for the i-th word of the search (at most five).
    bool Possible() const { return possible_; }
    unsigned AllWords() const { return (1u << words_.size()) - 1u; }
    // The words of the search that occur in text, not looking again for those
    // in known (they count as found).
    unsigned WordsIn(std::string_view text, unsigned known = 0) const;
    // Whether no word holds a blank, a control character or a line break: such
    // a word occurs in a stored memo exactly when it occurs in the memo as read
    // (trailing blanks trimmed, line breaks restored), and cannot run on from a
    // text that ends in one of those bytes into what follows it.
    bool PlainWords() const;

private:
    struct Word {
        std::string lower;                     // the word, lower-cased
        std::size_t anchor = 0;                // the position whose byte is looked for first
        unsigned char anchorBytes[2] = {0, 0}; // the bytes that lower-case to it
        int anchorCount = 0;                   // 0 = more than two: scan byte by byte
        // A second position tested together with the anchor (the next rarest
        // byte with at most two bytes lower-casing to it): most anchor bytes in
        // a text are not followed by the rest of the word, and this turns them
        // away sixteen at a time.
        std::ptrdiff_t probe = 0; // from the anchor; 0 = none
        unsigned char probeBytes[2] = {0, 0};
    };
    bool Occurs(const Word& word, std::string_view text) const;

    const unsigned char* lower_; // Cp1252LowerTable()
    bool possible_ = false;
    std::vector<Word> words_;
    const Word* lead_ = nullptr;   // the word with the rarest anchor byte
    const Word* second_ = nullptr; // another word with the next rarest, or null
};

// Trims Search; false when nothing is left. Without a blank in Search: whether it
// occurs in Text, case ignored. Otherwise Search is split into words at blanks
// (after runs of blanks are shortened three times, so an empty word can remain):
// with 2 to 5 words, whether every word occurs in Text; else false.
bool TextMatches(std::string_view Search, std::string_view Text);

// Whether the searches may look at 32 bytes a step on a processor that can
// (the default); tests turn it off to check the 16-byte steps too.
void AllowWideTextSearch(bool allow);

} // namespace mirvalo
