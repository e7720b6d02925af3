// tekavo lookup ...: the lookup tables as the picker and its row editor show and change them.
#include "cli/lookupcmd.h"

#include "masterdata/core/lookuprow.h"
#include "masterdata/core/lookuprows.h"
#include "store/queryhelpers.h"
#include "store/store.h"

#include <QTextStream>

namespace tekavo {

namespace {
// Turns the words after "lookup" into a LookupArgs and then runs it on a store. ParseLookupArgs
// looks at the text alone, so a malformed command is turned down without a catalogue;
// LookupCommand then checks the table, and counts on the fields that the parser fills for the
// verb. The two share nothing but that struct, where scopeGiven and wasGiven tell an option left
// out from one that was given. toInt ignores spaces around a number and leaves 0 in the target
// when it returns false.
bool toInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}
} // namespace

QString ParseLookupArgs(const QStringList& args, LookupArgs& a)
{
    if (args.isEmpty())
        return QStringLiteral("hiányzik a művelet (list, add, rename vagy delete)");
    a.verb = args.first();
    // What follows the verb: the table, then the key and/or the name.
    QStringList wanted;
    // The size of wanted is the number of positional arguments the verb takes, and its texts name
    // a missing one: "rename" needs three, so after two the message names wanted.at(2), the new
    // name.
    if (a.verb == QLatin1String("list"))
        wanted = {QStringLiteral("a tábla neve")};
    else if (a.verb == QLatin1String("add"))
        wanted = {QStringLiteral("a tábla neve"), QStringLiteral("az új sor neve")};
    else if (a.verb == QLatin1String("rename"))
        wanted = {QStringLiteral("a tábla neve"), QStringLiteral("a sor kulcsa"),
                  QStringLiteral("az új név")};
    else if (a.verb == QLatin1String("delete"))
        wanted = {QStringLiteral("a tábla neve"), QStringLiteral("a sor kulcsa")};
    else
        return QStringLiteral("ismeretlen művelet: %1 (lehet: list, add, rename, delete)").arg(a.verb);
    const bool list = a.verb == QLatin1String("list");
    const bool scoped = list || a.verb == QLatin1String("add");
    const bool checked = a.verb == QLatin1String("rename") || a.verb == QLatin1String("delete");

    QStringList positional;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool option = arg == QLatin1String("--scope") || arg == QLatin1String("--search") ||
                            arg == QLatin1String("--was");
        if (!option) {
            // A word beyond the verb's count is refused like an unknown option. A name that begins
            // with two dashes is refused here too, while a key such as -5 passes as positional.
            if (arg.startsWith(QLatin1String("--")) || positional.size() == wanted.size())
                return QStringLiteral("ismeretlen argumentum: %1").arg(arg);
            positional << arg;
            continue;
        }
        if ((arg == QLatin1String("--scope") && !scoped) || (arg == QLatin1String("--search") && !list) ||
            (arg == QLatin1String("--was") && !checked))
            return QStringLiteral("a(z) %1 nem adható meg ehhez a művelethez: %2").arg(arg, a.verb);
        if (i + 1 >= args.size())
            return QStringLiteral("hiányzik a(z) %1 értéke").arg(arg);
        // The next word is the option's value whatever it looks like, even if it begins with two
        // dashes. Moving i on keeps the loop from reading it again as an argument.
        const QString value = args.at(++i);
        if (arg == QLatin1String("--scope")) {
            if (!toInt(value, &a.scope))
                return QStringLiteral("a --scope értéke nem szám: %1").arg(value);
            a.scopeGiven = true;
        } else if (arg == QLatin1String("--search")) {
            a.search = value;
        } else {
            a.was = value;
            // Kept apart from the text, so that an empty --was still counts as given.
            a.wasGiven = true;
        }
    }
    if (positional.size() < wanted.size())
        return QStringLiteral("hiányzik %1").arg(wanted.at(positional.size()));
    // From here on positional has exactly as many entries as wanted, so the fixed indexes below
    // exist for their verbs.
    a.table = positional.at(0).toLower();
    if (checked && !toInt(positional.at(1), &a.key))
        return QStringLiteral("a kulcs nem szám: %1").arg(positional.at(1));
    if (a.verb == QLatin1String("add"))
        a.name = positional.at(1);
    else if (a.verb == QLatin1String("rename"))
        a.name = positional.at(2);
    return QString();
}

int LookupCommand(Store& store, const LookupArgs& a, QTextStream& out, QTextStream& err)
{
    const QString& table = a.table;
    if (!lookup::IsLookupTable(table)) {
        err << "Nem törzsadat tábla: " << table << "\n";
        return 2;
    }
    // Asked only when --scope was given: any lookup table can be listed or extended without it.
    if (a.scopeGiven && !lookup::IsScoped(table)) {
        err << "A(z) " << table << " táblának nincs típus oszlopa (tip).\n";
        return 2;
    }
    // An empty column name goes together with the default scope of -1 when there is no --scope.
    const QString scopeColumn = a.scopeGiven ? QStringLiteral("tip") : QString();

    if (a.verb == QLatin1String("list")) {
        LookupRows rows(&store);
        rows.setTable(table, scopeColumn, a.scope);
        rows.setSearchText(a.search);
        rows.open();
        const int key = rows.fieldIndex(rows.keyField()), name = rows.fieldIndex(rows.nameField());
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.valueAt(r, key).toString() << "\t" << rows.displayTextAt(r, name) << "\n";
        return 0;
    }
    if (a.verb == QLatin1String("add")) {
        out << lookup::AddRow(store, table, scopeColumn, a.scope, a.name) << "\n";
        return 0;
    }
    // Without --was the row is taken as it is stored now.
    const lookup::StoredRow now = lookup::ReadRow(store, table, a.key);
    // The name the caller expects the row to have. With --was, a change prepared from an earlier
    // listing ends as Changed if the row was renamed since.
    const QVariant seen = a.wasGiven ? QVariant(a.was) : now.name;
    lookup::StoredRow stored;
    const lookup::WriteOutcome outcome = a.verb == QLatin1String("rename")
                                             ? lookup::RenameRow(store, table, a.key, seen, a.name, &stored)
                                             : lookup::DeleteRow(store, table, a.key, seen, &stored);
    switch (outcome) {
    case lookup::WriteOutcome::Saved:
        return 0;
    case lookup::WriteOutcome::Deleted:
        err << "Nincs ilyen sor: " << a.key << "\n";
        return 1;
    // The write call fills stored, so the message can show the name that stands in the way of the
    // change.
    case lookup::WriteOutcome::Changed:
        err << "A sor neve közben megváltozott: „" << stored.name.toString() << "”; nem változott semmi.\n";
        return 1;
    case lookup::WriteOutcome::InUse:
        err << lookup::InUseText(table, stored) << "\n";
        return 1;
    }
    // Reached only by an outcome that has no case above; it counts as a failure.
    return 1;
}

} // namespace tekavo
