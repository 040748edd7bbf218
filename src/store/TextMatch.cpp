#include "store/TextMatch.h"

#include "platform/Cp1252.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace mirvalo {

namespace {

// How rare a lower-case byte is in German text; the rarest byte of a word is
// looked for first, so a word like "arzt" is found by its 'z', not by every 'a'.
int Rarity(unsigned char c) {
    static constexpr std::string_view kCommonFirst = " enisratdhulcgmobwfkzpvjyxq";
    const std::size_t pos = kCommonFirst.find(static_cast<char>(c));
    return pos == std::string_view::npos ? static_cast<int>(kCommonFirst.size()) : static_cast<int>(pos);
}

bool IsTrimmed(unsigned char c) {
    return c <= 0x20;
}

// How many bytes lower-case to target; the first two of them go to bytes (the
// one twice when there is one).
int BytesLoweringTo(const std::array<unsigned char, 256>& lower, unsigned char target, unsigned char (&bytes)[2]) {
    int count = 0;
    for (int c = 0; c < 256; ++c) {
        if (lower[static_cast<std::size_t>(c)] == target) {
            if (count < 2) {
                bytes[count] = static_cast<unsigned char>(c);
            }
            ++count;
        }
    }
    if (count == 1) {
        bytes[1] = bytes[0];
    }
    return count;
}

// Whether the word (lower-cased, len bytes) occurs with its anchor byte at
// position p of t.
inline bool WordAt(const unsigned char* t, std::size_t p, const unsigned char* w, std::size_t len, std::size_t anchor,
                   const unsigned char* lower) {
    const unsigned char* s = t + (p - anchor);
    for (std::size_t j = 0; j < len; ++j) {
        if (lower[s[j]] != w[j]) {
            return false;
        }
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define MIRVALO_HAS_AVX2_PATH 1

bool DetectAvx2() {
    __builtin_cpu_init(); // it may run before the constructors that would do it
    return __builtin_cpu_supports("avx2") != 0;
}

const bool hasAvx2 = DetectAvx2();
bool wideAllowed = true; // AllowWideTextSearch

// The searches look at 32 bytes a step where the processor can.
inline bool HasAvx2() {
    return hasAvx2 && wideAllowed;
}

// What the wide search of one word needs to know.
struct WideWord {
    const unsigned char* lower; // the case table
    const unsigned char* w;     // the word, lower-cased
    std::size_t len;
    std::size_t anchor;
    unsigned char a0, a1; // the bytes that lower-case to the anchor byte
    std::ptrdiff_t probe; // from the anchor; 0 = none
    unsigned char p0, p1; // the bytes that lower-case to the probe byte
};

// Whether the word occurs with its anchor at one of the positions [p, end) of
// t, where end >= p + 32 and every position leaves room for the whole word.
__attribute__((target("avx2"))) bool OccursWide(const WideWord& k, const unsigned char* t, std::size_t p,
                                                std::size_t end) {
    const __m256i v0 = _mm256_set1_epi8(static_cast<char>(k.a0));
    const __m256i v1 = _mm256_set1_epi8(static_cast<char>(k.a1));
    const __m256i q0 = _mm256_set1_epi8(static_cast<char>(k.p0));
    const __m256i q1 = _mm256_set1_epi8(static_cast<char>(k.p1));
    const std::ptrdiff_t probe = k.probe;
    for (;;) {
        // The last step ends where the positions end, without those looked at.
        const bool last = p + 32 > end;
        const std::size_t at = last ? end - 32 : p;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at));
        __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(v, v0), _mm256_cmpeq_epi8(v, v1));
        if (probe != 0) {
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at + probe));
            hit = _mm256_and_si256(hit, _mm256_or_si256(_mm256_cmpeq_epi8(u, q0), _mm256_cmpeq_epi8(u, q1)));
        }
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hit));
        if (last) {
            mask &= ~((1u << (p - at)) - 1u);
        }
        for (; mask != 0; mask &= mask - 1) {
            if (WordAt(t, at + static_cast<std::size_t>(__builtin_ctz(mask)), k.w, k.len, k.anchor, k.lower)) {
                return true;
            }
        }
        p = at + 32;
        if (p >= end) {
            return false;
        }
    }
}

// MayMatch's look for two pairs of anchor bytes in n >= 32 bytes at t.
__attribute__((target("avx2"))) bool BothSeenWide(const unsigned char* t, std::size_t n, unsigned char a0,
                                                  unsigned char a1, unsigned char b0, unsigned char b1) {
    const __m256i va0 = _mm256_set1_epi8(static_cast<char>(a0));
    const __m256i va1 = _mm256_set1_epi8(static_cast<char>(a1));
    const __m256i vb0 = _mm256_set1_epi8(static_cast<char>(b0));
    const __m256i vb1 = _mm256_set1_epi8(static_cast<char>(b1));
    __m256i anyA = _mm256_setzero_si256();
    __m256i anyB = _mm256_setzero_si256();
    // The last load may overlap the one before; a byte seen twice does no harm.
    for (std::size_t p = 0;; p += 32) {
        const std::size_t at = p + 32 > n ? n - 32 : p;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at));
        anyA = _mm256_or_si256(anyA, _mm256_or_si256(_mm256_cmpeq_epi8(v, va0), _mm256_cmpeq_epi8(v, va1)));
        anyB = _mm256_or_si256(anyB, _mm256_or_si256(_mm256_cmpeq_epi8(v, vb0), _mm256_cmpeq_epi8(v, vb1)));
        if (at + 32 >= n) {
            break;
        }
    }
    return _mm256_movemask_epi8(anyA) != 0 && _mm256_movemask_epi8(anyB) != 0;
}
#endif

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out.append(to);
    }
    out.append(s, pos, std::string::npos);
    s.swap(out);
}

} // namespace

const std::array<unsigned char, 256>& Cp1252LowerTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const std::string lower = ToCp1252(FromCp1252(std::string_view(&c, 1)).toLower());
            t[static_cast<std::size_t>(b)] = lower.size() == 1 ? static_cast<unsigned char>(lower[0]) : c;
        }
        return t;
    }();
    return table;
}

TextMatcher::TextMatcher(std::string_view search) : lower_(Cp1252LowerTable().data()) {
    std::size_t b = 0;
    std::size_t e = search.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(search[b]))) {
        ++b;
    }
    while (e > b && IsTrimmed(static_cast<unsigned char>(search[e - 1]))) {
        --e;
    }
    if (b == e) {
        return;
    }
    const auto& lower = Cp1252LowerTable();
    std::string s(search.substr(b, e - b));
    for (char& c : s) {
        c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
    }

    std::vector<std::string> pieces;
    if (s.find(' ') == std::string::npos) {
        pieces.push_back(std::move(s));
    } else {
        ReplaceAll(s, "   ", " ");
        ReplaceAll(s, "  ", " ");
        ReplaceAll(s, "  ", " ");
        std::size_t start = 0;
        for (std::size_t blank; (blank = s.find(' ', start)) != std::string::npos; start = blank + 1) {
            pieces.push_back(s.substr(start, blank - start));
        }
        pieces.push_back(s.substr(start));
        if (pieces.size() < 2 || pieces.size() > 5) {
            return;
        }
    }

    for (std::string& piece : pieces) {
        Word w;
        w.lower = std::move(piece);
        for (std::size_t i = 1; i < w.lower.size(); ++i) {
            if (Rarity(static_cast<unsigned char>(w.lower[i])) >
                Rarity(static_cast<unsigned char>(w.lower[w.anchor]))) {
                w.anchor = i;
            }
        }
        if (!w.lower.empty()) {
            const int count = BytesLoweringTo(lower, static_cast<unsigned char>(w.lower[w.anchor]), w.anchorBytes);
            w.anchorCount = count > 2 ? 0 : count;
        }
        if (w.anchorCount != 0) {
            int best = -1;
            for (std::size_t i = 0; i < w.lower.size(); ++i) {
                const auto target = static_cast<unsigned char>(w.lower[i]);
                if (target == static_cast<unsigned char>(w.lower[w.anchor]) || Rarity(target) <= best) {
                    continue;
                }
                unsigned char bytes[2] = {0, 0};
                const int count = BytesLoweringTo(lower, target, bytes);
                if (count == 0 || count > 2) {
                    continue;
                }
                best = Rarity(target);
                w.probe = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(w.anchor);
                w.probeBytes[0] = bytes[0];
                w.probeBytes[1] = bytes[1];
            }
        }
        words_.push_back(std::move(w));
    }
    for (const Word& w : words_) {
        if (w.anchorCount != 0 &&
            (lead_ == nullptr || Rarity(static_cast<unsigned char>(w.lower[w.anchor])) >
                                     Rarity(static_cast<unsigned char>(lead_->lower[lead_->anchor])))) {
            lead_ = &w;
        }
    }
    for (const Word& w : words_) {
        if (&w != lead_ && w.anchorCount != 0 &&
            (second_ == nullptr || Rarity(static_cast<unsigned char>(w.lower[w.anchor])) >
                                       Rarity(static_cast<unsigned char>(second_->lower[second_->anchor])))) {
            second_ = &w;
        }
    }
    possible_ = true;
}

bool TextMatcher::MayMatch(std::string_view text) const {
    if (!possible_) {
        return false;
    }
    if (lead_ == nullptr) {
        return true;
    }
    // The second word's anchor is looked for in the same pass; without a second
    // word the lead's bytes stand in for it.
    const Word& other = second_ != nullptr ? *second_ : *lead_;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char a0 = lead_->anchorBytes[0];
    const unsigned char a1 = lead_->anchorBytes[1];
    const unsigned char b0 = other.anchorBytes[0];
    const unsigned char b1 = other.anchorBytes[1];
#if defined(MIRVALO_HAS_AVX2_PATH)
    if (text.size() >= 32 && HasAvx2()) {
        return BothSeenWide(t, text.size(), a0, a1, b0, b1);
    }
#endif
#if defined(__SSE2__)
    if (text.size() >= 16) {
        const __m128i va0 = _mm_set1_epi8(static_cast<char>(a0));
        const __m128i va1 = _mm_set1_epi8(static_cast<char>(a1));
        const __m128i vb0 = _mm_set1_epi8(static_cast<char>(b0));
        const __m128i vb1 = _mm_set1_epi8(static_cast<char>(b1));
        __m128i anyA = _mm_setzero_si128();
        __m128i anyB = _mm_setzero_si128();
        const auto look = [&](std::size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
            anyA = _mm_or_si128(anyA, _mm_or_si128(_mm_cmpeq_epi8(v, va0), _mm_cmpeq_epi8(v, va1)));
            anyB = _mm_or_si128(anyB, _mm_or_si128(_mm_cmpeq_epi8(v, vb0), _mm_cmpeq_epi8(v, vb1)));
        };
        // The last load may overlap the one before; a byte seen twice does no harm.
        look(text.size() - 16);
        for (std::size_t p = 0; p + 16 < text.size(); p += 16) {
            look(p);
        }
        return _mm_movemask_epi8(anyA) != 0 && _mm_movemask_epi8(anyB) != 0;
    }
#endif
    bool seenA = false;
    bool seenB = false;
    for (std::size_t p = 0; p < text.size(); ++p) {
        seenA = seenA || t[p] == a0 || t[p] == a1;
        seenB = seenB || t[p] == b0 || t[p] == b1;
    }
    return seenA && seenB;
}

bool TextMatcher::Occurs(const Word& word, std::string_view text) const {
    const std::size_t len = word.lower.size();
    if (len == 0) {
        return true; // an empty piece between blanks occurs in every text
    }
    if (text.size() < len) {
        return false;
    }
    const unsigned char* lower = lower_;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* w = reinterpret_cast<const unsigned char*>(word.lower.data());
    const auto matchesAt = [&](std::size_t p) { return WordAt(t, p, w, len, word.anchor, lower); };
    // Candidate positions of the anchor byte: the word must fit around it.
    std::size_t p = word.anchor;
    const std::size_t end = text.size() - len + word.anchor + 1;
    if (word.anchorCount == 0) {
        for (; p < end; ++p) {
            if (lower[t[p]] == w[word.anchor] && matchesAt(p)) {
                return true;
            }
        }
        return false;
    }
    const unsigned char a0 = word.anchorBytes[0];
    const unsigned char a1 = word.anchorBytes[1];
#if defined(MIRVALO_HAS_AVX2_PATH)
    if (end >= p + 32 && static_cast<std::ptrdiff_t>(end - 32) + word.probe >= 0 && HasAvx2()) {
        const WideWord k{lower, w, len, word.anchor, a0, a1, word.probe, word.probeBytes[0], word.probeBytes[1]};
        return OccursWide(k, t, p, end);
    }
#endif
#if defined(__SSE2__)
    const __m128i v0 = _mm_set1_epi8(static_cast<char>(a0));
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(a1));
    const std::ptrdiff_t probe = word.probe;
    const __m128i p0 = _mm_set1_epi8(static_cast<char>(word.probeBytes[0]));
    const __m128i p1 = _mm_set1_epi8(static_cast<char>(word.probeBytes[1]));
    // at + probe stays within the text: a candidate position leaves room for the
    // whole word around it.
    const auto candidates = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, v0), _mm_cmpeq_epi8(v, v1));
        if (probe != 0) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + probe));
            hit = _mm_and_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(u, p0), _mm_cmpeq_epi8(u, p1)));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    const auto anyMatch = [&](std::size_t at, unsigned mask) {
        for (; mask != 0; mask &= mask - 1) {
            if (matchesAt(at + static_cast<std::size_t>(__builtin_ctz(mask)))) {
                return true;
            }
        }
        return false;
    };
    for (; p + 16 <= end; p += 16) {
        if (anyMatch(p, candidates(p))) {
            return true;
        }
    }
    if (p < end && end >= 16 && static_cast<std::ptrdiff_t>(end - 16) + probe >= 0) {
        // The rest in one load that ends where the positions end, without the
        // positions already looked at.
        const std::size_t at = end - 16;
        return anyMatch(at, candidates(at) & ~((1u << (p - at)) - 1u));
    }
#endif
    for (; p < end; ++p) {
        if ((t[p] == a0 || t[p] == a1) && matchesAt(p)) {
            return true;
        }
    }
    return false;
}

bool TextMatcher::Matches(std::string_view text) const {
    if (!possible_) {
        return false;
    }
    for (const Word& w : words_) {
        if (!Occurs(w, text)) {
            return false;
        }
    }
    return true;
}

bool TextMatcher::Matches(std::string_view a, std::string_view b) const {
    if (!possible_) {
        return false;
    }
    static thread_local std::string seam;
    for (const Word& w : words_) {
        if (Occurs(w, a) || Occurs(w, b)) {
            continue;
        }
        // What is left is an occurrence across the joint: within the last
        // len - 1 bytes of a and the first len - 1 of b.
        const std::size_t reach = w.lower.size() - 1;
        const std::string_view tail = a.substr(a.size() - std::min(reach, a.size()));
        const std::string_view head = b.substr(0, reach);
        seam.assign(tail);
        seam.append(head);
        if (!Occurs(w, seam)) {
            return false;
        }
    }
    return true;
}

unsigned TextMatcher::WordsIn(std::string_view text, unsigned known) const {
    unsigned found = known;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if ((found & (1u << i)) == 0 && Occurs(words_[i], text)) {
            found |= 1u << i;
        }
    }
    return found;
}

bool TextMatcher::PlainWords() const {
    if (!possible_) {
        return false;
    }
    for (const Word& w : words_) {
        for (const char c : w.lower) {
            if (IsTrimmed(static_cast<unsigned char>(c))) {
                return false;
            }
        }
    }
    return true;
}

void AllowWideTextSearch(bool allow) {
#if defined(MIRVALO_HAS_AVX2_PATH)
    wideAllowed = allow;
#else
    (void)allow;
#endif
}

bool TextMatches(std::string_view Search, std::string_view Text) {
    return TextMatcher(Search).Matches(Text);
}

} // namespace mirvalo
