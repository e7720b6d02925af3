// The same source builds into the store (linked against libsqlite3) and into
// the loadable extension that lets the sqlite3 shell read our catalogues.
#ifdef TEKAVO_SQLITE_EXTENSION
#include <sqlite3ext.h>
// Declares the pointer to SQLite's function table that the sqlite3_ calls of the extension build
// go through; SQLITE_EXTENSION_INIT2 in the entry point fills it.
SQLITE_EXTENSION_INIT1
#else
#include <sqlite3.h>
#endif

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef TEKAVO_SQLITE_EXTENSION
#include "store/hungarian_sql.h"
#endif
#include "store/hungarian_upper.h"

#include <string>
#include <string_view>

namespace {

// Both lengths are byte counts and go along to ICU, since SQLite does not promise a closing zero.
// arg is the collator that registerAll handed over with the collation.
int collateHu(void* arg, int len1, const void* s1, int len2, const void* s2)
{
    // The same bytes are the same text: index builds and sorts meet many repeated values.
    if (len1 == len2 && std::memcmp(s1, s2, static_cast<size_t>(len1)) == 0)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(arg), static_cast<const char*>(s1),
                                                len1, static_cast<const char*>(s2), len2, &status);
    // A collation cannot report an error to SQLite, so some order must come back: plain bytes,
    // then the shorter text first. "ab" against "abc" gives 2 - 3 = -1.
    if (U_FAILURE(status)) {
        const int n = len1 < len2 ? len1 : len2;
        const int c = std::memcmp(s1, s2, static_cast<size_t>(n));
        return c != 0 ? c : len1 - len2;
    }
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// SQLite calls this when the collation is replaced or the connection closes, which ends the
// collator's life.
void destroyCollator(void* arg)
{
    ucol_close(static_cast<UCollator*>(arg));
}

// Case mapping with Hungarian rules, the one definition for SQL and for the program.
// False when ICU fails.
bool mapCase(const UChar* in, int inLen, bool upper, std::vector<UChar>& out, int& outLen)
{
    // ASCII-only text needs no ICU round trip.
    bool ascii = true;
    for (int i = 0; i < inLen && ascii; ++i)
        ascii = in[i] < 0x80;
    // The 16 spare units leave room for a result that grows, such as ß to SS. out stays longer
    // than the text in it, so callers must go by outLen and not by out.size().
    out.resize(static_cast<size_t>(inLen) + 16);
    if (ascii) {
        for (int i = 0; i < inLen; ++i) {
            UChar c = in[i];
            if (upper && c >= 'a' && c <= 'z')
                c = static_cast<UChar>(c - 32);
            else if (!upper && c >= 'A' && c <= 'Z')
                c = static_cast<UChar>(c + 32);
            out[static_cast<size_t>(i)] = c;
        }
        outLen = inLen;
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    int n = upper ? u_strToUpper(out.data(), static_cast<int>(out.size()), in, inLen, "hu", &status)
                  : u_strToLower(out.data(), static_cast<int>(out.size()), in, inLen, "hu", &status);
    // On overflow ICU returns the length it needs, so one more call with exactly n units is
    // enough. That leaves no room for a closing zero, which ICU reports as a warning and not as a
    // failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(n));
        status = U_ZERO_ERROR;
        n = upper ? u_strToUpper(out.data(), n, in, inLen, "hu", &status)
                  : u_strToLower(out.data(), n, in, inLen, "hu", &status);
    }
    outLen = n;
    return !U_FAILURE(status);
}

// UPPER(x) / LOWER(x) through ICU with Hungarian casing rules.
void caseMap(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    // Numbers go back as they are, so that the result keeps its numeric type instead of turning
    // into text.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const UChar* in = static_cast<const UChar*>(sqlite3_value_text16(argv[0]));
    // The size must be asked for after sqlite3_value_text16, which may convert the value. Halved,
    // the bytes give UTF-16 units: "ab" has 4 bytes and 2 units.
    const int inLen = sqlite3_value_bytes16(argv[0]) / 2;
    if (in == nullptr) {
        sqlite3_result_null(ctx);
        return;
    }
    std::vector<UChar> out;
    int n = 0;
    if (!mapCase(in, inLen, upper, out, n)) {
        sqlite3_result_error(ctx, "case mapping failed", -1);
        return;
    }
    sqlite3_result_text16(ctx, out.data(), n * 2, SQLITE_TRANSIENT);
}

// UPPER(x) on the UTF-8 text itself: the same routine upper-cases the search texts held in memory.
void upperFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto* in = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (in == nullptr) {
        sqlite3_result_null(ctx);
        return;
    }
    // The buffer stays with the thread and is reused from call to call, so SQLITE_TRANSIENT is
    // needed below: SQLite takes its own copy before the next call overwrites the text.
    thread_local std::string out;
    tekavo::upperUtf8(std::string_view(in, static_cast<size_t>(sqlite3_value_bytes(argv[0]))), out);
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void lowerFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    caseMap(ctx, argc, argv, false);
}

int registerAll(sqlite3* db)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open("hu", &status);
    if (U_FAILURE(status))
        return SQLITE_ERROR;
    int rc = sqlite3_create_collation_v2(db, "HU", SQLITE_UTF8, coll, collateHu, destroyCollator);
    // SQLite does not run the destructor when this registration fails, so the collator is closed
    // here. After success the connection owns it, and a later failure must not close it.
    if (rc != SQLITE_OK) {
        ucol_close(coll);
        return rc;
    }
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    // upper asks for UTF-8 because upperUtf8 works on it, lower for UTF-16 because caseMap reads
    // that. SQLITE_DETERMINISTIC allows both in index expressions.
    rc = sqlite3_create_function(db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, upperFunc,
                                 nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "lower", 1, flags, nullptr, lowerFunc, nullptr, nullptr);
    return rc;
}

} // namespace

#ifdef TEKAVO_SQLITE_EXTENSION
extern "C" int sqlite3_tekavohu_init(sqlite3* db, char** errMsg, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = registerAll(db);
    // The message comes from sqlite3_mprintf because SQLite releases it with sqlite3_free.
    if (rc != SQLITE_OK && errMsg != nullptr)
        *errMsg = sqlite3_mprintf("tekavo_hu: cannot register the Hungarian collation");
    return rc;
}
#else
int tekavo::registerHungarianSql(sqlite3* db)
{
    return registerAll(db);
}

QString tekavo::UpperText(const QString& text)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    std::vector<UChar> out;
    int n = 0;
    // If ICU fails, Qt's own upper-casing stands in, so the caller still gets a text.
    if (!mapCase(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int>(text.size()), true, out, n))
        return text.toUpper();
    return QString(reinterpret_cast<const QChar*>(out.data()), n);
}
#endif
