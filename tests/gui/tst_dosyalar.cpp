// The tab "Dosyalar" against the real server and the documents the admin command line publishes: the
// list and its counted caption, the download window with its progress line, the document saved whole on
// the desktop and opened, and what a short stream, a lost stored copy, a "Hayır" and a hostile file name
// leave behind.
#include "app/features/account/dosyalar.h"
#include "app/features/account/tbelgeindir.h"
#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/dataset.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/adminrun.h"
#include "tests/support/replytable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace velun;

namespace {

// A document a case publishes, and what the list and the download must give back.
struct Document
{
    QString aciklama;
    QString adi;
    QByteArray bytes;
    int sirano = 0; // given when published
};

QByteArray documentBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 1024) & 0xFF);
    return bytes;
}

QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// What a download window showed when its attempt ended.
struct Attempt
{
    bool opened = false; // a window came at all
    bool saved = false;
    QString bilgi;
    QString sLabel1;
    int progress = -1;
    int progressMax = -1;
    bool kapatShown = false;
};

} // namespace

class TestDosyalar : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;
    QTemporaryDir m_root;
    QTemporaryDir m_sources; // the files the staff publish
    QString m_desktop;
    QList<Document> m_documents;

    std::unique_ptr<TForm1> form()
    {
        return m_gui.mainWindow(test::User::dealer(), {.size = QSize(1344, 662)});
    }

    test::AdminRun admin(QStringList args)
    {
        args.insert(2, m_gui.server().databasePath());
        args.insert(2, u"--db"_qs);
        return test::runAdminCommand(args);
    }

    // Publishes the document with the admin command line, as the distributor's staff do.
    bool publish(Document& doc)
    {
        QFile file(m_sources.filePath(doc.adi));
        if (!file.open(QIODevice::WriteOnly) || file.write(doc.bytes) != doc.bytes.size())
            return false;
        file.close();
        const test::AdminRun r =
            admin({u"document"_qs, u"add"_qs, u"--file"_qs, file.fileName(), u"--title"_qs, doc.aciklama});
        if (r.code != 0) {
            qWarning("%s", qUtf8Printable(r.err));
            return false;
        }
        doc.sirano =
            test::scalar(m_gui.server().database().connection(), u"SELECT MAX(SIRANO) FROM dosyalar"_qs)
                .toInt();
        return doc.sirano > 0;
    }

    bool withdrawAll()
    {
        for (const appserver::store::Document& d : m_gui.server().database().activeDocuments())
            if (admin({u"document"_qs, u"withdraw"_qs, u"--id"_qs, QString::number(d.number)}).code != 0)
                return false;
        return true;
    }

    // The stored copy of a published document, which the server checks before it sends it.
    QString storedFile(const Document& doc)
    {
        const QString stored = test::scalar(m_gui.server().database().connection(),
                                            u"SELECT DEPO FROM dosyalar WHERE SIRANO = ?"_qs, {doc.sirano})
                                   .toString();
        return m_gui.server().databasePath() + u".belgeler/"_qs + stored;
    }

    static TDosyalar& tab(TForm1& f) { return *f.host()->feature<TDosyalar>(); }

    static QString caption(TForm1& f)
    {
        return f.sPageControl1->tabText(f.sPageControl1->indexOf(f.tabdosyalar));
    }

    static bool showTab(TForm1& f)
    {
        QSignalSpy loaded(&tab(f), &TDosyalar::loadFinished);
        if (f.sPageControl1->currentWidget() == f.tabdosyalar)
            tab(f).tabdosyalarShow();
        else
            f.sPageControl1->setCurrentWidget(f.tabdosyalar);
        return loaded.wait(20000) && loaded.first().first().toBool();
    }

    // Presses the row's "İndir" button as a user does and records the window's end state; a window that
    // waits for "Kapat" gets it.
    static Attempt download(TForm1& f, int sourceRow)
    {
        Attempt attempt;
        TDosyalar& files = tab(f);
        QObject::connect(&files, &TDosyalar::downloadWindowOpened, &files, [&attempt](Tbelgeindir* window) {
            attempt.opened = true;
            QObject::connect(window, &Tbelgeindir::downloadFinished, window, [&attempt, window](bool saved) {
                attempt.saved = saved;
                attempt.bilgi = window->bilgi->text();
                attempt.sLabel1 = window->sLabel1->text();
                attempt.progress = window->ProgressBar1->value();
                attempt.progressMax = window->ProgressBar1->maximum();
                attempt.kapatShown = window->altPanel->isVisibleTo(window);
                if (window->isVisible() && attempt.kapatShown)
                    window->Kapat->click();
            });
        });
        QTableView* view = files.cxgriddosyalar->view();
        int viewRow = -1;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (files.cxgriddosyalar->sourceRowAt(r) == sourceRow)
                viewRow = r;
        const int column = files.cxgriddosyalar->columnIndex(kIndirColumn);
        const QRect cell = view->visualRect(view->model()->index(viewRow, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QObject::disconnect(&files, &TDosyalar::downloadWindowOpened, &files, nullptr);
        return attempt;
    }

private slots:
    void initTestCase()
    {
        test::MainWindowFixture::prepareProgram();
        QDir(m_root.path()).mkpath(u"ayar"_qs);
        m_desktop = m_root.filePath(u"ev/Masaüstü"_qs);
        QFile dirs(m_root.filePath(u"ayar/user-dirs.dirs"_qs));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + m_desktop.toUtf8() + "\"\nXDG_DOCUMENTS_DIR=\"" +
                   m_root.filePath(u"ev/Belgeler"_qs).toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"ayar"_qs).toUtf8());
    }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init()
    {
        m_gui.startCase();
        QDir(m_root.filePath(u"ev"_qs)).removeRecursively();
        QVERIFY(QDir().mkpath(m_desktop));
        // The demo's own documents go; the case's are published in the list's order.
        QVERIFY(withdrawAll());
        m_documents = {
            {u"2026 Fiyat Listesi"_qs, u"Fiyat Listesi 2026.pdf"_qs, documentBytes(2621440)},
            {u"Depoda kaybolan belge"_qs, u"kayip.pdf"_qs, documentBytes(1000)},
            {u"Kampanya broşürü"_qs, u"kampanya.pdf"_qs, documentBytes(3000)},
        };
        for (Document& doc : m_documents)
            QVERIFY(publish(doc));
    }
    void cleanup() { m_gui.endCase(); }

    // Showing the tab lists the documents with the count in its caption; showing it again reloads.
    void listAndCountedCaption()
    {
        auto f = form();
        QVERIFY(showTab(*f));
        QCOMPARE(caption(*f), u"3=Dosyalar"_qs);
        VelunGrid& grid = *tab(*f).cxgriddosyalar;
        QCOMPARE(grid.visibleColumns(), (QStringList{u"ACIKLAMA"_qs, kIndirColumn}));
        QVERIFY(!grid.customizableColumns().contains(u"SIRANO"_qs));
        QVERIFY(!grid.customizableColumns().contains(u"DOSYAYOL"_qs));
        QCOMPARE(grid.rowHeight(), 45);
        QVERIFY(!grid.columnFiltering());
        QCOMPARE(grid.value(0, u"ACIKLAMA"), QVariant(u"2026 Fiyat Listesi"_qs));
        QVERIFY(!f->gifdosyalar->isRunning());

        Document added{u"Yeni katalog"_qs, u"katalog.pdf"_qs, documentBytes(10)};
        QVERIFY(publish(added));
        f->sPageControl1->setCurrentWidget(f->ssepet);
        QVERIFY(test::waitForIdleBackgroundTasks());
        QVERIFY(showTab(*f));
        QCOMPARE(caption(*f), u"4=Dosyalar"_qs);

        QVERIFY(withdrawAll());
        QVERIFY(showTab(*f));
        QCOMPARE(caption(*f), u"0=Dosyalar"_qs);
    }

    // 2,621,440 bytes: the last block shows %100 and 2.50 of 2.50 megabytes in the user's notation; the
    // document is on the desktop under the server's name, whole, and opened.
    void downloadSavesOnTheDesktopAndOpens()
    {
        auto f = form();
        QVERIFY(showTab(*f));
        test::MessageDialogRecorder dialogs;
        QStringList opened;
        tab(*f).openFile = [&opened](const QString& path) { opened << path; };
        const Attempt attempt = download(*f, 0);

        QVERIFY(attempt.opened);
        QVERIFY(attempt.saved);
        const QString dp = QLocale().decimalPoint();
        QCOMPARE(attempt.bilgi, u"Bilgi: %100  İndirilen: 2"_qs + dp + u"50/2"_qs + dp + u"50 Mb"_qs);
        if (QLocale().language() == QLocale::Turkish)
            QCOMPARE(attempt.bilgi, u"Bilgi: %100  İndirilen: 2,50/2,50 Mb"_qs);
        QCOMPARE(attempt.progress, 2621440);
        QCOMPARE(attempt.progressMax, 2621440);
        QCOMPARE(attempt.sLabel1, u"Belge: Fiyat Listesi 2026.pdf\nMasaüstüne\nİndirildi"_qs);
        const QString path = QDir(m_desktop).filePath(u"Fiyat Listesi 2026.pdf"_qs);
        QCOMPARE(opened, QStringList{path});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), m_documents.at(0).bytes);
        QCOMPARE(dialogs.texts(), QStringList{u"Belge: 2026 Fiyat Listesi\nİndirmek İstiyor musunuz ?"_qs});
        QCOMPARE(dialogs.last().kind, TMsgDlgType::mtConfirmation);
        QCOMPARE(dialogs.last().defaultButton, TMsgDlgBtn::mbYes);
    }

    // A stream shorter than its announced size, and a document whose stored copy is gone (the server
    // answers size 0), save nothing, open nothing, and leave the window waiting for "Kapat".
    void failedDownloadsLeaveNoFile_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("shortStream");
        QTest::addColumn<QString>("bilgi");
        QTest::newRow("one byte short") << 0 << true << u"Belge İndirimede Hata"_qs;
        QTest::newRow("stored copy gone: size 0") << 1 << false << QString();
    }
    void failedDownloadsLeaveNoFile()
    {
        QFETCH(int, row);
        QFETCH(bool, shortStream);
        QFETCH(QString, bilgi);
        auto f = form();
        QVERIFY(showTab(*f));
        test::MessageDialogRecorder dialogs;
        QStringList opened;
        tab(*f).openFile = [&opened](const QString& path) { opened << path; };
        m_gui.server().faults().shortNextStream = shortStream;
        if (!shortStream)
            QVERIFY(QFile::remove(storedFile(m_documents.at(row))));
        const Attempt attempt = download(*f, row);
        QVERIFY(attempt.opened);
        QVERIFY(!attempt.saved);
        QCOMPARE(attempt.bilgi, bilgi);
        QVERIFY(attempt.kapatShown);
        QCOMPARE(opened, QStringList());
        QCOMPARE(filesUnder(m_root.filePath(u"ev"_qs)), QStringList());
        QCOMPARE(dialogs.count(), 1); // the question only
    }

    // "Hayır" to the question opens no window and writes nothing.
    void answeringNoOpensNoWindow()
    {
        auto f = form();
        QVERIFY(showTab(*f));
        test::MessageDialogRecorder dialogs;
        dialogs.answerNext(TMsgDlgBtn::mbNo);
        const Attempt attempt = download(*f, 0);
        QVERIFY(!attempt.opened);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(filesUnder(m_root.filePath(u"ev"_qs)), QStringList());
        QCOMPARE(m_gui.server().dispatcher().calls(u"BelgeIndir"_qs), 0);
    }

    // A name that climbs out of the folder and hides the file lands on the desktop, visible. The store
    // refuses such a name, so the case's server answers as a foreign or damaged one would.
    void serverNameClimbingOutLandsOnTheDesktop()
    {
        const QByteArray bytes = documentBytes(3000);
        m_gui.server().dispatcher().add(
            u"BelgeIndir"_qs, [bytes](appserver::CallContext&, const appserver::Args&, appserver::Reply& r) {
                r.out(u"size"_qs, wire::int64(bytes.size()));
                r.out(u"adi"_qs, wire::text(u"../../.bashrc"_qs));
                r.result(wire::stream(bytes));
            });
        auto f = form();
        QVERIFY(showTab(*f));
        test::MessageDialogRecorder dialogs;
        QStringList opened;
        tab(*f).openFile = [&opened](const QString& path) { opened << path; };
        const Attempt attempt = download(*f, 2);
        QVERIFY(attempt.saved);
        QCOMPARE(filesUnder(m_root.path()),
                 (QStringList{u"ayar/user-dirs.dirs"_qs, u"ev/Masaüstü/belge.bashrc"_qs}));
        QCOMPARE(opened, QStringList{QDir(m_desktop).filePath(u"belge.bashrc"_qs)});
        QFile saved(QDir(m_desktop).filePath(u"belge.bashrc"_qs));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }
};

QTEST_MAIN(TestDosyalar)
#include "tst_dosyalar.moc"
