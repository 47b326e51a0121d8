// The notices against the real server: the start-up steps of the news line, the advertisement count,
// the counted captions and the rates, the banner, the announcements tab and where its pictures lead,
// the opening advertisement window with its paging, and the news line's marquee.
#include "app/features/catalogue/stoklistesi.h"
#include "app/features/notices/acilisreklam.h"
#include "app/features/notices/duyurular.h"
#include "app/features/notices/kayanyazi.h"
#include "app/features/notices/notices.h"
#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/window/tform1.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "protocol/errors.h"
#include "protocol/mobilstokunit.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/testserver.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>

using namespace velun;

namespace {

// Written to the TUR column of acilis_ekranlari by setScreens, so announcements and advertisements
// share one table; each case replaces only the rows of the kind it sets up.
constexpr int kAnnouncement = 1;
constexpr int kAdvertisement = 2;

// One row that setScreens stores; its place in the list becomes SIRA, counted from 1.
struct Screen
{
    QString title;
    QString search;
    QByteArray picture; // null: none stored
};

// Encodes a single-coloured image as JPEG bytes in memory. The pixel size survives the round trip,
// so cases can later compare picture sizes such as 605×405 or 600×400.
QByteArray jpeg(const QColor& color, const QSize& size = {60, 40})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes straight into bytes and has to be open for writing before QImage::save can
    // write to it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A GIF of two frames, as the banner's store holds one.
QByteArray twoFrameGif()
{
    // 2×1 pixels, two frames (red, then blue), looping, 10/100 s per frame.
    static const unsigned char kGif[] = {
        'G',  'I',  'F',  '8',  '9', 'a',  2,    0,   1,    0,    0x80, 0,    0,    0xFF, 0x00, 0x00, 0x00,
        0x00, 0xFF, // palette: red, blue
        0x21, 0xFF, 0x0B, 'N',  'E', 'T',  'S',  'C', 'A',  'P',  'E',  '2',  '.',  '0',  3,    1,    0,
        0,    0,    0x21, 0xF9, 4,   0,    10,   0,   0,    0,    0x2C, 0,    0,    0,    0,    2,    0,
        1,    0,    0,    2,    2,   0x44, 0x0A, 0,   0x21, 0xF9, 4,    0,    10,   0,    0,    0,    0x2C,
        0,    0,    0,    0,    2,   0,    1,    0,   0,    2,    2,    0x4C, 0x0A, 0,    0x3B};
    // Copies the static table, so each call returns its own bytes. sizeof is taken of the array
    // itself, not of a pointer, so it covers every byte.
    return QByteArray(reinterpret_cast<const char*>(kGif), sizeof kGif);
}

// Finds a page's tab text by its widget rather than by its index, so cases can compare counted
// captions such as "12=Sepet" without knowing the tab order.
QString caption(TForm1& f, QWidget* tab)
{
    return f.sPageControl1->tabText(f.sPageControl1->indexOf(tab));
}

// The marquee is not a member of the window: it is found as the first KayanYazi under f.kayanyazi,
// searching recursively, and is null when there is none.
KayanYazi* marqueeOf(TForm1& f)
{
    return f.kayanyazi->findChild<KayanYazi*>();
}

// Hands every opening advertisement window that comes up while it lives to fn.
class AdvertisementWatcher : public test::ModalWindowSpy
{
public:
    // The first lambda picks out Tacilisreklam windows among the modal windows that appear. The
    // second casts again and passes the window to fn, which is moved into the capture so the
    // watcher owns it. Cases read count() to see how many windows came up.
    explicit AdvertisementWatcher(std::function<void(Tacilisreklam*)> fn)
        : ModalWindowSpy([](QWidget* w) { return qobject_cast<Tacilisreklam*>(w) != nullptr; },
                         [fn = std::move(fn)](QWidget* w) { fn(qobject_cast<Tacilisreklam*>(w)); })
    {
    }
};

} // namespace

// Each case builds its own main window through m_gui. Before the window loads anything, the case
// writes the server's data directly with SQL and sets one-shot faults on the server. It then
// checks the widgets and the dispatcher's call counts.
class TestNotices : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;

    // A dealer's main window at 1344×662, the same size startupWithTheDemoStore resizes to. The
    // unique_ptr closes the window when the case ends.
    std::unique_ptr<TForm1> form()
    {
        return m_gui.mainWindow(test::User::dealer(), {.size = QSize(1344, 662)});
    }

    // Runs one statement on the server's database. On failure it logs the SQL error and returns
    // false instead of failing the case itself, so callers wrap it in QVERIFY. affected is written
    // only when the statement succeeds.
    bool run(const QString& text, const QVariantList& binds = {}, int* affected = nullptr)
    {
        QSqlQuery q(m_gui.server().database().connection());
        q.prepare(text);
        // Values are bound positionally, in list order, to the ? placeholders.
        for (const QVariant& bind : binds)
            q.addBindValue(bind);
        if (!q.exec()) {
            qWarning("%s: %s", qPrintable(text), qPrintable(q.lastError().text()));
            return false;
        }
        // Used for UPDATE: counterRowGivesTheCountedCaptions uses it to check that exactly one
        // order line received its KALAN value.
        if (affected)
            *affected = q.numRowsAffected();
        return true;
    }
    // Deletes first, so an empty list leaves no rows of that kind. Rows then get SIRA 1, 2, … in
    // list order, and every one is AKTIF = 1. It stops at the first failing statement, and rows
    // already inserted stay.
    bool setScreens(int kind, const QList<Screen>& screens)
    {
        if (!run(u"DELETE FROM acilis_ekranlari WHERE TUR = ?"_qs, {kind}))
            return false;
        int order = 0;
        for (const Screen& s : screens) {
            // A null picture is bound as a typed null QByteArray, which stores SQL NULL. Any other
            // bytes are stored as they are, even when they are no picture, as in the "Bozuk" and
            // "not a JPEG" rows.
            const QVariant picture =
                s.picture.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(s.picture);
            if (!run(
                    u"INSERT INTO acilis_ekranlari(TUR, SIRA, BASLIK, ARAMA, RESIM, AKTIF) VALUES(?, ?, ?, ?, ?, 1)"_qs,
                    {kind, ++order, s.title, s.search, picture}))
                return false;
        }
        return true;
    }
    // A running count of how often the server dispatched a method. Cases read it before and after
    // an action and compare the difference.
    int calls(const QString& method) { return m_gui.server().dispatcher().calls(method); }

    // Runs one start-up step on a worker, as the start-up tasks do; true when it ended with an error.
    bool runStep(TForm1& f, const QString& name)
    {
        // An empty step means no step has that name. It counts as an error (true), so the caller's
        // QVERIFY(!runStep(...)) fails.
        const FeatureHost::StartupStep step = f.host()->startupStep(name);
        if (!step) {
            qWarning("no start-up step %s", qPrintable(name));
            return true;
        }
        // Gives the step what a start-up task gets: the host, a connection of its own cloned from
        // the window's, and a copy of the user's data. The worker therefore never uses the
        // window's connection.
        StartupTaskContext context;
        context.host = f.host();
        // clone hands over a unique_ptr; it is moved into a shared_ptr because the context is
        // copied into the task's lambda.
        context.connection = std::shared_ptr<ServerConnection>(f.bagc.clone().release());
        context.bilgi.Kopyala(f.sbilgi);
        // Shared between the worker and this thread; atomic because one thread writes it and the
        // other reads it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        const std::shared_ptr<TaskState> state = RunTask(nullptr, [context, step, done](TaskState&) mutable {
            // The flag is raised in a destructor, so the wait below also ends when step(context)
            // leaves by an exception.
            struct Done
            {
                std::atomic<bool>& flag;
                ~Done() { flag = true; }
            } mark{*done};
            step(context);
        });
        // Waits up to 20 s while processing events, so results the step posts to the GUI thread
        // arrive. A timeout only warns; the error flag is still returned.
        if (!QTest::qWaitFor([&] { return done->load(); }, 20000))
            qWarning("start-up step %s did not end", qPrintable(name));
        // A step can start further background tasks; they must be idle before the case reads
        // captions, labels or the marquee.
        if (!test::waitForIdleBackgroundTasks())
            qWarning("background tasks still run after the step %s", qPrintable(name));
        // Read as a bool: true when the task ended with an error.
        return state->error;
    }

    // Switching to the stock list first makes every call a real change of the current page, even
    // when the announcements tab was already shown. announcementsShownTwiceListEachOnce relies on
    // this to get two AcilisEkranlarVer calls. It then waits up to 20 s for the load to end.
    void showAnnouncements(TForm1& f)
    {
        TDuyuruSekmesi* tab = f.host()->feature<TDuyuruSekmesi>();
        f.sPageControl1->setCurrentWidget(f.sstoklistesi);
        f.sPageControl1->setCurrentWidget(f.sTabSheetduyuru);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->loading(), 20000);
    }

    // Shown modelessly with show() rather than exec, so the case keeps control and can drive and
    // read the window. The first load has ended before the window is returned.
    std::unique_ptr<Tacilisreklam> openAdvertisements(TForm1& f)
    {
        std::unique_ptr<Tacilisreklam> w = Tacilisreklam::Ac(&f, f.bagc, f.sbilgi);
        w->show();
        waitForLoad(*w);
        return w;
    }
    // The QTRY macro polls with event processing for up to 20 s and fails the running case on
    // timeout.
    static void waitForLoad(Tacilisreklam& w) { QTRY_VERIFY_WITH_TIMEOUT(!w.loading(), 20000); }

private slots:
    void initTestCase()
    {
        // The user's number settings are Turkish, whatever LANG the tests run under.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // Done once, before any case runs; cleanupTestCase undoes it with finishProgram.
        test::MainWindowFixture::prepareProgram();
    }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    // Qt calls init and cleanup around every case and around every data row of a data-driven case.
    void init() { m_gui.startCase(); }
    void cleanup() { m_gui.endCase(); }

    // --- start-up task B ----------------------------------------------------------------------------

    void counterRowGivesTheCountedCaptions()
    {
        // Worked numbers: 3 new stock items, 7 campaign items, 12 basket rows, 9 announcements and
        // one order line with 2.5 remaining must give "12=Sepet", "3=Yeni Stoklar",
        // "7=Kampanyalı", "9=Duyurular" and "2,5=Bakiyeler".
        test::MessageDialogRecorder dialogs;
        auto f = form();
        const int customer = f->sbilgi.CARINO();
        // Clears both flags on all stock, so only the rows set below are counted.
        QVERIFY(run(u"UPDATE stoklar SET YENI = 0, KAMPANYALI = 0"_qs));
        // The 3 lowest active STOKNO become new items; the statement below makes the 7 highest
        // active ones campaign items, setting KAMPFIYAT and TEDARIKDURUMU on them too.
        QVERIFY(run(u"UPDATE stoklar SET YENI = 1 WHERE STOKNO IN "
                    "(SELECT STOKNO FROM stoklar WHERE AKTIF = 1 ORDER BY STOKNO LIMIT 3)"_qs));
        QVERIFY(run(u"UPDATE stoklar SET KAMPANYALI = 1, KAMPFIYAT = 10, TEDARIKDURUMU = 1 WHERE STOKNO IN "
                    "(SELECT STOKNO FROM stoklar WHERE AKTIF = 1 ORDER BY STOKNO DESC LIMIT 7)"_qs));
        // Empties this customer's basket, then adds 12 rows; OFFSET i takes a different stock item
        // each time.
        QVERIFY(run(u"DELETE FROM sepet WHERE CARINO = ?"_qs, {customer}));
        for (int i = 0; i < 12; ++i)
            QVERIFY(run(u"INSERT INTO sepet(CARINO, STOKNO, MIKTAR, TARIH) "
                        "SELECT ?, STOKNO, 1, '2026-12-01' FROM stoklar ORDER BY STOKNO LIMIT 1 OFFSET ?"_qs,
                        {customer, i}));
        // Nine announcements without pictures; the announcements caption counts them.
        QList<Screen> nine;
        for (int i = 1; i <= 9; ++i)
            nine << Screen{QStringLiteral("Duyuru %1").arg(i), QStringLiteral("#YENİ#"), {}};
        QVERIFY(setScreens(kAnnouncement, nine));
        // Sets every order line of the customer to 0 remaining, then exactly one line to 2.5, so
        // the balance counter is 2.5. The Turkish locale shows it as "2,5".
        QVERIFY(run(
            u"UPDATE siparis_satirlari SET KALAN = 0 WHERE IDNO IN (SELECT IDNO FROM siparisler WHERE CARINO = ?)"_qs,
            {customer}));
        int affected = 0;
        QVERIFY(run(u"UPDATE siparis_satirlari SET KALAN = 2.5 WHERE SIRANO = (SELECT MIN(l.SIRANO) FROM "
                    "siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO WHERE o.CARINO = ?)"_qs,
                    {customer}, &affected));
        // Proves the customer has at least one order line; without one the balance caption could
        // not reach "2,5".
        QCOMPARE(affected, 1);

        QVERIFY(!runStep(*f, u"BalonYaz"_qs));
        QCOMPARE(caption(*f, f->ssepet), u"12=Sepet"_qs);
        QCOMPARE(caption(*f, f->syeniler), u"3=Yeni Stoklar"_qs);
        QCOMPARE(caption(*f, f->skampanyali), u"7=Kampanyalı"_qs);
        QCOMPARE(caption(*f, f->sTabbakiyeler), u"2,5=Bakiyeler"_qs); // the user's decimal separator
        QCOMPARE(caption(*f, f->sTabSheetduyuru), u"9=Duyurular"_qs); // the announcements it lists
        // The stock list tab carries no counter, so its caption stays bare.
        QCOMPARE(caption(*f, f->sstoklistesi), u"Stok Listesi"_qs);
        QCOMPARE(dialogs.count(), 0);
    }

    void numbersPeopleRead_data()
    {
        // Each row holds one value and its expected text under the Turkish locale and under the C
        // locale.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("turkish");
        QTest::addColumn<QString>("english");
        QTest::newRow("whole") << 12.0 << u"12"_qs << u"12"_qs;
        QTest::newRow("half") << 2.5 << u"2,5"_qs << u"2.5"_qs;
        // Neither locale groups thousands.
        QTest::newRow("no grouping") << 1234567.25 << u"1234567,25"_qs << u"1234567.25"_qs;
        // In double arithmetic 0.1 + 0.2 is slightly above 0.3, and the extra digits lie beyond
        // the 15 significant digits kept.
        QTest::newRow("binary noise cut at 15 digits") << 0.1 + 0.2 << u"0,3"_qs << u"0.3"_qs;
        QTest::newRow("negative") << -3.75 << u"-3,75"_qs << u"-3.75"_qs;
        QTest::newRow("zero") << 0.0 << u"0"_qs << u"0"_qs;
    }
    void numbersPeopleRead()
    {
        QFETCH(double, value);
        QFETCH(QString, turkish);
        QFETCH(QString, english);
        // The locale is passed explicitly, so the result does not depend on the default that
        // initTestCase sets.
        QCOMPARE(GeneralNumberText(value, QLocale(QLocale::Turkish, QLocale::Turkey)), turkish);
        QCOMPARE(GeneralNumberText(value, QLocale::c()), english);
    }

    void advertisementCountStep_data()
    {
        QTest::addColumn<int>("advertisements");
        QTest::addColumn<bool>("serverError");
        QTest::addColumn<QString>("expected");
        // Even with no advertisements the caption carries a count, "0=Duyurular"; only a server
        // error leaves it bare.
        QTest::newRow("none") << 0 << false << u"0=Duyurular"_qs;
        QTest::newRow("three") << 3 << false << u"3=Duyurular"_qs;
        QTest::newRow("server error: quietly none") << 3 << true << u"Duyurular"_qs;
    }
    void advertisementCountStep()
    {
        QFETCH(int, advertisements);
        QFETCH(bool, serverError);
        QFETCH(QString, expected);
        test::MessageDialogRecorder dialogs;
        auto f = form();
        QList<Screen> ads;
        for (int i = 0; i < advertisements; ++i)
            ads << Screen{QStringLiteral("Reklam %1").arg(i + 1), QStringLiteral("#KAMPANYA#"),
                          jpeg(Qt::red)};
        QVERIFY(setScreens(kAdvertisement, ads));
        // 7 matches none of the rows' counts, so a value the step failed to reset would show up in
        // the comparison below.
        f->_acilisadet = 7; // the step starts from 0
        // Only the next server call fails; the flag does not carry over to later calls.
        m_gui.server().faults().errorNextCall = serverError;
        QVERIFY2(!runStep(*f, u"AcilisReklamAdetAl"_qs), "the step ends quietly, whatever happens");
        // Trace of the error row: 3 stored advertisements, but the count is 0 and the caption
        // loses its prefix. Compare "0=Duyurular" when there are simply none.
        QCOMPARE(f->_acilisadet, serverError ? 0 : advertisements);
        QCOMPARE(caption(*f, f->sTabSheetduyuru), expected);
        QCOMPARE(dialogs.count(), 0);
    }

    // Which failure of a step ends start-up task B, and which the step swallows.
    void serverErrorOfAStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("endsTheTask");
        QTest::newRow("news line") << u"KayanYaziAl"_qs << true;
        QTest::newRow("advertisement count") << u"AcilisReklamAdetAl"_qs << false;
        QTest::newRow("tab counters") << u"BalonYaz"_qs << true;
        QTest::newRow("rates") << u"KurlariYaz"_qs << true;
        QTest::newRow("banner") << u"BannerREsimAl"_qs << false;
    }
    void serverErrorOfAStep()
    {
        QFETCH(QString, step);
        QFETCH(bool, endsTheTask);
        test::MessageDialogRecorder dialogs;
        auto f = form();
        // The step's first server call fails. The rows show which steps return the error and which
        // swallow it.
        m_gui.server().faults().errorNextCall = true;
        QCOMPARE(runStep(*f, step), endsTheTask);
        QCOMPARE(dialogs.count(), 0); // the task's completion reports it, not the step
        // Whatever the step, a failure changes nothing visible: the marquee has no items, the
        // rates label stays hidden and the banner has no movie.
        QVERIFY(marqueeOf(*f)->items().isEmpty());
        QVERIFY(f->kurlabel->isHidden());
        QVERIFY(!f->RxGIFAnimator1->movie());
    }

    void startupWithoutAdvertisementsNeverOpensTheWindow()
    {
        // Both kinds are emptied, so the announcements caption counts nothing.
        QVERIFY(setScreens(kAdvertisement, {}));
        QVERIFY(setScreens(kAnnouncement, {}));
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        // Should the window come after all, it is closed, so that the case fails instead of waiting.
        AdvertisementWatcher watcher([](Tacilisreklam* w) { w->done(Tacilisreklam::kKapat); });
        // Runs the whole start-up for the test machine, with "DEMO" and "1234" passed as they are.
        std::unique_ptr<TForm1> f = m_gui.startedWindow(test::kTestMachine, u"DEMO"_qs, u"1234"_qs);
        // The program was not told to end; start-up carried on.
        QVERIFY(!ends.ended());
        QCOMPARE(watcher.count(), 0);
        QCOMPARE(f->_acilisadet, 0);
        // With a count of 0, no advertisement is ever fetched.
        QCOMPARE(calls(u"AcilisREklamVer"_qs), 0);
        QCOMPARE(caption(*f, f->sTabSheetduyuru), u"0=Duyurular"_qs);
        QVERIFY2(dialogs.count() == 0, qPrintable(dialogs.texts().join(u'|')));
    }

    void startupOpensTheAdvertisementsAndTheClickLeadsOn()
    {
        // Two advertisements, the first with the campaign key. The watcher waits for the load,
        // records the title and position, and clicks the picture.
        QVERIFY(setScreens(kAdvertisement, {{u"Kampanya"_qs, u"#KAMPANYA#"_qs, jpeg(Qt::red)},
                                            {u"Yeni"_qs, u"#YENİ#"_qs, jpeg(Qt::green)}}));
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        QString shown;
        AdvertisementWatcher watcher([&shown](Tacilisreklam* w) {
            QTRY_VERIFY_WITH_TIMEOUT(!w->loading(), 20000);
            shown = w->Label1->text() + u'|' + w->Label2->text();
            QTest::mouseClick(w->cxImage1, Qt::LeftButton);
        });
        std::unique_ptr<TForm1> f = m_gui.startedWindow(test::kTestMachine, u"DEMO"_qs, u"1234"_qs);
        QCOMPARE(watcher.count(), 1);
        // The first advertisement is shown at position 1 of 2.
        QCOMPARE(shown, u"Kampanya|1 / 2"_qs);
        QCOMPARE(f->_acilisadet, 2);
        // Clicking the picture of a "#KAMPANYA#" advertisement leads, once the window closes, to
        // the campaign tab.
        QCOMPARE(f->sPageControl1->currentWidget(), f->skampanyali);
        QVERIFY2(dialogs.count() == 0, qPrintable(dialogs.texts().join(u'|')));
    }

    // The start-up against the demo store as it ships: the advertisements page and close, then the
    // banner plays, the news line moves, the rates and the counted captions show.
    void startupWithTheDemoStore()
    {
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        QStringList positions;
        // The watcher reads the position, pages on with the Right key, reads it again, then closes
        // with "Kapat".
        AdvertisementWatcher watcher([&positions](Tacilisreklam* w) {
            QTRY_VERIFY_WITH_TIMEOUT(!w->loading(), 20000);
            positions << w->Label2->text();
            QVERIFY(!w->cxImage1->picture().isNull());
            test::saveScreenshot(w, u"acilisreklam_demo"_qs);
            QTest::keyClick(w, Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(!w->loading(), 20000);
            positions << w->Label2->text();
            QVERIFY(!w->cxImage1->picture().isNull());
            QTest::mouseClick(w->Button1xxx, Qt::LeftButton);
        });
        std::unique_ptr<TForm1> f = m_gui.startedWindow(test::kTestMachine, u"DEMO"_qs, u"1234"_qs);
        // The same size form() uses. The window is shown because the marquee only scrolls while
        // visible, as marqueeScrollsFromCache checks.
        f->resize(1344, 662);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QCOMPARE(watcher.count(), 1);
        // At least two advertisements are needed for the Right key to reach "2 / n".
        QVERIFY(f->_acilisadet > 1);
        const QString total = QString::number(f->_acilisadet);
        QCOMPARE(positions, (QStringList{u"1 / "_qs + total, u"2 / "_qs + total}));
        QVERIFY(f->sPageControl1->currentWidget() == f->sstoklistesi); // "Kapat" leads nowhere
        QVERIFY2(dialogs.count() == 0, qPrintable(dialogs.texts().join(u'|')));

        QTRY_VERIFY_WITH_TIMEOUT(f->RxGIFAnimator1->movie(), 20000); // task A runs beside task B
        QCOMPARE(f->RxGIFAnimator1->movie()->state(), QMovie::Running);
        QVERIFY(f->RxGIFAnimator1->movie()->frameCount() > 1);
        QVERIFY(f->kurlabel->isVisible());
        QVERIFY(f->kurlabel->text().startsWith(u"$: "_qs));
        // The dollar part comes first, then six blanks and the euro part, as in the ratesLabel
        // rows.
        QVERIFY(f->kurlabel->text().contains(u"      €: "_qs));
        QVERIFY(marqueeOf(*f)->scrolling());
        QCOMPARE(marqueeOf(*f)->items().size(), 1);
        // A counted caption is a number, optionally with a comma and decimals, then "=", then the
        // tab's name.
        const QRegularExpression counted(
            u"^[0-9]+(,[0-9]+)?=(Sepet|Yeni Stoklar|Kampanyalı|Duyurular|Bakiyeler)$"_qs);
        for (QWidget* tab : {f->ssepet, f->syeniler, f->skampanyali, f->sTabSheetduyuru, f->sTabbakiyeler})
            QVERIFY2(counted.match(caption(*f, tab)).hasMatch(), qPrintable(caption(*f, tab)));
        QTest::qWait(300); // the banner and the news line move on a little
        test::saveScreenshot(f.get(), u"anapencere_demo"_qs);
    }

    void ratesLabel_data()
    {
        QTest::addColumn<QVariantList>("rates"); // USD, EUR; an invalid one is not stored
        QTest::addColumn<QString>("text");
        // No trailing zeros are added or cut: 35.125 becomes "35,125" and 33.0 becomes "33".
        QTest::newRow("both") << QVariantList{32.5, 35.125} << u"$: 32,5      €: 35,125"_qs;
        QTest::newRow("whole") << QVariantList{33.0, 36.0} << u"$: 33      €: 36"_qs;
        // If either rate is missing, the label keeps its initial state, hidden with empty text.
        QTest::newRow("no euro: unchanged") << QVariantList{32.5, QVariant()} << QString();
        QTest::newRow("none: unchanged") << QVariantList{QVariant(), QVariant()} << QString();
    }
    void ratesLabel()
    {
        QFETCH(QVariantList, rates);
        QFETCH(QString, text);
        auto f = form();
        // Cleared so that only the rows inserted below exist.
        QVERIFY(run(u"DELETE FROM kurlar"_qs));
        const QStringList currencies{u"USD"_qs, u"EUR"_qs};
        // An invalid QVariant stores no row, so that currency is missing.
        for (int i = 0; i < 2; ++i)
            if (rates[i].isValid())
                QVERIFY(run(u"INSERT INTO kurlar(KUR, DEGER, TARIH) VALUES(?, ?, '2026-12-13')"_qs,
                            {currencies[i], rates[i]}));
        QVERIFY(!runStep(*f, u"KurlariYaz"_qs));
        // The label is visible exactly when text is expected.
        QCOMPARE(f->kurlabel->isVisible(), !text.isEmpty());
        QCOMPARE(f->kurlabel->text(), text);
    }

    void newsLine_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("items");
        // Blanks at both ends and inline markup are kept as one item.
        QTest::newRow("simple HTML") << u"  <b>Kış kampanyası</b> başladı  "_qs << 1;
        // Markup the line cannot draw still gives one item; markupTheLineCannotDrawShowsItsText
        // shows it drawn as its text.
        QTest::newRow("markup the line cannot draw") << u"<table><tr><td>Yeni</td></tr></table>"_qs << 1;
        // A text of blanks only gives no item.
        QTest::newRow("blanks only") << u"    "_qs << 0;
    }
    void newsLine()
    {
        QFETCH(QString, stored);
        QFETCH(int, items);
        test::MessageDialogRecorder dialogs;
        auto f = form();
        QVERIFY(run(u"DELETE FROM kayan_yazilar"_qs));
        // A single active row, SIRA 1.
        QVERIFY(run(u"INSERT INTO kayan_yazilar(METIN, SIRA, AKTIF) VALUES(?, 1, 1)"_qs, {stored}));
        QVERIFY(!runStep(*f, u"KayanYaziAl"_qs));
        KayanYazi* line = marqueeOf(*f);
        QCOMPARE(line->items().size(), items);
        QVERIFY(line->active()); // started again, also without items
        // The marquee scrolls only when it has items.
        QCOMPARE(line->scrolling(), items > 0);
        if (items) {
            QCOMPARE(line->items().first().text, stored); // as received, blanks kept
            QCOMPARE(line->items().first().style, MarqueeStyle::Html);
            QCOMPARE(line->font().family(), u"Arial"_qs);
            QCOMPARE(line->font().pixelSize(), 24);
            QVERIFY2(!line->font().bold(), "the text is plain where the markup does not make it bold");
            QVERIFY(line->contentWidth() > 0);
            // The timer is stopped and the line is stepped by hand, one unit of scrolled() per
            // step, so the screenshot shows the same position on every run.
            line->Stop();
            for (int i = 0; i < line->width() - 20; ++i) // the text comes in from the right edge
                line->step();
            // The file name is built from the data tag with blanks turned into underscores, e.g.
            // "kayanyazi_simple_HTML".
            test::saveScreenshot(f->kayanyaziPanel,
                                 u"kayanyazi_"_qs +
                                     QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        }
        QCOMPARE(dialogs.count(), 0);
    }

    // --- banner (start-up task A) ------------------------------------------------------------------

    void banner_data()
    {
        QTest::addColumn<QByteArray>("stored"); // null: no banner
        // True makes the server send fewer bytes than it announced, for the next stream only.
        QTest::addColumn<bool>("shortStream");
        QTest::addColumn<bool>("plays");
        // Only the complete two-frame GIF plays. The short stream, a JPEG, a truncated header and
        // no banner all leave neither a movie nor a still picture.
        QTest::newRow("animated GIF") << twoFrameGif() << false << true;
        QTest::newRow("stream shorter than announced") << twoFrameGif() << true << false;
        QTest::newRow("not a GIF") << jpeg(Qt::blue) << false << false;
        QTest::newRow("not a picture") << QByteArray("GIF89a but no more") << false << false;
        QTest::newRow("no banner") << QByteArray() << false << false;
    }
    void banner()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, shortStream);
        QFETCH(bool, plays);
        test::MessageDialogRecorder dialogs;
        auto f = form();
        // Cleared; a row is inserted only when the data row has bytes.
        QVERIFY(run(u"DELETE FROM bannerlar"_qs));
        if (!stored.isNull())
            QVERIFY(run(u"INSERT INTO bannerlar(RESIM, SIRA, AKTIF) VALUES(?, 1, 1)"_qs, {stored}));
        m_gui.server().faults().shortNextStream = shortStream;
        // The step ends without error for every row, bad data included, which fits the banner row
        // of serverErrorOfAStep.
        QVERIFY(!runStep(*f, u"BannerREsimAl"_qs));
        QCOMPARE(dialogs.count(), 0);
        QMovie* movie = f->RxGIFAnimator1->movie();
        if (!plays) {
            QVERIFY(!movie);
            QVERIFY(f->RxGIFAnimator1->pixmap().isNull());
            return;
        }
        QVERIFY(movie);
        QCOMPARE(movie->state(), QMovie::Running);
        QCOMPARE(movie->frameCount(), 2);
        // Records the current frame, then waits up to 5 s for a different one; a movie that was
        // only started but never advanced would fail here.
        const int first = movie->currentFrameNumber();
        QTRY_VERIFY_WITH_TIMEOUT(movie->currentFrameNumber() != first, 5000); // it really animates
    }

    // A banner first played in a narrow window, then shown in a wide one, shows every frame at its
    // full size as the GIF has it: no frame stays as it was drawn for the narrow area.
    void bannerFramesSharpAfterWidening()
    {
        // Reads the active banner with the lowest SIRA straight from the store and decodes its
        // frames as the reference. Converting to RGB32 keeps format differences out of the
        // comparison.
        QSqlQuery q(m_gui.server().database().connection());
        QVERIFY(q.exec(u"SELECT RESIM FROM bannerlar WHERE AKTIF = 1 ORDER BY SIRA"_qs) && q.next());
        const QByteArray gif = q.value(0).toByteArray();
        QList<QImage> frames;
        QBuffer source;
        source.setData(gif);
        QImageReader reader(&source, "gif");
        while (reader.canRead())
            frames << reader.read().convertToFormat(QImage::Format_RGB32);
        // At least two frames are needed for the frame-by-frame check to mean anything.
        QVERIFY(frames.size() > 1);

        // At 820 px the banner area is narrower than the GIF, so the movie is scaled down.
        auto f = m_gui.mainWindow(test::User::dealer(), {.size = QSize(820, 600)});
        QVERIFY(!runStep(*f, u"BannerREsimAl"_qs));
        QMovie* movie = f->RxGIFAnimator1->movie();
        QVERIFY(movie);
        QVERIFY(movie->scaledSize().width() < frames.first().width()); // narrow: the banner is shrunk
        movie->setPaused(true); // the frames are stepped through here, not by the clock
        // Each frame is first drawn at the narrow size; this is the state that must not leak into
        // the wide window.
        for (int i = 0; i < frames.size(); ++i)
            QVERIFY(movie->jumpToFrame(i));

        f->resize(1344, 662);
        // Polls until the movie is scaled to the GIF's own frame size again.
        QTRY_VERIFY(f->RxGIFAnimator1->movie()->scaledSize() == frames.first().size());
        // Read again, because after the resize the animator may hold a different QMovie.
        movie = f->RxGIFAnimator1->movie();
        movie->setPaused(true);
        for (int i = 0; i < frames.size(); ++i) {
            QVERIFY(movie->jumpToFrame(i));
            // Each frame must equal the decoded reference, pixel for pixel.
            QCOMPARE(movie->currentImage().convertToFormat(QImage::Format_RGB32), frames.at(i));
        }
    }

    // --- announcements tab ---------------------------------------------------------------------------

    void announcementsShownTwiceListEachOnce()
    {
        test::MessageDialogRecorder dialogs;
        // Four rows: a large 605×405 picture, an ordinary one, no picture and bytes that are no
        // picture.
        QVERIFY(setScreens(kAnnouncement, {{u"Kış"_qs, u"#KAMPANYA#"_qs, jpeg(Qt::red, {605, 405})},
                                           {u"Yeni gelenler"_qs, u"#YENİ#"_qs, jpeg(Qt::green)},
                                           {u"Resimsiz"_qs, u"FREN"_qs, {}},
                                           {u"Bozuk"_qs, u"BALATA"_qs, QByteArray("no picture here")}}));
        auto f = form();
        TDuyuruSekmesi* tab = f->host()->feature<TDuyuruSekmesi>();
        const int before = calls(u"AcilisEkranlarVer"_qs);
        showAnnouncements(*f);
        showAnnouncements(*f);
        // Each showing reloads the list: two showings, two calls.
        QCOMPARE(calls(u"AcilisEkranlarVer"_qs), before + 2);
        DuyuruGrid* grid = tab->cxGridduyuru;
        // The second load replaces the rows instead of appending, so 4 rows remain, not 8.
        QCOMPARE(grid->rowCount(), 4);
        QStringList keys, titles;
        for (int r = 0; r < grid->rowCount(); ++r) {
            // Rows come in SIRA order, the order setScreens stored them in.
            keys << grid->arama(r);
            titles << grid->baslik(r);
        }
        QCOMPARE(keys, (QStringList{u"#KAMPANYA#"_qs, u"#YENİ#"_qs, u"FREN"_qs, u"BALATA"_qs}));
        QCOMPARE(titles, (QStringList{u"Kış"_qs, u"Yeni gelenler"_qs, u"Resimsiz"_qs, u"Bozuk"_qs}));
        // The picture keeps its own size; the row height and column width below follow it.
        QCOMPARE(grid->resim(0).size(), QSize(605, 405));
        QVERIFY(!grid->resim(1).isNull());
        QVERIFY(grid->resim(2).isNull()); // no picture text: an empty cell
        QVERIFY(grid->resim(3).isNull()); // bytes that are no picture: an empty cell too
        // The view as laid out.
        QCOMPARE(grid->rowHeight(0), 405);
        QCOMPARE(grid->columnWidth(DuyuruGrid::kDuyuru), 605);
        QVERIFY(grid->isColumnHidden(DuyuruGrid::kBaslik));
        QVERIFY(grid->isColumnHidden(DuyuruGrid::kArama));
        QVERIFY(grid->horizontalHeader()->isHidden());
        QVERIFY(grid->isEnabled());
        QVERIFY(f->gifduyuru->isHidden());
        QCOMPARE(dialogs.count(), 0);
        test::saveScreenshot(f.get(), u"duyurular"_qs);
    }

    void announcementsWhenTheLoadFails_data()
    {
        QTest::addColumn<bool>("deadServer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("messages");
        QTest::newRow("no connection: rows kept, the message") << true << 2 << 1;
        QTest::newRow("no list (null record): empty, no message") << false << 0 << 0;
    }
    void announcementsWhenTheLoadFails()
    {
        QFETCH(bool, deadServer);
        QFETCH(int, rows);
        QFETCH(int, messages);
        // Two rows without pictures; the first showing lists both.
        QVERIFY(setScreens(kAnnouncement, {{u"A"_qs, u"FREN"_qs, {}}, {u"B"_qs, u"BALATA"_qs, {}}}));
        test::MessageDialogRecorder dialogs;
        auto f = form();
        showAnnouncements(*f);
        DuyuruGrid* grid = f->host()->feature<TDuyuruSekmesi>()->cxGridduyuru;
        QCOMPARE(grid->rowCount(), 2);
        // Pointing the window's connection at a dead port makes the next load fail to connect.
        // That keeps the rows and shows one message. A null record instead empties the grid
        // without a message.
        if (deadServer)
            f->bagc.Params.setValue(connparam::Port, QString::number(test::deadPort()));
        else
            m_gui.server().faults().nullNextRecord = true;
        showAnnouncements(*f);
        QCOMPARE(grid->rowCount(), rows);
        QCOMPARE(dialogs.count(), messages);
        if (messages)
            QCOMPARE(dialogs.last().text, u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs);
        // In both failures the grid ends enabled, with updates on and gifduyuru hidden.
        QVERIFY(grid->isEnabled());
        QVERIFY(grid->updatesEnabled());
        QVERIFY(f->gifduyuru->isHidden());
    }

    // A double click on an announcement opens by its search key, exactly as stored.
    void openBySearchKey_data()
    {
        // Only the exact keys "#KAMPANYA#" and "#YENİ#" open their tabs. Any other text, even such
        // a key with a blank before or after, runs a stock search with the text unchanged. A key
        // of blanks only does nothing, and the announcements tab stays current.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tab");    // the tab shown afterwards
        QTest::addColumn<QString>("search"); // the search box's text after a stock search; empty: none
        QTest::newRow("campaign") << u"#KAMPANYA#"_qs << u"skampanyali"_qs << QString();
        QTest::newRow("new items") << u"#YENİ#"_qs << u"syeniler"_qs << QString();
        QTest::newRow("stock search") << u"FREN BALATA"_qs << u"sstoklistesi"_qs << u"FREN BALATA"_qs;
        QTest::newRow("a blank before #YENİ# is a search")
            << u" #YENİ#"_qs << u"sstoklistesi"_qs << u" #YENİ#"_qs;
        QTest::newRow("a blank after #KAMPANYA# is a search")
            << u"#KAMPANYA# "_qs << u"sstoklistesi"_qs << u"#KAMPANYA# "_qs;
        QTest::newRow("blank key: nothing") << u"   "_qs << u"sTabSheetduyuru"_qs << QString();
    }
    void openBySearchKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, tab);
        QFETCH(QString, search);
        // A single announcement carrying the row's key.
        QVERIFY(setScreens(kAnnouncement, {{u"Duyuru"_qs, key, jpeg(Qt::yellow)}}));
        test::MessageDialogRecorder dialogs;
        auto f = form();
        showAnnouncements(*f);
        const int searches = calls(u"VelunStokAra"_qs);
        DuyuruGrid* grid = f->host()->feature<TDuyuruSekmesi>()->cxGridduyuru;
        QCOMPARE(grid->rowCount(), 1);
        // A click first makes the cell current; the double click at the same point then opens by
        // the key.
        grid->setCurrentCell(0, DuyuruGrid::kDuyuru);
        const QRect cell = grid->visualRect(grid->model()->index(0, DuyuruGrid::kDuyuru));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // page(tab) finds the page widget by the name given in the data row.
        QCOMPARE(f->sPageControl1->currentWidget(), f->host()->page(tab));
        // When no search runs, searching() is already false; then background tasks must be idle
        // before the counts are read.
        QTRY_VERIFY_WITH_TIMEOUT(!f->host()->feature<TStokListesi>()->searching(), 20000);
        QVERIFY(test::waitForIdleBackgroundTasks());
        // Exactly one VelunStokAra call when a search is expected, none otherwise.
        QCOMPARE(calls(u"VelunStokAra"_qs), searches + (search.isEmpty() ? 0 : 1));
        // The search box receives the key unchanged, blanks included, and stays empty when no
        // search ran.
        QCOMPARE(f->araedit->text(), search);
        QCOMPARE(dialogs.count(), 0);
    }

    void decodingTheList()
    {
        // Built in memory; no server is involved.
        TAcilisEkranlar list;
        TAcilisEkran good;
        good.setResim(EncodePictureText(jpeg(Qt::red)));
        good.setArama(u"X"_qs);
        list.items().push_back(good);
        // One good item decodes to one announcement that has a picture.
        QCOMPARE(DecodeAnnouncements(list).size(), std::size_t(1));
        QVERIFY(!DecodeAnnouncements(list).front().resim.isNull());
        TAcilisEkran bad;
        bad.setResim(u"FFZZ"_qs); // not hexadecimal
        list.items().push_back(bad);
        // A single bad item makes the whole decode throw ProtocolError, even though the first item
        // is good; no partial list is returned.
        QVERIFY_THROWS_EXCEPTION(ProtocolError, DecodeAnnouncements(list));
    }

    // --- opening advertisement window -----------------------------------------------------------------

    void advertisementWindowLayout()
    {
        // A single advertisement with a 600×400 picture.
        QVERIFY(setScreens(kAdvertisement,
                           {{u"Kış kampanyası"_qs, u"#KAMPANYA#"_qs, jpeg(Qt::red, {600, 400})}}));
        auto f = form();
        auto w = openAdvertisements(*f);
        // For this 600×400 picture the window is 606×480.
        QCOMPARE(w->size(), QSize(606, 480));
        QCOMPARE(w->font().pixelSize(), 11);
        QCOMPARE(w->Label1->text(), u"Kış kampanyası"_qs);
        QCOMPARE(w->Label2->text(), u"1 / 1"_qs);
        QCOMPARE(w->cxImage1->picture().size(), QSize(600, 400));
        // The pointing hand marks the picture as clickable; closingAndOpening checks what the
        // click does.
        QCOMPARE(w->cxImage1->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(w->Panel1xx->height(), 41);
        QCOMPARE(w->Button1->size(), QSize(49, 35));
        QCOMPARE(w->Button2->size(), QSize(49, 35));
        // Button1 shows only its icon: either it has no text or its style is icon-only.
        QVERIFY(w->Button1->text().isEmpty() || w->Button1->toolButtonStyle() == Qt::ToolButtonIconOnly);
        QVERIFY(!w->Button1->icon().isNull());
        QCOMPARE(w->Button1xxx->text(), u"Kapat"_qs);
        QCOMPARE(w->Button1xxx->size(), QSize(131, 35));
        for (QWidget* button : {static_cast<QWidget*>(w->Button1), static_cast<QWidget*>(w->Button2),
                                static_cast<QWidget*>(w->Button1xxx)})
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(w->gifstokara->isHidden());
        QVERIFY(w->Button1->isEnabled());
        // arama holds the key of the advertisement currently shown.
        QCOMPARE(w->arama, u"#KAMPANYA#"_qs);
        test::saveScreenshot(w.get(), u"acilisreklam"_qs);
    }

    void paging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("moves");  // < previous, > next; b: by the buttons, k: by the arrow keys
        QTest::addColumn<QString>("titles"); // the title after each move
        QTest::addColumn<QString>("positions");
        QTest::newRow("buttons through three")
            << 3 << u"b< b> b> b> b<"_qs << u"A1 A2 A3 A3 A2"_qs << u"1/3 2/3 3/3 3/3 2/3"_qs;
        QTest::newRow("keys through three")
            << 3 << u"k< k> k> k> k<"_qs << u"A1 A2 A3 A3 A2"_qs << u"1/3 2/3 3/3 3/3 2/3"_qs;
        // With one advertisement, no move in either direction changes anything.
        QTest::newRow("one advertisement")
            << 1 << u"b< b> k< k>"_qs << u"A1 A1 A1 A1"_qs << u"1/1 1/1 1/1 1/1"_qs;
    }
    void paging()
    {
        QFETCH(int, count);
        QFETCH(QString, moves);
        QFETCH(QString, titles);
        QFETCH(QString, positions);
        QList<Screen> ads;
        for (int i = 1; i <= count; ++i)
            ads << Screen{QStringLiteral("A%1").arg(i), QStringLiteral("K%1").arg(i),
                          jpeg(QColor(40 * i, 0, 0))};
        QVERIFY(setScreens(kAdvertisement, ads));
        test::MessageDialogRecorder dialogs;
        auto f = form();
        auto w = openAdvertisements(*f);
        // One expected title and position per move.
        const QStringList expectedTitles = titles.split(u' ');
        const QStringList expectedPositions = positions.split(u' ');
        const QStringList steps = moves.split(u' ');
        for (int i = 0; i < steps.size(); ++i) {
            const int loadsBefore = calls(u"AcilisREklamVer"_qs);
            const QString wanted = expectedTitles[i];
            // A load is expected only when the title changes; a move at either end must not call
            // the server.
            const bool loads = wanted != w->Label1->text();
            // The first character picks buttons or keys, the second the direction.
            const bool next = steps[i][1] == u'>';
            if (steps[i][0] == u'b')
                QTest::mouseClick(next ? w->Button2 : w->Button1, Qt::LeftButton);
            else
                QTest::keyClick(w.get(), next ? Qt::Key_Right : Qt::Key_Left);
            QVERIFY2(w->isVisible(), "the arrow keys never close the window");
            waitForLoad(*w);
            QCOMPARE(w->Label1->text(), wanted);
            // Positions are written compactly in the data: "1/3" becomes "1 / 3" as the label
            // shows it.
            QCOMPARE(w->Label2->text(), QString(expectedPositions[i]).replace(u"/"_qs, u" / "_qs));
            // E.g. "A2" gives "K2".
            QCOMPARE(w->arama, u"K"_qs + wanted.mid(1));
            QCOMPARE(calls(u"AcilisREklamVer"_qs), loadsBefore + (loads ? 1 : 0)); // at the ends: no load
        }
        QCOMPARE(dialogs.count(), 0);
    }

    // The dot of a capital İ rises into the title's top margin; the next title must not leave it behind
    // on the screen (the window's backing store, not a fresh rendering of the label).
    void aNewTitleLeavesNothingOfTheOldOne()
    {
        // The first title is twenty capital İ, the second is "aaaa", so only the old dots could
        // leave marks in the top strip.
        QVERIFY(setScreens(kAdvertisement, {{u"İİİİİİİİİİİİİİİİİİİİ"_qs, u"K1"_qs, jpeg(Qt::red)},
                                            {u"aaaa"_qs, u"K2"_qs, jpeg(Qt::green)}}));
        auto f = form();
        auto w = openAdvertisements(*f);
        // The window must be exposed so that the grab reads what is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        waitForLoad(*w);
        QCOMPARE(w->Label1->text(), u"aaaa"_qs);
        // Lets the pending repaint happen before the grab.
        QCoreApplication::processEvents();
        // Grabbing the window reads its backing store, not a fresh rendering of the label.
        const QImage shown = w->screen()->grabWindow(w->winId()).toImage();
        // The top 10 px of Label1, in window coordinates.
        const QRect top(w->Label1->mapTo(w.get(), QPoint(0, 0)), QSize(w->Label1->width(), 10));
        // The strip's top-left pixel is the background; any pixel of another colour counts as a
        // mark.
        const QRgb background = shown.pixel(top.topLeft());
        int marks = 0;
        for (int y = top.top(); y <= top.bottom(); ++y)
            for (int x = top.left(); x <= top.right(); ++x)
                marks += shown.pixel(x, y) != background ? 1 : 0;
        QCOMPARE(marks, 0);
    }

    void pagingDuringALoadIsIgnored()
    {
        // Three advertisements, so that the Right key has somewhere to go while a load runs.
        QVERIFY(setScreens(kAdvertisement, {{u"A1"_qs, u"K1"_qs, jpeg(Qt::red)},
                                            {u"A2"_qs, u"K2"_qs, jpeg(Qt::green)},
                                            {u"A3"_qs, u"K3"_qs, jpeg(Qt::blue)}}));
        auto f = form();
        auto w = openAdvertisements(*f);
        // Delays every reply by 300 ms, so the load is still running when checked.
        m_gui.server().faults().delayReplyMs = 300;
        const int loadsBefore = calls(u"AcilisREklamVer"_qs);
        QTest::keyClick(w.get(), Qt::Key_Right);
        // During the load the window reports loading, Button2 is disabled, gifstokara shows, and
        // the position label already reads "2 / 3".
        QVERIFY(w->loading());
        QVERIFY(!w->Button2->isEnabled());
        QVERIFY(!w->gifstokara->isHidden());
        QCOMPARE(w->Label2->text(), u"2 / 3"_qs); // at once
        QTest::keyClick(w.get(), Qt::Key_Right);  // ignored while loading
        // Calling the slot directly bypasses the disabled button, so the window itself must ignore
        // the move: one load only and sirasi 2.
        w->Button2Click();
        QVERIFY(w->isVisible());
        waitForLoad(*w);
        // Reset so later server calls in this case reply at once.
        m_gui.server().faults().delayReplyMs = 0;
        // sirasi counts from 1, matching "2 / 3".
        QCOMPARE(w->sirasi, 2);
        QCOMPARE(w->Label1->text(), u"A2"_qs);
        QCOMPARE(calls(u"AcilisREklamVer"_qs), loadsBefore + 1);
        QVERIFY(w->Button2->isEnabled());
        QVERIFY(w->gifstokara->isHidden());
    }

    void anyOtherKeyCloses_data()
    {
        // Kept as an int in the data and cast back to Qt::Key when sent.
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("escape") << int(Qt::Key_Escape);
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("a letter") << int(Qt::Key_A);
        QTest::newRow("up") << int(Qt::Key_Up);
    }
    void anyOtherKeyCloses()
    {
        QFETCH(int, key);
        QVERIFY(setScreens(kAdvertisement, {{u"A1"_qs, u"#KAMPANYA#"_qs, jpeg(Qt::red)}}));
        auto f = form();
        auto w = openAdvertisements(*f);
        // Any key other than Left and Right closes the window with kKapat, Enter included, even
        // though the advertisement has a key.
        QTest::keyClick(w.get(), Qt::Key(key));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(Tacilisreklam::kKapat));
    }

    void closingAndOpening_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byPicture"); // else "Kapat"
        QTest::addColumn<int>("result");
        // Only a picture click on an advertisement whose key is not blank gives kAc; a blank or
        // empty key, and "Kapat", give kKapat.
        QTest::newRow("picture with a key") << u"#YENİ#"_qs << true << int(Tacilisreklam::kAc);
        QTest::newRow("picture with a blank key") << u"   "_qs << true << int(Tacilisreklam::kKapat);
        QTest::newRow("picture without a key") << u""_qs << true << int(Tacilisreklam::kKapat);
        QTest::newRow("Kapat") << u"#YENİ#"_qs << false << int(Tacilisreklam::kKapat);
    }
    void closingAndOpening()
    {
        QFETCH(QString, key);
        QFETCH(bool, byPicture);
        QFETCH(int, result);
        QVERIFY(setScreens(kAdvertisement, {{u"A1"_qs, key, jpeg(Qt::red)}}));
        auto f = form();
        auto w = openAdvertisements(*f);
        // The cast gives both branches of ?: the common type QWidget*.
        QTest::mouseClick(byPicture ? static_cast<QWidget*>(w->cxImage1) : w->Button1xxx, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), result);
    }

    // The window as the start-up opens it: result 1 opens by the key, as stored.
    void theCommandOpensTheClickedAdvertisement()
    {
        QVERIFY(setScreens(kAdvertisement, {{u"A1"_qs, u"#YENİ#"_qs, jpeg(Qt::red)}}));
        auto f = form();
        // The command opens the window modally, so the handler has to be in place before run is
        // called; it waits for the load and clicks the picture.
        test::onNextModal([](QWidget* w) {
            auto* window = qobject_cast<Tacilisreklam*>(w);
            QVERIFY(window);
            QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 20000);
            QTest::mouseClick(window->cxImage1, Qt::LeftButton);
        });
        // The command returns the window's result as a variant; kAc then leads the main window to
        // the tab of the "#YENİ#" key.
        QCOMPARE(f->host()->run(u"Tacilisreklam"_qs).toInt(), int(Tacilisreklam::kAc));
        QCOMPARE(f->sPageControl1->currentWidget(), f->syeniler);
    }

    void badAdvertisements_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("nullRecord");
        // Bad bytes keep the title and key, while a null record clears them; both leave no
        // picture.
        QTest::newRow("bytes that are no picture") << QByteArray("not a JPEG") << false;
        QTest::newRow("no record for the position") << jpeg(Qt::green) << true;
    }
    void badAdvertisements()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, nullRecord);
        QVERIFY(
            setScreens(kAdvertisement, {{u"A1"_qs, u"K1"_qs, jpeg(Qt::red)}, {u"A2"_qs, u"K2"_qs, picture}}));
        test::MessageDialogRecorder dialogs;
        auto f = form();
        auto w = openAdvertisements(*f);
        // The first advertisement loads normally, so the cleared picture below really comes from
        // the second.
        QVERIFY(!w->cxImage1->picture().isNull());
        // Applies only to the load of the second advertisement.
        m_gui.server().faults().nullNextRecord = nullRecord;
        QTest::keyClick(w.get(), Qt::Key_Right);
        waitForLoad(*w);
        // The position moves on even though the load brings nothing usable.
        QCOMPARE(w->Label2->text(), u"2 / 2"_qs);
        // The first advertisement's picture is not kept.
        QVERIFY(w->cxImage1->picture().isNull());
        QCOMPARE(w->Label1->text(), nullRecord ? QString() : u"A2"_qs);
        QCOMPARE(w->arama, nullRecord ? QString() : u"K2"_qs);
        QVERIFY(w->isVisible());
        QCOMPARE(dialogs.count(), 0);
        if (nullRecord) {
            QTest::mouseClick(w->cxImage1, Qt::LeftButton); // leads nowhere: only closes
            QCOMPARE(w->result(), int(Tacilisreklam::kKapat));
        }
    }

    void aFailedLoadKeepsWhatTheWindowShows()
    {
        QVERIFY(setScreens(kAdvertisement,
                           {{u"A1"_qs, u"K1"_qs, jpeg(Qt::red)}, {u"A2"_qs, u"K2"_qs, jpeg(Qt::blue)}}));
        test::MessageDialogRecorder dialogs;
        auto f = form();
        auto w = openAdvertisements(*f);
        // The load of the second advertisement fails.
        m_gui.server().faults().errorNextCall = true;
        QTest::keyClick(w.get(), Qt::Key_Right);
        waitForLoad(*w);
        // Title, key and picture of A1 stay, paging stays enabled, and one connection message
        // appears, unlike badAdvertisements, which shows none.
        QCOMPARE(w->Label1->text(), u"A1"_qs);
        QCOMPARE(w->arama, u"K1"_qs);
        QVERIFY(!w->cxImage1->picture().isNull());
        QVERIFY(w->Button1->isEnabled());
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().text, u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs);
    }

    // --- the news line's marquee ----------------------------------------------------------------------

    void simpleHtml_data()
    {
        // Inline formatting counts as simple; a line break, table, image, script or comment does
        // not.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("simple");
        QTest::newRow("plain") << u"Yeni ürünler geldi"_qs << true;
        QTest::newRow("bold and colour") << u"<b>Kış</b> <font color=\"red\">kampanyası</font>"_qs << true;
        QTest::newRow("span and italics") << u"<SPAN style=\"color:#F28C28\"><i>%20</i></SPAN>"_qs << true;
        // Stray < and > signs in the text do not make it markup.
        QTest::newRow("a less-than sign in text") << u"5 < 6 ve 7 > 3"_qs << true;
        QTest::newRow("line break") << u"bir<br>iki"_qs << false;
        QTest::newRow("table") << u"<table><tr><td>x</td></tr></table>"_qs << false;
        QTest::newRow("picture") << u"<img src=\"http://example.com/a.png\">"_qs << false;
        QTest::newRow("script") << u"<script>alert(1)</script>"_qs << false;
        QTest::newRow("comment") << u"<!-- not shown -->metin"_qs << false;
    }
    void simpleHtml()
    {
        QFETCH(QString, text);
        QFETCH(bool, simple);
        // Static: no widget is needed.
        QCOMPARE(KayanYazi::IsSimpleHtml(text), simple);
    }

    void markupTheLineCannotDrawShowsItsText()
    {
        // The table markup and the plain text of its cells, joined by a blank, at the same size
        // must render the same. That shows the table being drawn as its text.
        KayanYazi line;
        line.resize(600, 40);
        line.Add(u"<table><tr><td>Yeni</td><td>ürünler</td></tr></table>"_qs, MarqueeStyle::Html);
        KayanYazi plain;
        plain.resize(600, 40);
        plain.Add(u"Yeni ürünler"_qs, MarqueeStyle::PlainText);
        // Makes sure the comparison is not between two empty renderings.
        QVERIFY(plain.contentWidth() > 0);
        QCOMPARE(line.renderedContent(), plain.renderedContent());
    }

    void marqueeScrollsFromCache()
    {
        // The line is a child of window, so showing and hiding the window starts and stops its
        // timer.
        QWidget window;
        window.resize(300, 40);
        auto* line = new KayanYazi(&window);
        line->resize(300, 40);
        line->Add(u"<b>Bir</b>"_qs, MarqueeStyle::Html);
        line->Add(u"İki"_qs, MarqueeStyle::PlainText);
        // Scrolling needs both Start() and a visible widget.
        QVERIFY(!line->scrolling()); // not started
        line->Start();
        QVERIFY(!line->scrolling()); // not shown
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(line->scrolling());
        QTRY_VERIFY(line->scrolled() > 0); // it moves by itself
        line->Stop();
        // Clear resets scrolled() to 0.
        line->Clear();
        QCOMPARE(line->scrolled(), 0);
        line->Add(u"<b>Bir</b>"_qs, MarqueeStyle::Html);
        line->Add(u"İki"_qs, MarqueeStyle::PlainText);

        // Two items and the gap between them; the content starts over 100 px after its end.
        QFontMetrics metrics(line->font());
        // The content holds both items and the gap, so it is wider than the second item plus
        // kItemGap.
        QVERIFY(line->contentWidth() > metrics.horizontalAdvance(u"İki"_qs) + KayanYazi::kItemGap);
        const int period = line->contentWidth() + KayanYazi::kRestartGap;
        const int renders = line->renderCount();
        // One step moves one unit, so scrolled() equals the number of steps taken.
        for (int i = 0; i < line->width() + line->contentWidth() - 1; ++i)
            line->step();
        QCOMPARE(line->scrolled(), line->width() + line->contentWidth() - 1);
        line->step(); // the first copy has gone: the next one takes its place
        // Worked example: with width 300 and a content width of 200, 499 steps give 499. The next
        // step subtracts one period, 200 + kRestartGap, giving 500 − period.
        QCOMPARE(line->scrolled(), line->width() + line->contentWidth() - period);
        // Scrolling reuses the cached rendering; nothing is drawn again.
        QCOMPARE(line->renderCount(), renders); // moved, never drawn again

        line->Start();
        QVERIFY(line->scrolling());
        // Hiding stops the timer and Clear stops it too, but active() stays true, so scrolling
        // resumes when the line is shown again or gets items.
        window.hide();
        QVERIFY(!line->scrolling()); // nothing to show: no timer
        window.show();
        QVERIFY(line->scrolling());
        line->Clear();
        QVERIFY(!line->scrolling()); // no items: no timer
        QVERIFY(line->active());
        QCOMPARE(line->scrolled(), 0);
    }
};

// The moc include is needed because TestNotices, with Q_OBJECT, is declared in this .cpp file.
QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
