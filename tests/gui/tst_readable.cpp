// Every grid a dealer or a representative reads, against the real server at the two screen sizes
// the users have: no caption word, number, date, code or sum is shown cut.
#include "app/features/catalogue/itemlists.h"
#include "app/features/catalogue/stoklistesi.h"
#include "app/features/catalogue/tsepet.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/dataset.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/gui/support/readability.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace velun;

// Runs each grid check at two screen sizes and for two user types, all against the real server
// through the shared main-window fixture.
class TestReadable : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;

    // Builds the main window for a dealer of the given type. The window size is the screen less 30
    // pixels of height, and the full screen width is still passed on, so layout rules that read
    // the screen width see the real screen.
    std::unique_ptr<TForm1> form(QSize screen, int type)
    {
        // Maximised under a window manager: the screen less the title bar.
        return m_gui.mainWindow(test::User::dealer(type),
                                {.size = QSize(screen.width(), screen.height() - 30),
                                 .screenWidth = screen.width(),
                                 .header = true});
    }
    static void expectWhole(const VelunGrid& grid, const char* what)
    {
        // An empty grid would pass the cut check with nothing to measure, so each grid must show
        // at least one row.
        QVERIFY2(grid.rowCount() > 0, what);
        const QStringList cut = test::cutTexts(grid);
        // On failure, the message names the grid and lists every cut text, one per line.
        QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(what) + u":\n"_qs + cut.join(u'\n')));
    }

private slots:
    // The program is prepared once for the whole run, and each case gets a fresh start and end
    // through the fixture.
    void initTestCase() { test::MainWindowFixture::prepareProgram(); }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init() { m_gui.startCase(); }
    void cleanup() { m_gui.endCase(); } // also gives the screen width back

    void everyGridReadsWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("type");
        // Two screen sizes times two user types give four rows, named for example "1366x768
        // dealer" with type 3 and "1366x768 representative" with type 1.
        for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
            const QString size = u"%1x%2"_qs.arg(screen.width()).arg(screen.height());
            QTest::newRow(qPrintable(size + u" dealer"_qs)) << screen << 3;
            QTest::newRow(qPrintable(size + u" representative"_qs)) << screen << 1;
        }
    }
    void everyGridReadsWhole()
    {
        QFETCH(QSize, screen);
        QFETCH(int, type);
        auto f = form(screen, type);
        f->araedit->setText(u"FREN"_qs);
        // Return in the search box starts the stock search. The wait below passes only once
        // searching has stopped and the stock dataset holds records, within 20 seconds.
        QTest::keyClick(f->araedit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!f->host()->feature<TStokListesi>()->searching() && f->stok.RecordCount() > 0, 20000);
        // Lets pending layout and paint events run so column widths are final before texts are
        // measured.
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TStokListesi>()->cxGrid1, "stock list");

        f->sPageControl1->setCurrentWidget(f->ssepet);
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TSepet>()->cxGrid2, "basket");

        f->sPageControl1->setCurrentWidget(f->syeniler);
        // The new-items and campaign tabs load on showing. Their grids are measured only after the
        // grid is enabled and the matching dataset has rows.
        QTRY_VERIFY_WITH_TIMEOUT(f->host()->feature<TYeniStoklar>()->grid()->isEnabled() && f->YENILER.RecordCount() > 0, 20000);
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TYeniStoklar>()->grid(), "new items");

        f->sPageControl1->setCurrentWidget(f->skampanyali);
        QTRY_VERIFY_WITH_TIMEOUT(f->host()->feature<TKampanyaliStoklar>()->grid()->isEnabled() && f->kampstok.RecordCount() > 0, 20000);
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TKampanyaliStoklar>()->grid(), "campaign items");

        // A window narrower than 1153 pixels: the prices go into one drawn cell.
        f->sPageControl1->setCurrentWidget(f->sstoklistesi);
        // Keeps the height and takes the width to 1100, below the 1153 threshold of the comment
        // above.
        f->resize(1100, screen.height() - 30);
        QApplication::processEvents();
        // The combined price column must be shown before its cells are checked.
        QVERIFY(f->host()->feature<TStokListesi>()->cxGrid1->isColumnVisible(u"Fiyat Bilgisi"));
        expectWhole(*f->host()->feature<TStokListesi>()->cxGrid1, "narrow stock list");
    }
};

QTEST_MAIN(TestReadable)
#include "tst_readable.moc"
