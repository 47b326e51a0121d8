// The self-update against a real download host on loopback: what the login opens, what the window
// shows while it downloads, and that only a whole, signed installer is ever written and started.
#include "app/features/account/account.h"
#include "app/features/login/tdosyaindir.h"
#include "app/features/login/tgirisform.h"
#include "app/features/login/updatesignature.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "client/connection.h"
#include "platform/processend.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"
#include "tests/support/adminrun.h"
#include "tests/support/httphost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velun;

namespace {

// One recorded launch: the program and its arguments exactly as passed to the hook.
struct StartedProgram
{
    QString program;
    QStringList arguments;
};

// Records the programs started while it lives; none really starts.
struct ProgramStarts
{
    QList<StartedProgram> started;
    // Keeps the hook that was installed before, and the destructor puts it back, so recorders
    // nest. The installed hook only records the launch and returns true.
    ProgramStartHook previous;
    ProgramStarts()
    {
        previous = setProgramStartHook([this](const QString& program, const QStringList& arguments) {
            started.push_back({program, arguments});
            return true;
        });
    }
    ~ProgramStarts() { setProgramStartHook(previous); }
};

// Returns the whole file, or empty bytes if it cannot be opened, so a missing file never equals
// the installer bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first. A failing QVERIFY here returns only from this helper: the
// failure is recorded, but the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A 2 MiB stand-in for the installer, every byte known.
QByteArray installerBytes()
{
    // Byte i is (7i + i/4096) mod 251 over 2097152 bytes. Byte 1 is 7, and byte 4096 is (28672 +
    // 1) mod 251 = 59. Because the pattern shifts with every 4096-byte block, a truncated or
    // shifted body differs from the expected bytes.
    QByteArray bytes(2097152, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) % 251);
    return bytes;
}

// Source tree root from the build, used to find the demo key files.
const QString kSourceDir = QStringLiteral(VELUN_SOURCE_DIR);
// The paths the program requests from the download host; the signature sits beside the installer
// with a .sig suffix.
const QByteArray kInstallerPath = "/exe/VelunSetup.exe";
const QByteArray kSignaturePath = "/exe/VelunSetup.exe.sig";

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    test::MainWindowFixture m_gui;
    // The test owns its own connection, result info and host, so the login form runs on these
    // objects. The host gets the account feature in initTestCase.
    ServerConnection m_bagc;
    TSonucBilgisi m_sbilgi;
    // m_host is declared after m_bagc and m_sbilgi, so both are already constructed when it takes
    // them, since members are initialized in declaration order.
    FeatureHost m_host{nullptr, m_bagc, m_sbilgi, nullptr, nullptr};
    // Recreated in each init, so every case serves from an empty folder with fresh faults and an
    // empty request log.
    std::unique_ptr<QTemporaryDir> m_www;
    std::unique_ptr<test::HttpHost> m_http;
    // The installer file is written once in initTestCase and published by each case that needs it.
    QString m_installerFile;

    QString demoSecretKey() const { return kSourceDir + QStringLiteral("/keys/demo/update-secret.key"); }

    // "version set" with the installer signed by key, into the host's folder.
    void publish(const QString& version, const QString& key)
    {
        // Runs the admin tool's version set against the test server's database, signing the
        // installer with key and placing it under the host folder. A nonzero exit fails the case
        // and prints the tool's error output.
        const test::AdminRun run = test::runAdminCommand(
            {u"version"_qs, u"set"_qs, u"--db"_qs, m_gui.server().databasePath(), version, u"--installer"_qs,
             m_installerFile, u"--key"_qs, key, u"--to"_qs, m_www->path()});
        QVERIFY2(run.code == 0, qPrintable(run.err));
    }

    std::unique_ptr<Tgirisform> loginAs(const QString& name, const QString& password)
    {
        // Sets the test machine id through the environment before the form is built.
        qputenv("VELUN_MACHINE_ID", test::kTestMachine.toUtf8());
        // Cleared so that the result of an earlier login does not carry over.
        m_sbilgi = TSonucBilgisi();
        auto form = std::make_unique<Tgirisform>(nullptr);
        form->bagim = &m_bagc;
        form->Bilgim = &m_sbilgi;
        form->host = &m_host;
        form->show();
        form->adi->clear(); // the remembered name and password of an earlier case
        form->sifre->clear();
        QTest::keyClicks(form->adi, name);
        QTest::keyClicks(form->sifre, password);
        // The click only starts the connection, so callers wait on connecting() before checking
        // anything.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        return form;
    }

    // The box the window shows on a failure, checked, and the reason after "Hata: ".
    static QString failureReason(const test::MessageDialogRecorder& dialogs)
    {
        // Returns the text after the prefix only when exactly one box was shown, of error kind,
        // with the standard warning flag and only an OK button. Any other outcome gives a text
        // starting with '<', which the caller rejects and prints. For example, "Hata Oluştu
        // !\nHata: Not Found" yields "Not Found".
        if (dialogs.count() != 1)
            return u"<%1 boxes: %2>"_qs.arg(dialogs.count()).arg(dialogs.texts().join(u" | "_qs));
        const MessageDialogRequest box = dialogs.last();
        if (box.kind != TMsgDlgType::mtError || !box.standardWarning ||
            box.buttons != TMsgDlgButtons{TMsgDlgBtn::mbOK})
            return u"<not the plain error box>"_qs;
        const QString head = u"Hata Oluştu !\nHata: "_qs;
        return box.text.startsWith(head) ? box.text.mid(head.size()) : u"<"_qs + box.text + u">"_qs;
    }

private slots:
    void initTestCase()
    {
        test::MainWindowFixture::prepareProgram();
        // Points the config and data locations into the temporary home, so files the program keeps
        // there stay out of the user's own folders.
        qputenv("XDG_CONFIG_HOME", QDir(m_home.path()).filePath(u"config"_qs).toUtf8());
        qputenv("XDG_DATA_HOME", QDir(m_home.path()).filePath(u"data"_qs).toUtf8());
        qputenv("VELUN_SERVER_HOST", "127.0.0.1");
        InstallAccount(m_host);
        m_installerFile = QDir(m_home.path()).filePath(u"VelunSetup-14.exe"_qs);
        writeFile(m_installerFile, installerBytes());
        // The cases sign with the demo's secret key: the program must carry the demo's public key.
        const QByteArray demoPublic = QByteArray::fromHex(
            readAll(kSourceDir + QStringLiteral("/keys/demo/update-public.key")).trimmed());
        if (UpdatePublicKey() != demoPublic)
            QSKIP("built with another public key than the demo's (VELUN_UPDATE_PUBLIC_KEY)");
    }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init()
    {
        m_gui.startCase();
        // The test's own connection targets the port of the server started for this case.
        m_bagc.Params.setValue(connparam::Port, QString::number(m_gui.port()));
        m_www = std::make_unique<QTemporaryDir>();
        m_http = std::make_unique<test::HttpHost>(m_www->path());
        // Each case gets its own HTTP host, and its address is handed to the program through the
        // environment.
        qputenv("VELUN_DOWNLOAD_HOST", m_http->hostAndPort().toUtf8());
        // Removes a leftover installer from an earlier case, so the existence checks start clean.
        QFile::remove(Tdosyaindir::LocalInstallerPath());
    }
    void cleanup()
    {
        // Stops the host before its folder is deleted.
        m_http.reset();
        m_www.reset();
        m_gui.endCase();
    }

    // Locale-dependent formatting with the user's decimal separator, no grouping.
    void progressText_data()
    {
        // Expected texts for a Turkish locale and for others. The percentage has two decimals and
        // the size is received/total in megabytes: 1048576 of 2097152 bytes gives 50,00 and
        // 1,00/2,00. The last row, 512 of 1536 MiB, gives 33,33 with no grouping in 1536,00.
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("turkish");
        QTest::addColumn<QString>("plain");
        QTest::newRow("half of 2 MiB")
            << qint64(1048576) << qint64(2097152) << u"Bilgi: %50,00  İndirilen: 1,00/2,00 Mb"_qs
            << u"Bilgi: %50.00  İndirilen: 1.00/2.00 Mb"_qs;
        QTest::newRow("all of 2.5 MiB")
            << qint64(2621440) << qint64(2621440) << u"Bilgi: %100,00  İndirilen: 2,50/2,50 Mb"_qs
            << u"Bilgi: %100.00  İndirilen: 2.50/2.50 Mb"_qs;
        QTest::newRow("1.5 GiB, no grouping") << qint64(512) * 1024 * 1024 << qint64(1536) * 1024 * 1024
                                              << u"Bilgi: %33,33  İndirilen: 512,00/1536,00 Mb"_qs
                                              << u"Bilgi: %33.33  İndirilen: 512.00/1536.00 Mb"_qs;
    }
    void progressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, turkish);
        QFETCH(QString, plain);
        // The expectation follows the locale the run has, Turkish or not.
        const bool tr = QLocale().language() == QLocale::Turkish;
        QCOMPARE(Tdosyaindir::ProgressText(received, total), tr ? turkish : plain);
    }

    // Only another version opens the window; it asks the host with the browser's headers.
    void loginOpensTheWindowForAnotherVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("opens");
        QTest::newRow("13: same version") << u"13"_qs << false;
        QTest::newRow("14: newer") << u"14"_qs << true;
        QTest::newRow("12: older") << u"12"_qs << true;
    }
    void loginOpensTheWindowForAnotherVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, opens);
        // Sets the server's client version setting. The label below ends in -13, and only versions
        // other than 13 open the window.
        m_gui.server().database().setSetting(QStringLiteral("client_version"), version);
        // The installer request stalls, so the window stays open in its download while the spy
        // inspects it.
        m_http->setFault(kInstallerPath, test::HttpHost::Fault::Stall);
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        ProgramStarts starts;
        QString label;
        // Runs when the update window goes modal. It reads the label, waits until the host has
        // seen exactly one request, then rejects the window so the login goes on.
        test::ModalWindowSpy spy([](QWidget* w) { return qobject_cast<Tdosyaindir*>(w) != nullptr; },
                                 [&](QWidget* w) {
                                     auto* window = static_cast<Tdosyaindir*>(w);
                                     label = window->sLabel1->text();
                                     QTRY_COMPARE(m_http->requests().size(), qsizetype(1));
                                     window->done(QDialog::Rejected); // as if the program had ended
                                 });
        auto form = loginAs(u"DEMO"_qs, u"1234"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!form->connecting(), 20000);
        QCOMPARE(spy.count(), qsizetype(opens ? 1 : 0));
        QCOMPARE(dialogs.texts().join(u" | "_qs), QString());
        QCOMPARE(form->result(), QDialog::Accepted); // the decisions went on
        QVERIFY(starts.started.isEmpty());
        // When no window opens, the download host must not be asked at all.
        if (!opens) {
            QVERIFY(m_http->requests().isEmpty());
            return;
        }
        QCOMPARE(label,
                 u"VELUN B2B Programı Programının\nYeni versiyonu indirilecektir\nLütfen Bekleyiniz...!\n"
                 u"Version: %1-13"_qs.arg(version));
        // The single request must be a GET for the installer, with browser-like accept, encoding,
        // language and user-agent headers and no cookie.
        const test::HttpHost::Request request = m_http->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kInstallerPath);
        QCOMPARE(
            request.headers.value("accept"),
            QByteArray(
                "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8"));
        QCOMPARE(request.headers.value("accept-encoding"), QByteArray("gzip, deflate"));
        QCOMPARE(request.headers.value("accept-language"), QByteArray("en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4"));
        QCOMPARE(
            request.headers.value("user-agent"),
            QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/60.0.3112.32 Safari/537.36"));
        QVERIFY(!request.headers.contains("cookie"));
        QVERIFY(ends.codes().isEmpty());
    }

    // The whole way: the admin puts a signed installer in place and sets the version; the login
    // downloads it (through a redirect too), checks it, replaces the leftover, starts it and ends.
    void signedInstallerIsWrittenStartedAndEnds_data()
    {
        QTest::addColumn<bool>("redirected");
        QTest::newRow("direct") << false;
        QTest::newRow("through a redirect") << true;
    }
    void signedInstallerIsWrittenStartedAndEnds()
    {
        QFETCH(bool, redirected);
        // Publishes version 14 signed with the demo key, so a login at 13 downloads it.
        publish(u"14"_qs, demoSecretKey());
        if (redirected) {
            // After the folder moves, the original paths answer only with redirects. The request
            // log then shows each original path followed by its target.
            QDir(m_www->path()).rename(u"exe"_qs, u"moved"_qs);
            m_http->setRedirect(kInstallerPath, "/moved/VelunSetup.exe");
            m_http->setRedirect(kSignaturePath, "/moved/VelunSetup.exe.sig");
        }
        const QString local = Tdosyaindir::LocalInstallerPath();
        // A leftover at the local path, which the final readAll shows was replaced by the
        // downloaded installer.
        writeFile(local, "a leftover installer of an earlier run");
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        ProgramStarts starts;
        bool fileAtStart = false;
        // Replaces the hook that ProgramStarts installed. It still records into starts and also
        // checks the file at the moment of the start. Because ProgramStarts saved the hook from
        // before itself, its destructor removes this lambda, which captures locals.
        setProgramStartHook([&](const QString& program, const QStringList& arguments) {
            starts.started.push_back({program, arguments});
            fileAtStart = readAll(local) == installerBytes();
            return true;
        });
        auto form = loginAs(u"DEMO"_qs, u"1234"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!form->connecting(), 20000);
        QList<QByteArray> asked;
        for (const test::HttpHost::Request& r : m_http->requests())
            asked << r.path;
        // The installer is always fetched before its signature.
        if (redirected)
            QCOMPARE(asked, (QList<QByteArray>{kInstallerPath, "/moved/VelunSetup.exe", kSignaturePath,
                                               "/moved/VelunSetup.exe.sig"}));
        else
            QCOMPARE(asked, (QList<QByteArray>{kInstallerPath, kSignaturePath}));
        QCOMPARE(dialogs.texts().join(u" | "_qs), QString());
        QCOMPARE(starts.started.size(), qsizetype(1));
        // The expected command comes from InstallerCommand for the local path, and its arguments
        // must include a silent switch in either style.
        const auto [program, arguments] = Tdosyaindir::InstallerCommand(local);
        QCOMPARE(starts.started.first().program, program);
        QCOMPARE(starts.started.first().arguments, arguments);
        QVERIFY(arguments.contains(u"--silent"_qs) || arguments.contains(u"/silent"_qs));
        QVERIFY(fileAtStart); // written whole before it was started
        // The program ends exactly once, with code 0, after starting the installer.
        QCOMPARE(ends.codes(), QList<int>{0});
        QCOMPARE(readAll(local), installerBytes());
    }

    // While the body comes, the status line and the bar follow it; then the installer starts.
    void progressWhileDownloading()
    {
        publish(u"14"_qs, demoSecretKey());
        // The host sends half the body and then holds until release(), so the window can be
        // checked mid-download.
        m_http->setFault(kInstallerPath, test::HttpHost::Fault::HoldAtHalf);
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        ProgramStarts starts;
        Tdosyaindir window(nullptr, 14);
        window.show();
        // Waits until the status shows 1048576 of 2097152 bytes, the point where the host holds.
        QTRY_COMPARE(window.bilgi->text(), Tdosyaindir::ProgressText(1048576, 2097152));
        const bool tr = QLocale().language() == QLocale::Turkish;
        QCOMPARE(window.bilgi->text(), tr ? u"Bilgi: %50,00  İndirilen: 1,00/2,00 Mb"_qs
                                          : u"Bilgi: %50.00  İndirilen: 1.00/2.00 Mb"_qs);
        // The bar's range is the announced length in bytes, and its value is the bytes received so
        // far.
        QCOMPARE(window.ProgressBar1->maximum(), 2097152);
        QCOMPARE(window.ProgressBar1->value(), 1048576);
        // Nothing exists at the local path while the body is incomplete.
        QVERIFY(!QFile::exists(Tdosyaindir::LocalInstallerPath()));
        test::saveScreenshot(&window, u"update-window-half"_qs);
        // The user cannot close it while it downloads.
        window.reject();
        // The reject call leaves the window open.
        QVERIFY(window.isVisible());
        // Once released, the download completes, the installer starts once, the program ends and
        // the window is hidden, with no box shown.
        m_http->release();
        QVERIFY(ends.waitForEnd());
        QCOMPARE(starts.started.size(), qsizetype(1));
        QCOMPARE(dialogs.count(), qsizetype(0));
        QVERIFY(!window.isVisible());
    }

    // A body without an announced length shows no progress and still completes: the signature
    // tells whether it came whole.
    void withoutALengthNoProgressButInstalled()
    {
        publish(u"14"_qs, demoSecretKey());
        // Without a Content-Length the window has no total to compute a percentage from, so the
        // status stays empty. The check that the body came whole rests on the signature alone.
        m_http->setFault(kInstallerPath, test::HttpHost::Fault::NoLength);
        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        ProgramStarts starts;
        Tdosyaindir window(nullptr, 14);
        window.show();
        QVERIFY(ends.waitForEnd());
        QCOMPARE(dialogs.texts().join(u" | "_qs), QString());
        QCOMPARE(window.bilgi->text(), QString());
        QCOMPARE(starts.started.size(), qsizetype(1));
        QCOMPARE(readAll(Tdosyaindir::LocalInstallerPath()), installerBytes());
    }

    // Whatever goes wrong, nothing is written or started: the error box, then the end.
    void failuresWriteAndStartNothing_data()
    {
        // path chooses which request fails: the installer or its signature. The fault is stored as
        // an int and cast back in the test.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("foreignKey");
        QTest::addColumn<QString>("reason"); // a part of the reason shown; empty: any
        using F = test::HttpHost::Fault;
        QTest::newRow("404 page") << kInstallerPath << int(F::NotFound) << false << u"Not Found"_qs;
        // A short body has no fixed reason text, so any reason passes as long as the box has the
        // plain error form.
        QTest::newRow("short body") << kInstallerPath << int(F::ShortBody) << false << QString();
        QTest::newRow("stalled server") << kInstallerPath << int(F::Stall) << false << u"Zaman aşımı"_qs;
        QTest::newRow("compressed body") << kInstallerPath << int(F::Gzip) << false << u"kodlaması"_qs;
        // Signed with a fresh key pair made by keygen, which the program's built-in public key
        // does not match.
        QTest::newRow("signature by another key")
            << kInstallerPath << int(F::None) << true << u"imzası doğrulanamadı"_qs;
        QTest::newRow("no signature") << kSignaturePath << int(F::NotFound) << false << u"Not Found"_qs;
        QTest::newRow("short signature") << kSignaturePath << int(F::ShortBody) << false << QString();
        QTest::newRow("stalled signature") << kSignaturePath << int(F::Stall) << false << u"Zaman aşımı"_qs;
    }
    void failuresWriteAndStartNothing()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, fault);
        QFETCH(bool, foreignKey);
        QFETCH(QString, reason);
        QString key = demoSecretKey();
        if (foreignKey) {
            key = QDir(m_home.path()).filePath(u"other-secret.key"_qs);
            // Removes any key files from an earlier row before keygen writes new ones.
            QFile::remove(key);
            QFile::remove(key + u".pub"_qs);
            const test::AdminRun run =
                test::runAdminCommand({u"keygen"_qs, u"--public"_qs, key + u".pub"_qs, u"--secret"_qs, key});
            QVERIFY2(run.code == 0, qPrintable(run.err));
        }
        publish(u"14"_qs, key);
        m_http->setFault(path, static_cast<test::HttpHost::Fault>(fault));
        const QString local = Tdosyaindir::LocalInstallerPath();
        // A leftover installer at the local path. After a failure it must be gone, and the folder
        // must hold no files at all, so no partial download remains either.
        writeFile(local, "a leftover installer of an earlier run");

        test::MessageDialogRecorder dialogs;
        test::EndProcessRecorder ends;
        ProgramStarts starts;
        Tdosyaindir window(nullptr, 14);
        window.timeoutMs = 300; // the stalled cases end without a minute's wait
        window.show();
        // Waits until the program ends, which must happen with code 0 even though the update
        // failed.
        QVERIFY(ends.waitForEnd());
        QCOMPARE(ends.codes(), QList<int>{0});
        const QString shown = failureReason(dialogs);
        // A shown text starting with '<' means the box count or form was wrong, and it is printed
        // as the failure message.
        QVERIFY2(!shown.startsWith(u'<'), qPrintable(shown));
        if (!reason.isEmpty())
            QVERIFY2(shown.contains(reason), qPrintable(shown));
        QVERIFY(starts.started.isEmpty());
        QVERIFY(!QFile::exists(local));
        // No file of any name is left in the installer's folder.
        QCOMPARE(QDir(QFileInfo(local).absolutePath()).entryList(QDir::Files), QStringList());
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
