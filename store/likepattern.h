#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tekavo {

// SQL LIKE exactly as SQLite evaluates it (no ESCAPE): '%' matches any run of
// characters, '_' exactly one character (one Unicode code point, so "A_B" matches
// "A😀B"), ASCII letters match without regard to case, other characters only
// themselves; a NUL ends the text and the pattern. The pattern is split into
// fixed-length segments between the '%'s and each segment is taken at its leftmost
// place (the greedy algorithm): linear in practice, with no backtracking beyond
// the last '%'.
class LikePattern
{
public:
    explicit LikePattern(std::string_view utf8Pattern);
    // Whether the text matches; the text is taken as it is (ASCII letters folded here).
    bool matches(std::string_view utf8Text) const;
    // The same for a text whose ASCII letters are upper-case already (the index's texts).
    bool matchesFolded(std::string_view utf8Text) const;
    // '%' + one run of plain characters + '%': a substring search is enough.
    bool isPlainSubstring() const { return m_plain; }
    const std::string& substring() const { return m_literal; }

    // LIKE's view of a text: ASCII letters upper-cased, nothing after a NUL.
    static void foldAscii(std::string& s);
    static std::string_view untilNul(std::string_view s);

private:
    struct Piece
    {
        bool one = false; // '_'
        std::string literal;
    };
    struct Segment
    {
        std::vector<Piece> pieces;
        int chars = 0;   // length in characters
        int anchor = -1; // first literal piece
    };
    // End of the segment matched at `at`, or npos.
    static size_t matchAt(const Segment& s, size_t from, std::string_view t, size_t at);
    // Leftmost match at or after `from`: its end, or npos.
    static size_t find(const Segment& s, std::string_view t, size_t from);
    std::vector<Segment> m_segments;
    bool m_anchoredStart = true;
    bool m_anchoredEnd = true;
    bool m_plain = false;
    std::string m_literal;
};

} // namespace tekavo
