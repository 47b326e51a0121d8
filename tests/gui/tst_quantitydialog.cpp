// The quantity dialog as a user drives it: the recompute as keys are released, the quantity rule,
// Enter in each box, which boxes a user type may change; the add and change commands against the
// real server.
#include "app/features/catalogue/tstokayarinti.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "client/displayformat.h"
#include "client/servermethods1client.h"
#include "protocol/baglantiu.h"
#include "server/demo/demodata.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <cmath>

using namespace velun;

// Two kinds of case drive Tstokayarinti. Some run the static AddCommand and ChangeCommand against
// the case's real server and answer the modal dialog through test::onNextModal. Others build a
// dialog directly, prefill its boxes and type into it. m_bagc and m_sbilgi are set up again in
// init for each case.
class TestQuantityDialog : public QObject
{
    Q_OBJECT

    static void prefill(Tstokayarinti& d, double price, double rate, double vat)
    {
        // Builds the boxes from a price, a discount rate and a VAT rate. The price with VAT is
        // price × (VAT / 100 + 1): 100 at 20 % gives 120. kdvoran is assigned before setBoxes, so
        // the dialog already holds the VAT rate when the boxes arrive.
        QuantityBoxes b;
        b.birimfiyat = price;
        b.indoran = rate;
        b.kdvlifiyat = price * (vat / 100 + 1);
        d.kdvoran = vat;
        d.setBoxes(b);
    }

    test::MainWindowFixture m_gui;
    // The connection to the case's server. It is opened and closed around each call, and its host
    // and port are set again in init because every case gets a fresh server.
    ServerConnection m_bagc;
    // The login record the commands send. init copies it from the fixture, and the campaign case
    // swaps it for a representative's and then puts it back.
    TSonucBilgisi m_sbilgi;

    // reloadBasket captures the caller's counter by reference, so the counter must outlive the
    // command call. Each basket reload the command asks for adds one, and that count shows whether
    // anything reached the server.
    BasketContext context(int& reloads)
    {
        BasketContext c;
        c.bagc = &m_bagc;
        c.sbilgi = &m_sbilgi;
        c.reloadBasket = [&reloads] { ++reloads; };
        return c;
    }
    // The basket line of a stock number as the server now holds it.
    std::optional<double> basketQuantity(int stokno)
    {
        // Reads the stored basket line of the logged-in customer. std::nullopt means there is no
        // line, which lets callers use the result both as "not in the basket" and as the stored
        // quantity.
        QSqlDatabase db = m_gui.server().database().connection();
        QSqlQuery q(db);
        q.prepare(u"SELECT MIKTAR FROM sepet WHERE CARINO = ? AND STOKNO = ?"_qs);
        q.addBindValue(m_sbilgi.CARINO());
        q.addBindValue(stokno);
        q.exec();
        if (!q.next())
            return std::nullopt;
        return q.value(0).toDouble();
    }

    void searchInto(const QString& text, MemDataset& stok)
    {
        // The connection is closed before the reader is copied into the dataset. The float display
        // format is then applied, as the stock list does.
        m_bagc.open();
        TableReader reader = TServerMethods1Client(m_bagc.dbxConnection()).VelunStokAra(text, m_sbilgi);
        m_bagc.close();
        CopyReaderToDataset(reader, stok);
        SetFloatDisplayFormat(stok);
    }
    // A part of the search's result that the basket does not hold yet; 0 when there is none.
    int partNotInBasket(const QString& text)
    {
        // Walks the search result from its first row and returns the first stock number with no
        // basket line. It returns 0 when the result is empty or every part is already in the
        // basket.
        MemDataset stok;
        searchInto(text, stok);
        for (stok.first(); !stok.eof(); stok.next()) {
            const int candidate = stok.fieldByName(u"STOK_STOKNO").toInt();
            if (!basketQuantity(candidate))
                return candidate;
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        // Turkish number settings for the whole run, so expected texts such as "90,00" use the
        // decimal comma.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        test::MainWindowFixture::prepareProgram();
    }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    // Every case: a fresh store and server, the demo dealer logged in.
    void init()
    {
        m_gui.startCase();
        // Connects over loopback to the port of this case's server.
        m_bagc.Params.setValue(connparam::HostName, u"127.0.0.1"_qs);
        m_bagc.Params.setValue(connparam::Port, QString::number(m_gui.port()));
        // m_sbilgi is reset before copying, so nothing from the previous case, such as a
        // representative's record, carries over.
        m_sbilgi = TSonucBilgisi();
        m_sbilgi.Kopyala(m_gui.loginRecord());
    }
    void cleanup() { m_gui.endCase(); }

    // A dealer finds a part, adds 3, then changes the line to 5: the server holds 5.
    void addThreeThenChangeToFive()
    {
        m_bagc.open();
        TableReader reader = TServerMethods1Client(m_bagc.dbxConnection()).VelunStokAra(u"FREN"_qs, m_sbilgi);
        m_bagc.close();
        MemDataset stok;
        CopyReaderToDataset(reader, stok);
        SetFloatDisplayFormat(stok);
        // A part the demo basket does not hold yet.
        int stokno = 0;
        for (stok.first(); !stok.eof(); stok.next()) {
            const int candidate = stok.fieldByName(u"STOK_STOKNO").toInt();
            if (!basketQuantity(candidate)) {
                stokno = candidate;
                break;
            }
        }
        QVERIFY(stokno > 0);
        int reloads = 0;
        // AddCommand shows the dialog modally. This handler runs when the dialog opens, sets 3 and
        // accepts it.
        test::onNextModal([](QWidget* w) {
            auto* d = qobject_cast<Tstokayarinti*>(w);
            QVERIFY(d);
            d->adet->setValue(3);
            d->accept();
        });
        Tstokayarinti::AddCommand(context(reloads), stok, QuantitySource::StockList, stokno);
        // One reload means the add reached the server and the basket was asked to refresh once.
        QCOMPARE(reloads, 1);
        QCOMPARE(basketQuantity(stokno), std::optional<double>(3));

        MemDataset sepet;
        m_bagc.open();
        // The basket is read back to find the new line's SIRANO, which is what ChangeCommand
        // takes.
        AssignDataPacket(TServerMethods1Client(m_bagc.dbxConnection()).SepetVerVelun(m_sbilgi.CARINO()), sepet);
        m_bagc.close();
        QVERIFY(sepet.locate(u"STOKNO"_qs, stokno));
        const int sirano = sepet.fieldByName(u"SIRANO").toInt();
        int shownQuantity = 0;
        test::onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<Tstokayarinti*>(w);
            QVERIFY(d);
            shownQuantity = d->adet->value();
            d->adet->setValue(5);
            d->accept();
        });
        Tstokayarinti::ChangeCommand(context(reloads), sepet, sirano);
        QCOMPARE(shownQuantity, 3); // the dialog opened with the line's quantity
        // The same counter is used for both commands, so after the change it stands at 2.
        QCOMPARE(reloads, 2);
        QCOMPARE(basketQuantity(stokno), std::optional<double>(5));
    }

    // Rejecting the dialog must neither reload nor change the stored line. This holds whether or
    // not the part was already in the basket, since before may be a quantity or std::nullopt.
    void cancelSendsNothing()
    {
        m_bagc.open();
        TableReader reader = TServerMethods1Client(m_bagc.dbxConnection()).VelunStokAra(u"FILTRE"_qs, m_sbilgi);
        m_bagc.close();
        MemDataset stok;
        CopyReaderToDataset(reader, stok);
        QVERIFY(stok.RecordCount() > 0);
        stok.first();
        const int stokno = stok.fieldByName(u"STOK_STOKNO").toInt();
        const std::optional<double> before = basketQuantity(stokno);
        int reloads = 0;
        test::onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        Tstokayarinti::AddCommand(context(reloads), stok, QuantitySource::StockList, stokno);
        QCOMPARE(reloads, 0);
        QCOMPARE(basketQuantity(stokno), before);
    }

    // The dialog for a part with a picture, quantity 3, as a dealer sees it.
    void screenshot()
    {
        m_bagc.open();
        TableReader reader = TServerMethods1Client(m_bagc.dbxConnection()).VelunStokAra(u"FREN"_qs, m_sbilgi);
        m_bagc.close();
        MemDataset stok;
        CopyReaderToDataset(reader, stok);
        SetFloatDisplayFormat(stok);
        // Moves to the first found part whose RESIM is 1; the case fails if none of the parts has
        // a picture.
        QVERIFY(stok.locate(u"RESIM"_qs, 1));
        const int stokno = stok.fieldByName(u"STOK_STOKNO").toInt();
        int reloads = 0;
        bool picture = false;
        test::onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<Tstokayarinti*>(w);
            QVERIFY(d);
            d->adet->setValue(3);
            picture = d->hasProductPicture();
            QVERIFY(!test::saveScreenshot(d, u"quantity-dialog"_qs).isEmpty());
            // Rejected after the screenshot, so the basket is left as it was.
            d->reject();
        });
        Tstokayarinti::AddCommand(context(reloads), stok, QuantitySource::StockList, stokno);
        QVERIFY(picture);
    }

    void quantityChangeRecomputes()
    {
        Tstokayarinti d(nullptr);
        // Net is 100 less 10 % = 90, with 20 % VAT that is 108, and 3 pieces make 324.
        prefill(d, 100, 10, 20);
        d.show();
        d.adet->setValue(3);
        QCOMPARE(d.indtutar->text(), u"90,00"_qs);
        QCOMPARE(d.kdvdahiltutar->text(), u"108,00"_qs);
        QCOMPARE(d.geneltutar->text(), u"324,00"_qs);
    }

    void keyReleaseInAnAmountBoxRecomputes()
    {
        Tstokayarinti d(nullptr);
        prefill(d, 33.33, 0, 20);
        d.setPricesEditable(true);
        d.show();
        d.indoran->setFocus();
        d.indoran->clear();
        // The keys are typed one at a time, so the figure checked is the one computed after the
        // last key, with the rate at 15 on a price of 33.33.
        QTest::keyClicks(d.indoran, u"15"_qs);
        QCOMPARE(d.indtutar->text(), u"28,33"_qs); // the discount is r(4.9995) = 5.00
    }

    void enterKeys()
    {
        Tstokayarinti d(nullptr);
        prefill(d, 10, 0, 20);
        d.setPricesEditable(true);
        d.show();
        // Making the dialog the active window lets focusWidget follow the Enter key presses below.
        QApplication::setActiveWindow(&d);
        // Enter moves the focus from the price to the rate and from the rate back to the price;
        // Enter in the quantity box accepts the dialog.
        QTest::keyClick(d.birimfiyat, Qt::Key_Return);
        QCOMPARE(d.focusWidget(), d.indoran);
        QTest::keyClick(d.indoran, Qt::Key_Return);
        QCOMPARE(d.focusWidget(), d.birimfiyat);
        QTest::keyClick(d.adet, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // What the quantity box shows is what is sent; a box without a valid quantity sends nothing and says why.
    void quantitySentIsTheOneShown_data()
    {
        // Rows: 10000 is the largest quantity sent, 99999 stays in the box uncut but is refused, 0
        // is refused, and "7<" types 7 and then erases it, leaving the box empty.
        QTest::addColumn<QString>("keys"); // typed after the box's text is selected; "<" is Backspace
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("sent"); // 0: nothing may be sent
        QTest::newRow("seven") << u"7"_qs << u"7"_qs << 7;
        QTest::newRow("the largest") << u"10000"_qs << u"10000"_qs << 10000;
        QTest::newRow("more than allowed is shown, not cut") << u"99999"_qs << u"99999"_qs << 0;
        QTest::newRow("zero") << u"0"_qs << u"0"_qs << 0;
        QTest::newRow("emptied box") << u"7<"_qs << QString() << 0;
    }
    void quantitySentIsTheOneShown()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, sent);
        // The part is found first and the search is then run again to get a dataset to position on
        // it. Each case's fresh store means every row starts without that part in the basket.
        const int stokno = partNotInBasket(u"FREN"_qs);
        QVERIFY(stokno > 0);
        MemDataset stok;
        searchInto(u"FREN"_qs, stok);
        QVERIFY(stok.locate(u"STOK_STOKNO"_qs, stokno));
        test::MessageDialogRecorder dialogs;
        int reloads = 0;
        QString seen;
        bool stillOpen = false;
        test::onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<Tstokayarinti*>(w);
            QVERIFY(d);
            // Selecting the box's text makes the first typed key replace the quantity the dialog
            // opened with.
            d->adet->setFocus();
            d->adet->selectAll();
            for (QChar c : keys) {
                if (c == u'<')
                    QTest::keyClick(d->adet, Qt::Key_Backspace);
                else
                    QTest::keyClicks(d->adet, QString(c));
            }
            seen = d->adet->text();
            QTest::keyClick(d->adet, Qt::Key_Return);
            // A refused quantity keeps the dialog open, so its visibility right after Enter tells
            // whether the add went ahead.
            stillOpen = d->isVisible();
            if (stillOpen) {
                QCOMPARE(d->focusWidget(), d->adet); // back in the box to correct it
                QCOMPARE(d->adet->text(), seen);     // unchanged by the refusal
                d->reject();
            }
        });
        Tstokayarinti::AddCommand(context(reloads), stok, QuantitySource::StockList, stokno);
        QCOMPARE(seen, shown);
        // A valid quantity closes the dialog without any message box, and the stored line holds
        // exactly the quantity that was shown.
        if (sent) {
            QVERIFY(!stillOpen);
            QVERIFY(dialogs.texts().isEmpty());
            QCOMPARE(basketQuantity(stokno), std::optional<double>(sent));
        } else {
            // A refused quantity gives one warning, stores no line and never reloads the basket.
            QVERIFY(stillOpen);
            QCOMPARE(dialogs.texts(), QStringList{u"Lütfen 1 ile 10.000 arasında bir miktar giriniz !"_qs});
            QCOMPARE(dialogs.last().kind, TMsgDlgType::mtWarning);
            QCOMPARE(basketQuantity(stokno), std::nullopt);
            QCOMPARE(reloads, 0);
        }
    }

    // A representative's price and rate boxes read amounts with the user's separators; a "." typed
    // under Turkish settings is the decimal comma, text that is no amount cannot be typed.
    void representativeMoneyBoxes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        // Rows: the comma and a typed point both end up as the decimal comma, letters and a second
        // separator are dropped, and a third decimal digit is not taken.
        QTest::newRow("decimal comma") << u"123,45"_qs << u"123,45"_qs << 123.45;
        QTest::newRow("point typed becomes the comma") << u"123.45"_qs << u"123,45"_qs << 123.45;
        QTest::newRow("letters are refused") << u"12a3"_qs << u"123"_qs << 123.0;
        QTest::newRow("a second decimal point is refused") << u"1,2,5"_qs << u"1,25"_qs << 1.25;
        QTest::newRow("at most two decimals") << u"9,999"_qs << u"9,99"_qs << 9.99;
    }
    void representativeMoneyBoxes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, value);
        Tstokayarinti d(nullptr);
        prefill(d, 100, 10, 20);
        // Opening the price boxes is what a representative gets; a dealer's dialog keeps them
        // read-only.
        d.setPricesEditable(true);
        d.show();
        QApplication::setActiveWindow(&d);
        d.birimfiyat->setFocus();
        d.birimfiyat->clear();
        QTest::keyClicks(d.birimfiyat, typed);
        QCOMPARE(d.birimfiyat->text(), shown);
        // moneyValue is the amount the box's text reads as, which must match the shown text.
        QCOMPARE(d.moneyValue(d.birimfiyat), value);
        // 100 at 10 % with 20 % VAT became this price at 10 %: what the boxes show follows.
        QCOMPARE(d.indtutar->text(), FormatFloat(kMoneyDisplayFormat, value - std::round(value * 10) / 100, QLocale()));
    }

    // Unreadable or out-of-range prices and rates keep the dialog open with a warning.
    void representativeInputChecked_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // "1.031,01" uses the point as the thousands separator under Turkish settings and is
        // accepted.
        QTest::newRow("fine") << u"1.031,01"_qs << u"15"_qs << QString() << QString();
        QTest::newRow("empty rate is no discount") << u"10"_qs << QString() << QString() << QString();
        // Text set whole with a point and no comma is read with the point as the decimal point, so
        // no warning appears.
        QTest::newRow("pasted with a point: the decimal point") << u"123.45"_qs << u"15"_qs << QString() << QString();
        QTest::newRow("empty price") << QString() << u"15"_qs << u"Lütfen geçerli bir birim fiyat giriniz !"_qs
                                     << u"birimfiyat"_qs;
        QTest::newRow("pasted price that is no amount") << u"12.5.0"_qs << u"15"_qs
                                                        << u"Lütfen geçerli bir birim fiyat giriniz !"_qs << u"birimfiyat"_qs;
        QTest::newRow("rate above 100") << u"10"_qs << u"150"_qs
                                        << u"Lütfen 0 ile 100 arasında bir indirim oranı giriniz !"_qs << u"indoran"_qs;
    }
    void representativeInputChecked()
    {
        QFETCH(QString, price);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        test::MessageDialogRecorder dialogs;
        Tstokayarinti d(nullptr);
        prefill(d, 100, 10, 20);
        d.setPricesEditable(true);
        d.show();
        QApplication::setActiveWindow(&d);
        // setText stands for pasted text. The checks made on Enter must then catch what typing
        // would not have let in.
        d.birimfiyat->setText(price);
        d.indoran->setText(rate);
        d.adet->setFocus();
        QTest::keyClick(d.adet, Qt::Key_Return);
        // A refused row gives exactly its warning, keeps the dialog open and puts the focus back
        // in the box at fault, found by its object name.
        QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(d.isVisible(), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(d.focusWidget()->objectName(), focus);
    }

    // A campaign item of the stock list shows "Kampanyalı" and its campaign price; a quantity change
    // keeps showing that price, and the basket line gets the price the dialog showed.
    void campaignOfferShowsWhatIsStored_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("type");
        // The customer types reported for each login: the dealer's machine gives 3 and the
        // representative's gives 1, and only type 1 may edit the price.
        QTest::newRow("dealer") << u"TEST-MACHINE-0001"_qs << 3;
        QTest::newRow("representative") << appserver::kDemoRepMachine << 1;
    }
    void campaignOfferShowsWhatIsStored()
    {
        QFETCH(QString, machine);
        QFETCH(int, type);
        // The dealer's record is kept so it can be put back. The representative logs in for the
        // dealer's customer, so the basket line lands under that customer.
        const TSonucBilgisi dealer = m_sbilgi;
        // A representative works for the dealer's customer.
        m_sbilgi.Kopyala(m_gui.loginRecord({.machine = machine, .customer = dealer.CARINO()}));
        MemDataset stok;
        searchInto(u"FREN"_qs, stok);
        // The first found part with K set to 1 is taken as the campaign item.
        QVERIFY(stok.locate(u"K"_qs, 1));
        const int stokno = stok.fieldByName(u"STOK_STOKNO").toInt();
        QVERIFY(!basketQuantity(stokno)); // a new line: the case's fresh store has none of the part
        const double campaignNet = stok.fieldByName(u"NETFIYAT").toDouble();
        QVERIFY(campaignNet < stok.fieldByName(u"FIYAT").toDouble());
        int reloads = 0;
        QString shownNet;
        QString label;
        bool editable = false;
        test::onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<Tstokayarinti*>(w);
            QVERIFY(d);
            d->adet->setValue(3);
            label = d->indirimoran->text();
            shownNet = d->indtutar->text();
            editable = !d->birimfiyat->isReadOnly();
            d->accept();
        });
        Tstokayarinti::AddCommand(context(reloads), stok, QuantitySource::StockList, stokno);
        // The dealer's record is restored right after the command and before any check, so a
        // failing comparison cannot leave the representative's record in place.
        m_sbilgi = dealer;
        QCOMPARE(label, u"Kampanyalı"_qs);
        QCOMPARE(editable, type == 1);
        QCOMPARE(shownNet, FormatFloat(kMoneyDisplayFormat, campaignNet, QLocale()));
        QSqlQuery q(m_gui.server().database().connection());
        // The stored line is looked up under the dealer's customer, because the representative
        // worked for that customer.
        q.prepare(u"SELECT NETBIRIMFIYAT, MIKTAR FROM sepet WHERE CARINO = ? AND STOKNO = ?"_qs);
        q.addBindValue(dealer.CARINO());
        q.addBindValue(stokno);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toDouble(), campaignNet);
        QCOMPARE(q.value(1).toDouble(), 3.0);
    }

    void dealersChangeOnlyTheQuantity()
    {
        // With prices closed, all five amount boxes are read-only. Opening them frees only the
        // unit price and the rate; the derived amounts stay read-only.
        Tstokayarinti d(nullptr);
        d.setPricesEditable(false);
        for (QLineEdit* e : {d.birimfiyat, d.indoran, d.indtutar, d.kdvdahiltutar, d.geneltutar})
            QVERIFY(e->isReadOnly());
        d.setPricesEditable(true);
        QVERIFY(!d.birimfiyat->isReadOnly());
        QVERIFY(!d.indoran->isReadOnly());
        QVERIFY(d.indtutar->isReadOnly());
    }
};

// QTEST_MAIN builds the program's main with an application object, which the widgets these cases
// show need.
QTEST_MAIN(TestQuantityDialog)
#include "tst_quantitydialog.moc"
