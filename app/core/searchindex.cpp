#include "searchindex.h"

#include "helpers.h"
#include "store.h"

#include <QHash>

#include <array>

namespace tekavo {

namespace {
// Item views search szerzo, cim, targykor_nev, mufaj_nev, kiado_nev; the search view
// has the item kind's name (altipus.altipus_nev) in place of targykor_nev.
constexpr int FieldCount = 6; // szerzo, cim, targykor_nev, mufaj_nev, kiado_nev, altipus_nev
constexpr QChar Separator = QChar(0x1F);
} // namespace

struct SearchIndex::Data
{
    std::vector<qint64> rowids;
    std::vector<int> types;
    std::vector<bool> joined; // the row has its tipus and altipus rows (search view's inner joins)
    std::vector<std::array<QString, FieldCount>> fields;
    std::vector<QString> itemText;   // fields 0..4 joined by Separator
    std::vector<QString> searchText; // fields 0, 1, 5, 3, 4 joined by Separator
    qint64 maxRowid = 0;
    std::vector<int> byRowid; // rowid -> position, -1 when none
};

SearchIndex::SearchIndex(Store& store) : m_store(store) {}

SearchIndex::~SearchIndex() = default;

int SearchIndex::size() const
{
    return m_data ? int(m_data->rowids.size()) : 0;
}

bool SearchIndex::likeContains(const QString& upperText, const QString& word)
{
    return LikeContains(upperText, word);
}

void SearchIndex::load()
{
    m_data = read(m_store);
}

std::shared_ptr<SearchIndex::Data> SearchIndex::read(Store& store)
{
    auto d = std::make_shared<Data>();
    Statement q(
        store, QStringLiteral("SELECT konyv.rowid, konyv.tipus, UPPER(konyv.szerzo), UPPER(konyv.cim), "
                              "UPPER(konyv.targykor_nev), "
                              "UPPER(konyv.mufaj_nev), UPPER(konyv.kiado_nev), UPPER(altipus.altipus_nev), "
                              "altipus.altipus IS NOT NULL "
                              "FROM konyv LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) "
                              "LEFT JOIN altipus ON (tipus.altipus = altipus.altipus) ORDER BY konyv.rowid"));
    while (q.step()) {
        d->rowids.push_back(q.int64(0));
        d->types.push_back(int(q.int64(1)));
        std::array<QString, FieldCount> f;
        // A null field can match no word: keep it apart from an empty text by a marker
        // that no word contains (the separator itself).
        for (int i = 0; i < FieldCount; ++i) {
            const QVariant v = q.value(2 + i);
            f[i] = v.isNull() ? QString(Separator) : v.toString();
        }
        d->joined.push_back(q.int64(8) != 0);
        d->itemText.push_back(f[0] + Separator + f[1] + Separator + f[2] + Separator + f[3] + Separator +
                              f[4]);
        d->searchText.push_back(f[0] + Separator + f[1] + Separator + f[5] + Separator + f[3] + Separator +
                                f[4]);
        d->fields.push_back(std::move(f));
        d->maxRowid = std::max(d->maxRowid, d->rowids.back());
    }
    d->byRowid.assign(size_t(d->maxRowid) + 1, -1);
    for (size_t i = 0; i < d->rowids.size(); ++i)
        d->byRowid[size_t(d->rowids[i])] = int(i);
    return d;
}

void SearchIndex::preload(const QString& databaseFolder)
{
    if (m_pending.valid())
        m_pending.wait(); // one reader at a time
    m_pendingStamp = m_store.changeStamp();
    m_pending = std::async(std::launch::async, [databaseFolder]() -> std::shared_ptr<Data> {
        try {
            Store own(QStringLiteral("Kereses"));
            own.open(databaseFolder);
            return read(own);
        } catch (...) {
            return nullptr;
        }
    });
}

void SearchIndex::refresh()
{
    const qint64 stamp = m_store.changeStamp();
    if (m_pending.valid()) {
        std::shared_ptr<Data> d = m_pending.get();
        // Nothing changed on this connection's view of the catalogue since the start.
        if (d && stamp == m_pendingStamp) {
            m_data = d;
            m_stamp = stamp;
        }
    }
    if (!m_data || stamp != m_stamp) {
        load();
        m_stamp = m_store.changeStamp();
    }
}

int SearchIndex::locatePrefix(const std::function<qint64(int)>& keyAt, int count, const QString& field,
                              const QString& text)
{
    static const char* const held[] = {"szerzo", "cim", "targykor_nev", "mufaj_nev", "kiado_nev"};
    int f = -1;
    for (int i = 0; i < 5; ++i)
        if (field.compare(QString::fromLatin1(held[i]), Qt::CaseInsensitive) == 0)
            f = i;
    if (f < 0)
        return -2;
    refresh();
    // The text upper-cased by the store's own UPPER, as the usual locate does.
    Statement up(m_store, QStringLiteral("SELECT UPPER(?1)"));
    up.bind(1, text);
    up.step();
    const QString prefix = up.value(0).toString();
    const Data& d = *m_data;
    for (int i = 0; i < count; ++i) {
        const qint64 k = keyAt(i);
        if (k < 0 || size_t(k) >= d.byRowid.size() || d.byRowid[size_t(k)] < 0)
            return -2; // the index does not know the row: let the store answer
        const QString& v = d.fields[size_t(d.byRowid[size_t(k)])][size_t(f)];
        if (v != QString(Separator) && v.startsWith(prefix))
            return i;
    }
    return -1;
}

std::function<bool(qint64)> SearchIndex::matcher(int viewType, const QString& text)
{
    refresh();
    const QStringList words = SearchWords(text); // as SearchCondition takes them
    const Data& d = *m_data;
    auto keep = std::make_shared<std::vector<bool>>(size_t(d.maxRowid) + 1, false);
    static const int itemFields[] = {0, 1, 2, 3, 4};
    static const int searchFieldsIdx[] = {0, 1, 5, 3, 4};
    const int* fieldIdx = viewType == 0 ? searchFieldsIdx : itemFields;
    bool anyWildcard = false;
    for (const QString& w : words)
        anyWildcard = anyWildcard || w.contains(QLatin1Char('%')) || w.contains(QLatin1Char('_'));
    for (size_t r = 0; r < d.rowids.size(); ++r) {
        if (viewType != 0 && d.types[r] != viewType)
            continue;
        bool all = true;
        if (!anyWildcard) {
            // No word holds a wildcard or the separator: one look at the joined fields
            // is the same as a look at each field.
            const QString& joined = viewType == 0 ? d.searchText[r] : d.itemText[r];
            for (const QString& w : words)
                if (!joined.contains(w)) {
                    all = false;
                    break;
                }
        } else {
            for (const QString& w : words) {
                bool inSome = false;
                for (int k = 0; k < 5 && !inSome; ++k) {
                    const QString& f = d.fields[r][size_t(fieldIdx[k])];
                    inSome = f != QString(Separator) && likeContains(f, w);
                }
                if (!inSome) {
                    all = false;
                    break;
                }
            }
        }
        if (all)
            (*keep)[size_t(d.rowids[r])] = true;
    }
    return [keep](qint64 k) { return k >= 0 && size_t(k) < keep->size() && (*keep)[size_t(k)]; };
}

} // namespace tekavo
