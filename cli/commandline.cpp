/*
 * Keeps the shape and usage text of every subcommand in one table and draws from it the help, the
 * argument check and the usage shown after a mistake. checkArguments() returns a mistake as text,
 * while the option readers throw it as WrongUse; wrongUse() prints such a text with the
 * subcommand's usage and gives exit code 64. Help goes to standard output, mistakes to standard
 * error. Both streams are buffered, so whoever writes last has to flush.
 */
#include "cli/commandline.h"

namespace tekavo::cli {

// One stream for the whole program, built at the first call. The encoding is set to UTF-8 so that
// accented letters do not depend on the system's locale.
QTextStream& out()
{
    static QTextStream s(stdout);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

// Unlike C's stderr, this stream holds text in its own buffer until it is flushed.
QTextStream& err()
{
    static QTextStream s(stderr);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

// The order in a row is name, usage text, options that take a value, flags, least and greatest
// number of positional arguments, the message when there are too few, and whether free text is
// allowed. Option lists are separated by spaces. A usage text ends with its own newline, and only
// its first line gets the "tekavo [--db MAPPA]" prefix from usageLines(); further lines must bring
// their own prefix and indent. A greatest number of -1 turns checkArguments() off for that
// subcommand.
constexpr CommandUsage commandUsages[] = {
    {"init", "init              új, üres katalógus létrehozása\n"},
    {"sql", "sql \"UTASÍTÁS\"    SQL utasítás(ok) futtatása (\";\"-vel elválasztva)\n", "", "", 1, 1,
     "hiányzik az SQL utasítás", true},
    {"list",
     "list --type T [--search \"SZÖVEG\"] [--sort MEZŐ]\n"
     "                                        egy nézet sorai (T: 1-9 típus, 0 kereső)\n",
     "--type --search --sort"},
    {"export",
     "export --type T [--search \"SZÖVEG\"] [--sort MEZŐ]\n"
     "         (--html KI.htm | --csv KI.csv [--sep ';'|tab|','|'|'] [--qualifier '\"'|\"'\"|none]\n"
     "          [--names] [--no-header] | --xlsx KI.xlsx)\n"
     "                                        egy nézet exportja HTML-be, határolt szövegbe, "
     "munkafüzetbe\n",
     "--type --search --sort --html --csv --xlsx --sep --qualifier", "--names --no-header"},
    {"lookup",
     "lookup list TÁBLA [--scope N] [--search \"SZÖVEG\"]\n"
     "                                        egy törzsadat tábla sorai név szerint (kulcs, név)\n"
     "  tekavo [--db MAPPA] lookup add TÁBLA \"NÉV\" [--scope N]      új sor, kiírja a kulcsát\n"
     "  tekavo [--db MAPPA] lookup rename TÁBLA KULCS \"NÉV\" [--was \"RÉGI\"]\n"
     "  tekavo [--db MAPPA] lookup delete TÁBLA KULCS [--was \"NÉV\"]\n"
     "                                        (egy tételek által használt típus nem törölhető)\n",
     "", "", 0, -1},
    {"item",
     "item add --type T MEZŐ=ÉRTÉK ...      új tétel (T: 1-9 típus), kiírja a kulcsát\n"
     "  tekavo [--db MAPPA] item edit AZ [--was MEZŐ=ÉRTÉK ...] MEZŐ=ÉRTÉK ...\n"
     "                                        mezők módosítása (--was: csak ha ez a tárolt érték)\n"
     "  tekavo [--db MAPPA] item delete AZ    egy tétel törlése\n"
     "                                        (MEZŐ: a mező neve vagy felirata; ÉRTÉK: szöveg,\n"
     "                                        Igen/Nem, éééé.hh.nn dátum, tizedesvessző; a törzsadat\n"
     "                                        nevek úgy oldódnak fel, mint a szerkesztő OK-jára)\n",
     "", "", 0, -1},
    {"lend", "lend AZ --to NÉV  egy tétel kölcsönadása\n", "", "", 0, -1},
    {"return", "return AZ         egy kölcsönadott tétel visszavétele\n", "", "", 0, -1},
    {"lista",
     "lista --type T [--search \"SZÖVEG\"] [--by 0|1]\n"
     "                                        a nézet tételeinek listasorai, sorba rendezve\n"
     "                                        (0: a sor, 1: a cím szerint)\n",
     "--type --search --by"},
    {"megj",
     "megj --item AZ [--add FÁJL [--desc LEÍRÁS] | --remove FÁJL]\n"
     "                                        egy tétel csatolt dokumentumai\n",
     "--item --add --desc --remove"},
    {"report",
     "report NÉV [--type T] [--search \"SZÖVEG\"] [--sort MEZŐ] [--az KULCS]\n"
     "         [--group CSOPORT [--key K]] [--from ÉÉÉÉ-HH-NN --to ÉÉÉÉ-HH-NN] --pdf FÁJL.pdf\n"
     "                                        nyomtatás PDF fájlba; NÉV: detailed, sheet, grouped,\n"
     "                                        acquisitions, lent, statistics, grid\n",
     "--type --search --sort --az --group --key --from --to --pdf", "", 1, 1,
     "hiányzik a lista neve (detailed, sheet, grouped, acquisitions, lent, statistics, grid)"},
    {"programs",
     "programs [--refresh] [--search \"SZÖVEG\"]\n"
     "                                        Quvadi további programjai (--refresh: a lista\n"
     "                                        letöltése a honlapról)\n",
     "--search", "--refresh"},
    {"isbn",
     "isbn ISBN        egy könyv adatai ISBN alapján a beállított forrásból,\n"
     "                                        ahogy a könyv szerkesztője kitöltené (oszlop=érték)\n",
     "", "", 1, 1, "hiányzik az ISBN"},
    {"import",
     "import --type T FÁJL [--sep ';'|tab|','|'|'] [--qualifier '\"'|\"'\"|none]\n"
     "         [--encoding utf8|cp1250] [--map \"Fejléc=mező,...\"] [--dry-run] [--skip-bad]\n"
     "                                        tételek felvétele határolt szövegből (.csv, .txt)\n"
     "                                        vagy munkafüzetből (.xlsx), egy tranzakcióban\n",
     "", "", 0, -1},
    {"import-isbn",
     "import-isbn FÁJL [--dry-run]\n"
     "                                        könyvek felvétele ISBN-listából (soronként egy) a\n"
     "                                        beállított könyvadatbázisból, borítóval\n",
     "", "", 0, -1},
    {"reindex", "reindex           indexek újraépítése (a --db kiszolgáló cím is lehet)\n"},
    {"upgrade", "upgrade           verzióváltás (régebbi adatbázis frissítése; a --db kiszolgáló\n"
                "                                        cím is lehet)\n"},
    {"import-paradox",
     "import-paradox [--from MAPPA]\n"
     "                                        Paradox táblákban tárolt katalógus átvétele új\n"
     "                                        katalógusba (alapértelmezés: a --db mappából)\n",
     "--from"},
    {"backup",
     "backup [--to FÁJL]\n"
     "                                        az adatbázis mappa mentése zip archívumba\n"
     "                                        (alapértelmezés: Archiv/ééééhhnn.zip; a hiányzó\n"
     "                                        mappát létrehozza); kiszolgáló címmel (--db\n"
     "                                        postgresql://...) a kiszolgáló katalógusáé, a\n"
     "                                        csatolt fájlok és a Html, Archiv mappa nélkül\n",
     "--to"},
    {"copy",
     "copy --from FORRÁS --to CÉL\n"
     "                                        a teljes katalógus átmásolása egy tranzakcióban; a FORRÁS\n"
     "                                        és a CÉL adatbázis mappa vagy kiszolgáló cím\n"
     "                                        (postgresql://felhasználó@gép:port/adatbázis); a cél még\n"
     "                                        nem tartalmazhat katalógust\n",
     "--from --to"},
};

// The match is exact and case-sensitive, so "import" does not find "import-isbn". The pointer
// leads into the constant table and stays valid; an unknown name gives nullptr.
const CommandUsage* findCommand(const QString& name)
{
    for (const CommandUsage& c : commandUsages)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

QString usageLines(const CommandUsage& c)
{
    return QStringLiteral("  tekavo [--db MAPPA] ") + QString::fromUtf8(c.text);
}

// tekavo --help: every subcommand, on standard output.
int help()
{
    out() << "Használat:\n";
    // No newline is added, as each usage text ends with one.
    for (const CommandUsage& c : commandUsages)
        out() << usageLines(c);
    // The exit codes listed here are a promise to scripts; 64 has to agree with what wrongUse()
    // returns.
    out() << "Ha nincs --db, a beállítási fájl adatbázis mappáját (vagy kiszolgáló címét) használja.\n"
             "A --db PostgreSQL kiszolgáló cím is lehet (postgresql://felhasználó@gép:port/adatbázis);\n"
             "az init és az import-paradox csak mappával dolgozik, a kiszolgálóra a copy visz katalógust.\n"
             "Kilépési kód: 0 kész, 1 hiba, 2 nincs katalógus a mappában, 64 hibás használat.\n"
             "Egy parancs használata: tekavo PARANCS --help\n";
    out().flush();
    return 0;
}

// tekavo PARANCS --help: that subcommand's usage, on standard output.
int commandHelp(const CommandUsage& c)
{
    out() << "Használat:\n" << usageLines(c);
    out().flush();
    return 0;
}

// A wrong use: one line that names the mistake, then the subcommand's usage. Exit 64.
int wrongUse(const QString& command, const QString& mistake)
{
    // Flushing standard output first keeps earlier results ahead of the message when both streams
    // go to the same terminal.
    out().flush();
    err() << "tekavo " << command << ": " << mistake << "\n";
    // An unknown subcommand has no table entry, so only the line with the mistake is printed.
    if (const CommandUsage* c = findCommand(command))
        err() << "Használat:\n" << usageLines(*c);
    err().flush();
    return 64;
}

// Marked noreturn so that a branch ending in this call needs no return value of its own.
[[noreturn]] void unknownArgument(const QString& arg)
{
    throw WrongUse{QStringLiteral("ismeretlen argumentum: %1").arg(arg)};
}

// The value after the option at args[i]; i moves onto it.
QString optionValue(const QStringList& args, int& i)
{
    // An option at the very end has no value, and i stays where it was. The value itself is not
    // examined: in "--to --pdf" the text "--pdf" becomes the value of --to.
    if (i + 1 >= args.size())
        throw WrongUse{QStringLiteral("hiányzik a(z) %1 értéke").arg(args.at(i))};
    // Leaves i on the value, so the increment of the caller's loop goes on to the next argument.
    return args.at(++i);
}

// With "--type 3" at i = 0 this returns 3 and leaves i at 1. Spaces around the number are
// accepted; "3x", an empty value or one too large for int throws WrongUse.
int intOption(const QStringList& args, int& i)
{
    // The name is taken before optionValue() moves i, since the message below needs the option and
    // not its value.
    const QString option = args.at(i);
    const QString v = optionValue(args, i);
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (!ok)
        throw WrongUse{QStringLiteral("a(z) %1 értéke nem szám: %2").arg(option, v)};
    return n;
}

// The arguments against the subcommand's shape, before any catalogue is opened: empty
// when they fit, else the mistake. What the values mean the command checks itself.
QString checkArguments(const CommandUsage& c, const QStringList& args)
{
    // Subcommands such as item, with their own sub-subcommands and MEZŐ=ÉRTÉK pairs, do not fit
    // this simple shape and pass unchecked here.
    if (c.maxPositional < 0)
        return QString();
    // Without SkipEmptyParts an empty list would split into one empty string, and an empty
    // argument would then pass as a known option.
    const QStringList valueOptions =
        QString::fromLatin1(c.valueOptions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList flags = QString::fromLatin1(c.flags).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int positional = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Options are recognised before positional arguments. For "report lent --pdf ki.pdf", lent
        // counts as the one positional argument, --pdf skips ki.pdf, and the loop ends with a
        // count of 1, which fits.
        if (valueOptions.contains(a)) {
            if (i + 1 >= args.size())
                return QStringLiteral("hiányzik a(z) %1 értéke").arg(a);
            // Steps over the value, which could otherwise be counted as positional or refused as
            // unknown.
            ++i;
        } else if (flags.contains(a)) {
        } else if (positional < c.maxPositional && (c.freeText || !a.startsWith(QLatin1Char('-')))) {
            // A leading '-' is accepted only with free text, so an SQL statement may begin with a
            // "--" comment while "isbn -x" is refused.
            ++positional;
        } else {
            // Surplus positional arguments end up here too: an unquoted "sql SELECT 1" reports 1
            // as unknown.
            return QStringLiteral("ismeretlen argumentum: %1").arg(a);
        }
    }
    // Too many were refused in the loop, so only too few remain to be tested; "isbn" without an
    // argument gives "hiányzik az ISBN".
    if (positional < c.minPositional)
        return QString::fromUtf8(c.missing);
    return QString();
}

} // namespace tekavo::cli
