// Downloaded documents on the user's disk: the server's name for a document made safe (hostile names
// write only inside the folder, never a hidden file), the folder chosen, the progress line.
#include "app/features/account/documentfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velun;

namespace {

// Every file under root, as paths relative to it.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    // Hidden and System are included so a dot-file or a dangling link written by mistake is still
    // listed and breaks the comparison, and Subdirectories reaches anything written into deeper
    // folders.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorted so the comparison with an expected list does not depend on the order the directory
    // returns entries in.
    files.sort();
    return files;
}

} // namespace

// QTest runs each private slot in turn, and a slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TstDocumentFiles : public QObject
{
    Q_OBJECT

private slots:
    void serverNameWritesOnlyInsideTheFolderAndNeverHidden_data()
    {
        QTest::addColumn<QString>("adi");
        QTest::addColumn<QString>("saved");

        QTest::newRow("plain") << u"Fiyat Listesi 2026.pdf"_qs << u"Fiyat Listesi 2026.pdf"_qs;
        QTest::newRow("Turkish letters")
            << u"ŞUBAT İndirim çizelgesi.xlsx"_qs << u"ŞUBAT İndirim çizelgesi.xlsx"_qs;
        QTest::newRow("parent folders") << u"../../katalog.pdf"_qs << u"katalog.pdf"_qs;
        QTest::newRow("parent folders, backslashes") << u"..\\..\\Windows\\system.ini"_qs << u"system.ini"_qs;
        // Names with nothing usable left are expected to become "belge"; the "..", "/", empty and
        // "..." rows all expect exactly that.
        QTest::newRow("parent folder alone") << u".."_qs << u"belge"_qs;
        QTest::newRow("name then parent") << u"katalog.pdf/.."_qs << u"katalog.pdf"_qs;
        QTest::newRow("absolute path") << u"/etc/passwd"_qs << u"passwd"_qs;
        QTest::newRow("absolute Windows path")
            << u"C:\\Users\\bayi\\Desktop\\katalog.pdf"_qs << u"katalog.pdf"_qs;
        QTest::newRow("drive-relative") << u"C:katalog.pdf"_qs << u"katalog.pdf"_qs;
        QTest::newRow("UNC path") << u"\\\\sunucu\\paylasim\\liste.pdf"_qs << u"liste.pdf"_qs;
        QTest::newRow("separator at the end") << u"katalog.pdf/"_qs << u"katalog.pdf"_qs;
        QTest::newRow("root alone") << u"/"_qs << u"belge"_qs;
        QTest::newRow("empty") << QString() << u"belge"_qs;
        QTest::newRow("line break") << u"kata\nlog.pdf"_qs << u"katalog.pdf"_qs;
        // The length 16 is given explicitly because the literal holds a NUL: 7 letters, the NUL,
        // then 8 for ".pdf.exe".
        QTest::newRow("NUL inside") << QString::fromUtf16(u"katalog\0.pdf.exe", 16) << u"katalog.pdf.exe"_qs;
        QTest::newRow("terminal escape") << u"\x1b[31mfiyat.pdf"_qs << u"[31mfiyat.pdf"_qs;
        QTest::newRow("right-to-left override") << u"fatura\u202Efdp.exe"_qs << u"faturafdp.exe"_qs;
        // A leading dot is expected to get "belge" put before it rather than be dropped, so
        // ".bashrc" keeps its text but no longer names a hidden file.
        QTest::newRow("hidden file") << u".bashrc"_qs << u"belge.bashrc"_qs;
        QTest::newRow("extension alone") << u".pdf"_qs << u"belge.pdf"_qs;
        QTest::newRow("hidden in a folder") << u"../.config/autostart/x.desktop"_qs << u"x.desktop"_qs;
        QTest::newRow("dots only") << u"..."_qs << u"belge"_qs;
        QTest::newRow("leading dash") << u"-rf.pdf"_qs << u"rf.pdf"_qs;
        QTest::newRow("option") << u"--help"_qs << u"help"_qs;
        QTest::newRow("blanks and dots around") << u"  . fiyat.pdf . "_qs << u"fiyat.pdf"_qs;
        QTest::newRow("alternate data stream") << u"a.pdf:Zone.Identifier"_qs << u"a.pdf_Zone.Identifier"_qs;
        // The six characters <, >, |, ", ? and * each become one underscore: one before the digit
        // and five after it.
        QTest::newRow("characters Windows refuses") << u"rapor<1>|\"?*.pdf"_qs << u"rapor_1_____.pdf"_qs;
        // Device names are expected to get an underscore in front, with or without an extension
        // and in either letter case.
        QTest::newRow("device name") << u"CON.txt"_qs << u"_CON.txt"_qs;
        QTest::newRow("device name with digit") << u"com1"_qs << u"_com1"_qs;
        QTest::newRow("long, two-byte letters")
            << QString(300, u'ş') + u".pdf"_qs << QString(98, u'ş') + u".pdf"_qs;
        // With no extension the whole name is cut: 500 one-byte letters become 200.
        QTest::newRow("long, no extension") << QString(500, u'a') << QString(200, u'a');
        // Only the last segment counts, so the 40 x's go with the path, and 195 b's plus ".xlsx"
        // give 200 bytes.
        QTest::newRow("long, in a long path")
            << QString(40, u'x') + u"/../"_qs + QString(250, u'b') + u".xlsx"_qs
            << QString(195, u'b') + u".xlsx"_qs;
        // A 300-character extension is not kept whole; the name is cut from its end to "a." plus
        // 198 c's, which is 200 bytes.
        QTest::newRow("long extension is part of the name")
            << u"a."_qs + QString(300, u'c') << u"a."_qs + QString(198, u'c');
    }

    void serverNameWritesOnlyInsideTheFolderAndNeverHidden()
    {
        QFETCH(QString, adi);
        QFETCH(QString, saved);
        const QString name = SafeDocumentName(adi);
        QCOMPARE(name, saved);
        // Measured in UTF-8 bytes, not characters, so two-byte letters count double against the
        // 200.
        QVERIFY(name.toUtf8().size() <= 200);
        QVERIFY(!name.startsWith(u'.') && !name.startsWith(u'-'));

        // Written for real: the one new file is in the folder, under that name.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A parent folder with non-ASCII letters makes the save path itself carry such letters.
        const QString folder = root.filePath(u"Masaüstü/bayi"_qs);
        QVERIFY(QDir().mkpath(folder));
        const QString path = SaveDocument(folder, adi, QByteArrayLiteral("%PDF-1.4 belge"));
        // The returned file's parent must be the given folder itself, not a folder above or below
        // it.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        // Exactly one file under the whole temporary root proves nothing was written beside the
        // folder or above it.
        QCOMPARE(filesUnder(root.path()), QStringList{u"Masaüstü/bayi/"_qs + saved});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArrayLiteral("%PDF-1.4 belge"));
    }

    // A later download of the same name replaces the file; a link of that name is replaced, not followed.
    void sameNameReplacesTheFileNotALinksTarget()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(u"Masaüstü"_qs);
        QVERIFY(QDir().mkpath(folder));
        // The first save creates the file, so the second one exercises replacing an existing file.
        SaveDocument(folder, u"liste.pdf"_qs, "eski");
        const QString path = SaveDocument(folder, u"liste.pdf"_qs, "yeni");
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("yeni"));

        const QString outside = root.filePath(u"baska.txt"_qs);
        {
            QFile target(outside);
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.write("dokunulmamalı");
        }
        // A symbolic link that points outside the folder sits where the next download will land.
        QVERIFY(QFile::link(outside, QDir(folder).filePath(u"bag.txt"_qs)));
        const QString linked = SaveDocument(folder, u"bag.txt"_qs, "belge");
        // The saved path must be a plain file now, and the link's target must still hold its old
        // text.
        QVERIFY(!QFileInfo(linked).isSymLink());
        QFile target(outside);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("dokunulmamalı"));
    }

    void saveIntoAMissingFolderFailsWithItsClass()
    {
        QTemporaryDir root;
        try {
            // "yok" is never created, so the save is expected to throw instead of creating the
            // folder.
            SaveDocument(root.filePath(u"yok"_qs), u"liste.pdf"_qs, "x");
            QFAIL("saved into a folder that does not exist");
        } catch (const DocumentSaveError& e) {
            // The error carries a class name string and a message that names the document.
            QCOMPARE(e.className(), u"EFCreateError"_qs);
            QVERIFY(e.message().contains(u"liste.pdf"_qs));
        }
    }

    // The desktop folder; where there is none the documents folder; then the home folder.
    void downloadFolderFallsBackFromDesktopToDocumentsToHome()
    {
        QTemporaryDir root;
        const QString home = root.filePath(u"ev"_qs);
        const QString config = root.filePath(u"ayar"_qs);
        const QString desktop = root.filePath(u"ev/Masaüstü"_qs);
        const QString documents = root.filePath(u"ev/Belgeler"_qs);
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(config));
        {
            // On Unix, QStandardPaths reads the desktop and documents locations from
            // user-dirs.dirs under XDG_CONFIG_HOME, so this file points both at folders the test
            // controls.
            QFile dirs(config + u"/user-dirs.dirs"_qs);
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DESKTOP_DIR=\"" + desktop.toUtf8() + "\"\nXDG_DOCUMENTS_DIR=\"" +
                       documents.toUtf8() + "\"\n");
        }
        // Kept so the process environment can be put back for later tests.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());

        // Neither folder exists yet, so the home folder is expected.
        QCOMPARE(DownloadFolder(), home);
        QVERIFY(QDir().mkpath(documents));
        // Documents now exists but the desktop does not, so documents wins.
        QCOMPARE(DownloadFolder(), documents);
        QVERIFY(QDir().mkpath(desktop));
        // Once the desktop exists it is preferred over documents.
        QCOMPARE(DownloadFolder(), desktop);

        qputenv("HOME", oldHome);
        // A null value means the variable was unset before, so it is unset again rather than left
        // empty.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text"); // "," stands for the user's decimal separator

        // 2621440 bytes is 2.5 × 1048576, so sizes are shown in units of 1024×1024 bytes with two
        // decimals.
        QTest::newRow("2,621,440 bytes, all")
            << qint64(2621440) << qint64(2621440) << u"Bilgi: %100  İndirilen: 2,50/2,50 Mb"_qs;
        QTest::newRow("half") << qint64(1310720) << qint64(2621440)
                              << u"Bilgi: %50  İndirilen: 1,25/2,50 Mb"_qs;
        // 1024 of 2621440 bytes is about 0.04 percent and about 0.001 units, shown as 0 and 0,00.
        QTest::newRow("first block") << qint64(1024) << qint64(2621440)
                                     << u"Bilgi: %0  İndirilen: 0,00/2,50 Mb"_qs;
        // 1536 units is 1610612736 bytes, and the expected text has no thousands separator.
        QTest::newRow("no grouping") << qint64(1536) * 1024 * 1024 << qint64(1536) * 1024 * 1024
                                     << u"Bilgi: %100  İndirilen: 1536,00/1536,00 Mb"_qs;
    }

    void progressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        // Every comma in the expected text is swapped for the current locale's decimal point, so
        // the rows hold under any locale.
        QCOMPARE(DownloadProgressText(received, size), text.replace(u',', QLocale().decimalPoint()));
        // Under a Turkish locale the literal text with a real comma is also checked.
        if (QLocale().language() == QLocale::Turkish)
            QCOMPARE(DownloadProgressText(2621440, 2621440), u"Bilgi: %100  İndirilen: 2,50/2,50 Mb"_qs);
    }
};

// QTEST_GUILESS_MAIN builds main on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstDocumentFiles)
#include "tst_documentfiles.moc"
