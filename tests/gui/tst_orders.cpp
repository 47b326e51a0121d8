// The account feature's order windows: the order detail's totals and footer, the backorder window
// with its columns per user type and use, its commands, and the quantity and price dialogs.
#include "app/features/account/oncekisiparisler.h"
#include "app/features/account/siparisdip.h"
#include "app/features/account/tbakiyesiparisler.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>

using namespace velun;

namespace {

// Turkish formatting, with a decimal comma and a dot for thousands. Both the line datasets and the
// backorder totals use it, so expected texts such as 1.031,01 hold whatever the system locale is.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

using Lines = QList<std::pair<double, double>>; // TUTAR, INDIRIMTUTAR

// Rebuilds the dataset with the six columns the totals read. It appends one row per pair, putting
// TUTAR and INDIRIMTUTAR from the pair and fixed values everywhere else. Every row has the same
// date, IDNO 1, MIKTAR 1 and KALAN 1, so only the two amounts differ between cases.
void fillLines(MemDataset& lines, const Lines& rows)
{
    lines.setColumns({{u"VERILISTARIHI"_qs, FieldType::Text},
                      {u"IDNO"_qs, FieldType::Int32},
                      {u"MIKTAR"_qs, FieldType::Double},
                      {u"TUTAR"_qs, FieldType::Double},
                      {u"INDIRIMTUTAR"_qs, FieldType::Double},
                      {u"KALAN"_qs, FieldType::Double}});
    // The locale is set before any row is appended, so every row is added under the Turkish
    // locale.
    lines.setLocale(kTurkish);
    // An empty list leaves the columns in place with no rows. The "no lines" case uses this.
    for (const auto& [tutar, indirim] : rows)
        lines.appendRow(Row{u"01.12.2026"_qs, 1, 1.0, tutar, indirim, 1.0});
}

// Reads the five labels in the same order as the data column's texts: Toplam, İndirim Toplam, Ara
// Toplam, Vergi, Genel Toplam. A single QCOMPARE then checks the whole footer.
QStringList totalTexts(const SiparisDipPaneli& dip)
{
    return {dip.toplam->text(), dip.indirimToplam->text(), dip.araToplam->text(), dip.vergi->text(),
            dip.genelToplam->text()};
}

// Builds a footer where only our message and the seller's note vary. The carrier text keeps a
// literal ampersand, so the footer case can check that the label shows it as given.
TSiparisDipAyrinti footer(const QString& bizim, const QString& saticiNotu)
{
    TSiparisDipAyrinti f;
    f.setDurumu(u"Parçalı Hazırlandı"_qs);
    f.setTeslimCinsi(u"Kargo ile"_qs);
    f.setKargoCinsi(u"Alıcı Ödemeli"_qs);
    f.setKargo(u"Yurtiçi & Aras"_qs);
    f.setVeren(u"DEMO"_qs);
    f.setSizinMesaj(u"Acele lütfen"_qs);
    f.setBizimMesaj(bizim);
    f.setSaticiNotu(saticiNotu);
    return f;
}

// Every user gets customer number 15. The backorder column case compares against 15 to see that
// the login record kept its customer.
TSonucBilgisi userOfType(int type)
{
    TSonucBilgisi b;
    b.setMusteriTipi(type);
    b.setCARINO(15);
    return b;
}

} // namespace

// Each slot builds its own windows from its own data rows. Only ordersMenu uses the main-window
// fixture m_gui, bracketing its work with startCase and endCase.
class TestOrders : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;

private slots:
    // Runs once before the first slot, and finishProgram runs once after the last.
    void initTestCase() { test::MainWindowFixture::prepareProgram(); }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }

    // The order totals rule, in the detail window and the backorder window alike.
    void totals_data()
    {
        // Each row is a list of (TUTAR, INDIRIMTUTAR) pairs, plus the five footer texts that list
        // should produce.
        QTest::addColumn<Lines>("lines");
        // In these rows the grand total text is left-padded with zeros to five characters, so 0
        // reads 00,00 and 0.04 reads 00,04. Longer totals such as 108,00 are unchanged.
        QTest::addColumn<QStringList>("texts"); // Toplam, İndirim Toplam, Ara Toplam, Vergi, Genel Toplam
        QTest::newRow("no lines") << Lines{}
                                  << QStringList{u"0,00"_qs, u"0,00"_qs, u"0,00"_qs, u"0,00"_qs, u"00,00"_qs};
        // 60+40 gives 100, the discount 6+4 gives 10, the subtotal is 90, 20 % tax on 90 is 18,
        // and 90+18 is 108.
        QTest::newRow("100 less 10") << Lines{{60.0, 6.0}, {40.0, 4.0}}
                                     << QStringList{u"100,00"_qs, u"10,00"_qs, u"90,00"_qs, u"18,00"_qs,
                                                    u"108,00"_qs};
        // Rounded after every line: 0.005 three times is 0.03, not 0.02.
        QTest::newRow("running sums")
            << Lines{{0.005, 0.0}, {0.005, 0.0}, {0.005, 0.0}}
            << QStringList{u"0,03"_qs, u"0,00"_qs, u"0,03"_qs, u"0,01"_qs, u"00,04"_qs};
        // 1031.01 × 0.2 = 206.202, shown as 206,20. 1031.01 + 206.20 = 1237.21, grouped with a dot
        // in the Turkish locale.
        QTest::newRow("thousands") << Lines{{1031.01, 0.0}}
                                   << QStringList{u"1.031,01"_qs, u"0,00"_qs, u"1.031,01"_qs, u"206,20"_qs,
                                                  u"1.237,21"_qs};
    }
    void totals()
    {
        QFETCH(Lines, lines);
        QFETCH(QStringList, texts);
        // The detail window is built for user type 3 with no parent. Goster renders the totals
        // from the dataset filled on the next line.
        Tayrinti_siparis detail(nullptr, 3);
        fillLines(detail.sepet, lines);
        detail.Goster();
        QCOMPARE(totalTexts(*detail.dip), texts);
        // The date column's footer counts the lines: 0, 2, 3 and 1 for the four rows.
        QCOMPARE(detail.cxGrid2->footerText(u"VERILISTARIHI"), QString::number(lines.size()));

        // The backorder window needs a connection and a login record but makes no request here.
        // The totals are computed straight from its dataset and handed to its footer panel.
        ServerConnection unused;
        const TSonucBilgisi bilgi = userOfType(3);
        Tbakiyesiparisler backorders(nullptr, Tbakiyesiparisler::Use::Modal, unused, bilgi);
        fillLines(backorders.bakiyesepet, lines);
        backorders.dip->showTotals(ComputeOrderTotals(backorders.bakiyesepet), kTurkish);
        QCOMPARE(totalTexts(*backorders.dip), texts);
    }

    // The footer: the values as they are (an ampersand too), the seller's note only for types 1 and 2.
    void footerAndSellerNote_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("bizim");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        // Our message, then a dashed separator, then the heading, then the note exactly as given,
        // leading and trailing spaces included.
        const QString withNote = u"Hazırlanıyor\n----------------------\nSatıcı Notu:\n Fiyat sabit "_qs;
        for (int type : {0, 3, 4})
            QTest::addRow("type %d never reads the note", type)
                << type << u"Hazırlanıyor"_qs << u" Fiyat sabit "_qs << u"Hazırlanıyor"_qs;
        for (int type : {1, 2})
            QTest::addRow("type %d reads it", type)
                << type << u"Hazırlanıyor"_qs << u" Fiyat sabit "_qs << withNote;
        // A note of spaces alone counts as blank, so our message stays unchanged.
        QTest::newRow("a blank note adds nothing")
            << 1 << u"Hazırlanıyor"_qs << u"   "_qs << u"Hazırlanıyor"_qs;
        // With no message of ours, the text starts with the separator and has no leading line
        // break.
        QTest::newRow("a note without a message of ours")
            << 2 << QString() << u"Not"_qs << u"----------------------\nSatıcı Notu:\nNot"_qs;
    }
    void footerAndSellerNote()
    {
        QFETCH(int, type);
        QFETCH(QString, bizim);
        QFETCH(QString, note);
        QFETCH(QString, expected);
        // The detail window receives the footer through footerLoaded before Goster. The backorder
        // window below copies it into asagi and shows it with showFooter. The same expected text
        // covers both paths.
        Tayrinti_siparis detail(nullptr, type);
        detail.footerLoaded(footer(bizim, note));
        detail.Goster();
        QCOMPARE(detail.dip->_bizim->toPlainText(), expected);
        QCOMPARE(detail.dip->_sizin->toPlainText(), u"Acele lütfen"_qs);
        QCOMPARE(detail.dip->Kargo->text(), u"Yurtiçi & Aras"_qs);
        QCOMPARE(detail.dip->Durumu->text(), u"Parçalı Hazırlandı"_qs);

        ServerConnection unused;
        const TSonucBilgisi bilgi = userOfType(type);
        Tbakiyesiparisler backorders(nullptr, Tbakiyesiparisler::Use::Modal, unused, bilgi);
        backorders.asagi.Kopyala(footer(bizim, note));
        backorders.showFooter();
        QCOMPARE(backorders.dip->_bizim->toPlainText(), expected);
    }

    // What each use of the backorder window shows to each user type.
    void backorderColumns_data()
    {
        // Use is passed as an int so the data rows can hold it. It is cast back to
        // Tbakiyesiparisler::Use in the test.
        QTest::addColumn<int>("use");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("shown"); // of ILKFIYAT, ELDEKI, ALINANSIPARIS, VERILENSIPARIS, DURUM
        QTest::addColumn<bool>("priceChange");
        using U = Tbakiyesiparisler::Use;
        const QString i = u"ILKFIYAT"_qs, e = u"ELDEKI"_qs, a = u"ALINANSIPARIS"_qs, v = u"VERILENSIPARIS"_qs,
                      d = u"DURUM"_qs;
        // Type 3 sees none of the five columns in either use.
        QTest::newRow("tab, dealer") << int(U::Tab) << 3 << QStringList{} << false;
        QTest::newRow("tab, type 4") << int(U::Tab) << 4 << QStringList{d} << false;
        QTest::newRow("tab, type 1") << int(U::Tab) << 1 << QStringList{e, a, v, d} << false;
        QTest::newRow("tab, type 2") << int(U::Tab) << 2 << QStringList{i, e, a, v, d} << true;
        QTest::newRow("modal, dealer") << int(U::Modal) << 3 << QStringList{} << false;
        // In modal use, types 1 and 2 lose ALINANSIPARIS and VERILENSIPARIS, which the tab and
        // one-customer uses show.
        QTest::newRow("modal, type 1") << int(U::Modal) << 1 << QStringList{e, d} << false;
        QTest::newRow("modal, type 2") << int(U::Modal) << 2 << QStringList{i, e, d} << true;
        QTest::newRow("one customer, type 1") << int(U::Customer) << 1 << QStringList{e, a, v, d} << false;
        QTest::newRow("one customer, type 2") << int(U::Customer) << 2 << QStringList{i, e, a, v, d} << true;
    }
    void backorderColumns()
    {
        QFETCH(int, use);
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        QFETCH(bool, priceChange);
        ServerConnection unused;
        const TSonucBilgisi bilgi = userOfType(type);
        const auto u = static_cast<Tbakiyesiparisler::Use>(use);
        // Only the one-customer use gets a customer number, 21. The other uses pass none.
        Tbakiyesiparisler w(nullptr, u, unused, bilgi,
                            u == Tbakiyesiparisler::Use::Customer ? std::optional<qint32>(21) : std::nullopt);
        QStringList visible;
        // For each of the five keys, being visible must match being offered for customizing. A
        // column is never hidden yet offered, nor shown yet not offered.
        for (const QString& key :
             {u"ILKFIYAT"_qs, u"ELDEKI"_qs, u"ALINANSIPARIS"_qs, u"VERILENSIPARIS"_qs, u"DURUM"_qs}) {
            if (w.cxGrid2->isColumnVisible(key)) {
                visible << key;
                QVERIFY2(w.cxGrid2->customizableColumns().contains(key),
                         qPrintable(key)); // shown means offered too
            } else {
                QVERIFY2(!w.cxGrid2->customizableColumns().contains(key), qPrintable(key));
            }
        }
        QCOMPARE(visible, shown);
        // Rows expect the price change command only for type 2.
        QCOMPARE(w.FiyatDegistir1->isVisible(), priceChange);
        // The close button is expected hidden only when the window is a tab.
        QCOMPARE(w.dip->Kapat->isHidden(), u == Tbakiyesiparisler::Use::Tab);
        // The window for one customer works on a copy: the login record keeps its customer.
        QCOMPARE(w.bilgi->CARINO(), u == Tbakiyesiparisler::Use::Customer ? 21 : 15);
        QCOMPARE(bilgi.CARINO(), 15);
        // The caption and the line columns every use shares.
        QCOMPARE(w.windowTitle(), u"Bakiye Siparişler"_qs);
        // The first four visible columns are compared in order, for every use and type alike.
        QCOMPARE(w.cxGrid2->visibleColumns().mid(0, 4),
                 (QStringList{u"VERILISTARIHI"_qs, u"BARKOD"_qs, u"FINISHKOD"_qs, u"OEMNO"_qs}));
    }

    // Without a focused line the three commands ask nothing and send nothing.
    void commandsNeedAFocusedLine()
    {
        // Records each message dialog instead of showing it. Any dialog raised would be counted.
        test::MessageDialogRecorder dialogs;
        ServerConnection unused; // never opened: any call would fail loudly
        const TSonucBilgisi bilgi = userOfType(2);
        Tbakiyesiparisler w(nullptr, Tbakiyesiparisler::Use::Modal, unused, bilgi);
        // An empty dataset means no line can have focus.
        fillLines(w.bakiyesepet, {});
        w.BakiyeyiSil1Click();
        w.BakiyeDegistir1Click();
        w.FiyatDegistir1Click();
        // Zero dialogs means none of the three commands reached its confirmation question.
        QCOMPARE(dialogs.count(), 0);
    }

    // Answering "Hayır" sends nothing: the connection that was never given a server is not opened.
    void noSendsNothing()
    {
        // Answers are queued in order, one for each of the two questions asked below.
        test::MessageDialogRecorder dialogs;
        dialogs.answerNext(TMsgDlgBtn::mbNo);
        dialogs.answerNext(TMsgDlgBtn::mbNo);
        ServerConnection unused;
        const TSonucBilgisi bilgi = userOfType(3);
        Tbakiyesiparisler w(nullptr, Tbakiyesiparisler::Use::Modal, unused, bilgi);
        // One line, so the commands have a row to act on once it is focused.
        fillLines(w.bakiyesepet, {{10.0, 0.0}});
        {
            // The blocker lives only for this block. Signals from the grid flow again once the
            // focus is set.
            const QSignalBlocker noFooterLoad(w.cxGrid2); // the order's footer is not this case's subject
            w.cxGrid2->setFocusedCell(0, u"VERILISTARIHI");
        }
        // Delete is asked first and change second, which fixes the order of the texts compared
        // below.
        w.BakiyeyiSil1Click();
        w.BakiyeDegistir1Click();
        QCOMPARE(dialogs.texts(), (QStringList{u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_qs,
                                               u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_qs}));
        const QList<MessageDialogRequest> asked = dialogs.requests();
        QCOMPARE(asked[0].defaultButton, TMsgDlgBtn::mbNo); // cancelling is destructive
        // The change question defaults to Evet, unlike the delete question.
        QCOMPARE(asked[1].defaultButton, TMsgDlgBtn::mbYes);
        QCOMPARE(asked[0].kind, TMsgDlgType::mtConfirmation);
        // The connection stays closed, which shows neither command sent a request after Hayır.
        QVERIFY(!unused.connected());
    }

    // "Evet" to the question opens the quantity dialog on the focused line; cancelling it sends nothing.
    void changeDialogShowsTheLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("stockShown");
        QTest::newRow("type 0: the stock at hand is not shown") << 0 << false;
        QTest::newRow("type 2") << 2 << true;
    }
    void changeDialogShowsTheLine()
    {
        QFETCH(int, type);
        QFETCH(bool, stockShown);
        test::MessageDialogRecorder dialogs;
        // One Evet is queued for the change question. The quantity dialog that follows is handled
        // by the modal hook, not the recorder.
        dialogs.answerNext(TMsgDlgBtn::mbYes);
        ServerConnection unused;
        const TSonucBilgisi bilgi = userOfType(type);
        Tbakiyesiparisler w(nullptr, Tbakiyesiparisler::Use::Modal, unused, bilgi);
        // The columns the quantity dialog reads from the focused line. ELDEKI is text here, so 12
        // is shown as given.
        w.bakiyesepet.setColumns({{u"VERILISTARIHI"_qs, FieldType::Text},
                                  {u"IDNO"_qs, FieldType::Int32},
                                  {u"BARKOD"_qs, FieldType::Text},
                                  {u"ACIKLAMA"_qs, FieldType::Text},
                                  {u"FINISHKOD"_qs, FieldType::Text},
                                  {u"MARKA"_qs, FieldType::Text},
                                  {u"MODEL"_qs, FieldType::Text},
                                  {u"MIKTAR"_qs, FieldType::Double},
                                  {u"TESLIMEDILEN"_qs, FieldType::Double},
                                  {u"KALAN"_qs, FieldType::Double},
                                  {u"ELDEKI"_qs, FieldType::Text}});
        w.bakiyesepet.appendRow(Row{u"01.12.2026"_qs, 41, u"8680001"_qs, u"FREN BALATASI ÖN"_qs, u"FB-100"_qs,
                                    u"ATE"_qs, u"DOBLO"_qs, 1200.0, 450.5, 749.5, u"12"_qs});
        {
            const QSignalBlocker noFooterLoad(w.cxGrid2);
            w.cxGrid2->setFocusedCell(0, u"VERILISTARIHI");
        }
        QStringList shown;
        bool elimizdeVisible = false;
        // Runs when the next modal window opens. It copies the dialog's texts, notes whether the
        // stock label is shown, and clicks Vazgec, so BakiyeDegistir1Click returns without
        // changing anything.
        test::onNextModal([&](QWidget* window) {
            auto* d = qobject_cast<Tbakiyedegistir*>(window);
            QVERIFY(d);
            shown = QStringList{d->barkod->text(),       d->aciklama->text(), d->finishKod->text(),
                                d->marka->text(),        d->model->text(),    d->alinan->text(),
                                d->teslimEdilen->text(), d->elimizde->text(), d->eskiBakiye->text()};
            elimizdeVisible = !d->elimizde->isHidden();
            d->Vazgec->click();
        });
        w.BakiyeDegistir1Click();
        // The default locale here, not kTurkish. The expected texts for 450.5 and 749.5 are built
        // with it, while 1200 is expected as plain 1200.
        const QLocale here;
        QCOMPARE(shown, (QStringList{u"8680001"_qs, u"FREN BALATASI ÖN"_qs, u"FB-100"_qs, u"ATE"_qs,
                                     u"DOBLO"_qs, u"1200"_qs, here.toString(450.5, 'g', 15), u"12"_qs,
                                     here.toString(749.5, 'g', 15)})); // no thousands separators
        // Type 0 should find the stock label hidden, and type 2 should find it shown.
        QCOMPARE(elimizdeVisible, stockShown);
        QCOMPARE(dialogs.count(), 1); // the question only: nothing was changed, nothing reported
        QVERIFY(!unused.connected());
    }

    // Enter in the quantity box confirms only a quantity above 0; the buttons confirm and cancel.
    void quantityDialog()
    {
        {
            // The quantity box runs from 1 to 1000 and starts at 1.
            Tbakiyedegistir d(nullptr);
            QCOMPARE(d.windowTitle(), u"Bakiye Değiştir"_qs);
            QCOMPARE(d.adet->minimum(), 1);
            QCOMPARE(d.adet->maximum(), 1000);
            QCOMPARE(d.adet->value(), 1);
            d.show();
            // After clear the box holds no readable quantity, so Return must leave the dialog
            // open.
            d.adet->clear();
            QTest::keyClick(d.adet, Qt::Key_Return);
            QVERIFY(d.isVisible()); // nothing to confirm
            // A quantity of 7 is above 0. Return now accepts, and the value survives the close.
            d.adet->setValue(7);
            QTest::keyClick(d.adet, Qt::Key_Return);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(d.adet->value(), 7);
        }
        {
            // Vazgec on an untouched dialog rejects it.
            Tbakiyedegistir d(nullptr);
            d.show();
            d.Vazgec->click();
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        {
            // The Degistir button accepts as well, here with 3.
            Tbakiyedegistir d(nullptr);
            d.show();
            d.adet->setValue(3);
            d.Degistir->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
    }

    // The price dialog computes on key releases: net = price less the rate, and 20 % VAT on it.
    void priceDialog_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("withVat");
        // 200 less 10 % is 180, and 180 × 1.2 = 216.
        QTest::newRow("200 less 10 %") << 200.0 << 10.0 << 180.0 << 216.0;
        QTest::newRow("200 without a rate") << 200.0 << 0.0 << 200.0 << 240.0;
        // A rate of 150 is held at 100, so the net is 0 and the VAT total is 0 too.
        QTest::newRow("the rate stops at 100") << 200.0 << 150.0 << 0.0 << 0.0;
    }
    void priceDialog()
    {
        QFETCH(double, price);
        QFETCH(double, rate);
        QFETCH(double, net);
        QFETCH(double, withVat);
        // setValues fills the price and rate boxes before the dialog is shown.
        Tfiyatdegistir d(nullptr);
        QCOMPARE(d.windowTitle(), u"Fiyat Değiştir"_qs);
        d.setValues(price, rate);
        d.show();
        QVERIFY(d.LBLNET->text().isEmpty()); // not computed when the dialog opens
        QVERIFY(d.LABELKDV->text().isEmpty());
        // A key press and release on the rate box. End changes no text, so the release alone
        // triggers the computation.
        QTest::keyClick(d._iskonto, Qt::Key_End);
        const QLocale here;
        // Two decimals in the default locale, left-padded with zeros to five characters. For
        // example 0 becomes 00 followed by the decimal separator and 00.
        QCOMPARE(d.LBLNET->text(), here.toString(net, 'f', 2).rightJustified(5, QLatin1Char('0')));
        QCOMPARE(d.LABELKDV->text(), here.toString(withVat, 'f', 2).rightJustified(5, QLatin1Char('0')));
        QCOMPARE(d.fiyat(), price);
        // The rate read back is the clamped one, so 150 comes back as 100.
        QCOMPARE(d.iskonto(), std::min(rate, 100.0));
        d.Degistir->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // A box that cannot be read counts as 0.
    void priceDialogUnreadableBox()
    {
        // Starts from valid values, so any change to the labels comes from the cleared box.
        Tfiyatdegistir d(nullptr);
        d.setValues(200.0, 10.0);
        d.show();
        d._fiyat->clear();
        // Backspace on the empty box only supplies the key release that recomputes. The unreadable
        // price is then read as 0.
        QTest::keyClick(d._fiyat, Qt::Key_Backspace);
        QCOMPARE(d.fiyat(), 0.0);
        QCOMPARE(d.LBLNET->text(), QLocale().toString(0.0, 'f', 2).rightJustified(5, QLatin1Char('0')));
    }

    // The orders tab's menu, in its order, and where its commands lead.
    void ordersMenu()
    {
        // Opens a case on the shared main-window fixture. The block below releases the window
        // before endCase.
        m_gui.startCase();
        {
            auto f = m_gui.mainWindow(test::User::dealer());
            TOncekiSiparisler& orders = *f->host()->feature<TOncekiSiparisler>();
            QStringList items;
            // Separators are recorded as "-", so the expected list also pins where the separators
            // sit.
            for (QAction* a : orders.poponceki->actions())
                items << (a->isSeparator() ? u"-"_qs : a->text());
            QCOMPARE(items, (QStringList{u"Siparişi İncele"_qs, u"-"_qs, u"Sipariş Bakiyeleriniz"_qs, u"-"_qs,
                                         u"Tüm Siparişler"_qs}));
            QList<QVariantList> commands;
            // Replaces the backorder command with a recorder that stores its name and arguments
            // and reports success.
            f->host()->addCommand(u"Tbakiyesiparisler"_qs, [&](const QVariantList& args) {
                commands << (QVariantList{u"Tbakiyesiparisler"_qs} + args);
                return QVariant(true);
            });
            QList<qint32> details;
            QList<qint32> movements;
            // Both hooks are swapped for recorders, so opening a detail or a movement list only
            // appends the number passed.
            orders.openDetail = [&](qint32 idno) { details << idno; };
            orders.openMovements = [&](qint32 stokno) { movements << stokno; };
            orders.SiparisiIncele->trigger(); // an empty list: nothing
            // The all-orders item passes 0 to the movements hook.
            orders.TumSiparisler->trigger();
            // The balances item dispatches the Tbakiyesiparisler command with no arguments, as the
            // last comparison checks.
            orders.SiparisBakiyeleriniz->trigger();
            // The list is filled only after the first SiparisiIncele, which therefore found no row
            // and recorded nothing.
            MemDataset& list = f->host()->dataset(u"ONCEKILER");
            list.setColumns({{u"IDNO"_qs, FieldType::Int32}, {u"TARIH"_qs, FieldType::Text}});
            list.appendRow(Row{41, u"01.12.2026"_qs});
            list.appendRow(Row{42, u"02.12.2026"_qs});
            // Focus is on the second row, IDNO 42, so inspecting the order must open 42 rather
            // than 41.
            orders.cxGrid3->setFocusedCell(1, u"TARIH");
            orders.SiparisiIncele->trigger();
            QCOMPARE(details, QList<qint32>{42});
            QCOMPARE(movements, QList<qint32>{0}); // every item
            QCOMPARE(commands, QList<QVariantList>{{u"Tbakiyesiparisler"_qs}});
            // The seller's note is a representative's column only.
            QVERIFY(!orders.cxGrid3->isColumnVisible(u"SATICINOTU"));
            QVERIFY(!orders.cxGrid3->customizableColumns().contains(u"SATICINOTU"_qs));
        }
        m_gui.endCase();
    }
};

// Generates the test program's main, which creates the application object and runs every private
// slot in order.
QTEST_MAIN(TestOrders)
#include "tst_orders.moc"
