// tekavo item add|edit|delete, lend, return: the main window's item commands for scripts.
#include "cli/itemcmd.h"

#include "catalogue/core/beall.h"
#include "catalogue/core/itemcommands.h"
#include "cli/commandline.h"
#include "editors/core/lookupfields.h"
#include "import/core/itemimport.h"
#include "import/core/itemwriter.h"
#include "store/dataset.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QHash>
#include <QSet>
#include <QTextStream>

#include <optional>

namespace tekavo {

using cli::WrongUse;

namespace {

const QString ItemTable = QStringLiteral("konyv");

bool parseKey(const QString& text, int* az)
{
    bool ok = false;
    *az = text.trimmed().toInt(&ok);
    return ok && *az > 0;
}

// "MEZŐ=ÉRTÉK": false when no field name stands before the first "=".
bool parseAssignment(const QString& text, FieldAssignment* a)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    a->field = text.left(eq).trimmed();
    a->value = text.mid(eq + 1);
    return !a->field.isEmpty();
}

QString fold(const QString& s)
{
    return s.trimmed().toCaseFolded();
}

// The item fields as a command line names them: by the field's own name, then by the label
// the view or the type's grid shows for it, upper and lower case alike.
class ItemFields
{
public:
    ItemFields(Store& store, int type)
    {
        for (const FieldDef& f : store.fields(ItemTable)) {
            m_fields.insert(f.name, f);
            m_byName.insert(fold(f.name), f.name);
        }
        // What a new item may be given: every field but the keys, numbers and lookup keys
        // that the program fills in itself.
        for (const ImportField& f : ImportFields(store, type)) {
            m_writable.insert(f.name);
            m_exactLabel.insert(f.label, f.name);
            m_byLabel.insert(fold(f.label), f.name);
        }
    }

    // The field a name stands for, as the import reads a header: the same letters first
    // ("Polc" is the label of polc_nev, "polc" the name of its key), then without regard to
    // case. A wrong use when the item table has none.
    FieldDef find(const QString& text) const
    {
        const QString t = text.trimmed();
        QString name = m_fields.contains(t) ? t : m_exactLabel.value(t);
        if (name.isEmpty())
            name = m_byName.value(fold(t), m_byLabel.value(fold(t)));
        if (name.isEmpty())
            throw WrongUse{QStringLiteral("ismeretlen mező: %1").arg(text)};
        return m_fields.value(name);
    }

    // A field the command may write. The running and inventory numbers of an existing item
    // may be changed as in its editor; a new item gets them as the editor's OK gives them.
    FieldDef writable(const QString& text, bool newItem) const
    {
        const FieldDef f = find(text);
        const bool number = f.name == QLatin1String("sorszam") || f.name == QLatin1String("azonosito");
        if (m_writable.contains(f.name) || (number && !newItem))
            return f;
        const QString nameField = f.name + QStringLiteral("_nev");
        if (m_fields.contains(nameField))
            throw WrongUse{QStringLiteral("a(z) %1 mező a(z) %2 mező nevéből adódik: azt adja meg")
                               .arg(text, nameField)};
        if (number)
            throw WrongUse{QStringLiteral("a(z) %1 mezőt új tételnél a program adja").arg(text)};
        throw WrongUse{QStringLiteral("a(z) %1 mezőt a program tartja számon, nem adható meg").arg(text)};
    }

private:
    QHash<QString, FieldDef> m_fields;    // by name
    QHash<QString, QString> m_byName;     // folded name -> name
    QHash<QString, QString> m_exactLabel; // label -> name
    QHash<QString, QString> m_byLabel;    // folded label -> name
    QSet<QString> m_writable;
};

struct FieldValue
{
    FieldDef field;
    QVariant value; // as its column takes it; invalid: no value
};

// A value's text as its field takes it: the import's conversions (Igen/Nem, dates as
// yyyy.mm.dd, yyyy-mm-dd or dd.mm.yyyy, decimal commas); an empty text is no value.
QVariant fieldValue(const FieldDef& f, const FieldAssignment& a)
{
    QString error;
    const QVariant v = ImportCellValue(QVariant(a.value), f.type, &error);
    if (!error.isEmpty())
        throw WrongUse{QStringLiteral("a(z) %1 mező értéke hibás: %2").arg(a.field, error)};
    return v;
}

QList<FieldValue> fieldValues(const ItemFields& fields, const QList<FieldAssignment>& assignments,
                              bool newItem, bool writing)
{
    QList<FieldValue> out;
    QSet<QString> seen;
    for (const FieldAssignment& a : assignments) {
        const FieldDef f = writing ? fields.writable(a.field, newItem) : fields.find(a.field);
        if (seen.contains(f.name))
            throw WrongUse{QStringLiteral("a(z) %1 mező kétszer szerepel").arg(a.field)};
        seen.insert(f.name);
        out.append({f, fieldValue(f, a)});
    }
    return out;
}

// A stored value as a command line writes it.
QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Igen") : QStringLiteral("Nem");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
        return v.toString();
    }
}

// The item as a view would show it now: its key and the fields that the window's command
// checks when it writes.
std::optional<ShownItem> storedItem(Store& store, int az, const QStringList& fields)
{
    Query q(&store);
    q.setSql(
        QStringLiteral("SELECT az, %1 FROM konyv WHERE az = :az").arg(fields.join(QStringLiteral(", "))));
    q.setParam(QStringLiteral("az"), az);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    ShownItem shown;
    shown.az = az;
    for (const QString& f : fields)
        shown.fields.insert(f, q.value(f));
    return shown;
}

int noSuchItem(QTextStream& err, int az)
{
    err << "Nincs ilyen tétel: " << az << "\n";
    return 1;
}

void rollbackQuietly(Store& store)
{
    try {
        if (store.inTransaction())
            store.rollback();
    } catch (const StoreError&) {
    }
}

// A new item as the editor's OK stores one: the new-item defaults, the values given, every
// lookup resolved by its name, the running and inventory numbers, the key after the largest.
int addItem(Store& store, const ItemArgs& a, QTextStream& out)
{
    const QList<FieldValue> values = fieldValues(ItemFields(store, a.type), a.values, true, true);
    store.beginExclusive();
    try {
        ItemWriter writer(store, a.type, QDate::currentDate());
        QVariantList row = writer.defaults();
        for (const FieldValue& v : values)
            row[writer.index(v.field.name)] = v.value;
        const int az = writer.write(row);
        writer.finish();
        store.commit();
        out << az << "\n";
        return 0;
    } catch (...) {
        rollbackQuietly(store);
        throw;
    }
}

// Changes fields of an item as its editor's OK does (lookup names resolved), over the row
// as stored; with --was only when the stored values are the ones expected. The check and
// the write are one exclusive transaction.
int editItem(Store& store, const ItemArgs& a, QTextStream& err)
{
    // The fields are checked first: a wrong use is one whether or not the item is there.
    const std::optional<ShownItem> item = storedItem(store, a.az, {QStringLiteral("tipus")});
    const int type = item ? item->fields.value(QStringLiteral("tipus")).toInt() : 0;
    const ItemFields fields(store, type);
    const QList<FieldValue> values = fieldValues(fields, a.values, false, true);
    const QList<FieldValue> expected = fieldValues(fields, a.expected, false, false);
    if (!item)
        return noSuchItem(err, a.az);

    Query tmp(&store);
    Table tbl(&store);
    TBeall beall;
    ItemCommands commands(store, tmp, tbl, beall);
    store.beginExclusive();
    try {
        commands.openTbl();
        if (!tbl.locate(QStringLiteral("az"), a.az)) {
            store.rollback();
            return noSuchItem(err, a.az);
        }
        for (const FieldValue& e : expected) {
            const QVariant stored = tbl.value(e.field.name);
            if (!SameStoredValue(stored, e.value)) {
                store.rollback();
                err << "A tétel " << e.field.name << " mezője most „" << valueText(stored) << "”, nem „"
                    << valueText(e.value) << "”, ezért nem változtattam semmit.\n";
                return 1;
            }
        }
        tbl.edit();
        for (const FieldValue& v : values)
            tbl.setValue(v.field.name, v.value);
        ResolveItemLookups(store, tbl, type);
        tbl.post();
        store.commit();
        return 0;
    } catch (...) {
        rollbackQuietly(store);
        throw;
    }
}

} // namespace

QString ParseItemArgs(const QString& command, const QStringList& args, ItemArgs& a)
{
    QStringList rest = args;
    const bool item = command == QLatin1String("item");
    if (item) {
        if (rest.isEmpty())
            return QStringLiteral("hiányzik a művelet (add, edit vagy delete)");
        a.verb = rest.takeFirst();
        if (a.verb != QLatin1String("add") && a.verb != QLatin1String("edit") &&
            a.verb != QLatin1String("delete"))
            return QStringLiteral("ismeretlen művelet: %1 (lehet: add, edit, delete)").arg(a.verb);
    } else {
        a.verb = command;
    }
    const bool add = a.verb == QLatin1String("add");
    const bool edit = a.verb == QLatin1String("edit");
    const bool lend = a.verb == QLatin1String("lend");
    bool keyGiven = false, typeGiven = false, borrowerGiven = false;
    for (int i = 0; i < rest.size(); ++i) {
        const QString& arg = rest.at(i);
        const bool option =
            arg == QLatin1String("--type") || arg == QLatin1String("--was") || arg == QLatin1String("--to");
        if (option) {
            const bool fits = (arg == QLatin1String("--type") && add) ||
                              (arg == QLatin1String("--was") && edit) ||
                              (arg == QLatin1String("--to") && lend);
            if (!fits)
                return item ? QStringLiteral("a(z) %1 nem adható meg ehhez a művelethez: %2").arg(arg, a.verb)
                            : QStringLiteral("ismeretlen argumentum: %1").arg(arg);
            if (i + 1 >= rest.size())
                return QStringLiteral("hiányzik a(z) %1 értéke").arg(arg);
            const QString value = rest.at(++i);
            if (arg == QLatin1String("--type")) {
                bool ok = false;
                a.type = value.trimmed().toInt(&ok);
                if (!ok || a.type < 1 || a.type > 9)
                    return QStringLiteral("a --type értéke 1 és 9 közötti szám lehet, nem: %1").arg(value);
                typeGiven = true;
            } else if (arg == QLatin1String("--was")) {
                FieldAssignment f;
                if (!parseAssignment(value, &f))
                    return QStringLiteral("a --was értéke MEZŐ=ÉRTÉK alakú, nem: %1").arg(value);
                a.expected << f;
            } else {
                a.borrower = value;
                borrowerGiven = true;
            }
            continue;
        }
        if (arg.startsWith(QLatin1String("--")))
            return QStringLiteral("ismeretlen argumentum: %1").arg(arg);
        if (!add && !keyGiven) {
            if (arg.contains(QLatin1Char('=')))
                return QStringLiteral("hiányzik a tétel kulcsa (AZ)");
            if (!parseKey(arg, &a.az))
                return QStringLiteral("a tétel kulcsa (AZ) pozitív egész szám, nem: %1").arg(arg);
            keyGiven = true;
            continue;
        }
        if (!add && !edit)
            return QStringLiteral("ismeretlen argumentum: %1").arg(arg);
        FieldAssignment f;
        if (!parseAssignment(arg, &f))
            return QStringLiteral("a mezők MEZŐ=ÉRTÉK alakban adhatók meg, nem: %1").arg(arg);
        a.values << f;
    }
    if (add && !typeGiven)
        return QStringLiteral("hiányzik a --type (az új tétel típusa, 1-9)");
    if (!add && !keyGiven)
        return QStringLiteral("hiányzik a tétel kulcsa (AZ)");
    if (edit && a.values.isEmpty())
        return QStringLiteral("hiányzik a módosítandó mező (MEZŐ=ÉRTÉK)");
    if (lend && !borrowerGiven)
        return QStringLiteral("hiányzik a --to (kinek adja kölcsön)");
    return QString();
}

int ItemCommand(Store& store, const ItemArgs& a, QTextStream& out, QTextStream& err)
{
    if (a.verb == QLatin1String("add"))
        return addItem(store, a, out);
    if (a.verb == QLatin1String("edit"))
        return editItem(store, a, err);

    // Delete, lend and take back check the row as the window's view shows it: read now,
    // and written only while it is still stored so.
    const bool remove = a.verb == QLatin1String("delete");
    QStringList shownFields{QStringLiteral("polcon"), QStringLiteral("kolcsonadva")};
    if (remove)
        shownFields << QStringLiteral("szerzo") << QStringLiteral("cim") << QStringLiteral("kiado_nev");
    const std::optional<ShownItem> shown = storedItem(store, a.az, shownFields);
    if (!shown)
        return noSuchItem(err, a.az);
    const QVariant polcon = shown->fields.value(QStringLiteral("polcon"));
    Query tmp(&store);
    Table tbl(&store);
    TBeall beall;
    ItemCommands commands(store, tmp, tbl, beall);
    WriteResult result = WriteResult::Done;
    if (remove) {
        result = commands.DeleteItem(*shown);
    } else if (a.verb == QLatin1String("lend")) {
        if (const QString refusal = ItemCommands::lendRefusal(polcon); !refusal.isEmpty()) {
            err << refusal << "\n";
            return 1;
        }
        result = commands.LendItem(*shown, a.borrower);
    } else {
        if (const QString refusal = ItemCommands::takeBackRefusal(polcon); !refusal.isEmpty()) {
            err << refusal << "\n";
            return 1;
        }
        result = commands.TakeBackItem(*shown);
    }
    if (result != WriteResult::Done) {
        err << ItemCommands::conflictMessage(result, false) << "\n";
        return 1;
    }
    return 0;
}

} // namespace tekavo
