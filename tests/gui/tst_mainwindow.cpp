// The main window against the real server: start-up with the login, the header, the user types,
// the close question, the search bar, the tabs and their background loads, the legend and the
// general menu.
#include "app/features/account/cariekstre.h"
#include "app/features/account/oncekisiparisler.h"
#include "app/features/catalogue/itemlists.h"
#include "app/features/catalogue/stoklistesi.h"
#include "app/features/login/tgirisform.h"
#include "app/features/login/tkullanicikayit.h"
#include "app/features/notices/acilisreklam.h"
#include "app/kit/artwork.h"
#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "app/window/tform1.h"
#include "client/backgroundtask.h"
#include "client/dataset.h"
#include "client/servermethods1client.h"
#include "platform/processend.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace velun;

namespace {

// Waits up to 20 seconds for every thread of the program's background pool to finish. cleanup
// calls it before ending the case, so a load a case started is over before the fixture ends that
// case.
void waitForIdleWorkers()
{
    // Processing events meanwhile: a worker may be waiting for the user-interface thread.
    QTRY_VERIFY_WITH_TIMEOUT(BackgroundThreadPool().activeThreadCount() == 0, 20000);
}

// Types text key by key; QTest's key clicks stop at Latin-1, Turkish letters are beyond it.
void typeText(QWidget* widget, const QString& text)
{
    // Each QChar goes in as one press and one release with no key code, only the character as the
    // event text, so the line edit handles it as typed input and its own upper-casing and cursor
    // moves run for each character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the widget's text is complete when typeText returns and
        // the caller can compare it straight away.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Reads the caption of every index from 0 to count() - 1 in order. Tabs hidden with setTabVisible
// still count and are listed.
QStringList tabCaptions(const QTabWidget* tabs)
{
    // Stays empty for a tab widget with no pages.
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    return captions;
}

// A load the window's tabs run in the background: how it starts, the dataset it fills, the server
// method it calls, and whether it still runs.
struct BackgroundLoad
{
    // Name of the server method the load calls; tests read the dispatcher's call count for it
    // before and after the load.
    QString method;
    // Points into the window the load was built from, so a BackgroundLoad is usable only while
    // that window lives.
    MemDataset* dataset = nullptr;
    // Starts the load through the window's own entry point, as a user action would.
    std::function<void()> start;
    // True while the feature still has the load in progress; tests poll it to see the load end.
    std::function<bool()> running;
};

// Maps a row name from backgroundLoads to the feature, dataset and method behind it. The lambdas
// hold feature pointers taken from this window's host, so after the window is destroyed a fresh
// BackgroundLoad must be built for the next window. An unknown name falls through to the account
// statement.
BackgroundLoad backgroundLoad(TForm1& form, const QString& name)
{
    // The previous-orders tab fills ONCEKILER through OncekiSiparisler2.
    if (name == u"previous orders") {
        TOncekiSiparisler* tab = form.host()->feature<TOncekiSiparisler>();
        return {u"OncekiSiparisler2"_qs, &form.ONCEKILER, [tab] { tab->soncekiShow(); },
                [tab] { return tab->loading(); }};
    }
    // Both item lists share ItemListTab::load and loading. Only the dataset and method differ:
    // YENILER with YenilerVer, or kampstok with KampanyaliVer.
    if (name == u"new items" || name == u"campaign items") {
        // The static_cast gives both branches of the conditional the common type ItemListTab*,
        // because the two feature classes differ.
        ItemListTab* tab = name == u"new items"
                               ? static_cast<ItemListTab*>(form.host()->feature<TYeniStoklar>())
                               : form.host()->feature<TKampanyaliStoklar>();
        return {name == u"new items" ? u"YenilerVer"_qs : u"KampanyaliVer"_qs,
                name == u"new items" ? &form.YENILER : &form.kampstok, [tab] { tab->load(); },
                [tab] { return tab->loading(); }};
    }
    // The stock search needs text in the search box before araeditEnter. araActsAsEnter shows that
    // a two-letter text only warns without a server call, so the four-letter "FREN" is set to make
    // the search reach VelunStokAra.
    if (name == u"stock search") {
        TStokListesi* list = form.host()->feature<TStokListesi>();
        return {u"VelunStokAra"_qs, &form.stok,
                [&form, list] {
                    form.araedit->setText(u"FREN"_qs);
                    list->araeditEnter();
                },
                [list] { return list->searching(); }};
    }
    // "account statement", and any name not matched above: the statement tab fills EKSTRE through
    // CariEkstreVer.
    TCariEkstre* tab = form.host()->feature<TCariEkstre>();
    return {u"CariEkstreVer"_qs, &form.EKSTRE, [tab] { tab->sccariekstreShow(); },
            [tab] { return tab->loading(); }};
}

// Shared data for the two background-load tests. There is one row per load, and the row name
// doubles as the value passed to backgroundLoad. New and campaign items go through the same branch
// there but are checked separately.
void backgroundLoads()
{
    QTest::addColumn<QString>("load");
    for (const char* name :
         {"previous orders", "new items", "campaign items", "stock search", "account statement"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

} // namespace

// Each case gets its own server from m_gui: init starts it and cleanup ends it. The case-wide
// environment and config directory are set once in initTestCase.
class TestMainWindow : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;
    // Handed to the program as XDG_CONFIG_HOME in initTestCase. The directory and its contents go
    // away with the test object.
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        test::MainWindowFixture::prepareProgram();
        QStandardPaths::setTestModeEnabled(true);
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("VELUN_WEB_HOST", "velun-test.example");
    }
    // Undoes prepareProgram once, after the last case.
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    // The opening advertisements the case's server reports.
    int advertisementCount()
    {
        // A connection of its own, separate from the window's, asks the case's server directly.
        // The start-up test can then compare the window with the server's answer instead of a
        // fixed count.
        ServerConnection c;
        c.Params.setValue(connparam::HostName, m_gui.server().host());
        c.Params.setValue(connparam::Port, QString::number(m_gui.port()));
        c.open();
        // The reply is read before close, so the count is already held when the connection ends.
        const qint32 count = TServerMethods1Client(c.dbxConnection()).AcilisReklamAdet();
        c.close();
        return count;
    }
    // startCase gives the case its server, so the port must be read after it. The variables below
    // then name this case's server, not a previous one.
    void init()
    {
        m_gui.startCase();
        // Where a window started without the fixture's help finds its server.
        qputenv("VELUN_SERVER_HOST", "127.0.0.1");
        // The port changes with each case's server, which is why it is set in init rather than in
        // initTestCase.
        qputenv("VELUN_SERVER_PORT", QByteArray::number(m_gui.port()));
        // Matches the machine of the "dealer" row of startupLogsInAndFillsTheHeader_data.
        qputenv("VELUN_MACHINE_ID", "TEST-MACHINE-0001");
    }
    // Background work ends before the server does. Otherwise a worker still talking to the case's
    // server could outlive it.
    void cleanup()
    {
        waitForIdleWorkers();
        m_gui.endCase();
    }

    // Two logins with different machines and names. The type 4 row is the one expected to lose the
    // campaign tab.
    void startupLogsInAndFillsTheHeader_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("firm");
        QTest::addColumn<QString>("rep");
        QTest::newRow("dealer")
            << QStringLiteral("TEST-MACHINE-0001") << QStringLiteral("DEMO") << 3
            << QStringLiteral("ÖZ KARDEŞLER OTO YEDEK PARÇA LTD. ŞTİ.")
            << QStringLiteral("AHMET YILMAZ Telefonu: 0532 410 12 34 email: ahmet.yilmaz@velun.example");
        QTest::newRow("dealer without campaigns")
            << QStringLiteral("DEMO-BAYI-PC") << QStringLiteral("BAYI") << 4
            << QStringLiteral("DOĞAN YEDEK PARÇA")
            << QStringLiteral("AYŞE ÇELİK Telefonu: 0533 520 23 45 email: ayse.celik@velun.example");
    }
    // Runs the program's real start-up against the case's server and checks the login record, the
    // header labels, the title, the connection settings and the customer-type shaping. Any message
    // dialog or process end along the way fails the case.
    void startupLogsInAndFillsTheHeader()
    {
        QFETCH(QString, machine);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, firm);
        QFETCH(QString, rep);
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        // The opening advertisements the store has come at the end of the start-up; "Kapat" closes them.
        test::ModalWindowSpy advertisements(
            [](QWidget* w) { return qobject_cast<Tacilisreklam*>(w) != nullptr; },
            [](QWidget* w) {
                auto* window = qobject_cast<Tacilisreklam*>(w);
                QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 20000);
                QTest::mouseClick(window->Button1xxx, Qt::LeftButton);
            });
        // The password "1234" goes with each row's machine and name. startedWindow returns only
        // after the whole start-up, including the advertisement window.
        std::unique_ptr<TForm1> form = m_gui.startedWindow(machine, name, QStringLiteral("1234"));

        QVERIFY2(!ends.ended(), "a successful login must not end the process");
        QVERIFY2(dialogs.count() == 0, qPrintable(dialogs.texts().join(u'|')));
        QCOMPARE(form->sbilgi.ADI(), name);
        QCOMPARE(form->sbilgi.MusteriTipi(), type);
        QCOMPARE(form->sbilgi.BILGISAYARID(), machine);
        // Equals VELUN_SERVER_HOST from init.
        QCOMPARE(form->sbilgi.Disip(), QStringLiteral("127.0.0.1"));
        const int shown = advertisementCount();
        QCOMPARE(form->_acilisadet, shown);
        // All advertisements come in one window. For example, a server with 3 advertisements gives
        // _acilisadet 3 and one window, and a server with none gives 0 and no window.
        QCOMPARE(advertisements.count(), shown > 0 ? 1 : 0);

        QCOMPARE(form->kullanicilbl->text(), name);
        QCOMPARE(form->cariadilbl->text(), firm);
        // The representative line is built as "<name> Telefonu: <phone> email: <mail>".
        QCOMPARE(form->saticilbl->text(), rep);

        QCOMPARE(form->windowTitle(), QStringLiteral("VELUN B2B Programı"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("VELUN B2B Programı"));
        QCOMPARE(form->websitesi1->text(), QStringLiteral("www.velun-test.example"));
        // Port and host match what init put in the environment for this case.
        QCOMPARE(form->bagc.Params.value(connparam::Port), QString::number(m_gui.port()));
        QCOMPARE(form->bagc.Params.value(connparam::HostName), QStringLiteral("127.0.0.1"));
        QCOMPARE(form->customerTypeRules().musteriTipi, type);
        // The campaign tab is hidden only for type 4; the dealer row (type 3) keeps it.
        QCOMPARE(form->sPageControl1->isTabVisible(form->sPageControl1->indexOf(form->skampanyali)),
                 type != 4);
        // The other-customer button stays hidden for both rows, as both are dealers.
        QVERIFY(form->musteritus->isHidden());
    }

    // The GUI tests' users, logged in by the fixture against the case's server: the window takes
    // each one's record, type and customer.
    void fixtureLogsInEachUser_data()
    {
        // which indexes the users array in fixtureLogsInEachUser, so the rows must keep that
        // array's order.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("customer");
        const int dealerCustomer = appserver::kDemoDealerCustomer;
        QTest::newRow("dealer") << 0 << u"DEMO"_qs << 3 << dealerCustomer;
        QTest::newRow("dealer under type 4") << 1 << u"DEMO"_qs << 4 << dealerCustomer;
        // A customer of -1 means only that the customer differs from the demo dealer's.
        QTest::newRow("type 4 dealer") << 2 << appserver::kDemoType4User << 4 << -1;
        QTest::newRow("representative for the dealer's customer")
            << 3 << appserver::kDemoRepUser << 1 << dealerCustomer;
        QTest::newRow("representative for another customer")
            << 4 << appserver::kDemoRepUser << 1 << appserver::kDemoOverdueCustomer;
    }
    void fixtureLogsInEachUser()
    {
        QFETCH(int, which);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, customer);
        // The order matches the rows of fixtureLogsInEachUser_data. test::User::dealer(4) is the
        // demo dealer logged in under type 4.
        const test::User users[] = {test::User::dealer(), test::User::dealer(4), test::User::typeFourDealer(),
                                    test::User::representative(),
                                    test::User::representative(appserver::kDemoOverdueCustomer)};
        const test::User& user = users[which];
        // header true asks the fixture for the header as well. The window must come up at exactly
        // 1344 by 662.
        std::unique_ptr<TForm1> form = m_gui.mainWindow(user, {.size = QSize(1344, 662), .header = true});
        QVERIFY(form->isVisible());
        QCOMPARE(form->size(), QSize(1344, 662));
        QCOMPARE(form->sbilgi.ADI(), name);
        QCOMPARE(form->kullanicilbl->text(), name);
        QCOMPARE(form->sbilgi.BILGISAYARID(), user.machine);
        QCOMPARE(form->sbilgi.MusteriTipi(), type);
        QCOMPARE(form->customerTypeRules().musteriTipi, type);
        // Rows with a known customer compare it exactly. The type 4 user is only kept apart from
        // the demo dealer's customer.
        if (customer >= 0)
            QCOMPARE(form->sbilgi.CARINO(), customer);
        else
            QVERIFY(form->sbilgi.CARINO() != appserver::kDemoDealerCustomer);
        QCOMPARE(form->sPageControl1->isTabVisible(form->sPageControl1->indexOf(form->skampanyali)),
                 type != 4);
        // Among these rows only the representatives (type 1) get the other-customer button.
        QCOMPARE(form->musteritus->isHidden(), type != 1);
        QCOMPARE(form->bagc.Params.value(connparam::Port), QString::number(m_gui.port()));
    }

    // Two ways the login window closes without a login: cancelling through Vazgeç, and an accept
    // that still leaves no server host.
    void loginThatDoesNotSucceedEndsTheProcess_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Vazgeç") << true;
        QTest::newRow("closed with OK but no server host") << false;
    }
    // Both rows must end the process with code 0 before anything of the start-up runs. No customer
    // type is applied, no start-up completes and the header stays empty.
    void loginThatDoesNotSucceedEndsTheProcess()
    {
        QFETCH(bool, cancel);
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        TForm1 form;
        QSignalSpy applied(form.host(), &FeatureHost::customerTypeApplied);
        QSignalSpy started(form.host(), &FeatureHost::startupCompleted);
        // The handler runs for the next modal window only, which must be the login form.
        test::onNextModal([cancel](QWidget* window) {
            auto* login = qobject_cast<Tgirisform*>(window);
            QVERIFY(login);
            if (cancel) {
                QTest::mouseClick(login->Button2, Qt::LeftButton);
                login->reject(); // the intercepted end returns; the window must still go away
            } else {
                login->accept();
            }
        });
        // FormCreate blocks in the login window until the handler answers it.
        form.FormCreate();

        QVERIFY(ends.ended());
        // The last recorded end is checked, so only the exit code of the final end matters here.
        QCOMPARE(ends.codes().last(), 0);
        QCOMPARE(applied.count(), 0);
        // The 50 ms wait lets queued events run, so a start-up completion posted late would still
        // be counted.
        QTest::qWait(50);
        QCOMPARE(started.count(), 0);
        QCOMPARE(form.kullanicilbl->text(), QString());
    }

    // Types 1 and 2 get the other-customer button, type 4 loses the campaign tab, and an unknown
    // type such as 7 is shaped like a dealer.
    void customerTypeShapesTheWindow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("customerButton");
        QTest::addColumn<bool>("campaignTab");
        QTest::newRow("sales representative") << 1 << true << true;
        QTest::newRow("manager") << 2 << true << true;
        QTest::newRow("dealer") << 3 << false << true;
        QTest::newRow("dealer without campaigns") << 4 << false << false;
        QTest::newRow("unknown type") << 7 << false << true;
    }
    // Works without a server: setting the type and calling applyCustomerType is enough to shape
    // the window and emit customerTypeApplied once.
    void customerTypeShapesTheWindow()
    {
        QFETCH(int, type);
        QFETCH(bool, customerButton);
        QFETCH(bool, campaignTab);
        TForm1 form;
        QSignalSpy applied(form.host(), &FeatureHost::customerTypeApplied);
        form.sbilgi.setMusteriTipi(type);
        form.applyCustomerType();

        QCOMPARE(!form.musteritus->isHidden(), customerButton);
        QCOMPARE(form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(form.skampanyali)),
                 campaignTab);
        QCOMPARE(applied.count(), 1);
        // The signal's first emission carries the rules as its first argument; their type must be
        // the one set.
        QCOMPARE(applied.first().first().value<CustomerTypeRules>().musteriTipi, type);
        // The other nine tabs stay.
        for (int i = 0; i < form.sPageControl1->count(); ++i) {
            // Only the campaign tab may change visibility; every other page stays visible for
            // every type.
            if (form.sPageControl1->widget(i) != form.skampanyali)
                QVERIFY(form.sPageControl1->isTabVisible(i));
        }
    }

    // Describes each type's column rules per grid. "shown" columns must be visible and
    // customisable, "removed" ones neither. The size check in customerTypeColumnRules makes these
    // lists the grid's complete rule set.
    void customerTypeColumnRules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("grid");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("removed");
        // Enum to int, because the grid column holds an int.
        const auto g = [](RuleGrid grid) { return static_cast<int>(grid); };
        const QStringList repStock{QStringLiteral("KALAN"), QStringLiteral("ISTANBULADET"),
                                   QStringLiteral("ANTEPADET"), QStringLiteral("ALINANSIPARIS"),
                                   QStringLiteral("VERILENSIPARIS")};
        const QStringList repLists{QStringLiteral("KALAN"), QStringLiteral("ALINANSIPARIS"),
                                   QStringLiteral("VERILENSIPARIS")};
        // Types 1 and 2 get identical rows. addRow fills %d, giving names such as "type 1 stock"
        // and "type 2 stock".
        for (int type : {1, 2}) {
            QTest::addRow("type %d stock", type)
                << type << g(RuleGrid::StokListesi) << repStock << QStringList{};
            QTest::addRow("type %d basket", type)
                << type << g(RuleGrid::Sepet) << QStringList{QStringLiteral("KALAN")} << QStringList{};
            QTest::addRow("type %d new", type)
                << type << g(RuleGrid::YeniStoklar) << repLists << QStringList{};
            QTest::addRow("type %d campaign", type)
                << type << g(RuleGrid::KampanyaliStoklar) << repLists << QStringList{};
        }
        QTest::newRow("type 3 basket")
            << 3 << g(RuleGrid::Sepet) << QStringList{} << QStringList{QStringLiteral("DURUM")};
        // Rows with both lists empty, such as type 3 stock, type 4 basket and type 0, assert that
        // the type has no rules at all for that grid.
        QTest::newRow("type 3 stock") << 3 << g(RuleGrid::StokListesi) << QStringList{} << QStringList{};
        QTest::newRow("type 4 stock") << 4 << g(RuleGrid::StokListesi) << QStringList{}
                                      << QStringList{QStringLiteral("KAMPFIYAT"), QStringLiteral("K")};
        QTest::newRow("type 4 new") << 4 << g(RuleGrid::YeniStoklar) << QStringList{}
                                    << QStringList{QStringLiteral("K"), QStringLiteral("KAMPFIYAT")};
        QTest::newRow("type 4 basket") << 4 << g(RuleGrid::Sepet) << QStringList{} << QStringList{};
        QTest::newRow("type 0") << 0 << g(RuleGrid::StokListesi) << QStringList{} << QStringList{};
    }
    // Checks the rules from CustomerTypeRulesFor alone, without a window.
    void customerTypeColumnRules()
    {
        QFETCH(int, type);
        QFETCH(int, grid);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, removed);
        const CustomerTypeRules rules = CustomerTypeRulesFor(type);
        const auto which = static_cast<RuleGrid>(grid);
        // For "type 4 stock" the grid must hold exactly 2 rules: 0 shown plus 2 removed.
        QCOMPARE(rules.columns(which).size(), shown.size() + removed.size());
        for (const QString& field : shown) {
            const ColumnRule* rule =
                rules.ruleFor(which, field.toLower()); // field names compare case-insensitively
            QVERIFY2(rule, qPrintable(field));
            QVERIFY(rule->visible && rule->customisable);
        }
        for (const QString& field : removed) {
            // Removed fields are looked up in the case given, while shown ones are lowered first.
            const ColumnRule* rule = rules.ruleFor(which, field);
            QVERIFY2(rule, qPrintable(field));
            QVERIFY(!rule->visible && !rule->customisable);
        }
        // No row has a rule for BARKOD, so the lookup must come back empty for every type and
        // grid.
        QVERIFY(!rules.ruleFor(which, QStringLiteral("BARKOD")));
    }

    // The dereferences rely on rules that customerTypeColumnRules also requires to exist: type 1
    // basket KALAN, type 3 basket DURUM and type 4 new KAMPFIYAT.
    void customerTypeColumnCaptions()
    {
        QCOMPARE(CustomerTypeRulesFor(1).ruleFor(RuleGrid::Sepet, u"KALAN")->caption,
                 QStringLiteral("Kalan"));
        QCOMPARE(CustomerTypeRulesFor(3).ruleFor(RuleGrid::Sepet, u"DURUM")->caption,
                 QStringLiteral("ISTANBUL"));
        QCOMPARE(CustomerTypeRulesFor(4).ruleFor(RuleGrid::YeniStoklar, u"KAMPFIYAT")->caption,
                 QStringLiteral("Kampanyalı Fiyatı"));
    }

    // Two answers times two routes to the question: the window's close box and the Çıkış menu
    // action G1.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Hayır, close box") << false << false;
        QTest::newRow("Hayır, Çıkış") << false << true;
        QTest::newRow("Evet, close box") << true << false;
        QTest::newRow("Evet, Çıkış") << true << true;
    }
    // A tab change, one stock row and a search text are set before asking, so the "No" rows can
    // show that nothing was reset.
    void closeQuestion()
    {
        QFETCH(bool, yes);
        QFETCH(bool, fromMenu);
        test::MessageDialogRecorder dialogs;
        // The recorder answers the next dialog with this button, so the confirmation returns
        // without a user.
        dialogs.answerNext(yes ? TMsgDlgBtn::mbYes : TMsgDlgBtn::mbNo);
        test::EndProcessRecorder ends;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.sPageControl1->setCurrentWidget(form.sonceki);
        form.stok.setColumns({{QStringLiteral("ADI"), FieldType::Text}});
        form.stok.appendRow({QStringLiteral("FREN BALATASI")});
        form.araedit->setText(QStringLiteral("FREN"));

        if (fromMenu)
            form.G1->trigger();
        else
            form.close();

        // Exactly one confirmation per route; the close box and the menu must not each ask.
        QCOMPARE(dialogs.count(), 1);
        const MessageDialogRequest asked = dialogs.last();
        QCOMPARE(asked.text, QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"));
        QCOMPARE(asked.kind, TMsgDlgType::mtConfirmation);
        QCOMPARE(asked.buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
        QCOMPARE(asked.defaultButton, TMsgDlgBtn::mbYes);
        // "Yes" ends the process once with code 0, and "No" never ends it.
        QCOMPARE(ends.codes(), yes ? QList<int>{0} : QList<int>{});
        // On Hayır everything stays as it was (on Evet the process would already be gone).
        QVERIFY(form.isVisible());
        QCOMPARE(form.sPageControl1->currentWidget(), form.sonceki);
        QCOMPARE(form.stok.rowCount(), 1);
        QCOMPARE(form.araedit->text(), QStringLiteral("FREN"));
    }

    // A running search is marked only by disabling the search box. Both the Temizle and Ara
    // buttons must then do nothing at all.
    void searchButtonsWhileSearchRuns()
    {
        TForm1 form;
        QSignalSpy searches(form.host(), &FeatureHost::searchRequested);
        QSignalSpy cleared(form.host(), &FeatureHost::stockListCleared);
        form.stok.setColumns({{QStringLiteral("ADI"), FieldType::Text}});
        form.stok.appendRow({QStringLiteral("FREN BALATASI")});
        form.sPageControl1->setTabText(0, QStringLiteral("1=Stok Listesi"));
        form.sPageControl1->setCurrentWidget(form.ssepet);
        form.araedit->setText(QStringLiteral("FREN"));
        form.araedit->setEnabled(false);

        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);

        // Neither a search nor a clear is emitted, and the rows, caption, page and text keep what
        // was set above.
        QCOMPARE(searches.count(), 0);
        QCOMPARE(cleared.count(), 0);
        QCOMPARE(form.stok.rowCount(), 1);
        QCOMPARE(form.sPageControl1->tabText(0), QStringLiteral("1=Stok Listesi"));
        QCOMPARE(form.sPageControl1->currentWidget(), form.ssepet);
        QCOMPARE(form.araedit->text(), QStringLiteral("FREN"));
    }

    // Temizle on a stock list that holds a row, and on one whose dataset was never opened.
    void temizleEmptiesTheStockList_data()
    {
        QTest::addColumn<bool>("stockOpen");
        QTest::newRow("stock list open") << true;
        QTest::newRow("stock list never loaded") << false;
    }
    // The window must be active for the focus checks. Focus is first put on the Ara button, so the
    // final hasFocus shows that Temizle moved it to the search box.
    void temizleEmptiesTheStockList()
    {
        QFETCH(bool, stockOpen);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QSignalSpy cleared(form.host(), &FeatureHost::stockListCleared);
        if (stockOpen) {
            form.stok.setColumns({{QStringLiteral("ADI"), FieldType::Text}});
            form.stok.appendRow({QStringLiteral("FREN BALATASI")});
        }
        form.sPageControl1->setTabText(0, QStringLiteral("1=Stok Listesi"));
        form.sPageControl1->setCurrentWidget(form.syeniler);
        form.araedit->setText(QStringLiteral("FREN"));
        form.SpeedButton2->setFocus();

        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

        // Clearing empties the rows but keeps an opened dataset open: active() stays true only in
        // the "stock list open" row.
        QCOMPARE(form.stok.rowCount(), 0);
        QCOMPARE(form.stok.active(), stockOpen);
        // A stock list that was never loaded keeps its caption.
        QCOMPARE(form.sPageControl1->tabText(0),
                 stockOpen ? QStringLiteral("Stok Listesi") : QStringLiteral("1=Stok Listesi"));
        // Temizle also brings the stock list tab forward from Yeni Stoklar and emits
        // stockListCleared exactly once.
        QCOMPARE(form.sPageControl1->currentWidget(), form.sstoklistesi);
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(form.araedit->text(), QString());
        QVERIFY(form.araedit->hasFocus());
    }

    // The search only warns, so each route adds one dialog: two searches and two dialogs. The text
    // stays "FR".
    void araActsAsEnter()
    {
        // Two letters: both ways reach the search, which only warns (no server call starts).
        test::MessageDialogRecorder dialogs;
        TForm1 form;
        QSignalSpy searches(form.host(), &FeatureHost::searchRequested);
        form.araedit->setText(QStringLiteral("FR"));
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
        QCOMPARE(searches.count(), 1);
        QTest::keyClick(form.araedit, Qt::Key_Return);
        QCOMPARE(searches.count(), 2);
        QCOMPARE(form.araedit->text(), QStringLiteral("FR"));
        QCOMPARE(dialogs.requests().size(), 2);
    }

    // Upper-casing follows Turkish rules: "i" becomes "İ" and "ı" becomes "I". Digits and marks
    // pass through unchanged.
    void searchBoxForcesUpperCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("latin") << QStringLiteral("fren balata") << QStringLiteral("FREN BALATA");
        QTest::newRow("dotted i") << QStringLiteral("istanbul") << QStringLiteral("İSTANBUL");
        QTest::newRow("dotless ı") << QStringLiteral("ırmak") << QStringLiteral("IRMAK");
        QTest::newRow("digits and marks") << QStringLiteral("6204-2rs") << QStringLiteral("6204-2RS");
    }
    // Typed key by key through typeText. The cursor must stay at the end, for example position 8
    // after the 8 characters of "6204-2rs".
    void searchBoxForcesUpperCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TForm1 form;
        typeText(form.araedit, typed);
        QCOMPARE(form.araedit->text(), shown);
        QCOMPARE(form.araedit->cursorPosition(), shown.size());
    }

    // Ten pages in a fixed order, each with an icon and a tab at least 110 wide and 45 high. The
    // first tab is current at construction.
    void tabsInOrder()
    {
        TForm1 form;
        QTabWidget* tabs = form.sPageControl1;
        QCOMPARE(tabCaptions(tabs),
                 (QStringList{QStringLiteral("Stok Listesi"), QStringLiteral("Sepet"),
                              QStringLiteral("Önceki Siparişler"), QStringLiteral("Cari Ekstre"),
                              QStringLiteral("Yeni Stoklar"), QStringLiteral("Kampanyalı Stoklar"),
                              QStringLiteral("Duyurular"), QStringLiteral("Bakiyeler"),
                              QStringLiteral("Sanal Pos"), QStringLiteral("Dosyalar")}));
        const QList<QWidget*> pages{
            form.sstoklistesi, form.ssepet,          form.sonceki,       form.sccariekstre, form.syeniler,
            form.skampanyali,  form.sTabSheetduyuru, form.sTabbakiyeler, form.skredikarti,  form.tabdosyalar};
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(tabs->widget(i), pages[i]);
            QVERIFY(!tabs->tabIcon(i).isNull());
            const QRect r = tabs->tabBar()->tabRect(i);
            // A failing tab is reported by its caption.
            QVERIFY2(r.height() >= 45 && r.width() >= 110, qPrintable(tabs->tabText(i)));
        }
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // The hooks are set before the first show, because that show fires the stock tab's show hook.
    // The trace: the show gives stok+, moving to Bakiyeler gives stok- and bakiye+, and moving to
    // Önceki Siparişler gives bakiye-. That page has no hooks, so the hide and second show add
    // nothing.
    void tabShowAndHideHooks()
    {
        TForm1 form;
        QStringList calls;
        form.host()->setShowHook(form.sstoklistesi, [&] { calls << QStringLiteral("stok+"); });
        form.host()->setHideHook(form.sstoklistesi, [&] { calls << QStringLiteral("stok-"); });
        form.host()->setShowHook(form.sTabbakiyeler, [&] { calls << QStringLiteral("bakiye+"); });
        form.host()->setHideHook(form.sTabbakiyeler, [&] { calls << QStringLiteral("bakiye-"); });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.sPageControl1->setCurrentWidget(form.sTabbakiyeler);
        form.sPageControl1->setCurrentWidget(form.sonceki);
        form.hide();
        form.show(); // showing the window again does not show the tab again
        QCOMPARE(calls, (QStringList{QStringLiteral("stok+"), QStringLiteral("stok-"),
                                     QStringLiteral("bakiye+"), QStringLiteral("bakiye-")}));
    }

    // A bare window with no login: tooltips, the hidden customer button and rate label, all eight
    // busy indicators hidden, and the search box and window fonts.
    void searchBarAtStart()
    {
        TForm1 form;
        QCOMPARE(form.SpeedButton2->toolTip(), QStringLiteral("Ara"));
        QCOMPARE(form.SpeedButton1->toolTip(), QStringLiteral("Temizle"));
        QCOMPARE(form.musteritus->text(), QStringLiteral("Başka Cari Seç"));
        QVERIFY(form.musteritus->isHidden());
        QVERIFY(form.kurlabel->isHidden());
        // A visible indicator is reported by its object name.
        for (BusyIndicator* busy : {form.gifstokara, form.gifyeniler, form.gifkampanyali, form.gifduyuru,
                                    form.gifoncekiler, form.gifekstre, form.gifdosyalar, form.gifsanalpos})
            QVERIFY2(busy->isHidden(), qPrintable(busy->objectName()));
        QCOMPARE(form.araedit->width(), 340);
        QCOMPARE(form.araedit->font().pixelSize(), 20);
        QCOMPARE(form.font().pixelSize(), 13);
        QVERIFY(form.font().bold());
    }

    // Reads only the legend panel's direct labels in child order. Labels with a pixmap count as
    // icons, all others as texts.
    void legendShowsTheStockStates()
    {
        TForm1 form;
        const QList<QLabel*> labels =
            form.durumPanel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        QStringList texts;
        QList<QImage> icons;
        for (QLabel* label : labels) {
            if (!label->pixmap().isNull())
                icons << label->pixmap().toImage();
            else
                texts << label->text();
        }
        // Seven texts: a heading followed by six state captions, spaces included.
        QCOMPARE(texts, (QStringList{QStringLiteral("Durum Açıklaması:    "),
                                     QStringLiteral(" Stok mevcut  "), QStringLiteral(" Telefon Açınız  "),
                                     QStringLiteral(" Yolda  "), QStringLiteral(" Tedarik Sürecinde "),
                                     QStringLiteral(" Özel Sipariş  "), QStringLiteral(" Yok  ")}));
        // Six icons, compared pixel for pixel with the stock icons at these indexes drawn at 24 by
        // 24.
        const QList<int> expected{0, 8, 2, 5, 1, 4};
        QCOMPARE(icons.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(icons[i], artwork::stockIconAt(expected[i]).pixmap(24, 24).toImage());
    }

    void generalMenu()
    {
        TForm1 form;
        QStringList items;
        for (QAction* action : form.Genelmenu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, (QStringList{QStringLiteral("Mail Gönder"), QStringLiteral("-"),
                                     QStringLiteral("Şifre Değiştirme İsteği"), QStringLiteral("-"),
                                     QStringLiteral("www."), QStringLiteral("-"), QStringLiteral("Çıkış")}));
        // The button opens this menu itself, rather than a copy.
        QCOMPARE(form.genelbuton->menu(), form.Genelmenu);
    }

    // The menu opens from a click on the icon itself, not only from a strip beside it.
    void clickOnTheMenuIconOpensTheMenu()
    {
        // The window must be exposed before the click, so the button can receive it.
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        bool shown = false;
        // Queued before the click, the timer runs from the next event loop, including a loop the
        // click may block in while the menu is open. It checks the menu and closes it so the click
        // returns.
        QTimer::singleShot(0, form.Genelmenu, [&] {
            QTRY_VERIFY(form.Genelmenu->isVisible());
            shown = true;
            form.Genelmenu->close();
        });
        // The click lands on the centre of the button.
        QTest::mouseClick(form.genelbuton, Qt::LeftButton, {}, form.genelbuton->rect().center());
        QTRY_VERIFY(shown);
    }

    // The opener is swapped so no browser starts. The site comes from VELUN_WEB_HOST.
    void websiteOpensTheDistributorsPage()
    {
        QList<QUrl> opened;
        // setUrlOpener returns the opener it replaces.
        const TForm1::UrlOpener previous = TForm1::setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.araedit->setText(QStringLiteral("FREN"));
        form.SpeedButton1->setFocus();
        form.websitesi1->trigger();
        // Restored before the comparisons, so a failing comparison cannot leave an opener that
        // refers to the local list installed.
        TForm1::setUrlOpener(previous);

        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://www.velun-test.example/"))});
        // After the site opens, the search text is selected and the box has focus, even though the
        // Temizle button held focus before.
        QCOMPARE(form.araedit->selectedText(), QStringLiteral("FREN"));
        QVERIFY(form.araedit->hasFocus());
    }

    // Mail Gönder opens a dialog with that title. Şifre Değiştirme İsteği must open a
    // Tkullanicikayit.
    void menuWindows_data()
    {
        QTest::addColumn<bool>("mail");
        QTest::addColumn<QString>("title");
        QTest::newRow("Mail Gönder") << true << QStringLiteral("Mail Gönder");
        QTest::newRow("Şifre Değiştirme İsteği") << false << QStringLiteral("Şifre Değiştirme İsteği");
    }
    // Each menu action opens one modal dialog with the main window as its parent. The handler
    // records the title and parent, then rejects the dialog.
    void menuWindows()
    {
        QFETCH(bool, mail);
        QFETCH(QString, title);
        TForm1 form;
        form.sbilgi.setADI(QStringLiteral("DEMO"));
        QString seenTitle;
        QWidget* seenParent = nullptr;
        test::onNextModal([&](QWidget* window) {
            auto* dialog = qobject_cast<QDialog*>(window);
            QVERIFY(dialog);
            seenTitle = dialog->windowTitle();
            seenParent = dialog->parentWidget();
            if (!mail)
                QVERIFY(qobject_cast<Tkullanicikayit*>(dialog));
            dialog->reject();
        });
        (mail ? form.M1 : form.N4)->trigger();
        // Compared after the handler has run, because the trigger returns only once the modal
        // dialog is closed.
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenParent, &form);
    }

    // "Başka Cari Seç" opens the customer selection over the main window; whatever it answers, the
    // window then follows the login record's customer: header, basket, an emptied stock list.
    void otherCustomerRefreshesTheWindow_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("closed without a choice") << false;
    }
    // Needs a representative, since only type 1 shows the button. The stock row, basket page and
    // search text set first are the state the refresh must replace.
    void otherCustomerRefreshesTheWindow()
    {
        QFETCH(bool, chosen);
        std::unique_ptr<TForm1> form =
            m_gui.mainWindow(test::User::representative(), {.size = QSize(1344, 662)});
        QVERIFY(form->musteritus->isVisible());
        form->stok.setColumns({{u"STOK_STOKNO"_qs, FieldType::Int32}});
        form->stok.appendRow(Row{7});
        form->sPageControl1->setCurrentWidget(form->ssepet);
        form->araedit->setText(u"FREN"_qs);
        // Set before the click, so both rows expect this name in the header, whether the dialog is
        // accepted or rejected.
        form->sbilgi.setCariAdi(u"SEÇİLEN CARİ & ORTAKLARI"_qs); // what a choice writes into the record
        QWidget* seenParent = nullptr;
        test::onNextModal([&](QWidget* window) {
            seenParent = window->parentWidget();
            auto* dialog = qobject_cast<QDialog*>(window);
            QVERIFY(dialog);
            chosen ? dialog->accept() : dialog->reject();
        });
        form->musteritus->click();
        // The customer selection is opened over this window.
        QCOMPARE(seenParent, form.get());
        QCOMPARE(form->cariadilbl->text(), u"SEÇİLEN CARİ & ORTAKLARI"_qs);
        QCOMPARE(form->stok.rowCount(), 0);
        // The emptied stock list gets the caption "0=Stok Listesi".
        QCOMPARE(form->sPageControl1->tabText(form->sPageControl1->indexOf(form->sstoklistesi)),
                 u"0=Stok Listesi"_qs);
        QCOMPARE(form->sPageControl1->currentWidget(), form->sstoklistesi);
        QVERIFY(form->sepet.active()); // the basket was loaded for the record's customer
        // The basket caption is its row count followed by "=Sepet", for example "3=Sepet" for
        // three rows.
        QCOMPARE(form->sPageControl1->tabText(form->sPageControl1->indexOf(form->ssepet)),
                 QString::number(form->sepet.rowCount()) + u"=Sepet"_qs);
        QCOMPARE(form->araedit->selectedText(), u"FREN"_qs);
    }

    // AnaBilgiAl runs on a worker through RunTask, but the header labels it fills are checked only
    // after the finish callback sets done.
    void headerStepWaitsForTheUserInterfaceThread()
    {
        TForm1 form;
        StartupTaskContext context;
        context.host = form.host();
        context.bilgi.setADI(QStringLiteral("DEMO"));
        context.bilgi.setCariAdi(QStringLiteral("ÖZ KARDEŞLER"));
        context.bilgi.setSaticiAdi(QStringLiteral("AHMET YILMAZ"));
        bool done = false;
        RunTask(
            &form, [&](TaskState&) { TForm1::AnaBilgiAl(context); }, [&](TaskState&) { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(form.kullanicilbl->text(), QStringLiteral("DEMO"));
        QCOMPARE(form.cariadilbl->text(), QStringLiteral("ÖZ KARDEŞLER"));
        // With no phone or mail in the record the representative line keeps both labels with
        // nothing after them: "AHMET YILMAZ Telefonu:  email: ".
        QCOMPARE(form.saticilbl->text(), QStringLiteral("AHMET YILMAZ Telefonu:  email: "));

        // A window closed before the step runs is left alone.
        auto gone = std::make_unique<TForm1>();
        StartupTaskContext late;
        late.host = gone->host();
        // The window is destroyed before the step runs. The context's host must then read null and
        // the step must do nothing with it.
        gone.reset();
        TForm1::AnaBilgiAl(late);
        QVERIFY(!late.host);
    }

    // A tab's load reads the reply on a worker, but the window's dataset, which its grid's models
    // show, changes only on the user-interface thread.
    void backgroundLoadChangesTheDatasetOnTheUserInterfaceThread_data() { backgroundLoads(); }
    // Notifications are connected directly, so each one runs on the thread that emits it. Every
    // recorded thread must be this test object's thread, the user-interface thread.
    void backgroundLoadChangesTheDatasetOnTheUserInterfaceThread()
    {
        QFETCH(QString, load);
        QList<QThread*> changedOn; // the threads the dataset's notifications came on
        test::MessageDialogRecorder dialogs;
        auto form = m_gui.mainWindow(test::User::dealer(), {.size = QSize(1344, 662)});
        const BackgroundLoad l = backgroundLoad(*form, load);
        const auto record = [&] { changedOn << QThread::currentThread(); };
        connect(l.dataset, &MemDataset::datasetReset, this, record, Qt::DirectConnection);
        connect(l.dataset, &MemDataset::rowsAppended, this, record, Qt::DirectConnection);
        connect(l.dataset, &MemDataset::rowChanged, this, record, Qt::DirectConnection);
        connect(l.dataset, &MemDataset::displayFormatChanged, this, record, Qt::DirectConnection);
        // The count is read before the start, so exactly one new call to the load's method is
        // expected.
        const int before = m_gui.server().dispatcher().calls(l.method);
        l.start();
        // The load must not finish inside start(): it is still running right after.
        QVERIFY(l.running());
        QTRY_VERIFY_WITH_TIMEOUT(!l.running(), 20000);
        QCOMPARE(m_gui.server().dispatcher().calls(l.method), before + 1);
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'|')));
        QVERIFY(l.dataset->active());
        // At least one notification must come, otherwise the thread check would pass on nothing.
        QVERIFY(!changedOn.isEmpty());
        for (QThread* t : std::as_const(changedOn))
            QCOMPARE(t, thread());
    }

    // The window, and with it the dataset a load fills, is destroyed while the server has the call:
    // the reply that comes afterwards goes nowhere, and a new window loads the same list.
    void windowDestroyedDuringABackgroundLoad_data() { backgroundLoads(); }
    // The server holds each reply for 500 ms. The window is destroyed once the call has reached
    // the server, and background tasks are then waited out. A second window must load the same
    // list with no dialog.
    void windowDestroyedDuringABackgroundLoad()
    {
        QFETCH(QString, load);
        test::MessageDialogRecorder dialogs;
        auto form = m_gui.mainWindow(test::User::dealer(), {.size = QSize(1344, 662)});
        // Only the method name is kept from this BackgroundLoad; the load is started from a fresh
        // one below.
        const QString method = backgroundLoad(*form, load).method;
        const int before = m_gui.server().dispatcher().calls(method);
        m_gui.server().faults().delayReplyMs = 500; // the reply is sent well after the window is gone
        backgroundLoad(*form, load).start();
        // Waits for the server to count the call, so the window is destroyed while the reply is
        // still held back.
        QTRY_VERIFY_WITH_TIMEOUT(m_gui.server().dispatcher().calls(method) == before + 1, 20000);
        form.reset();
        QVERIFY(test::waitForIdleBackgroundTasks());
        // Runs events that the finished task may have queued for the destroyed window.
        QCoreApplication::processEvents();
        // Cleared before the second window, so its load is answered at once.
        m_gui.server().faults().delayReplyMs = 0;
        QVERIFY(dialogs.texts().isEmpty());

        auto again = m_gui.mainWindow(test::User::dealer(), {.size = QSize(1344, 662)});
        // Built from the new window, because the first window's features are gone.
        const BackgroundLoad l = backgroundLoad(*again, load);
        l.start();
        QTRY_VERIFY_WITH_TIMEOUT(!l.running(), 20000);
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'|')));
        QVERIFY(l.dataset->active());
    }

    // A type 1 header is written from the record and the customer type is applied, so the button
    // and all tabs appear in the saved image. saveScreenshot must return a non-empty result.
    void screenshot()
    {
        TForm1 form;
        form.sbilgi.setADI(QStringLiteral("TEMSILCI"));
        form.sbilgi.setCariAdi(QStringLiteral("ÖZ KARDEŞLER OTO YEDEK PARÇA LTD. ŞTİ."));
        form.sbilgi.setSaticiAdi(QStringLiteral("AHMET YILMAZ"));
        form.sbilgi.setSaticiTelefon(QStringLiteral("0532 410 12 34"));
        form.sbilgi.setSaticiMail(QStringLiteral("ahmet.yilmaz@velun.example"));
        form.sbilgi.setMusteriTipi(1);
        form.writeHeader(form.sbilgi);
        form.applyCustomerType();
        form.websitesi1->setText(QStringLiteral("www.velun-test.example"));
        form.resize(1344, 662);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!test::saveScreenshot(&form, QStringLiteral("mainwindow")).isEmpty());
    }
};

// Creates the application object and runs the private slots in order, each data-driven test once
// per row of its _data slot.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
