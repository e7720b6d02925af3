// tekavo lookup ...: the lookup tables as the picker and its row editor show and change them.
#include "lookupcmd.h"

#include "lookuprow.h"
#include "lookuprows.h"
#include "queryhelpers.h"
#include "store.h"

#include <QTextStream>

namespace tekavo {

namespace {
QString option(QStringList& args, const QString& name, bool* given = nullptr)
{
    const int i = args.indexOf(name);
    if (given)
        *given = i >= 0 && i + 1 < args.size();
    if (i < 0 || i + 1 >= args.size())
        return QString();
    const QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

bool toInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}
} // namespace

int LookupCommand(Store& store, QStringList args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return 64;
    const QString verb = args.takeFirst();
    bool scopeGiven = false, wasGiven = false;
    const QString scopeText = option(args, QStringLiteral("--scope"), &scopeGiven);
    const QString search = option(args, QStringLiteral("--search"));
    const QString was = option(args, QStringLiteral("--was"), &wasGiven);
    if (args.isEmpty())
        return 64;
    const QString table = args.takeFirst().toLower();
    if (!lookup::IsLookupTable(table)) {
        err << "Nem törzsadat tábla: " << table << "\n";
        return 2;
    }
    int scope = -1;
    if (scopeGiven && !toInt(scopeText, &scope))
        return 64;
    if (scopeGiven && !lookup::IsScoped(table)) {
        err << "A(z) " << table << " táblának nincs típus oszlopa (tip).\n";
        return 2;
    }
    const QString scopeColumn = scopeGiven ? QStringLiteral("tip") : QString();

    if (verb == QLatin1String("list") && args.isEmpty()) {
        LookupRows rows(&store);
        rows.setTable(table, scopeColumn, scope);
        rows.setSearchText(search);
        rows.open();
        const int key = rows.fieldIndex(rows.keyField()), name = rows.fieldIndex(rows.nameField());
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.valueAt(r, key).toString() << "\t" << rows.displayTextAt(r, name) << "\n";
        return 0;
    }
    if (verb == QLatin1String("add") && args.size() == 1) {
        out << lookup::AddRow(store, table, scopeColumn, scope, args.first()) << "\n";
        return 0;
    }
    int key = 0;
    if ((verb == QLatin1String("rename") && args.size() == 2) ||
        (verb == QLatin1String("delete") && args.size() == 1)) {
        if (!toInt(args.first(), &key))
            return 64;
        // Without --was the row is taken as it is stored now.
        const lookup::StoredRow now = lookup::ReadRow(store, table, key);
        const QVariant seen = wasGiven ? QVariant(was) : now.name;
        lookup::StoredRow stored;
        const lookup::WriteOutcome outcome =
            verb == QLatin1String("rename") ? lookup::RenameRow(store, table, key, seen, args.at(1), &stored)
                                            : lookup::DeleteRow(store, table, key, seen, &stored);
        switch (outcome) {
        case lookup::WriteOutcome::Saved:
            return 0;
        case lookup::WriteOutcome::Deleted:
            err << "Nincs ilyen sor: " << key << "\n";
            return 1;
        case lookup::WriteOutcome::Changed:
            err << "A sor neve közben megváltozott: „" << stored.name.toString()
                << "”; nem változott semmi.\n";
            return 1;
        }
    }
    return 64;
}

} // namespace tekavo
