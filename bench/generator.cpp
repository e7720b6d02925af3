/*
 * Fills a store with an invented catalogue of books, music, films and other items. Inside one
 * transaction generateCatalogue writes the lookup rows and remembers their keys and names, has
 * addPersonRows add bulk rows from a generator of its own, then inserts the items, which draw on
 * the remembered rows. The main random generator is shared by nearly all draws, so adding,
 * dropping or moving one changes everything generated after it. The same seed repeats a catalogue
 * for the same build, except for the dates, which are counted back from the current day.
 */
#include "bench/generator.h"

#include "store/store.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <random>

namespace tekavo {

namespace {

// These tables are read with fromUtf8, so the source has to stay in UTF-8. Their lengths set the
// range of the draws: one more name here changes the catalogue that a given seed produces.
const char* const LastNames[] = {
    "Kovács", "Szabó",  "Tóth",     "Nagy",   "Horváth", "Varga",   "Kiss",      "Molnár",   "Németh",
    "Farkas", "Balogh", "Papp",     "Takács", "Juhász",  "Lakatos", "Mészáros",  "Oláh",     "Simon",
    "Rácz",   "Fekete", "Szilágyi", "Török",  "Fehér",   "Gál",     "Csizmadia", "Zsigmond", "Cseh",
    "Őri",    "Ürge",   "Éder",     "Ács",    "O'Brien", "Dzsida",  "Gyöngyösi"};
const char* const FirstNames[] = {"János", "István", "László",  "Zoltán",   "Péter",     "Gábor",
                                  "Ágnes", "Éva",    "Katalin", "Erzsébet", "Zsuzsanna", "Csaba",
                                  "Gyula", "Ildikó", "Tünde",   "Ödön",     "Ákos",      "Orsolya",
                                  "Bence", "Dóra",   "Ünige",   "Szilvia",  "Győző",     "Lőrinc"};
const char* const TitleWords[] = {
    "tükör",  "ház",    "álom", "éjszaka",  "szél",   "csillag", "kert",     "város", "tenger", "erdő",
    "szív",   "hajnal", "öröm", "fény",     "árnyék", "út",      "vár",      "könyv", "dal",    "zsoltár",
    "gyöngy", "csend",  "ősz",  "tavasz",   "nyár",   "tél",     "híd",      "kő",    "folyó",  "tűz",
    "víz",    "anyám",  "apám", "királynő", "hegy",   "völgy",   "szerelem", "idő"};
const char* const Adjectives[] = {"A kék",   "Az elveszett", "Egy régi", "A csendes", "Az utolsó",
                                  "A nagy",  "A kis",        "Az öreg",  "A titkos",  "Egy új",
                                  "A sötét", "Az arany",     "A fehér",  "A hűséges"};
const char* const Publishers[] = {"Magvető",       "Európa Könyvkiadó",
                                  "Móra",          "Park Kiadó",
                                  "Helikon",       "Szépirodalmi",
                                  "Gondolat",      "Akadémiai Kiadó",
                                  "Corvina",       "Athenaeum",
                                  "Libri",         "Typotex",
                                  "Kossuth",       "Ciceró",
                                  "General Press", "Noran",
                                  "Jelenkor",      "Osiris",
                                  "Pesti Szalon"};
const char* const Genres[] = {"Regény",    "Vers",       "Novella",  "Krimi",    "Sci-fi",
                              "Ifjúsági",  "Történelem", "Életrajz", "Útleírás", "Mese",
                              "Szakkönyv", "Dráma",      "Humor",    "Lexikon"};
const char* const Subjects[] = {"Irodalom",   "Történelem",  "Földrajz",     "Biológia",
                                "Zene",       "Művészet",    "Filozófia",    "Vallás",
                                "Nyelvészet", "Informatika", "Szakácskönyv", "Sport"};
const char* const MusicGenres[] = {"Pop",   "Rock",  "Jazz",    "Komolyzene",   "Népzene",
                                   "Blues", "Opera", "Operett", "Elektronikus", "Gyermekdal"};
const char* const FilmGenres[] = {"Vígjáték", "Dráma",   "Akció",      "Horror",   "Dokumentum",
                                  "Rajzfilm", "Western", "Romantikus", "Thriller", "Családi"};
// Serves two lookup tables, prgtipus under scope 121 and szerzo under scope 33, so each word gets
// a separate row and key in both.
const char* const Languages[] = {"magyar", "angol", "német", "francia", "orosz", "olasz", "spanyol"};
const char* const LangTypes[] = {"szinkronizált", "feliratos", "eredeti nyelvű"};
const char* const ProgTypes[] = {"Játék",       "Oktató", "Irodai", "Grafikai", "Operációs rendszer",
                                 "Segédprogram"};
const char* const Qualities[] = {"kiváló", "jó", "közepes", "karcos", "gyenge"};
const char* const Formats[] = {"VCD", "SVCD", "DivX", "MPEG-4"};
const char* const Shelves[] = {"Nappali 1", "Nappali 2", "Dolgozó", "Gyerekszoba", "Padlás", "Pince"};
const char* const Series[] = {"Európa Zsebkönyvek",   "Olcsó Könyvtár",   "Pöttyös könyvek",
                              "Kozmosz Fantasztikus", "Magyar Remekírók", "Világirodalom Remekei"};
const char* const Instruments[] = {"zongora", "hegedű", "gitár", "fuvola", "cselló", "ének", "orgona"};
// Written into the item as plain text; there is no lookup row behind a borrower.
const char* const Borrowers[] = {"Kiss Ödön",   "Nagy Éva",      "Szőke Zsófia", "Tóth Árpád",
                                 "Fülöp Ünige", "O'Neill Gábor", "Csonka Győző"};

// N is deduced from the array itself, so a table can grow without a count to update. Takes one
// value from the distribution, with N - 1 as the last index.
template <size_t N> QString pick(std::mt19937& rng, const char* const (&arr)[N])
{
    return QString::fromUtf8(arr[std::uniform_int_distribution<size_t>(0, N - 1)(rng)]);
}

// Both ends are included: rnd(rng, 0, 19) == 0 is true one time in twenty. lo must not be above
// hi.
int rnd(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The rows of one table and scope that items may refer to. The two lists run in parallel: index i
// in both is the same row, so they have to be appended to together.
struct Lookup
{
    QList<int> keys;
    QStringList names;
};

// Many more person and publisher rows, as a long-kept catalogue gathers them: one row
// of `szerzo` per five items and one row of `kiado` per twenty in the book scope (the
// author and publisher pickers of books), a tenth of that in the music and film scopes.
// They come from a generator of their own after the other lookup rows, so that the
// items and the other rows stay what they were for the same seed.
void addPersonRows(Store& store, const GeneratorOptions& options)
{
    // Derived from the caller's seed, so these rows repeat as well, while the XOR gives a starting
    // value different from the main generator's.
    std::mt19937 rng(options.seed ^ 0x5A5A1234u);
    const char* const moreLastNames[] = {
        "Bíró",  "Kántor", "Szűcs", "Vörös",  "Pintér", "Bognár", "Sárközi", "Hegedűs", "Kelemen", "Lengyel",
        "Antal", "Orbán",  "Fodor", "Ujvári", "Élő",    "Ónodi",  "Ördög",   "Kun",     "Vincze",  "Sipos"};
    // The two name tables are drawn from as if they were one of 34 + 20 names. A draw of 40 is
    // past the first table and takes index 40 - 34 = 6 of the second.
    const int lastCount = int(std::size(LastNames) + std::size(moreLastNames));
    auto person = [&] {
        const int l = rnd(rng, 0, lastCount - 1);
        QString name = QString::fromUtf8(
            l < int(std::size(LastNames)) ? LastNames[l] : moreLastNames[l - std::size(LastNames)]);
        name += QLatin1Char(' ') + pick(rng, FirstNames);
        // Two names in three get a second given name, which widens the choice. Nothing stops a
        // whole name from coming up twice.
        if (rnd(rng, 0, 2) > 0)
            name += QLatin1Char(' ') + pick(rng, FirstNames);
        return name;
    };
    const char* const firmWords[] = {"Kiadó",    "Könyvkiadó", "Kft.", "és Társa",
                                     "Kiadóház", "Records",    "Film", "Stúdió"};
    // The table's name also makes up its column's: "kiado" gives INSERT INTO kiado (kiado_nev,
    // tip). The name itself is bound, so the apostrophe in O'Brien needs no escaping.
    auto insert = [&](const char* table, int scope, const QString& name) {
        Statement ins(
            store,
            QStringLiteral("INSERT INTO %1 (%1_nev, tip) VALUES (?1, ?2)").arg(QString::fromLatin1(table)));
        ins.bind(1, name);
        ins.bind(2, scope);
        ins.step();
    };
    // Whole-number divisions: 1000 items give 200 authors and 50 publishers in scope 1, then 20
    // authors and 5 publishers in each of scopes 3 and 4. Fewer than 5 items give no rows at all.
    const int authors = options.items / 5, publishers = options.items / 20;
    for (int i = 0; i < authors; ++i)
        insert("szerzo", 1, person());
    for (int scope : {3, 4})
        for (int i = 0; i < authors / 10; ++i)
            insert("szerzo", scope, person());
    // Keeps only the first word of a drawn person, the last name, and puts a business word after
    // it, as in "Bíró Records". The given names are drawn all the same and thrown away.
    auto firm = [&] {
        return person().section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + pick(rng, firmWords);
    };
    for (int i = 0; i < publishers; ++i)
        insert("kiado", 1, firm());
    for (int i = 0; i < publishers / 10; ++i)
        insert("kiado", 3, firm());
    // Scope 4 of kiado holds people instead of firms, as its first rows do.
    for (int i = 0; i < publishers / 10; ++i)
        insert("kiado", 4, person());
}

} // namespace

// Expects the tables to be there already, and gives the items the keys 1 to options.items itself.
void generateCatalogue(Store& store, const GeneratorOptions& options)
{
    std::mt19937 rng(options.seed);
    // Without a transaction around the whole run SQLite would commit after each INSERT, which
    // makes a large catalogue very slow to write.
    store.exec(QStringLiteral("BEGIN"));

    // Lookup rows under their scope codes.
    QHash<QString, Lookup> lookups; // "table/scope"
    // Inserts the names and remembers each with its new key under "table/scope", where choose and
    // names look them up. A scope of -1 stands for a table filled without the tip column; it is
    // still part of the hash key, so readers must pass -1 too.
    auto addLookup = [&](const QString& table, int scope, const QStringList& names) {
        Lookup& l = lookups[table + QLatin1Char('/') + QString::number(scope)];
        for (const QString& n : names) {
            Statement ins(
                store, scope >= 0 ? QStringLiteral("INSERT INTO %1 (%1_nev, tip) VALUES (?1, ?2)").arg(table)
                                  : QStringLiteral("INSERT INTO %1 (%1_nev) VALUES (?1)").arg(table));
            ins.bind(1, n);
            if (scope >= 0)
                ins.bind(2, scope);
            ins.step();
            // Has to be read before the next INSERT on this connection, which would replace the
            // value.
            Statement last(store, QStringLiteral("SELECT last_insert_rowid()"));
            last.step();
            l.keys << int(last.int64(0));
            l.names << n;
        }
    };
    // Takes the array by reference, since a decayed pointer would have no length for the loop.
    auto list = [](auto& arr) {
        QStringList s;
        for (const char* a : arr)
            s << QString::fromUtf8(a);
        return s;
    };
    QStringList people;
    // 34 last names and 24 first names allow 816 pairs, so 400 draws are bound to repeat some now
    // and then. Duplicates are taken out, and the list usually ends up shorter than 400.
    for (int i = 0; i < 400; ++i)
        people << pick(rng, LastNames) + QLatin1Char(' ') + pick(rng, FirstNames);
    people.removeDuplicates();
    addLookup(QStringLiteral("kiado"), 1, list(Publishers));
    addLookup(QStringLiteral("kiado"), 2,
              {QStringLiteral("Microsoft"), QStringLiteral("Novotrade"), QStringLiteral("Graphisoft")});
    addLookup(QStringLiteral("kiado"), 3,
              {QStringLiteral("Hungaroton"), QStringLiteral("EMI Quint"), QStringLiteral("Gong"),
               QStringLiteral("Universal")});
    addLookup(QStringLiteral("kiado"), 4, people.mid(0, 40));
    addLookup(QStringLiteral("mufaj"), 1, list(Genres));
    addLookup(QStringLiteral("mufaj"), 3, list(MusicGenres));
    addLookup(QStringLiteral("mufaj"), 4, list(FilmGenres));
    addLookup(QStringLiteral("mufaj"), 99,
              {QStringLiteral("Etűd"), QStringLiteral("Szonáta"), QStringLiteral("Dal")});
    addLookup(QStringLiteral("targykor"), 1, list(Subjects));
    addLookup(QStringLiteral("targykor"), 99,
              {QStringLiteral("Kotta"), QStringLiteral("Partitúra"), QStringLiteral("Szólam")});
    addLookup(QStringLiteral("prgtipus"), 1, list(ProgTypes));
    addLookup(QStringLiteral("prgtipus"), 21, list(LangTypes));
    addLookup(QStringLiteral("prgtipus"), 121, list(Languages));
    addLookup(QStringLiteral("minoseg"), 3, list(Qualities));
    addLookup(QStringLiteral("minoseg"), 4, list(Formats));
    addLookup(QStringLiteral("minoseg"), 6, list(Qualities));
    addLookup(QStringLiteral("polc"), -1, list(Shelves));
    addLookup(QStringLiteral("sorozat"), -1, list(Series));
    // Each scope gets a window of up to 150 people from a drawn start: a start of 40 takes numbers
    // 40 to 189. The windows overlap, so one person can have a row and a key in several scopes.
    for (int scope : {1, 3, 4, 99})
        addLookup(QStringLiteral("szerzo"), scope, people.mid(rnd(rng, 0, 100), 150));
    // Languages and instruments are kept in szerzo as well, under scopes of their own; the items'
    // szoveg text is made from them.
    addLookup(QStringLiteral("szerzo"), 33, list(Languages));
    addLookup(QStringLiteral("szerzo"), 98, list(Instruments));
    for (const char* code : {"A 10", "B 20", "C 30", "D 40"}) {
        Statement s(store, QStringLiteral("INSERT INTO szakjel (szakjel, szakjel_nev) VALUES (?1, ?2)"));
        s.bind(1, QString::fromUtf8(code));
        s.bind(2, QStringLiteral("Szakjel ") + QString::fromUtf8(code));
        s.step();
    }
    // These rows do not enter lookups, so no item is ever given one of them.
    addPersonRows(store, options);

    // Draws a key and its name from the same index. One time in twenty, or when there are no rows,
    // it gives key 0 and an empty name, which the callers store as a null name. Both outputs are
    // set on either path.
    auto choose = [&](const QString& table, int scope, int* key, QString* name) {
        // operator[] creates an empty entry for an unknown table or scope. A mistyped name
        // therefore raises no error: the items simply refer to nothing.
        const Lookup& l = lookups[table + QLatin1Char('/') + QString::number(scope)];
        if (l.keys.isEmpty() || rnd(rng, 0, 19) == 0) { // some items refer to nothing
            *key = 0;
            name->clear();
            return;
        }
        const int i = rnd(rng, 0, int(l.keys.size()) - 1);
        *key = l.keys.at(i);
        *name = l.names.at(i);
    };
    // Makes a text of one to maxCount names, joined by commas, with no keys behind it. Each name
    // is drawn independently, so one can appear twice in the same text.
    auto names = [&](const QString& table, int scope, int maxCount) {
        const Lookup& l = lookups[table + QLatin1Char('/') + QString::number(scope)];
        QStringList s;
        const int n = rnd(rng, 1, maxCount);
        for (int i = 0; i < n && !l.names.isEmpty(); ++i)
            s << l.names.at(rnd(rng, 0, int(l.names.size()) - 1));
        return s.join(QStringLiteral(", ")).left(255);
    };

    // The lookup scope of each item type, indexed by tipus from 1 to 9; slot 0 is never read. A 0
    // elsewhere means that the type does not use that lookup. Type 4, for instance, takes kiado 4,
    // mufaj 4, prgtipus 21, minoseg 4 and szerzo 4. A new type needs an entry in all five arrays.
    static const int kiadoScope[] = {0, 1, 2, 3, 4, 3, 4, 3, 4, 1};
    static const int mufajScope[] = {0, 1, 0, 3, 4, 3, 4, 3, 4, 99};
    static const int prgScope[] = {0, 121, 1, 0, 21, 0, 21, 0, 21, 121};
    static const int minScope[] = {0, 0, 0, 0, 4, 3, 6, 3, 0, 0};
    static const int szerzoScope[] = {0, 1, 0, 3, 4, 3, 4, 3, 4, 99};

    // The position of a name here is also its place in the value list and, plus one, its parameter
    // number. set() finds columns by this spelling, so a column must be listed here before it can
    // be set.
    const QStringList cols = {QStringLiteral("az"),           QStringLiteral("tipus"),
                              QStringLiteral("szerzo"),       QStringLiteral("cim"),
                              QStringLiteral("kiado"),        QStringLiteral("kiadas"),
                              QStringLiteral("targykor"),     QStringLiteral("kolcsonadva"),
                              QStringLiteral("datum"),        QStringLiteral("polcon"),
                              QStringLiteral("prgkod"),       QStringLiteral("prgtipus"),
                              QStringLiteral("mufaj"),        QStringLiteral("minoseg"),
                              QStringLiteral("kotetszam"),    QStringLiteral("hossz"),
                              QStringLiteral("tartalom"),     QStringLiteral("azonosito"),
                              QStringLiteral("szoveg"),       QStringLiteral("lista"),
                              QStringLiteral("isbn"),         QStringLiteral("alcim"),
                              QStringLiteral("szerkeszto"),   QStringLiteral("ar"),
                              QStringLiteral("sorozat"),      QStringLiteral("kiado_nev"),
                              QStringLiteral("polc_nev"),     QStringLiteral("targykor_nev"),
                              QStringLiteral("prgtipus_nev"), QStringLiteral("mufaj_nev"),
                              QStringLiteral("minoseg_nev"),  QStringLiteral("sorozat_nev"),
                              QStringLiteral("torolve"),      QStringLiteral("dat_beszerzes"),
                              QStringLiteral("szakjel"),      QStringLiteral("kolcsonzes"),
                              QStringLiteral("polc"),         QStringLiteral("dat_visszakell"),
                              QStringLiteral("sorszam")};
    QStringList marks;
    for (int i = 1; i <= cols.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    // Prepared once and run again for each item, with parameters ?1 to ?39 matching the 39
    // columns.
    Statement ins(store, QStringLiteral("INSERT INTO konyv (%1) VALUES (%2)")
                             .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));

    // The last number given out within each type. Items of types 1, 3 and 1 get 1, 1 and 2, so
    // every type is numbered from 1 without gaps.
    int sorszam[10] = {0};
    const QDate today = QDate::currentDate();
    for (int az = 1; az <= options.items; ++az) {
        // Half of the items are of type 1; types 2 to 9 share the other half, about one in sixteen
        // each.
        const int tipus = rnd(rng, 0, 1) == 0 ? 1 : rnd(rng, 2, 9);
        // A new list for each item, so a column set for one type cannot carry over into the next
        // item. Columns that are not set below keep an empty QVariant.
        QVariantList v(cols.size());
        auto set = [&](const char* col, const QVariant& value) {
            v[cols.indexOf(QString::fromLatin1(col))] = value;
        };
        set("az", az);
        set("tipus", tipus);
        set("sorszam", ++sorszam[tipus]);
        set("azonosito", QString::number(az).rightJustified(7, QLatin1Char('0')));
        QString title = pick(rng, Adjectives) + QLatin1Char(' ') + pick(rng, TitleWords);
        // One title in three gets a second noun. With the present word tables a title reaches 33
        // characters at most, so the cut at 75 matters only if longer words are added.
        if (rnd(rng, 0, 2) == 0)
            title += QStringLiteral(" és ") + pick(rng, TitleWords);
        set("cim", title.left(75));
        // The authors are stored as text alone. Type 2 has scope 0 and gets none.
        if (szerzoScope[tipus])
            set("szerzo", names(QStringLiteral("szerzo"), szerzoScope[tipus], 3));
        // Reused by every lookup below, and without a value until the first choose() has filled
        // it.
        int key;
        QString name;
        // The name is stored beside the key, so both must come from the same call.
        choose(QStringLiteral("kiado"), kiadoScope[tipus], &key, &name);
        set("kiado", key), set("kiado_nev", name.isEmpty() ? QVariant() : QVariant(name));
        if (mufajScope[tipus]) {
            choose(QStringLiteral("mufaj"), mufajScope[tipus], &key, &name);
            set("mufaj", key), set("mufaj_nev", name.isEmpty() ? QVariant() : QVariant(name));
        } else {
            set("mufaj", 0);
        }
        // Only types 1 and 9 have a subject, each from its own scope, 1 or 99. The other types get
        // key 0 and use up no draw.
        if (tipus == 1 || tipus == 9) {
            choose(QStringLiteral("targykor"), tipus == 1 ? 1 : 99, &key, &name);
            set("targykor", key), set("targykor_nev", name.isEmpty() ? QVariant() : QVariant(name));
        } else {
            set("targykor", 0);
        }
        if (prgScope[tipus]) {
            choose(QStringLiteral("prgtipus"), prgScope[tipus], &key, &name);
            set("prgtipus", key), set("prgtipus_nev", name.isEmpty() ? QVariant() : QVariant(name));
        } else {
            set("prgtipus", 0);
        }
        if (minScope[tipus]) {
            choose(QStringLiteral("minoseg"), minScope[tipus], &key, &name);
            set("minoseg", key), set("minoseg_nev", name.isEmpty() ? QVariant() : QVariant(name));
        } else {
            set("minoseg", 0);
        }
        // Every type can have a shelf. Scope -1 matches the one the shelves were added under.
        choose(QStringLiteral("polc"), -1, &key, &name);
        set("polc", key), set("polc_nev", name.isEmpty() ? QVariant() : QVariant(name));
        if (tipus == 1 || tipus == 9) {
            choose(QStringLiteral("sorozat"), -1, &key, &name);
            set("sorozat", key), set("sorozat_nev", name.isEmpty() ? QVariant() : QVariant(name));
            set("alcim", rnd(rng, 0, 3) == 0 ? QVariant(QStringLiteral("avagy ") + pick(rng, TitleWords))
                                             : QVariant());
        } else {
            set("sorozat", 0);
        }
        // The fixed six digits and seven drawn ones make up the thirteen of an ISBN.
        if (tipus == 1) {
            QString isbn = QStringLiteral("978963");
            for (int i = 0; i < 7; ++i)
                isbn += QChar('0' + rnd(rng, 0, 9));
            set("isbn", isbn);
            set("szakjel", rnd(rng, 0, 3) == 0 ? QVariant(QStringLiteral("A 10")) : QVariant());
            set("hossz", QStringLiteral("%1 oldal").arg(rnd(rng, 48, 900)));
        } else {
            set("hossz", QStringLiteral("%1 perc").arg(rnd(rng, 20, 180)));
        }
        if (tipus == 2)
            set("prgkod", QStringLiteral("PRG-%1").arg(rnd(rng, 1000, 9999)));
        // Leaves types 4, 6 and 8, which get one or two languages.
        if (tipus >= 4 && tipus <= 8 && tipus != 5 && tipus != 7)
            set("szoveg", names(QStringLiteral("szerzo"), 33, 2));
        // Type 9 gets instruments in the same column, and its editors from the scope its authors
        // come from.
        if (tipus == 9) {
            set("szoveg", names(QStringLiteral("szerzo"), 98, 2));
            set("szerkeszto", names(QStringLiteral("szerzo"), 99, 2));
        }
        set("kiadas", rnd(rng, 1950, 2026));
        set("kotetszam", rnd(rng, 0, 9) == 0 ? rnd(rng, 2, 5) : 1);
        set("ar", double(rnd(rng, 0, 200) * 50));
        set("torolve", QStringLiteral("N"));
        set("kolcsonzes", 0);
        set("dat_beszerzes", today.addDays(-rnd(rng, 0, 3650)));
        if (rnd(rng, 0, 4) == 0)
            set("tartalom", (QStringLiteral("Tartalom: ") + pick(rng, TitleWords) + QStringLiteral(", ") +
                             pick(rng, TitleWords) + QStringLiteral(" és ") + pick(rng, TitleWords) +
                             QStringLiteral(" története."))
                                .left(255));
        // About one in three items of types 3, 5 and 7 gets a track list, one numbered line per
        // track with CR LF between them.
        if ((tipus == 3 || tipus == 5 || tipus == 7) && rnd(rng, 0, 2) == 0) {
            QStringList tracks;
            for (int i = 1; i <= rnd(rng, 3, 12); ++i)
                tracks << QStringLiteral("%1. %2").arg(i).arg(pick(rng, TitleWords));
            set("lista", tracks.join(QStringLiteral("\r\n")).left(255));
        }
        // One item in twenty is out on loan. polcon is always the opposite of lent, and the
        // borrower and the dates are set only for lent items.
        const bool lent = rnd(rng, 0, 19) == 0;
        set("polcon", !lent);
        if (lent) {
            // The loan began 1 to 120 days ago. A due date 14 days later has passed for most of
            // them: lent 30 days ago means 16 days overdue. One 180 days later is still at least
            // 60 days ahead when the catalogue is made.
            const QDate d = today.addDays(-rnd(rng, 1, 120));
            set("kolcsonadva", pick(rng, Borrowers));
            set("datum", d);
            // Some lent items are overdue, some have no due date at all.
            const int due = rnd(rng, 0, 2);
            set("dat_visszakell", due == 0 ? QVariant() : QVariant(d.addDays(due == 1 ? 14 : 180)));
        }
        // SQLite takes no new bindings on a statement that has been stepped and not reset. Every
        // parameter is then bound again, counting from 1, so no value of the previous item
        // remains.
        ins.reset();
        for (int i = 0; i < v.size(); ++i)
            ins.bind(i + 1, v.at(i));
        ins.step();
    }
    // Sets the counter to one above the highest az written: 1000 items give 1001. It is an UPDATE,
    // so beallit must already have its row.
    Statement counter(store, QStringLiteral("UPDATE beallit SET leltszam=?1"));
    counter.bind(1, options.items + 1);
    counter.step();
    store.exec(QStringLiteral("COMMIT"));
    // Run once all rows are in, so that the statistics SQLite's query planner uses describe the
    // filled tables.
    store.exec(QStringLiteral("ANALYZE"));
}

} // namespace tekavo
