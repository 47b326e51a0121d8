// Every grid a dealer or a representative reads, against the real server at the two screen sizes
// the users have: no caption word, number, date, code or sum is shown cut.
#include "app/tform1.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/kit/velunstyle.h"
#include "catalogue/itemlists.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/tsepet.h"
#include "platform/pause.h"
#include "server/dataset.h"
#include "tests/gui/support/readability.h"
#include "tests/support/testserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace velun;

class TestReadable : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;

    std::unique_ptr<TForm1> form(QSize screen, int type)
    {
        SetScreenWidthSource([w = screen.width()] { return w; });
        auto f = std::make_unique<TForm1>();
        f->bagc.Params.setValue(connparam::HostName, u"127.0.0.1"_qs);
        f->bagc.Params.setValue(connparam::Port, QString::number(m_server->port()));
        f->sbilgi.Kopyala(test::loginRecord(*m_server));
        f->sbilgi.setMusteriTipi(type);
        f->applyCustomerType();
        f->writeHeader(f->sbilgi);
        // Maximised under a window manager: the screen less the title bar.
        f->resize(screen.width(), screen.height() - 30);
        f->show();
        return f;
    }
    static void expectWhole(const VelunGrid& grid, const char* what)
    {
        QVERIFY2(grid.rowCount() > 0, what);
        const QStringList cut = test::cutTexts(grid);
        QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(what) + u":\n"_qs + cut.join(u'\n')));
    }

private slots:
    void initTestCase()
    {
        platform::setPauseFunction([](std::chrono::milliseconds) {});
        ApplyVelunStyle(*qApp); // as the program runs
        m_server = std::make_unique<test::TestServer>();
    }
    void cleanupTestCase()
    {
        SetScreenWidthSource(nullptr);
        platform::setPauseFunction({});
        m_server.reset();
    }

    void everyGridReadsWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("type");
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
        QTest::keyClick(f->araedit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!f->host()->feature<TStokListesi>()->searching() && f->stok.RecordCount() > 0, 20000);
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TStokListesi>()->cxGrid1, "stock list");

        f->sPageControl1->setCurrentWidget(f->ssepet);
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TSepet>()->cxGrid2, "basket");

        f->sPageControl1->setCurrentWidget(f->syeniler);
        QTRY_VERIFY_WITH_TIMEOUT(f->host()->feature<TYeniStoklar>()->grid()->isEnabled() && f->YENILER.RecordCount() > 0, 20000);
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TYeniStoklar>()->grid(), "new items");

        f->sPageControl1->setCurrentWidget(f->skampanyali);
        QTRY_VERIFY_WITH_TIMEOUT(f->host()->feature<TKampanyaliStoklar>()->grid()->isEnabled() && f->kampstok.RecordCount() > 0, 20000);
        QApplication::processEvents();
        expectWhole(*f->host()->feature<TKampanyaliStoklar>()->grid(), "campaign items");

        // A window narrower than 1153 pixels: the prices go into one drawn cell.
        f->sPageControl1->setCurrentWidget(f->sstoklistesi);
        f->resize(1100, screen.height() - 30);
        QApplication::processEvents();
        QVERIFY(f->host()->feature<TStokListesi>()->cxGrid1->isColumnVisible(u"Fiyat Bilgisi"));
        expectWhole(*f->host()->feature<TStokListesi>()->cxGrid1, "narrow stock list");
    }
};

QTEST_MAIN(TestReadable)
#include "tst_readable.moc"
