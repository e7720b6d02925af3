#pragma once

#include "store.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A fresh empty catalogue in a temporary folder, opened.
struct CatalogueFixture
{
    QTemporaryDir dir;
    QString folder;
    tekavo::Store store;

    CatalogueFixture()
    {
        folder = dir.filePath(QStringLiteral("Data"));
        tekavo::Store::createCatalogue(folder);
        store.open(folder);
    }

    // Inserts an item with the given fields (others default).
    void addItem(int az, int tipus, const QString& cim, const QString& szerzo = QString(), int sorszam = -1)
    {
        tekavo::Statement s(store,
                            QStringLiteral("INSERT INTO konyv (az, tipus, cim, szerzo, sorszam, polcon) "
                                           "VALUES (?1, ?2, ?3, ?4, ?5, 1)"));
        s.bind(1, az);
        s.bind(2, tipus);
        s.bind(3, cim);
        s.bind(4, szerzo.isEmpty() ? QVariant() : QVariant(szerzo));
        s.bind(5, sorszam < 0 ? az : sorszam);
        s.step();
    }
};
