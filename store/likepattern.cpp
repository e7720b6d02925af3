/*
 * Compiles a LIKE pattern once into segments between the '%'s and then tests texts against them.
 * The constructor folds the pattern's ASCII letters to upper case, so a text must be folded too:
 * matches does it on a copy, matchesFolded relies on the caller. A text is matched from left to
 * right, with one byte position handed from segment to segment; a segment tied to the text's start
 * or end is checked only there. After construction nothing changes, and a lone substring pattern
 * skips the segments altogether.
 */
#include "store/likepattern.h"

#include <cstring>

namespace tekavo {

namespace {
constexpr size_t npos = std::string_view::npos;

inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The next character's start, as SQLite reads UTF-8: a lead byte and the continuation bytes after it.
inline size_t nextChar(std::string_view t, size_t i)
{
    // A stray continuation byte counts as a character of its own; only a byte from 0xC0 on gathers
    // the continuation bytes behind it.
    const auto lead = static_cast<unsigned char>(t[i++]);
    if (lead >= 0xC0)
        while (i < t.size() && isContinuation(t[i]))
            ++i;
    return i;
}

// Needs i above 0. In "aá" (three bytes) position 3 goes back over the continuation byte to 1.
inline size_t prevChar(std::string_view t, size_t i)
{
    --i;
    while (i > 0 && isContinuation(t[i]))
        --i;
    return i;
}

// Steps n characters forward; npos when the text ends first.
size_t forward(std::string_view t, size_t i, int n)
{
    // Ending exactly at the text's end is a success and gives t.size(); npos comes only when a
    // character is missing.
    for (; n > 0; --n) {
        if (i >= t.size())
            return npos;
        i = nextChar(t, i);
    }
    return i;
}

} // namespace

void LikePattern::foldAscii(std::string& s)
{
    // Bytes of multi-byte characters are all 0x80 or higher, so they stay as they are: "áb"
    // becomes "áB".
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
}

std::string_view LikePattern::untilNul(std::string_view s)
{
    const size_t z = s.find('\0');
    return z == npos ? s : s.substr(0, z);
}

// "A%_B" gives two segments: "A", and a '_' piece followed by "B" with chars 2 and anchor 1. Each
// '_' is a piece of its own, so the anchor index is also the number of characters before the first
// literal.
LikePattern::LikePattern(std::string_view utf8Pattern)
{
    std::string p(untilNul(utf8Pattern));
    foldAscii(p);
    m_anchoredStart = p.empty() || p.front() != '%';
    m_anchoredEnd = p.empty() || p.back() != '%';
    Segment cur;
    auto flush = [&] {
        // Empty segments are dropped, so "%%" works like "%".
        if (!cur.pieces.empty())
            m_segments.push_back(std::move(cur));
        cur = Segment();
    };
    for (size_t i = 0; i < p.size();) {
        if (p[i] == '%') {
            flush();
            ++i;
        } else if (p[i] == '_') {
            cur.pieces.push_back(Piece{true, {}});
            ++cur.chars;
            ++i;
        } else {
            const size_t j = nextChar(p, i);
            if (cur.pieces.empty() || cur.pieces.back().one) {
                cur.pieces.push_back(Piece{false, {}});
                if (cur.anchor < 0)
                    cur.anchor = int(cur.pieces.size()) - 1;
            }
            cur.pieces.back().literal.append(p, i, j - i);
            ++cur.chars;
            i = j;
        }
    }
    flush();
    m_plain = !m_anchoredStart && !m_anchoredEnd && m_segments.size() == 1 &&
              m_segments.front().pieces.size() == 1 && !m_segments.front().pieces.front().one;
    if (m_plain)
        m_literal = m_segments.front().pieces.front().literal;
}

// Needs at to be no more than t.size(), or the subtraction below would wrap around. A from above 0
// skips the pieces that find has matched already.
size_t LikePattern::matchAt(const Segment& s, size_t from, std::string_view t, size_t at)
{
    for (size_t k = from; k < s.pieces.size(); ++k) {
        const Piece& piece = s.pieces[k];
        if (piece.one) {
            if (at >= t.size())
                return npos;
            at = nextChar(t, at);
        } else {
            if (t.size() - at < piece.literal.size() ||
                std::memcmp(t.data() + at, piece.literal.data(), piece.literal.size()) != 0)
                return npos;
            at += piece.literal.size();
        }
    }
    return at;
}

size_t LikePattern::find(const Segment& s, std::string_view t, size_t from)
{
    if (s.anchor < 0) // only '_': any place with enough characters left
        return forward(t, from, s.chars);
    // The first literal leads the search; the '_'s before it need as many characters before it.
    size_t q = forward(t, from, s.anchor);
    // For the segment "_B" in "BAB" the search starts at 1, passes over the B at 0, which has no
    // character before it, and finds the one at 2.
    if (q == npos)
        return npos;
    const std::string& lit = s.pieces[size_t(s.anchor)].literal;
    while (q <= t.size()) {
        const size_t hit = t.find(lit, q);
        if (hit == npos)
            return npos;
        const size_t end = matchAt(s, size_t(s.anchor) + 1, t, hit + lit.size());
        if (end != npos)
            return end;
        q = hit + 1;
    }
    return npos;
}

bool LikePattern::matches(std::string_view utf8Text) const
{
    std::string t(utf8Text);
    foldAscii(t);
    return matchesFolded(t);
}

bool LikePattern::matchesFolded(std::string_view text) const
{
    const std::string_view t = untilNul(text);
    if (m_plain)
        return t.find(m_literal) != npos;
    if (m_segments.empty()) // "" matches only the empty text, "%" anything
        return !(m_anchoredStart && m_anchoredEnd) || t.empty();
    size_t pos = 0;
    size_t first = 0, last = m_segments.size();
    if (m_anchoredStart) {
        pos = matchAt(m_segments.front(), 0, t, 0);
        if (pos == npos)
            return false;
        // Without any '%' the segment must use up the whole text: "AB" ends at 2 in "ABC", whose
        // size is 3, so there is no match.
        if (m_anchoredEnd && m_segments.size() == 1)
            return pos == t.size();
        first = 1;
    }
    if (m_anchoredEnd)
        --last;
    for (size_t k = first; k < last; ++k) {
        // Taking the leftmost place leaves the longest rest for the segments that follow, so an
        // earlier choice never has to be undone.
        pos = find(m_segments[k], t, pos);
        if (pos == npos)
            return false;
    }
    if (!m_anchoredEnd)
        return true;
    // The last segment sits at the very end, after what the others took.
    const Segment& s = m_segments.back();
    size_t start = t.size();
    for (int n = 0; n < s.chars; ++n) {
        if (start == 0)
            return false;
        start = prevChar(t, start);
    }
    // The last segment must not reuse characters: for "AB%BC" in "ABC" pos is 2 but start is 1, so
    // the match fails.
    return start >= pos && matchAt(s, 0, t, start) == t.size();
}

} // namespace tekavo
