// The mail window and the request window against the real server: their checks in order, what
// reaches the server's outgoing mail (the comma text of the message, the machine's own customer's
// data also after a representative chose another, the request's title by mode), and the send on a
// worker during which the mail window cannot close.
#include "app/features/account/tmailform.h"
#include "app/features/login/tkullanicikayit.h"
#include "app/kit/featurehost.h"
#include "app/window/tform1.h"
#include "client/connection.h"
#include "client/servermethods1client.h"
#include "protocol/mobilstokunit.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace velun;

namespace {

// The outgoing mails the server has taken, oldest first: column name -> value.
QList<QVariantMap> outgoingMails(test::TestServer& server)
{
    // The query runs on the test server's own database connection, so it sees what the server
    // stored and not what the client believes it sent.
    QSqlQuery q(server.database().connection());
    // A failed query stops the whole run here; returning an empty list instead would let a missing
    // table pass as "no mail was sent".
    if (!q.exec(u"SELECT * FROM giden_mailler ORDER BY SIRANO"_qs))
        qFatal("%s", qPrintable(q.lastError().text()));
    QList<QVariantMap> mails;
    while (q.next()) {
        QVariantMap row;
        // Keys are stored upper-cased, so lookups such as "YONTEM" or "KONU" match whatever case
        // the database reports for its field names.
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i).toUpper(), q.value(i));
        mails << row;
    }
    return mails;
}

// Asks the server, through the window's own connection, which customer is registered for the given
// machine; the cases compare the form's fields and the stored mail against this answer.
std::optional<TMobilCariBilgisi> customerOf(TForm1& f, qint32 sirano, const QString& machine)
{
    // The connection is opened here and given to closer for the rest of the call, so the proxy
    // below has an open link.
    f.bagc.open();
    CloseOnExit closer(f.bagc);
    TServerMethods1Client proxy(f.bagc.dbxConnection());
    return proxy.MobilCariBilgisiGetir(sirano, machine);
}

// Sets VELUN_MACHINE_ID for as long as the object lives and writes the value read at construction
// back when it goes out of scope, so one case's machine does not leak into the next.
class MachineIdentity
{
public:
    explicit MachineIdentity(const QString& machine) : m_old(qgetenv("VELUN_MACHINE_ID"))
    {
        qputenv("VELUN_MACHINE_ID", machine.toUtf8());
    }
    ~MachineIdentity() { qputenv("VELUN_MACHINE_ID", m_old); }

private:
    QByteArray m_old;
};

// Clicks and focus checks need an active window; this returns false if the window does not become
// active within the wait's default time.
bool showActive(QWidget& w)
{
    w.show();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

// Each case gets a fresh main window and server state through startCase and endCase. The
// program-wide setup runs once around all cases.
class TestForms : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;

private slots:
    void initTestCase() { test::MainWindowFixture::prepareProgram(); }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init() { m_gui.startCase(); }
    void cleanup() { m_gui.endCase(); }

    // Expected rules: a line holding a blank, comma, tab or quote is wrapped in quotes, with its
    // inner quotes doubled. An empty inner line stays as an empty field, a final line break adds
    // no field, and "\r\n" counts as one break. For example "a\n\nb" gives "a,,b".
    void commaText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("comma");
        QTest::newRow("a blank in the first line")
            << u"Merhaba dünya\nİkinci"_qs << u"\"Merhaba dünya\",İkinci"_qs;
        QTest::newRow("plain lines") << u"bir\niki\nüç"_qs << u"bir,iki,üç"_qs;
        QTest::newRow("comma") << u"a,b"_qs << u"\"a,b\""_qs;
        QTest::newRow("double quotes doubled") << u"Ali \"Veli\""_qs << u"\"Ali \"\"Veli\"\"\""_qs;
        QTest::newRow("quote alone") << u"x\"y"_qs << u"\"x\"\"y\""_qs;
        QTest::newRow("tab") << u"a\tb"_qs << u"\"a\tb\""_qs;
        QTest::newRow("empty line inside") << u"a\n\nb"_qs << u"a,,b"_qs;
        QTest::newRow("line break at the end") << u"a\nb\n"_qs << u"a,b"_qs;
        QTest::newRow("Windows line breaks") << u"a b\r\nc"_qs << u"\"a b\",c"_qs;
    }
    void commaText()
    {
        QFETCH(QString, text);
        QFETCH(QString, comma);
        // Splits the text into lines first and joins them second, so the row for Windows line
        // breaks also checks the splitting.
        QCOMPARE(CommaText(TextLines(text)), comma);
    }

    // The subject first, then the message; a text of blanks is empty; nothing is sent.
    void mailChecks_data()
    {
        // The subject is checked before the message, so when both are empty only the subject's
        // warning may appear.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("focused");
        QTest::newRow("both empty") << QString() << QString() << kLutfenBaslik << u"baslik"_qs;
        QTest::newRow("subject of blanks") << u"   "_qs << u"ileti"_qs << kLutfenBaslik << u"baslik"_qs;
        QTest::newRow("message empty") << u"Sipariş"_qs << QString() << kLutfenKonu << u"konu"_qs;
        QTest::newRow("message of blanks and line breaks")
            << u"Sipariş"_qs << u"  \n \n"_qs << kLutfenKonu << u"konu"_qs;
    }
    void mailChecks()
    {
        QFETCH(QString, subject);
        QFETCH(QString, message);
        QFETCH(QString, warning);
        QFETCH(QString, focused);
        auto f = m_gui.mainWindow(test::User::dealer());
        std::unique_ptr<Tmailform> w = Tmailform::Ac(f.get(), f->sbilgi, f->bagc);
        QVERIFY(showActive(*w));
        w->baslik->setText(subject);
        w->konu->setPlainText(message);
        // Focus is moved away first, so the check below proves the form itself put focus on the
        // failing field.
        w->Button1->setFocus();
        test::MessageDialogRecorder dialogs;
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{warning});
        QCOMPARE(dialogs.last().kind, TMsgDlgType::mtWarning);
        // The focused widget is matched by object name, "baslik" or "konu".
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QVERIFY(!w->sending());
        QVERIFY(w->Button2->isEnabled());
        // A zero call count on the server proves that a refused check sends nothing.
        QCOMPARE(m_gui.server().dispatcher().calls(u"MailGonserCariNormal"_qs), 0);
    }

    // A user working as a representative for another customer writes: the mail carries the data of the
    // customer the machine is registered for, the message as comma text. "Kapat" and the close box do nothing
    // while it is sent; the window stays open afterwards with the texts.
    void mailCarriesTheMachinesCustomer()
    {
        // The demo dealer's machine, its user working as a representative for another customer.
        const MachineIdentity machine(test::kTestMachine);
        test::User user = test::User::dealer(1);
        // The login's customer differs from the customer the machine is registered for, which is
        // what this case distinguishes.
        user.customer = appserver::kDemoOverdueCustomer;
        auto f = m_gui.mainWindow(user);
        const std::optional<TMobilCariBilgisi> own = customerOf(*f, 0, test::kTestMachine);
        QVERIFY(own);
        QCOMPARE(own->CARINO(), appserver::kDemoDealerCustomer);
        QCOMPARE(f->sbilgi.CARINO(), appserver::kDemoOverdueCustomer);
        // Renaming the selected customer makes a mail that wrongly used the login's data differ
        // visibly from the machine customer's name.
        f->sbilgi.setCariAdi(u"SEÇİLEN BAŞKA CARİ"_qs);
        // Non-empty values keep the later equality checks from passing on two empty strings.
        QVERIFY(!own->CARIADI().isEmpty() && !own->ADRES1().isEmpty());

        test::MessageDialogRecorder dialogs;
        // Both flags start at the values that fail the checks below, so a callback that never runs
        // cannot pass.
        bool closedWhileSending = true;
        bool gonderDisabled = false;
        // The callback runs once the window that M1 opens is shown modally; all steps inside it
        // happen during that modal run.
        test::onNextModal([&](QWidget* window) {
            auto* mail = qobject_cast<Tmailform*>(window);
            QVERIFY(mail);
            mail->baslik->setText(u"Sipariş hakkında"_qs);
            mail->konu->setPlainText(u"Merhaba dünya\nİkinci satır, virgüllü\nson"_qs);
            QSignalSpy finished(mail, &Tmailform::sendFinished);
            // Delaying the reply by 200 ms keeps the send under way while "Kapat", close() and
            // Escape are tried.
            m_gui.server().faults().delayReplyMs = 200; // the send is under way while the window is tried
            mail->Button2->click();
            gonderDisabled = !mail->Button2->isEnabled();
            mail->Button1->click();
            mail->close();
            QTest::keyClick(mail, Qt::Key_Escape);
            closedWhileSending = !mail->isVisible();
            // Waits for the worker's result before the delay is reset, so later calls in this case
            // are not slowed.
            QVERIFY(finished.wait(20000));
            m_gui.server().faults().delayReplyMs = 0;
            QVERIFY(mail->isVisible());
            QCOMPARE(mail->baslik->text(), u"Sipariş hakkında"_qs);
            QVERIFY(mail->Button2->isEnabled());
            // After the send, "Kapat" closes the window, which ends the modal run and lets the
            // trigger below return.
            mail->Button1->click();
        });
        f->M1->trigger();
        QVERIFY(gonderDisabled);
        QVERIFY(!closedWhileSending);
        QCOMPARE(dialogs.texts(), QStringList{kMailGonderildi});
        QCOMPARE(dialogs.last().kind, TMsgDlgType::mtInformation);

        const QList<QVariantMap> mails = outgoingMails(m_gui.server());
        QCOMPARE(mails.size(), 1);
        const QVariantMap& m = mails.first();
        QCOMPARE(m.value(u"YONTEM"_qs).toString(), u"MailGonserCariNormal"_qs);
        QCOMPARE(m.value(u"BILGISAYARID"_qs).toString(), test::kTestMachine);
        QCOMPARE(m.value(u"BASLIK"_qs).toString(), u"Sipariş hakkında"_qs);
        // The first line holds a blank and the second a comma, so both are quoted; "son" is left
        // bare.
        QCOMPARE(m.value(u"KONU"_qs).toString(), u"\"Merhaba dünya\",\"İkinci satır, virgüllü\",son"_qs);
        // The mail fields are compared with the machine's customer (own), not with the renamed
        // selected customer.
        QCOMPARE(m.value(u"FIRMAADI"_qs).toString(), own->CARIADI());
        QCOMPARE(m.value(u"ADRES1"_qs).toString(), own->ADRES1());
        QCOMPARE(m.value(u"TELEFON"_qs).toString(), own->TEL1());
        QCOMPARE(m.value(u"VN"_qs).toString(), own->VERGINO());
        QCOMPARE(m.value(u"KULLANICIADI"_qs).toString(), own->KULLANICIADI());
        QCOMPARE(m.value(u"KARGOAMBAR"_qs).toString(), QString());
    }

    // A server that cannot be reached and one that refuses the mail: their messages, "Gönder" again.
    void mailFailures_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreachable") << true << u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs;
        QTest::newRow("refused") << false << kMailGondermedeHata;
    }
    void mailFailures()
    {
        QFETCH(bool, unreachable);
        QFETCH(QString, message);
        const MachineIdentity machine(test::kTestMachine);
        auto f = m_gui.mainWindow(test::User::dealer());
        // The unreachable row points the connection at a dead port; the refused row makes the
        // server fail its next call.
        if (unreachable)
            f->bagc.Params.setValue(connparam::Port, QString::number(test::deadPort()));
        else
            m_gui.server().faults().errorNextCall = true;
        std::unique_ptr<Tmailform> w = Tmailform::Ac(f.get(), f->sbilgi, f->bagc);
        w->baslik->setText(u"Konu"_qs);
        w->konu->setPlainText(u"İleti"_qs);
        test::MessageDialogRecorder dialogs;
        QSignalSpy finished(w.get(), &Tmailform::sendFinished);
        // The click handler is called directly, since this case needs no shown window.
        w->Button2Click();
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialogs.texts(), QStringList{message});
        QCOMPARE(dialogs.last().kind, TMsgDlgType::mtError);
        // "Gönder" is enabled again after either failure, so the user can retry.
        QVERIFY(w->Button2->isEnabled());
        // Neither failure may leave a stored mail.
        QCOMPARE(outgoingMails(m_gui.server()).size(), 0);
    }

    // The nine checks come one at a time in their order, blanks counting as empty, each focusing its
    // field; with all nine filled the request goes out under the mode's title, as typed, the optional
    // fields empty; a second press sends a second request.
    void requestChecksInOrder_data()
    {
        QTest::addColumn<bool>("passwordChange");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("new user") << false << u"B2B İstek Formu"_qs << u"B2B Yeni Kullanıcı İstek"_qs;
        QTest::newRow("password change")
            << true << u"Şifre Değiştirme İsteği"_qs << u"Şifre Değiştirme İsteği"_qs;
    }
    void requestChecksInOrder()
    {
        QFETCH(bool, passwordChange);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        const MachineIdentity machine(test::kTestMachine);
        auto f = m_gui.mainWindow(test::User::dealer());
        // Ac opens the password-change mode and Yeni the new-user mode; only the new-user mode has
        // a title different from its caption.
        std::unique_ptr<Tkullanicikayit> w = passwordChange
                                                 ? Tkullanicikayit::Ac(f.get(), f->bagc, f->sbilgi)
                                                 : Tkullanicikayit::Yeni(f.get(), f->bagc, f->sbilgi);
        QCOMPARE(w->windowTitle(), caption);
        // The machine ID comes from the identity set above.
        QCOMPARE(w->lblid->text(), u"Bilgisayar ID: "_qs + test::kTestMachine);
        QVERIFY(showActive(*w));
        // The password-change mode starts with fields filled, so they are cleared first for each
        // check to start from empty.
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            e->clear();

        // The order of this table is the order of the checks. In each round only the current field
        // holds blanks while earlier ones are filled, so warning n shows the first n-1 checks
        // passed.
        const std::pair<QLineEdit*, QString> checks[] = {
            {w->firmaadi, u"Firma Adı boş olamaz !"_qs},
            {w->adres1, u"Adres boş olamaz !"_qs},
            {w->ilce, u"İlçe Adı boş olamaz !"_qs},
            {w->sehir, u"Şehir Adı boş olamaz !"_qs},
            {w->telefon, u"Telefon  boş olamaz !"_qs},
            {w->yetkili, u"Yetkili  boş olamaz !"_qs},
            {w->kullaniciadi, u"Kullanıcı  boş olamaz !"_qs},
            {w->sifre, u"Şifre  boş olamaz !"_qs},
            {w->mail, u"Mail  boş olamaz !"_qs},
        };
        test::MessageDialogRecorder dialogs;
        int n = 0;
        for (const auto& [field, message] : checks) {
            field->setText(u"  "_qs);
            w->Button1->setFocus();
            QTest::mouseClick(w->Button2, Qt::LeftButton);
            QCOMPARE(dialogs.count(), ++n);
            QCOMPARE(dialogs.last().text, message);
            QCOMPARE(dialogs.last().kind, TMsgDlgType::mtWarning);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
            // The blanks stay selected in the field, so typing replaces them.
            QCOMPARE(field->selectedText(), u"  "_qs);
            // Each field gets its upper-cased object name plus Turkish letters, e.g. firmaadi
            // becomes "FIRMAADI ğüşİ", so stored values can be traced to their field and non-ASCII
            // text is checked.
            field->setText(field->objectName().toUpper() + u" ğüşİ"_qs);
        }
        QCOMPARE(outgoingMails(m_gui.server()).size(), 0);

        // With all nine filled the first press sends; the second press sends again, which is why
        // two dialogs and two mails follow.
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(dialogs.last().text, kIstekGonderildi);
        QCOMPARE(dialogs.last().kind, TMsgDlgType::mtInformation);
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(dialogs.count(), n + 2);
        QVERIFY(w->isVisible());

        const QList<QVariantMap> mails = outgoingMails(m_gui.server());
        QCOMPARE(mails.size(), 2);
        const QVariantMap& m = mails.first();
        QCOMPARE(m.value(u"YONTEM"_qs).toString(), u"MailGonserCari"_qs);
        QCOMPARE(m.value(u"BILGISAYARID"_qs).toString(), test::kTestMachine);
        QCOMPARE(m.value(u"BASLIK"_qs).toString(), title);
        QCOMPARE(m.value(u"FIRMAADI"_qs).toString(), u"FIRMAADI ğüşİ"_qs);
        QCOMPARE(m.value(u"SIFRE"_qs).toString(), u"SIFRE ğüşİ"_qs);
        QCOMPARE(m.value(u"MAIL"_qs).toString(), u"MAIL ğüşİ"_qs);
        // These fields were cleared above and never filled, so they must arrive empty.
        for (const QString& optional : {u"ADRES2"_qs, u"FAX"_qs, u"VD"_qs, u"VN"_qs, u"KARGOAMBAR"_qs})
            QCOMPARE(m.value(optional).toString(), QString());
        // A request carries no message text, so KONU stays null rather than empty.
        QVERIFY(m.value(u"KONU"_qs).isNull());
    }

    // The password-change request starts with the user and firm of the login and what the server
    // knows of the machine's customer; the user's own fields start empty.
    void passwordChangeStartsFilled()
    {
        const MachineIdentity machine(test::kTestMachine);
        auto f = m_gui.mainWindow(test::User::dealer());
        const std::optional<TMobilCariBilgisi> cari = customerOf(*f, 0, test::kTestMachine);
        QVERIFY(cari);
        std::unique_ptr<Tkullanicikayit> w = Tkullanicikayit::Ac(f.get(), f->bagc, f->sbilgi);
        // Ac sets the password-change state; Yeni below sets the new-user state.
        QCOMPARE(w->durum, TIstek::teski);
        // The user name and firm name come from the login, while address, phone, fax and tax
        // fields come from the server's record of the machine's customer.
        QCOMPARE(w->kullaniciadi->text(), f->sbilgi.ADI());
        QCOMPARE(w->firmaadi->text(), f->sbilgi.CariAdi());
        QCOMPARE(w->adres1->text(), cari->ADRES1());
        QCOMPARE(w->adres2->text(), cari->ADRES2());
        QCOMPARE(w->ilce->text(), cari->ILCE());
        QCOMPARE(w->sehir->text(), cari->SEHIR());
        QCOMPARE(w->telefon->text(), cari->TEL1());
        QCOMPARE(w->fax->text(), cari->FAX1());
        QCOMPARE(w->vd->text(), cari->VERGIDAIRESI());
        QCOMPARE(w->vn->text(), cari->VERGINO());
        // A non-empty address keeps the field comparisons above from passing on empty values.
        QVERIFY(!cari->ADRES1().isEmpty());
        for (QLineEdit* e : {w->sifre, w->mail, w->kargoambar, w->yetkili})
            QCOMPARE(e->text(), QString());

        std::unique_ptr<Tkullanicikayit> yeni = Tkullanicikayit::Yeni(f.get(), f->bagc, f->sbilgi);
        QCOMPARE(yeni->durum, TIstek::tyeni);
        // A new-user request starts with every line edit empty.
        for (QLineEdit* e : yeni->findChildren<QLineEdit*>())
            QCOMPARE(e->text(), QString());
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, calling init
// and cleanup around each case.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
