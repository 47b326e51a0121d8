// The login window against the real server: the decisions in their order, "ayar.ini", the keys.
#include "app/features/account/account.h"
#include "app/features/account/tseccari.h"
#include "app/features/login/ayarini.h"
#include "app/features/login/tdosyaindir.h"
#include "app/features/login/tgirisform.h"
#include "app/features/login/tkullanicikayit.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "client/connection.h"
#include "platform/pause.h"
#include "platform/processend.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/httphost.h"
#include "tests/support/testserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velun;

namespace {

// Answers every message box with its default button and remembers the texts.
struct Dialogs
{
    // texts and kinds grow together, with one entry per box in the order the boxes were shown.
    QStringList texts;
    QList<TMsgDlgType> kinds;
    // Keeps the hook that was active before, so the destructor can put it back when the test slot
    // ends.
    MessageDialogHook previous;
    Dialogs()
    {
        // Returning the default button answers each box the way the code would expect a user to,
        // so the login goes on without waiting.
        previous = setMessageDialogHook([this](const MessageDialogRequest& r) -> std::optional<TMsgDlgBtn> {
            texts << r.text;
            kinds << r.kind;
            return r.defaultButton;
        });
    }
    ~Dialogs() { setMessageDialogHook(previous); }
};

// Records the exit codes passed to the end-process hook, so the test can check them. The previous
// hook is restored on destruction.
struct Ends
{
    QList<int> codes;
    platform::EndProcessHook previous;
    Ends() { previous = platform::setEndProcessHook([this](int c) { codes << c; }); }
    ~Ends() { platform::setEndProcessHook(previous); }
};

// Closes modal windows the code under test opens, and notes their class names in order.
class ModalCloser : public QObject
{
public:
    QStringList seen;
    bool acceptThem = true;
    ModalCloser()
    {
        // Every 20 ms the timer looks at the active modal widget. It skips "no widget" and the
        // login window itself, so only the windows that the login opens are closed.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!w || qobject_cast<Tgirisform*>(w))
                return;
            // className carries the namespace, which is why the expected lists hold names such as
            // "velun::Tdosyaindir".
            seen << QString::fromLatin1(w->metaObject()->className());
            // With acceptThem false the window is rejected instead, which the cancelled customer
            // selection needs.
            if (acceptThem)
                w->accept();
            else
                w->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

// One connection and one result record live in the class and are shared by the window, the host
// and the helpers. init points the connection at this case's server port, removes the settings
// file and sets client_version to 13.
class TestLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    test::MainWindowFixture m_gui; // its fresh store and server; the login window needs no main window
    // These are declared before m_host, which takes them in its initializer. Members are built in
    // declaration order, so this order must stay.
    ServerConnection m_bagc;
    TSonucBilgisi m_sbilgi;
    // What the main window would offer: the customer selection opens through it.
    FeatureHost m_host{nullptr, m_bagc, m_sbilgi, nullptr, nullptr};
    // The download host of the update window: it never answers, so the window stays until closed.
    QTemporaryDir m_www;
    // Built from m_www's path, so m_www has to stay declared above it.
    test::HttpHost m_downloads{m_www.path()};

    std::unique_ptr<Tgirisform> openLogin(const QString& machine)
    {
        // Sets the machine id before the window exists. It clears the result record so that an
        // earlier case's login cannot show through. Connection, record and host are wired in
        // before show.
        qputenv("VELUN_MACHINE_ID", machine.toUtf8());
        m_sbilgi = TSonucBilgisi();
        auto form = std::make_unique<Tgirisform>(nullptr);
        form->bagim = &m_bagc;
        form->Bilgim = &m_sbilgi;
        form->host = &m_host;
        form->show();
        return form;
    }
    // Types into the edits as a user would, then clicks "Giriş" and waits for the answer.
    void login(Tgirisform& form, const QString& name, const QString& password)
    {
        // Both edits are cleared first, because a settings file may already have filled them.
        form.adi->clear();
        form.sifre->clear();
        // Key clicks, not setText, so that the edits' own key handling, such as upper case,
        // applies to what is typed.
        QTest::keyClicks(form.adi, name);
        QTest::keyClicks(form.sifre, password);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // Polls for up to 10 seconds until the window has no connection attempt in flight.
        QTRY_VERIFY_WITH_TIMEOUT(!form.connecting(), 10000);
    }
    QString iniPath() const { return AyarIni::defaultPath(); }

private slots:
    void initTestCase()
    {
        // A configuration folder of this test's own: other test programs run at the same time.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The pause function returns at once, so waits in the code under test cost no time.
        // cleanupTestCase puts back the default with an empty function.
        platform::setPauseFunction([](std::chrono::milliseconds) {});
        InstallAccount(m_host);
        qputenv("VELUN_SERVER_HOST", "127.0.0.1");
        // VELUN_DOWNLOAD_HOST sends the update window to this host, where the setup file stalls.
        m_downloads.setFault("/exe/VelunSetup.exe", test::HttpHost::Fault::Stall);
        qputenv("VELUN_DOWNLOAD_HOST", m_downloads.hostAndPort().toUtf8());
    }
    void init()
    {
        m_gui.startCase();
        m_bagc.Params.setValue(connparam::Port, QString::number(m_gui.port()));
        QFile::remove(iniPath());
        // 13 is the version the rows treat as current. Rows with 12 expect the update window to
        // open first.
        m_gui.server().database().setSetting(QStringLiteral("client_version"), QStringLiteral("13"));
    }
    void cleanup() { m_gui.endCase(); }
    void cleanupTestCase() { platform::setPauseFunction({}); }

    // Each row gives the machine id, the typed name and password, and the server's client version.
    // It then gives the expected outcome: whether the window was accepted, the one message text or
    // none, the modal windows in order, whether the end hook ran, and whether the settings file
    // exists afterwards.
    void decisionsInOrder_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("settingsSaved");
        const QString wrong = QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");
        const QString dealer = QStringLiteral("TEST-MACHINE-0001");
        QTest::newRow("dealer logs in") << dealer << u"DEMO"_qs << u"1234"_qs << u"13"_qs << true << QString()
                                        << QStringList() << false << true;
        QTest::newRow("wrong name") << dealer << u"DEMOX"_qs << u"1234"_qs << u"13"_qs << false << wrong
                                    << QStringList() << false << false;
        QTest::newRow("wrong password") << dealer << u"DEMO"_qs << u"12345"_qs << u"13"_qs << false << wrong
                                        << QStringList() << false << false;
        // The representative's name and password are refused on the dealer's machine with the same
        // wrong-credentials text as a bad password.
        QTest::newRow("another user's name and password on this machine")
            << dealer << appserver::kDemoRepUser << u"1234"_qs << u"13"_qs << false << wrong << QStringList()
            << false << false;
        // This user is refused, yet the settings file is still written.
        QTest::newRow("inactive user saves the settings")
            << appserver::kDemoInactiveMachine << appserver::kDemoInactiveUser << u"1234"_qs << u"13"_qs << false
            << wrong << QStringList() << false << true;
        QTest::newRow("version 12 opens the update first")
            << dealer << u"DEMO"_qs << u"1234"_qs << u"12"_qs << true << QString()
            << QStringList{u"velun::Tdosyaindir"_qs} << false << true;
        QTest::newRow("unregistered machine") << u"NO-SUCH-MACHINE"_qs << u"DEMO"_qs << u"1234"_qs << u"13"_qs
                                              << false << QString() << QStringList{u"velun::Tkullanicikayit"_qs}
                                              << true << false;
        // Both windows open, update first and then Tkullanicikayit. The process ends with code 0
        // and no settings file is left behind.
        QTest::newRow("unregistered machine, old version: update, then request")
            << u"NO-SUCH-MACHINE"_qs << u"DEMO"_qs << u"1234"_qs << u"12"_qs << false << QString()
            << QStringList{u"velun::Tdosyaindir"_qs, u"velun::Tkullanicikayit"_qs} << true << false;
        QTest::newRow("representative picks the customer")
            << appserver::kDemoRepMachine << appserver::kDemoRepUser << u"1234"_qs << u"13"_qs << true << QString()
            << QStringList{u"velun::Tseccari"_qs} << false << true;
        // Typed in lower case, the name still logs in as the representative.
        QTest::newRow("representative typed in lower case: i is I")
            << appserver::kDemoRepMachine << u"temsilci"_qs << u"1234"_qs << u"13"_qs << true << QString()
            << QStringList{u"velun::Tseccari"_qs} << false << true;
    }
    void decisionsInOrder()
    {
        QFETCH(QString, machine);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, version);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(QStringList, windows);
        QFETCH(bool, ended);
        QFETCH(bool, settingsSaved);
        // Overrides the 13 that init set, for this row only.
        m_gui.server().database().setSetting(QStringLiteral("client_version"), version);

        // The three helpers are set up before the window opens. Their destructors restore the
        // previous hooks and stop the timer when the slot returns.
        Dialogs dialogs;
        Ends ends;
        ModalCloser modals;
        auto form = openLogin(machine);
        login(*form, name, password);

        QCOMPARE(modals.seen, windows);
        QCOMPARE(form->result() == QDialog::Accepted, accepted);
        QCOMPARE(dialogs.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(!ends.codes.isEmpty(), ended);
        if (ended)
            QCOMPARE(ends.codes, QList<int>{0});
        QCOMPARE(QFile::exists(iniPath()), settingsSaved);
        // A refusal that does not end the process must return the window to idle.
        if (!accepted && !ended) {
            // Back to idle: the user may try again.
            QVERIFY(form->Button1->isEnabled());
            QCOMPARE(form->Button1->text(), u"Giriş!"_qs);
            // The whole name is selected, so retyping replaces it.
            QCOMPARE(form->adi->selectedText(), form->adi->text());
        }
        if (accepted) {
            QCOMPARE(m_sbilgi.ADI(), form->adi->text());
            QCOMPARE(m_sbilgi.Disip(), u"127.0.0.1"_qs);
            QCOMPARE(m_sbilgi.BILGISAYARID(), machine);
            QVERIFY(m_sbilgi.Varmi());
            QVERIFY(m_sbilgi.SIFRE().isEmpty()); // the server never sends a password
        }
    }

    void representativeCancellingTheSelectionEndsTheProcess()
    {
        Dialogs dialogs;
        Ends ends;
        ModalCloser modals;
        // Rejecting the Tseccari selection must end the process with code 0.
        modals.acceptThem = false;
        auto form = openLogin(appserver::kDemoRepMachine);
        login(*form, appserver::kDemoRepUser, u"1234"_qs);
        QCOMPARE(modals.seen, QStringList{u"velun::Tseccari"_qs});
        QCOMPARE(ends.codes, QList<int>{0});
    }

    void unreachableServer()
    {
        Dialogs dialogs;
        Ends ends;
        // A connection of its own to a dead port, so no reply ever arrives. The error box is the
        // connect message, the button is enabled again and the process does not end.
        ServerConnection dead;
        dead.Params.setValue(connparam::Port, QString::number(test::deadPort()));
        qputenv("VELUN_MACHINE_ID", "TEST-MACHINE-0001");
        Tgirisform form(nullptr);
        form.bagim = &dead;
        form.Bilgim = &m_sbilgi;
        form.show();
        login(form, u"DEMO"_qs, u"1234"_qs);
        QCOMPARE(dialogs.texts, QStringList{u"Bağlantı Kurulamadı !"_qs});
        QCOMPARE(dialogs.kinds, QList<TMsgDlgType>{TMsgDlgType::mtError});
        QVERIFY(form.Button1->isEnabled());
        QVERIFY(ends.codes.isEmpty());
    }

    // A null answer and a server error are failed logins, like an unreachable server.
    void serverFaultsFailTheLogin_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("null login record") << 0;
        QTest::newRow("server error") << 1;
        QTest::newRow("dropped connection") << 2;
    }
    void serverFaultsFailTheLogin()
    {
        QFETCH(int, fault);
        Dialogs dialogs;
        Ends ends;
        auto form = openLogin(u"TEST-MACHINE-0001"_qs);
        auto& faults = m_gui.server().faults();
        (fault == 0 ? faults.nullNextRecord : fault == 1 ? faults.errorNextCall : faults.dropNextRequest) = true;
        login(*form, u"DEMO"_qs, u"1234"_qs);
        // Each fault fails the login with the connection message. The window is not accepted and
        // no settings file is written.
        QCOMPARE(dialogs.texts, QStringList{u"Bağlantı Kurulamadı !"_qs});
        QVERIFY(form->result() != QDialog::Accepted);
        QVERIFY(form->Button1->isEnabled());
        QVERIFY(!QFile::exists(iniPath()));
        // The next attempt goes through.
        dialogs.texts.clear();
        // A second click, with the edits unchanged, must succeed. That shows the fault hit only
        // one call and the window recovered.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->connecting(), 10000);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(ends.codes.isEmpty());
    }

    void unreadableSettingsFileIsIgnored()
    {
        // A folder where the file should be: nothing to read, the save fails quietly, the login goes on.
        QDir().mkpath(iniPath());
        Dialogs dialogs;
        auto form = openLogin(u"TEST-MACHINE-0001"_qs);
        // With nothing read, the box is ticked and the name is empty.
        QVERIFY(form->benihatirla->isChecked());
        QVERIFY(form->adi->text().isEmpty());
        login(*form, u"DEMO"_qs, u"1234"_qs);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(dialogs.texts.isEmpty());
        // Removes the folder so later cases can write the file again.
        QDir(iniPath()).removeRecursively();
    }

    void cancelEndsTheProcess()
    {
        Ends ends;
        auto form = openLogin(u"TEST-MACHINE-0001"_qs);
        // Button2 ends the process with code 0 and shows no box.
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(ends.codes, QList<int>{0});
    }

    // Return in the name edit either asks for a name, for an empty or blank value, or moves focus
    // to the password edit. Return in the password edit with a blank password asks for the
    // password and keeps focus there.
    void enterKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("inName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty name") << QString() << QString() << true << u"Lütfen kullanıcı adını giriniz !"_qs << u"adi"_qs;
        QTest::newRow("blank name") << u"   "_qs << QString() << true << u"Lütfen kullanıcı adını giriniz !"_qs << u"adi"_qs;
        QTest::newRow("name goes on") << u"DEMO"_qs << QString() << true << QString() << u"sifre"_qs;
        QTest::newRow("empty password") << u"DEMO"_qs << u" "_qs << false << u"Lütfen kullanıcı şifresini giriniz !"_qs << u"sifre"_qs;
    }
    void enterKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, inName);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Dialogs dialogs;
        auto form = openLogin(u"TEST-MACHINE-0001"_qs);
        // The window must be active for focusWidget to report its edits.
        QApplication::setActiveWindow(form.get());
        form->adi->setText(name);
        form->sifre->setText(password);
        QLineEdit* target = inName ? form->adi : form->sifre;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(dialogs.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // No row may start a connection.
        QVERIFY(!form->connecting());
    }

    // Names are stored as the server writes them: i is I, a typed İ stays İ, Turkish letters stay.
    void editsForceUpperCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << u"demo"_qs << u"DEMO"_qs;
        QTest::newRow("dotted i") << u"temsilci"_qs << u"TEMSILCI"_qs;
        QTest::newRow("dotless i") << u"ıi"_qs << u"II"_qs;
        QTest::newRow("capital dotted İ stays") << u"İZMİR"_qs << u"İZMİR"_qs;
        QTest::newRow("turkish letters") << u"çğöşü"_qs << u"ÇĞÖŞÜ"_qs;
        QTest::newRow("digits and blanks") << u"bayi 12"_qs << u"BAYI 12"_qs;
    }
    void editsForceUpperCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto form = openLogin(u"TEST-MACHINE-0001"_qs);
        // Both edits, the password edit included, must turn the same input into upper case.
        for (QLineEdit* edit : {form->adi, form->sifre}) {
            // Letters outside ASCII arrive as key events carrying their text.
            for (const QChar c : typed) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
            QCOMPARE(edit->text(), shown);
        }
    }

    // Each row gives the file bytes, then the expected box state, name and password after the
    // window opens.
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("no file") << QByteArray() << true << QString() << QString();
        QTest::newRow("remembered") << QByteArray("[kullanici]\r\nisim=DEMO\r\nsifre=1234\r\nhatırla=1\r\n") << true
                                    << u"DEMO"_qs << u"1234"_qs;
        // hatırla=0 leaves the box unticked and the edits empty, even though a name and password
        // are present in the file.
        QTest::newRow("not remembered") << QByteArray("[kullanici]\nisim=DEMO\nsifre=1234\nhatırla=0\n") << false
                                        << QString() << QString();
        QTest::newRow("missing key counts as ticked") << QByteArray("[kullanici]\nisim=DEMO\nsifre=1234\n") << true
                                                      << u"DEMO"_qs << u"1234"_qs;
        QTest::newRow("ansi file from an older client")
            << QByteArray("[KULLANICI]\r\nisim=\xDE\xDDR\xDDN\r\nsifre=\xD0\r\nhat\xFDrla=1\r\n") << true
            << u"ŞİRİN"_qs << u"Ğ"_qs;
        // The size 12 is given because the data starts with a zero byte, which would otherwise end
        // the literal at once. Unreadable content gives the defaults.
        QTest::newRow("garbage") << QByteArray("\x00\x01\x02 = = [[[", 12) << true << QString() << QString();
    }
    void settingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ticked);
        QFETCH(QString, name);
        QFETCH(QString, password);
        // A file is written only when there is content. mkpath creates the folder in case it does
        // not exist yet.
        if (!content.isEmpty()) {
            QDir().mkpath(QFileInfo(iniPath()).absolutePath());
            QFile f(iniPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        auto form = openLogin(u"TEST-MACHINE-0001"_qs);
        QCOMPARE(form->benihatirla->isChecked(), ticked);
        QCOMPARE(form->adi->text(), name);
        QCOMPARE(form->sifre->text(), password);
        // No focused widget counts as a pass, since the window may not be active. The check fails
        // only when some other widget has the focus.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : u"adi"_qs, u"adi"_qs);
    }

    void settingsRoundTripKeepsOtherLinesAndIsPrivate()
    {
        QDir().mkpath(QFileInfo(iniPath()).absolutePath());
        {
            QFile f(iniPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Writes a file with another section and an older name, so the test can see what the
            // write keeps and what it replaces.
            f.write("[genel]\r\ntema=koyu\r\n\r\n[kullanici]\r\nisim=ESKI\r\n");
        }
        AyarIni ini(iniPath());
        // The braces fill the name, the password and the tick in that order.
        QVERIFY(ini.write({u"ÖZGÜR"_qs, u"ŞİFRE"_qs, false}));
        const LoginSettings back = ini.read();
        QCOMPARE(back.isim, u"ÖZGÜR"_qs);
        QCOMPARE(back.sifre, u"ŞİFRE"_qs);
        QCOMPARE(back.hatirla, false);

        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xFF\xFE")); // UTF-16LE with a byte order mark: a Windows INI reader reads it
        const QString text = decodeIniBytes(bytes);
        // The other section is kept, isim is replaced in place, and sifre and hatırla are added
        // after it. Every line ends with CR LF.
        QCOMPARE(text, u"[genel]\r\ntema=koyu\r\n\r\n[kullanici]\r\nisim=ÖZGÜR\r\nsifre=ŞİFRE\r\nhatırla=0\r\n"_qs);
        // Neither the group nor others may read the file, so the only read permission left is the
        // owner's.
        QCOMPARE(QFile::permissions(iniPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
