#include "store/hungarian_upper.h"

#include <unicode/ustring.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tekavo {

namespace {

// The upper case of one character below U+0800 as UTF-8. Under the "hu" rules no such
// character's upper case depends on its neighbours, so a table made once from ICU gives
// the same text as ICU on the whole string.
struct Mapped
{
    uint8_t len = 0;
    char bytes[15] = {};
};

const std::array<Mapped, 0x800>& twoByteTable()
{
    static const std::array<Mapped, 0x800> table = [] {
        std::array<Mapped, 0x800> t{};
        for (UChar32 c = 0x80; c < 0x800; ++c) {
            UChar src[1] = {UChar(c)};
            UChar dst[8];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n = u_strToUpper(dst, 8, src, 1, "hu", &status);
            char out[sizeof(Mapped::bytes)];
            int32_t len = 0;
            if (U_SUCCESS(status)) {
                status = U_ZERO_ERROR;
                u_strToUTF8(out, int32_t(sizeof(out)), &len, dst, n, &status);
            }
            Mapped& m = t[size_t(c)];
            if (U_FAILURE(status) || len <= 0 || len > int32_t(sizeof(m.bytes))) {
                m.len = 0; // not in the table: the whole text goes through ICU
                continue;
            }
            m.len = uint8_t(len);
            for (int32_t i = 0; i < len; ++i)
                m.bytes[i] = out[i];
        }
        return t;
    }();
    return table;
}

void upperByIcu(std::string_view in, std::string& out)
{
    thread_local std::vector<UChar> src, dst;
    src.resize(in.size() + 1);
    int32_t srcLen = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(src.data(), int32_t(src.size()), &srcLen, in.data(), int32_t(in.size()), 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status)) {
        out.assign(in);
        return;
    }
    dst.resize(size_t(srcLen) + 16);
    status = U_ZERO_ERROR;
    int32_t n = u_strToUpper(dst.data(), int32_t(dst.size()), src.data(), srcLen, "hu", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dst.resize(size_t(n));
        status = U_ZERO_ERROR;
        n = u_strToUpper(dst.data(), n, src.data(), srcLen, "hu", &status);
    }
    if (U_FAILURE(status)) {
        out.assign(in);
        return;
    }
    out.resize(size_t(n) * 3 + 1);
    int32_t outLen = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), int32_t(out.size()), &outLen, dst.data(), n, 0xFFFD, nullptr, &status);
    out.resize(U_FAILURE(status) ? 0 : size_t(outLen));
}

} // namespace

bool appendUpperUtf8(std::string_view in, std::string& out)
{
    const auto& table = twoByteTable();
    const size_t start = out.size();
    // Each byte below 0x80 gives one byte, each two-byte character its table entry;
    // room for the text as it is, grown only for a rare longer upper case.
    out.resize(start + in.size());
    char* o = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const e = p + in.size();
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    while (p < e) {
        // Eight ASCII bytes at a time: a byte from 'a' to 'z' loses its 0x20 bit. Every byte
        // is below 0x80, so the sums below carry into no neighbour.
        if (e - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            if ((v & highs) == 0) {
                const uint64_t fromA = v + ones * (0x80 - 'a');
                const uint64_t pastZ = v + ones * (0x80 - 'z' - 1);
                v ^= ((fromA & ~pastZ) & highs) >> 2;
                std::memcpy(o, &v, 8);
                o += 8;
                p += 8;
                continue;
            }
        }
        const unsigned b = *p;
        if (b < 0x80) {
            *o++ = b - unsigned('a') < 26u ? char(b - 32) : char(b);
            ++p;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && p + 1 < e && (p[1] & 0xC0) == 0x80) {
            const Mapped& m = table[size_t(((b & 0x1F) << 6) | (p[1] & 0x3F))];
            if (m.len == 2) {
                o[0] = m.bytes[0];
                o[1] = m.bytes[1];
                o += 2;
                p += 2;
                continue;
            }
            if (m.len > 0) {
                const size_t at = size_t(o - out.data());
                const size_t need = at + m.len + size_t(e - p) - 2;
                if (out.size() < need)
                    out.resize(need);
                o = out.data() + at;
                std::memcpy(o, m.bytes, m.len);
                o += m.len;
                p += 2;
                continue;
            }
        }
        // Characters from U+0800 on, and anything ill-formed: ICU on the whole text.
        thread_local std::string whole;
        upperByIcu(in, whole);
        out.resize(start);
        out += whole;
        return true;
    }
    out.resize(size_t(o - out.data()));
    return false;
}

void upperUtf8(std::string_view in, std::string& out)
{
    out.clear();
    appendUpperUtf8(in, out);
}

} // namespace tekavo
