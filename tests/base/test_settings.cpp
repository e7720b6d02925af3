// Settings file, folders and window placement.
#include "base/basicservices.h"
#include "base/inifile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo;

// Checks how settings survive a trip through an INI file and how a window's saved place is fitted
// to the screen. Qt Test runs the private slots as tests, and a slot ending in _data feeds its
// rows one by one to the slot of the same name. The early tests work on IniFile objects directly,
// in memory or on a file in a temporary folder of their own. The later ones go through global
// state such as SettingsFolder and WorkArea, so they call InitBasicServices before they read or
// write anything.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests and points QStandardPaths at test locations, away from the user's
    // real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void iniKeepsWhatItDoesNotKnow()
    {
        IniFile ini;
        // The escapes are code page 1250 bytes: E9 is é, E1 is á, ED is í. The literal is split
        // after \xE9 because a hex escape takes every hex digit that follows, and the "b" would
        // become part of it.
        ini.parse(QByteArray(
            "; megjegyz\xE9s\r\n[Defaults]\r\nFontSize=abc\r\nIsmeretlen=\xE1rv\xEDz\r\n\r\n[Egy\xE9"
            "b]\r\nx=1\r\n"));
        // The lower-case names must still find [Defaults] and FontSize: lookup ignores case.
        QCOMPARE(ini.readInt(QStringLiteral("defaults"), QStringLiteral("fontsize"), 10),
                 10); // unparsable -> default
        QCOMPARE(ini.readString(QStringLiteral("Defaults"), QStringLiteral("Ismeretlen"), QString()),
                 QStringLiteral("árvíz"));
        QCOMPARE(ini.readBool(QStringLiteral("Defaults"), QStringLiteral("Nincs"), true), true);
        // One write replaces an existing key; the next two need sections the file does not have
        // yet.
        ini.writeInt(QStringLiteral("Defaults"), QStringLiteral("FontSize"), 11);
        ini.writeBool(QStringLiteral("VisibleTabs"), QStringLiteral("Tab0"), false);
        ini.setValue(QStringLiteral("Database"), QStringLiteral("Path"),
                     QStringLiteral("C:\\Könyvtár\\Data"));
        const QByteArray out = ini.serialize();
        // FontSize must change in its old place, with the comment line and the unknown key around
        // it kept byte for byte.
        QVERIFY(out.startsWith("; megjegyz\xE9s\r\n[Defaults]\r\nFontSize=11\r\nIsmeretlen=\xE1rv\xEDz\r\n"));
        QVERIFY(out.contains("[VisibleTabs]\r\nTab0=0\r\n"));
        QVERIFY(out.contains("Path=C:\\K\xF6nyvt\xE1r\\Data\r\n"));
        QVERIFY(out.contains("x=1\r\n"));
        IniFile again;
        again.parse(out);
        // The default is the opposite of the stored value, so a lost key would show.
        QCOMPARE(again.readBool(QStringLiteral("VisibleTabs"), QStringLiteral("Tab0"), true), false);
        QCOMPARE(again.readBool(QStringLiteral("VisibleTabs"), QStringLiteral("Tab1"), true), true);
    }

    // Whatever is written reads back the same, and the file stays in code page 1250
    // unless the content needs more.
    void valuesReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("plain Hungarian") << QStringLiteral("/home/Árvíztűrő tükörfúrógép/Adat") << false;
        // Code page 1250 has ő and ű but no Ω, so this single letter forces UTF-8.
        QTest::newRow("omega in the home folder") << QStringLiteral("/home/hΩ/Tov_Tekavo/Data") << true;
        QTest::newRow("letters of other scripts") << QStringLiteral("Łódź ≠ Москва 😀") << true;
        QTest::newRow("blanks at the ends") << QStringLiteral("  C:\\Adat  ") << false;
        QTest::newRow("quotes around") << QStringLiteral("\"idézet\"") << false;
        QTest::newRow("apostrophes around") << QStringLiteral("'x'") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void valuesReadBackUnchanged()
    {
        QFETCH(QString, value);
        QFETCH(bool, utf8);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tov_Tekavo.ini"));
        IniFile ini;
        ini.setValue(QStringLiteral("Defaults"), QStringLiteral("FontSize"), QStringLiteral("9"));
        ini.setValue(QStringLiteral("Database"), QStringLiteral("Path"), value);
        QVERIFY(ini.save(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // EF BB BF is the UTF-8 byte order mark; it must be there exactly when the content does
        // not fit code page 1250.
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
        if (!utf8 && value.contains(QStringLiteral("ű")))
            QVERIFY(bytes.contains("\xFB")); // code page 1250, not UTF-8
        const IniFile back(path);
        // The "?" default tells a stored empty value from a missing key.
        QCOMPARE(back.readString(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("?")),
                 value);
        QCOMPARE(back.readInt(QStringLiteral("Defaults"), QStringLiteral("FontSize"), 0), 9);
        QCOMPARE(back.isUtf8(), utf8);
    }

    // A file that needed UTF-8 goes back to code page 1250 once its content fits it again,
    // and a file in 1250 that the program does not touch is written as it was.
    void encodingFollowsTheContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tov_Tekavo.ini"));
        {
            // The block closes the file, which flushes it to disk before IniFile reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Database]\r\nPath=C:\\K\xF6nyvt\xE1r\r\n");
        }
        IniFile ini(path);
        QCOMPARE(ini.serialize(), QByteArray("[Database]\r\nPath=C:\\K\xF6nyvt\xE1r\r\n"));
        ini.setValue(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("/home/hΩ"));
        QVERIFY(ini.save(path));
        IniFile utf(path);
        QVERIFY(utf.isUtf8());
        QCOMPARE(utf.readString(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
                 QStringLiteral("/home/hΩ"));
        utf.setValue(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("/home/hő"));
        // F5 is ő in code page 1250. Comparing the whole output also proves that the byte order
        // mark is gone.
        QCOMPARE(utf.serialize(), QByteArray("[Database]\r\nPath=/home/h\xF5\r\n"));
        // Through the settings file functions the program uses.
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        // The save above left Tov_Tekavo.ini in the folder now given as the program's, so that is
        // the file used here.
        QVERIFY(
            IniWriteStr(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("/home/hΩ/Data")));
        QCOMPARE(IniReadStr(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
                 QStringLiteral("/home/hΩ/Data"));
    }

    void failedWriteKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tov_Tekavo.ini"));
        IniFile ini;
        ini.setValue(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("1"));
        QVERIFY(ini.save(path));
        // Without the write right no file can be created or renamed in the folder, although the
        // old file keeps its own rights.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ini.setValue(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("2"));
        const bool saved = ini.save(path);
        // Given back before any check can leave the function, or QTemporaryDir could not delete
        // the folder's contents.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (saved)
            QSKIP("running with rights that ignore folder permissions");
        // Read anew from disk, since ini itself already holds "2".
        QCOMPARE(IniFile(path).readString(QStringLiteral("A"), QStringLiteral("b"), QString()),
                 QStringLiteral("1"));
    }

    void settingsFolder()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("prog"));
        const QString common = dir.filePath(QStringLiteral("common"));
        QDir().mkpath(prog);
        InitBasicServices(prog, common);
        // With no INI file beside the program, the settings go under the common folder.
        QCOMPARE(SettingsFolder, common + QStringLiteral("/Tov_Tekavo"));
        QVERIFY(!QFileInfo::exists(SettingsFolder)); // not created here
        QCOMPARE(DefaultDatabaseFolder(), common + QStringLiteral("/Tov_Tekavo/Data"));
        // An empty file is enough: its presence, not its content, makes the program folder the
        // settings folder.
        QFile f(prog + QStringLiteral("/Tov_Tekavo.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The trailing slash must not reach ProgramFolder or the paths built from it.
        InitBasicServices(prog + QStringLiteral("/"), common);
        QCOMPARE(ProgramFolder, prog);
        QCOMPARE(SettingsFolder, prog);
        QCOMPARE(SettingsFile, prog + QStringLiteral("/Tov_Tekavo.ini"));
        QVERIFY(IniWriteStr(QStringLiteral("frm_Hirfolyam"), QStringLiteral("Utolso"), QStringLiteral("12")));
        QCOMPARE(IniReadStr(QStringLiteral("frm_Hirfolyam"), QStringLiteral("Utolso"), QString()),
                 QStringLiteral("12"));
        QCOMPARE(IniReadStr(QStringLiteral("frm_Hirfolyam"), QStringLiteral("Nincs"), QStringLiteral("d")),
                 QStringLiteral("d"));
    }

    void restoreBounds_data()
    {
        QTest::addColumn<QRect>("saved"); // left, top, width, height; width/height < 0: missing
        QTest::addColumn<QRect>("expected");
        // 1500 + 800 passes the right edge at 1920, so left becomes 1920 - 800 = 1120.
        QTest::newRow("pulled left") << QRect(1500, 10, 800, 600) << QRect(1120, 10, 800, 600);
        // Left itself is past 1920, and the window goes to 0 rather than to 1120.
        QTest::newRow("beyond right edge") << QRect(3000, 10, 800, 600) << QRect(0, 10, 800, 600);
        QTest::newRow("wider than the area") << QRect(100, 10, 2500, 600) << QRect(0, 10, 1920, 600);
        // Height is cut to the area's 1040, which leaves only 0 for top.
        QTest::newRow("taller than the area") << QRect(10, 500, 800, 1500) << QRect(10, 0, 800, 1040);
        // 900 + 600 passes 1040, so top becomes 1040 - 600 = 440.
        QTest::newRow("pulled up") << QRect(10, 900, 800, 600) << QRect(10, 440, 800, 600);
        QTest::newRow("inside stays") << QRect(10, 10, 800, 600) << QRect(10, 10, 800, 600);
        // Nothing is saved for this row: the position falls back to 10, 10 and the size stays what
        // the caller passed in.
        QTest::newRow("missing keys") << QRect(-1, -1, -1, -1) << QRect(10, 10, 640, 480);
    }
    void restoreBounds()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        // A fixed area makes the expected numbers independent of the machine's screen.
        WorkArea = QRect(0, 0, 1920, 1040);
        // SaveBounds and RestoreBounds take height before width, unlike QRect.
        if (saved.width() >= 0)
            QVERIFY(
                SaveBounds(QStringLiteral("frm_Main"), saved.x(), saved.y(), saved.height(), saved.width()));
        // Left and top start at 0 so that the fallback of 10 can be seen to come from
        // RestoreBounds.
        int left = 0, top = 0, height = 480, width = 640;
        RestoreBounds(QStringLiteral("frm_Main"), left, top, height, width);
        QCOMPARE(QRect(left, top, width, height), expected);
        int l2 = 0, t2 = 0;
        // No position was ever saved under this name, so both values must become 10.
        RestorePos(QStringLiteral("frm_Nincs"), l2, t2);
        QCOMPARE(QPoint(l2, t2), QPoint(10, 10));
    }
};

// Needs no display, as it creates a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
