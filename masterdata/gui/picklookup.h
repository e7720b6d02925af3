#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace tekavo {

class Store;

// Opens the picker modally; the accepted row's key, or -1 when closed without accepting.
// On acceptance `name` receives the row's name; otherwise it is left unchanged.
// Tests answer it through TestSeam.
int PickLookup(Store& store, int initialKey, const QString& table, const QString& caption,
               const QString& scopeColumn, int scopeValue, QString& name, QWidget* owner = nullptr);
int PickLookupKey(Store& store, int initialKey, const QString& table, const QString& caption,
                  const QString& scopeColumn, int scopeValue, QWidget* owner = nullptr);
// Adds (key -1, with the scope) or renames (key, no scope) a lookup row; the saved key or -1.
int EditLookupRow(Store& store, int key, const QString& table, const QString& scopeColumn, int scopeValue,
                  QWidget* owner = nullptr);

} // namespace tekavo
