/*
 * Turns rows of values into stored catalogue items. The constructor reads the table's fields and
 * derives from them a column index, one prepared INSERT and a row of defaults, then loads the
 * largest key, the type's largest running number, the inventory counter and the inventory numbers
 * in use. write() goes on from those figures in memory and does not read them again, so other
 * writers must be kept out from construction to the last row. finish() belongs after the last
 * write() and stores the counter reached.
 */
#include "import/core/itemwriter.h"

#include "catalogue/core/itemcommands.h"
#include "store/store.h"
#include "store/storeerror.h"

namespace tekavo {

ItemWriter::ItemWriter(Store& store, int type, const QDate& today) : m_store(store), m_type(type)
{
    m_fields = store.fields(QStringLiteral("konyv"));
    QStringList names, params;
    // Field i becomes parameter ?i+1, and write() binds by the same position, so names, parameters
    // and row values must stay in the order of m_fields.
    for (int i = 0; i < m_fields.size(); ++i) {
        m_index.insert(m_fields.at(i).name, i);
        names << QLatin1Char('"') + m_fields.at(i).name + QLatin1Char('"');
        params << QStringLiteral("?%1").arg(i + 1);
    }
    m_insert = std::make_unique<Statement>(
        store, QStringLiteral("INSERT INTO konyv (%1) VALUES (%2)")
                   .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    // The new-item defaults, as the editor starts a new item.
    m_defaults.resize(m_fields.size());
    for (const char* f : {"kiado", "kiadas", "targykor", "prgtipus", "mufaj", "minoseg", "ar", "sorozat",
                          "polc", "kolcsonzes"})
        setDefault(QString::fromLatin1(f), 0);
    setDefault(QStringLiteral("polcon"), true);
    setDefault(QStringLiteral("kotetszam"), 1);
    setDefault(QStringLiteral("dat_beszerzes"), today);
    setDefault(QStringLiteral("tipus"), type);
    // m_steps, m_stepColumns and m_cache run in parallel: entry i of each belongs to the same
    // lookup. A column the table lacks is kept as -1, and write() passes over that step.
    m_steps = resolveOrder(type);
    for (const ResolveStep& s : std::as_const(m_steps))
        m_stepColumns.append({index(s.keyColumn()), index(s.nameColumn())});
    m_cache.resize(m_steps.size());

    m_az = scalar(QStringLiteral("SELECT MAX(az) FROM konyv"));
    Statement s(store, QStringLiteral("SELECT MAX(sorszam) FROM konyv WHERE tipus = ?1"));
    s.bind(1, type);
    m_sorszam = s.step() ? int(s.int64(0)) : 0;
    Statement b(store,
                QStringLiteral("SELECT leltszam, leltszammaszk FROM beallit ORDER BY beallit LIMIT 1"));
    if (b.step()) {
        m_counter = int(b.int64(0));
        m_mask = b.value(1).toString();
    }
    // Numbers are read for the whole table, not just this type, because an inventory number must
    // not repeat across types.
    Statement taken(store, QStringLiteral("SELECT azonosito FROM konyv WHERE azonosito IS NOT NULL"));
    while (taken.step())
        m_taken.insert(taken.value(0).toString());
}

ItemWriter::~ItemWriter() = default;

void ItemWriter::setDefault(const QString& field, const QVariant& v)
{
    const int i = index(field);
    if (i >= 0)
        m_defaults[i] = v;
}

int ItemWriter::scalar(const QString& sql)
{
    Statement s(m_store, sql);
    return s.step() ? int(s.int64(0)) : 0;
}

int ItemWriter::write(QVariantList& row)
{
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const ResolveStep& s = m_steps.at(i);
        const auto [keyCol, nameCol] = m_stepColumns.at(i);
        if (keyCol < 0 || nameCol < 0)
            continue;
        const QString text = row.at(nameCol).toString();
        QHash<QString, LookupResolution>& cache = m_cache[i];
        auto it = cache.constFind(text);
        // The first row with a text resolves it and may add a lookup row; later rows with the same
        // text take the cached answer. A new name standing in 500 rows is therefore counted once
        // in m_added.
        if (it == cache.constEnd()) {
            const LookupResolution r =
                ResolveLookupName(m_store, s.table, s.keyColumn(), s.scope, s.nameColumn(), text);
            if (r.added)
                ++m_added[s.table];
            it = cache.insert(text, r);
        }
        row[keyCol] = it->key;
        row[nameCol] = it->name;
    }
    const InventoryNumber inv =
        FreeInventoryNumber(m_counter, m_mask, [this](const QString& t) { return m_taken.contains(t); });
    // The counter holds the next number to try: after 120 is given it stands at 121. m_sorszam and
    // m_az hold the last number given instead, hence the increment before use below.
    m_counter = inv.number + 1;
    m_taken.insert(inv.text);
    row[index(QStringLiteral("azonosito"))] = inv.text;
    row[index(QStringLiteral("sorszam"))] = ++m_sorszam;
    row[index(QStringLiteral("az"))] = ++m_az;
    row[index(QStringLiteral("tipus"))] = m_type;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef& f = m_fields.at(i);
        const QVariant& v = row.at(i);
        // Texts are cut to their column's width, as every write of the catalogue does.
        if (f.type == FieldType::Char && f.size > 0 && v.typeId() == QMetaType::QString &&
            v.toString().size() > f.size)
            m_insert->bind(i + 1, v.toString().left(f.size));
        else
            m_insert->bind(i + 1, v);
    }
    m_insert->step();
    m_insert->reset();
    return m_az;
}

void ItemWriter::finish()
{
    // The WHERE leaves a larger stored counter alone. No changed row can thus mean a counter
    // already ahead or an empty table, and only the empty table gets a new row.
    const QVariantMap counter{{QStringLiteral("n"), m_counter}};
    if (m_store.exec(
            QStringLiteral("UPDATE beallit SET leltszam = :n WHERE leltszam IS NULL OR leltszam < :n"),
            counter) == 0 &&
        scalar(QStringLiteral("SELECT COUNT(*) FROM beallit")) == 0)
        m_store.exec(QStringLiteral("INSERT INTO beallit (leltszam) VALUES (:n)"), counter);
}

} // namespace tekavo
