/*
 * Holds the catalogue's table definitions and translates field types to and from their declared
 * SQL text. buildSchema puts the list together once, catalogueSchema keeps it for the life of the
 * program, and schemaTable returns pointers into it. createTableStatement turns a definition into
 * SQL with the help of fieldTypeText, while parseDeclaredType goes the other way, from a declared
 * type to a FieldDef. Table and field names are compared without regard to case.
 */
#include "store/schema.h"

#include <QRegularExpression>

namespace tekavo {

const FieldDef* TableDef::field(const QString& fieldName) const
{
    // The result points into `fields`, so it is valid only while this TableDef lives and its list
    // is not changed.
    for (const FieldDef& f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

namespace {

FieldDef F(const char* name, FieldType t, int size = 0)
{
    return FieldDef{QString::fromLatin1(name), t, size};
}

FieldDef C(const char* name, int size)
{
    return F(name, FieldType::Char, size);
}

IndexDef I(const char* field)
{
    // I("cim") gives an index named idx_cim on the field cim.
    const QString f = QString::fromLatin1(field);
    return IndexDef{QStringLiteral("idx_") + f, f};
}

// A lookup table: AUTOINC key named after the table, a name field, an optional scope column.
TableDef lookup(const char* name, int nameWidth, bool scoped)
{
    // lookup("kiado", 50, true) gives the fields kiado AUTOINC, kiado_nev CHAR(50) and tip INT,
    // the primary key kiado and the index idx_kiado_nev. With scoped false, as for polc, the tip
    // field is left out.
    const QString n = QString::fromLatin1(name);
    TableDef t;
    t.name = n;
    t.fields = {FieldDef{n, FieldType::AutoInc, 0},
                FieldDef{n + QStringLiteral("_nev"), FieldType::Char, nameWidth}};
    if (scoped)
        t.fields.append(F("tip", FieldType::Int));
    t.primaryKey = {n};
    t.indexes = {IndexDef{QStringLiteral("idx_") + n + QStringLiteral("_nev"), n + QStringLiteral("_nev")}};
    return t;
}

QList<TableDef> buildSchema()
{
    using T = FieldType;
    QList<TableDef> s;

    TableDef konyv;
    konyv.name = QStringLiteral("konyv");
    konyv.fields = {
        F("az", T::Int),
        F("tipus", T::Int),
        C("szerzo", 255),
        C("cim", 75),
        F("kiado", T::Int),
        F("kiadas", T::Int),
        F("targykor", T::Int),
        C("kolcsonadva", 50),
        F("datum", T::Date),
        F("polcon", T::Boolean),
        C("prgkod", 50),
        F("prgtipus", T::Int),
        F("mufaj", T::Int),
        F("minoseg", T::Int),
        F("kotetszam", T::Int),
        C("hossz", 20),
        C("tartalom", 255),
        C("azonosito", 10),
        C("szoveg", 255),
        C("lista", 255),
        C("isbn", 20),
        C("alcim", 128),
        C("szerkeszto", 255),
        F("ar", T::Float),
        F("sorozat", T::Int),
        C("kiado_nev", 50),
        C("polc_nev", 50),
        C("targykor_nev", 50),
        C("prgtipus_nev", 50),
        C("mufaj_nev", 50),
        C("minoseg_nev", 50),
        C("sorozat_nev", 50),
        F("dat_selejt", T::Date),
        C("torolve", 1),
        F("dat_beszerzes", T::Date),
        C("szakjel", 10),
        F("kolcsonzes", T::Int),
        F("polc", T::Int),
        F("dat_kiadva", T::Date),
        F("dat_visszakell", T::Date),
        F("dat_vissza", T::Date),
        F("ugyfel", T::Int),
        F("sorszam", T::Int),
    };
    // The key is a plain Int, unlike the AutoInc keys of the lookup tables.
    konyv.primaryKey = {QStringLiteral("az")};
    // Several lookup values have two fields in this table, a number such as kiado and a text such
    // as kiado_nev; the index is on the text.
    konyv.indexes = {I("azonosito"), I("szerzo"),       I("cim"),       I("targykor_nev"), I("mufaj_nev"),
                     I("szakjel"),   I("prgtipus_nev"), I("kiado_nev"), I("prgkod"),       I("kotetszam"),
                     I("hossz"),     I("minoseg_nev"),  I("sorszam")};

    TableDef tipus;
    tipus.name = QStringLiteral("tipus");
    // Written out rather than made by lookup(), because its third field is altipus and not tip.
    tipus.fields = {F("tipus", T::AutoInc), C("tipus_nev", 30), F("altipus", T::Int)};
    tipus.primaryKey = {QStringLiteral("tipus")};
    tipus.indexes = {I("tipus_nev")};

    TableDef altipus;
    altipus.name = QStringLiteral("altipus");
    altipus.fields = {F("altipus", T::Int), C("altipus_nev", 15)};
    altipus.primaryKey = {QStringLiteral("altipus")};

    TableDef beallit;
    beallit.name = QStringLiteral("beallit");
    beallit.fields = {F("beallit", T::AutoInc), F("leltszam", T::Int), C("leltszammaszk", 15)};
    beallit.primaryKey = {QStringLiteral("beallit")};

    TableDef megj;
    megj.name = QStringLiteral("megj");
    megj.fields = {F("konyv", T::Int), C("doknev", 255), C("doknev_rovid", 50), F("datum", T::Date)};
    // The key is the pair, so one konyv value can have many rows, but each doknev only once.
    megj.primaryKey = {QStringLiteral("konyv"), QStringLiteral("doknev")};

    TableDef programok;
    programok.name = QStringLiteral("programok");
    programok.fields = {F("programok", T::Int), C("programok_nev", 50), C("link", 255),  C("letoltlink", 255),
                        C("kategoria", 50),     C("ingyenes", 1),       C("leiras", 255)};
    programok.primaryKey = {QStringLiteral("programok")};

    // Order of the index rebuild: kiado, beallit, konyv, megj, then the rest alphabetically.
    s << lookup("kiado", 50, true) << beallit << konyv << megj << lookup("minoseg", 50, true)
      << lookup("mufaj", 50, true) << lookup("polc", 25, false) << lookup("prgtipus", 50, true)
      << lookup("sorozat", 50, false);
    TableDef szakjel;
    szakjel.name = QStringLiteral("szakjel");
    szakjel.fields = {C("szakjel", 10), C("szakjel_nev", 50)};
    szakjel.primaryKey = {QStringLiteral("szakjel")};
    szakjel.indexes = {I("szakjel_nev")};
    // Author names can be long ("Kovács János, Szabó Péter" are separate rows, but
    // band and ensemble names run long); 100 leaves room without wasting much.
    s << szakjel << lookup("szerzo", 100, true) << lookup("targykor", 50, true) << tipus << altipus
      << programok;
    return s;
}

} // namespace

const QList<TableDef>& catalogueSchema()
{
    // Built at the first call and never changed afterwards, so pointers and references into the
    // list stay valid while the program runs.
    static const QList<TableDef> schema = buildSchema();
    return schema;
}

const TableDef* schemaTable(const QString& name)
{
    for (const TableDef& t : catalogueSchema())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString fieldTypeText(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::AutoInc:
        return QStringLiteral("AUTOINC");
    case FieldType::Int:
        return QStringLiteral("INT");
    case FieldType::Char:
        // Char is the only type whose size is written out; for the others it is ignored.
        return QStringLiteral("CHAR(%1)").arg(f.size);
    case FieldType::Float:
        return QStringLiteral("FLOAT");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    case FieldType::Memo:
        return QStringLiteral("MEMO");
    case FieldType::Unknown:
        break;
    }
    // Unknown gives an empty text, and createTableStatement then writes the field's name with no
    // type behind it.
    return QString();
}

// Each text that fieldTypeText writes for a known type is read back here as the same type, so a
// new FieldType needs a branch in both functions.
FieldDef parseDeclaredType(const QString& name, const QString& declared)
{
    FieldDef f;
    f.name = name;
    const QString d = declared.trimmed().toUpper();
    // Anchored at the start only, so text after the closing bracket is ignored. The input is in
    // upper case by now: "varchar( 20 )" matches and gives size 20.
    static const QRegularExpression charRe(QStringLiteral("^(?:VAR)?CHAR(?:ACTER)?\\s*\\(\\s*(\\d+)\\s*\\)"));
    const auto m = charRe.match(d);
    if (m.hasMatch()) {
        f.type = FieldType::Char;
        f.size = m.captured(1).toInt();
    } else if (d == QLatin1String("AUTOINC")) {
        f.type = FieldType::AutoInc;
    } else if (d.startsWith(QLatin1String("INT")) || d == QLatin1String("SMALLINT") ||
               d == QLatin1String("BIGINT")) {
        // The prefix test also takes INTEGER and forms with a width such as INT(11). AUTOINC does
        // not begin with INT and has its own branch above.
        f.type = FieldType::Int;
    } else if (d.startsWith(QLatin1String("FLOAT")) || d == QLatin1String("REAL") ||
               d == QLatin1String("DOUBLE") || d.startsWith(QLatin1String("NUMERIC")) ||
               d.startsWith(QLatin1String("MONEY"))) {
        // Prefixes again, so that NUMERIC(10,2) counts as Float; its precision and scale are not
        // kept.
        f.type = FieldType::Float;
    } else if (d == QLatin1String("DATE")) {
        f.type = FieldType::Date;
    } else if (d == QLatin1String("BOOLEAN") || d == QLatin1String("BOOL") || d == QLatin1String("LOGICAL")) {
        f.type = FieldType::Boolean;
    } else if (d == QLatin1String("BLOB")) {
        f.type = FieldType::Blob;
    } else if (d == QLatin1String("MEMO") || d == QLatin1String("TEXT")) {
        f.type = FieldType::Memo;
    } else if (d == QLatin1String("CHAR")) {
        f.type = FieldType::Char;
        // In standard SQL a CHAR without a length is one character long. It gets this far because
        // the pattern above requires a length in brackets.
        f.size = 1;
    } else {
        // Also reached by an empty declaration and by VARCHAR without a length.
        f.type = FieldType::Unknown;
    }
    return f;
}

// The table altipus gives "CREATE TABLE altipus (altipus INT, altipus_nev CHAR(15), PRIMARY KEY
// (altipus));". The indexes are not part of the text.
QString createTableStatement(const TableDef& t)
{
    QStringList parts;
    // Names are written without quotes, so they must be plain SQL identifiers and not reserved
    // words.
    for (const FieldDef& f : t.fields)
        parts << f.name + QLatin1Char(' ') + fieldTypeText(f);
    // Written even for an empty list, where "PRIMARY KEY ()" would be a syntax error, so every
    // definition needs a key. SQLite makes a key an alias of the rowid only when its type is
    // exactly INTEGER; with INT or AUTOINC the rowid stays a separate number.
    parts << QStringLiteral("PRIMARY KEY (") + t.primaryKey.join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

} // namespace tekavo
