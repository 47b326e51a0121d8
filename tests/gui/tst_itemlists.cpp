// The new-item and campaign tabs against the real server: a load on every show with its counted
// caption, one load at a time, the list by user type, the failed load that keeps the old rows, and
// the double click into the quantity dialog.
#include "app/features/catalogue/itemlists.h"
#include "app/features/catalogue/tstokayarinti.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/dataset.h"
#include "client/displayformat.h"
#include "client/servermethods1client.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/testserver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace velun;

class TestItemLists : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;

    // Builds a main window logged in as the demo dealer with the given user type, at a fixed size.
    // In the data rows below 3 is the dealer and 1 the sales representative, and type 4 sees no
    // campaigns. The caller owns the window, and it goes away when the test slot returns.
    std::unique_ptr<TForm1> form(int type = 3)
    {
        return m_gui.mainWindow(test::User::dealer(type), {.size = QSize(1344, 662)});
    }
    // Reads the caption through the tab's index, so it follows the tab wherever it sits. The tests
    // expect it as the count, then "=", then the title.
    static QString caption(TForm1& f, QWidget* tab) { return f.sPageControl1->tabText(f.sPageControl1->indexOf(tab)); }
    // Polls while letting the event loop run, so the asynchronous reply can arrive. It gives up
    // after 20 seconds.
    static void waitForLoad(ItemListTab& tab) { QTRY_VERIFY_WITH_TIMEOUT(!tab.loading(), 20000); }
    // Going to the stock list page first makes each call a real page change, so the tab's show
    // handler runs even when the tab was already current. Without the detour, a second call would
    // select the same page and start no load.
    static void showTab(TForm1& f, QWidget* tab, ItemListTab& list)
    {
        f.sPageControl1->setCurrentWidget(f.sstoklistesi);
        f.sPageControl1->setCurrentWidget(tab);
        waitForLoad(list);
    }
    // Collects STOK_STOKNO from every row in order. A dataset without that column gives an empty
    // list, because the loop condition checks the column index before any row is read.
    static QList<int> stocknos(const MemDataset& d)
    {
        QList<int> out;
        const int c = d.columnIndex(u"STOK_STOKNO");
        for (int r = 0; c >= 0 && r < d.rowCount(); ++r)
            out << d.value(r, c).toInt();
        return out;
    }
    // What the server answers for the campaign list of the demo dealer under a user type.
    QList<int> serverCampaignList(int type)
    {
        // Opens a connection of its own to the fixture's port, separate from the window's. The
        // result is then the server's answer for this type and not what the window happens to
        // show.
        ServerConnection c;
        c.Params.setValue(connparam::HostName, u"127.0.0.1"_qs);
        c.Params.setValue(connparam::Port, QString::number(m_gui.port()));
        c.open();
        TableReader reader =
            TServerMethods1Client(c.dbxConnection()).KampanyaliVer(m_gui.loginRecord().CARINO(), type);
        c.close();
        MemDataset d;
        CopyReaderToDataset(reader, d);
        return stocknos(d);
    }

private slots:
    void initTestCase()
    {
        // The Turkish default locale makes the captions and the FormatFloat call with QLocale()
        // match the expected Turkish text. prepareProgram runs once before all cases and
        // finishProgram once after them.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        test::MainWindowFixture::prepareProgram();
    }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init() { m_gui.startCase(); }
    void cleanup() { m_gui.endCase(); }

    // Two shows in a row must each call YenilerVer once, counted from the dispatcher's figure
    // taken before the first show. For example, 12 rows give the caption "12=Yeni Stoklar". No
    // message box may appear, and the grid must be enabled again after the load.
    void everyShowLoadsAndCountsTheCaption()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        const int before = m_gui.server().dispatcher().calls(u"YenilerVer"_qs);
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        QCOMPARE(m_gui.server().dispatcher().calls(u"YenilerVer"_qs), before + 2);
        QVERIFY(f->YENILER.RecordCount() > 0);
        QCOMPARE(caption(*f, f->syeniler), QString::number(f->YENILER.RecordCount()) + u"=Yeni Stoklar"_qs);
        QVERIFY(f->host()->feature<TYeniStoklar>()->cxGrid6->isEnabled());
        QCOMPARE(dialogs.count(), 0);

        showTab(*f, f->skampanyali, *f->host()->feature<TKampanyaliStoklar>());
        QVERIFY(f->kampstok.RecordCount() > 0);
        QCOMPARE(caption(*f, f->skampanyali), QString::number(f->kampstok.RecordCount()) + u"=Kampanyalı"_qs);
    }

    void anEmptyListCountsZero()
    {
        auto f = form();
        f->sbilgi.setCARINO(987654); // no such customer: the server has nothing to list for it
        // With nothing listed, the caption still carries the count, so it reads "0=Yeni Stoklar"
        // and not just the title.
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        QCOMPARE(f->YENILER.RecordCount(), 0);
        QCOMPARE(caption(*f, f->syeniler), u"0=Yeni Stoklar"_qs);
    }

    void oneLoadAtATime()
    {
        auto f = form();
        // Every reply is delayed by 300 ms, so the second show arrives while the first load is
        // still running. The grid is disabled for the length of the load.
        m_gui.server().faults().delayReplyMs = 300;
        const int before = m_gui.server().dispatcher().calls(u"KampanyaliVer"_qs);
        f->host()->feature<TKampanyaliStoklar>()->skampanyaliShow();
        QVERIFY(!f->host()->feature<TKampanyaliStoklar>()->cxkampanyali->isEnabled());
        f->host()->feature<TKampanyaliStoklar>()->skampanyaliShow(); // still loading: starts nothing
        waitForLoad(*f->host()->feature<TKampanyaliStoklar>());
        m_gui.server().faults().delayReplyMs = 0;
        // Only one KampanyaliVer call was made, which shows that the second show started no
        // request.
        QCOMPARE(m_gui.server().dispatcher().calls(u"KampanyaliVer"_qs), before + 1);
        QVERIFY(f->host()->feature<TKampanyaliStoklar>()->cxkampanyali->isEnabled());
    }

    // One row per user type. The window's campaign list must equal the server's own answer for
    // that type, in the same order.
    void campaignListFollowsTheUserType_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("sales representative") << 1;
        QTest::newRow("dealer") << 3;
    }
    void campaignListFollowsTheUserType()
    {
        QFETCH(int, type);
        auto f = form(type);
        showTab(*f, f->skampanyali, *f->host()->feature<TKampanyaliStoklar>());
        QCOMPARE(stocknos(f->kampstok), serverCampaignList(type)); // the user type went to the server
    }

    void usersOfOneCustomerSeeDifferentCampaigns()
    {
        // Asks the server directly, without a window. The dealer's list must not be empty and must
        // be smaller than the representative's.
        const QList<int> representative = serverCampaignList(1);
        const QList<int> dealer = serverCampaignList(3);
        QVERIFY(!dealer.isEmpty());
        QVERIFY(representative.size() > dealer.size()); // the dealer is not offered what cannot be delivered
        // Every dealer item must also be offered to the representative.
        for (int stokno : dealer)
            QVERIFY(representative.contains(stokno));
        // Type 4 gets an empty campaign list from the server.
        QVERIFY(serverCampaignList(4).isEmpty());
    }

    void typeFourSeesNoCampaigns()
    {
        // For type 4, the campaign tab is hidden and the new-items grid drops the K and KAMPFIYAT
        // columns.
        auto f = form(4);
        QVERIFY(!f->sPageControl1->isTabVisible(f->sPageControl1->indexOf(f->skampanyali)));
        VelunGrid* g = f->host()->feature<TYeniStoklar>()->cxGrid6;
        QVERIFY(!g->isColumnVisible(u"K"));
        QVERIFY(!g->isColumnVisible(u"KAMPFIYAT"));
        // A type 3 window built in the same case still shows both columns, so the hiding follows
        // the user type.
        auto dealer = form(3);
        QVERIFY(dealer->host()->feature<TYeniStoklar>()->cxGrid6->isColumnVisible(u"K"));
        QVERIFY(dealer->host()->feature<TYeniStoklar>()->cxGrid6->isColumnVisible(u"KAMPFIYAT"));
    }

    void representativesSeeStockFigures()
    {
        auto f = form(1);
        // The representative must see KALAN and both order columns in both grids. The grid's
        // objectName goes into the failure message to show which grid failed.
        for (VelunGrid* g : {f->host()->feature<TYeniStoklar>()->cxGrid6, f->host()->feature<TKampanyaliStoklar>()->cxkampanyali})
            for (const char16_t* field : {u"KALAN", u"ALINANSIPARIS", u"VERILENSIPARIS"})
                QVERIFY2(g->isColumnVisible(QStringView(field)), qPrintable(g->objectName()));
        auto dealer = form(3);
        // The dealer's campaign grid hides KALAN.
        QVERIFY(!dealer->host()->feature<TKampanyaliStoklar>()->cxkampanyali->isColumnVisible(u"KALAN"));
    }

    void failedLoadKeepsTheOldRows()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        const QList<int> rows = stocknos(f->YENILER);
        const QString shown = caption(*f, f->syeniler);
        QVERIFY(!rows.isEmpty());
        // Points the window's own connection at a port with nothing listening, so the next show
        // cannot reach the server.
        f->bagc.Params.setValue(connparam::Port, QString::number(test::deadPort()));
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        // Exactly one error box appears, with the connection text. The rows, the caption, the
        // grid's enabled state and the grid's row count must all stay as they were before the
        // failed show.
        QCOMPARE(dialogs.texts(), QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs});
        QCOMPARE(dialogs.last().kind, TMsgDlgType::mtError);
        QCOMPARE(stocknos(f->YENILER), rows);
        QCOMPARE(caption(*f, f->syeniler), shown);
        QVERIFY(f->host()->feature<TYeniStoklar>()->cxGrid6->isEnabled());
        QCOMPARE(f->host()->feature<TYeniStoklar>()->cxGrid6->rowCount(), rows.size());
    }

    void serverErrorKeepsTheOldRows()
    {
        test::MessageDialogRecorder dialogs;
        auto f = form();
        showTab(*f, f->skampanyali, *f->host()->feature<TKampanyaliStoklar>());
        const QList<int> rows = stocknos(f->kampstok);
        // The server fails only the next call. One box appears, and the campaign rows stay as they
        // were.
        m_gui.server().faults().errorNextCall = true;
        showTab(*f, f->skampanyali, *f->host()->feature<TKampanyaliStoklar>());
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(stocknos(f->kampstok), rows);
    }

    // The dispatch: a list row already in the basket changes that line, any other is added.
    void doubleClickAddsOrChanges()
    {
        auto f = form();
        showTab(*f, f->skampanyali, *f->host()->feature<TKampanyaliStoklar>());
        QVERIFY(f->kampstok.rowCount() >= 2);
        const int inBasket = f->kampstok.value(0, f->kampstok.columnIndex(u"STOK_STOKNO")).toInt();
        const int notInBasket = f->kampstok.value(1, f->kampstok.columnIndex(u"STOK_STOKNO")).toInt();
        // The basket gets two columns and one line: SIRANO 77 holds the item of campaign row 0.
        // Row 1's item is not in the basket.
        f->sepet.setColumns({{u"SIRANO"_qs, FieldType::Int32}, {u"STOKNO"_qs, FieldType::Int32}});
        f->sepet.appendRow({77, inBasket});
        QList<int> added, changed;
        ItemListTab& list = *f->host()->feature<TKampanyaliStoklar>();
        // The replaced handlers record the dispatch instead of opening dialogs. The add handler
        // also checks that the dataset cursor sits on the clicked row at the moment it is called.
        list.openAdd = [&](int stokno) {
            added << stokno;
            QCOMPARE(f->kampstok.fieldByName(u"STOK_STOKNO").toInt(), stokno); // positioned for the add command
        };
        list.openChange = [&](int sirano) { changed << sirano; };
        VelunGrid* g = f->host()->feature<TKampanyaliStoklar>()->cxkampanyali;
        // The focused cell chooses the row that the double click acts on.
        g->setFocusedCell(0, u"ADI");
        f->host()->feature<TKampanyaliStoklar>()->cxGridDBTableViewkampanyaliDblClick();
        g->setFocusedCell(1, u"ADI");
        f->host()->feature<TKampanyaliStoklar>()->cxGridDBTableViewkampanyaliDblClick();
        // Row 0 went to openChange with the basket line's SIRANO 77. Row 1 went to openAdd with
        // its STOK_STOKNO.
        QCOMPARE(changed, QList<int>{77});
        QCOMPARE(added, QList<int>{notInBasket});
    }

    void basketIsLoadedBeforeTheDispatch()
    {
        auto f = form();
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        // The basket is still closed after the load, so the double click must fill it before it
        // can decide between add and change.
        QVERIFY(!f->sepet.active());
        int reloads = 0;
        f->host()->feature<TYeniStoklar>()->reloadBasket = [&] {
            ++reloads;
            f->sepet.setColumns({{u"SIRANO"_qs, FieldType::Int32}, {u"STOKNO"_qs, FieldType::Int32}});
        };
        QList<int> added;
        f->host()->feature<TYeniStoklar>()->openAdd = [&](int stokno) { added << stokno; };
        f->host()->feature<TYeniStoklar>()->cxGrid6->setFocusedCell(0, u"ADI");
        f->host()->feature<TYeniStoklar>()->cxGridDBTableView5DblClick();
        // Exactly one reload happened before the dispatch.
        QCOMPARE(reloads, 1);
        QCOMPARE(added.size(), 1);
    }

    // A new item that is also on campaign opens the dialog with the campaign label and its rate.
    void newCampaignItemOpensWithTheCampaignLabel()
    {
        auto f = form();
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        MemDataset& y = f->YENILER;
        int row = -1;
        // Finds the first new item whose K is above zero. If the demo data has none, the case
        // fails with the message.
        for (int r = 0; r < y.rowCount() && row < 0; ++r)
            if (y.value(r, y.columnIndex(u"K")).toInt() > 0)
                row = r;
        QVERIFY2(row >= 0, "the demo data has a new item on campaign");
        // An empty basket with columns makes the click an add, so the quantity dialog opens.
        f->sepet.setColumns({{u"SIRANO"_qs, FieldType::Int32}, {u"STOKNO"_qs, FieldType::Int32}});
        QString label, rate;
        // Handles the next modal window: it reads the label and rate edits, then rejects the
        // dialog so the modal loop returns.
        test::onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<Tstokayarinti*>(w);
            QVERIFY(d);
            label = d->indirimoran->text();
            rate = d->indoran->text();
            d->reject();
        });
        f->host()->feature<TYeniStoklar>()->cxGrid6->setFocusedCell(row, u"ADI");
        f->host()->feature<TYeniStoklar>()->cxGridDBTableView5DblClick();
        QCOMPARE(label, u"Kampanyalı"_qs);
        // The expected rate is the row's INDIRIM formatted with kMoneyDisplayFormat in the default
        // locale, which is the Turkish one set in initTestCase.
        QCOMPARE(rate, FormatFloat(kMoneyDisplayFormat, y.value(row, y.columnIndex(u"INDIRIM")).toDouble(), QLocale()));
    }

    void screenshots()
    {
        // Fixes the screen width at 1920 for the images. Passing nullptr at the end removes the
        // fixed width again.
        SetScreenWidthSource([] { return 1920; });
        auto f = form();
        // Fills the header from sbilgi. Both datasets get the Turkish locale, so the numbers in
        // the images are shown that way.
        f->writeHeader(f->sbilgi);
        f->YENILER.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        f->kampstok.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        showTab(*f, f->skampanyali, *f->host()->feature<TKampanyaliStoklar>());
        // saveScreenshot must return a non-empty result for each image.
        QVERIFY(!test::saveScreenshot(f.get(), u"campaign-list"_qs).isEmpty());
        showTab(*f, f->syeniler, *f->host()->feature<TYeniStoklar>());
        QVERIFY(!test::saveScreenshot(f.get(), u"new-items"_qs).isEmpty());
        SetScreenWidthSource(nullptr);
    }
};

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because a Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestItemLists)
#include "tst_itemlists.moc"
