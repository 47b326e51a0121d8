/*
 * Per-case test setup for GUI tests. prepareProgram and finishProgram swap process-wide hooks once
 * per program. startCase creates a TestServer, and endCase tears it down in a fixed order: wait
 * for background tasks, drop unserved modal handlers, release the screen width, then destroy the
 * server. Every window and login helper goes through server(), which throws outside a case. The
 * destructor calls endCase, so the server is stopped even when cleanup() never ran.
 */
#include "tests/gui/support/mainwindowfixture.h"

#include "app/features/login/tgirisform.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/kit/velunstyle.h"
#include "app/window/tform1.h"
#include "client/backgroundtask.h"
#include "platform/pause.h"
#include "tests/gui/support/guitest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <stdexcept>

namespace velun::test {

// Only the type changes; the machine stays kTestMachine.
User User::dealer(std::optional<int> type)
{
    User user;
    user.type = type;
    return user;
}

User User::typeFourDealer()
{
    User user;
    // No type is set here, so the record keeps the type the server answers for this machine.
    user.machine = appserver::kDemoType4Machine;
    return user;
}

User User::representative(int customer)
{
    User user;
    user.machine = appserver::kDemoRepMachine;
    user.customer = customer;
    return user;
}

bool waitForIdleBackgroundTasks(int timeoutMs)
{
    // Processing events meanwhile: a worker may be waiting for the user-interface thread.
    return QTest::qWaitFor([] { return BackgroundThreadPool().activeThreadCount() == 0; }, timeoutMs);
}

MainWindowFixture::~MainWindowFixture()
{
    endCase();
}

void MainWindowFixture::prepareProgram()
{
    // Pauses return at once instead of waiting.
    platform::setPauseFunction([](std::chrono::milliseconds) {});
    setProgramStartHook([](const QString&, const QStringList&) { return false; }); // no browser ever starts
    ApplyVelunStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); // as the program runs
}

void MainWindowFixture::finishProgram()
{
    // Passing empty functions hands both hooks back.
    platform::setPauseFunction({});
    setProgramStartHook({});
}

TestServerOptions MainWindowFixture::defaultServerOptions()
{
    TestServerOptions options;
    options.copyOfDemoStore = true;
    return options;
}

void MainWindowFixture::startCase(TestServerOptions options)
{
    // endCase also works when no server exists, so calling it first is harmless.
    endCase(); // a case that did not clean up after itself
    m_server = std::make_unique<TestServer>(std::move(options));
}

void MainWindowFixture::endCase()
{
    // Background tasks are waited for before the server is reset at the end of this method.
    if (!waitForIdleBackgroundTasks())
        qWarning("MainWindowFixture: background tasks still run at the end of the case");
    if (const int pending = pendingModalHandlers()) {
        qWarning("MainWindowFixture: %d modal-window handler(s) got no window in this case", pending);
        dropAllModalHandlers();
    }
    // The screen-width source is only cleared if this fixture set it.
    if (m_screenWidthSet) {
        SetScreenWidthSource(nullptr);
        m_screenWidthSet = false;
    }
    m_server.reset();
}

TestServer& MainWindowFixture::server() const
{
    if (!m_server)
        throw std::logic_error("MainWindowFixture: no server outside a test case (startCase in init())");
    return *m_server;
}

TSonucBilgisi MainWindowFixture::loginRecord(const User& user) const
{
    TSonucBilgisi record;
    // The record starts from what the server answers for user.machine; type and customer override
    // it only when they are set.
    record.Kopyala(test::loginRecord(server(), user.machine));
    if (user.type)
        record.setMusteriTipi(*user.type);
    if (user.customer)
        record.setCARINO(*user.customer);
    return record;
}

std::unique_ptr<TForm1> MainWindowFixture::mainWindow(const User& user, const WindowOptions& options)
{
    // A width of 0 or less leaves the source alone; a width that is set stays in force until
    // endCase.
    if (options.screenWidth > 0) {
        SetScreenWidthSource([width = options.screenWidth] { return width; });
        m_screenWidthSet = true;
    }
    auto form = std::make_unique<TForm1>();
    // The connection points at the case's server before the login record is applied.
    form->bagc.Params.setValue(connparam::HostName, server().host());
    form->bagc.Params.setValue(connparam::Port, QString::number(port()));
    form->sbilgi.Kopyala(loginRecord(user));
    form->applyCustomerType();
    if (options.header)
        form->writeHeader(form->sbilgi);
    if (options.size.isValid())
        form->resize(options.size);
    form->show();
    return form;
}

std::unique_ptr<TForm1> MainWindowFixture::startedWindow(const QString& machine, const QString& name,
                                                         const QString& password)
{
    // These environment variables are not unset here, so they remain in the process for later
    // cases.
    qputenv("VELUN_SERVER_HOST", server().host().toUtf8());
    qputenv("VELUN_SERVER_PORT", QByteArray::number(port()));
    qputenv("VELUN_MACHINE_ID", machine.toUtf8());
    auto form = std::make_unique<TForm1>();
    // The spy exists before FormCreate, so a signal emitted during FormCreate is counted.
    QSignalSpy started(form->host(), &FeatureHost::startupCompleted);
    // The handler is queued before FormCreate opens the login window. It fills the window in from
    // the watcher's timer while FormCreate waits in that window's exec(); a failed QVERIFY only
    // leaves the lambda.
    onNextModal([name, password](QWidget* window) {
        auto* login = qobject_cast<Tgirisform*>(window);
        QVERIFY(login);
        login->adi->setText(name);
        login->sifre->setText(password);
        QTest::mouseClick(login->Button1, Qt::LeftButton);
    });
    form->FormCreate();
    // The wait only runs if the signal has not come yet. The form is returned even if the signal
    // never arrives within 20 s.
    if (!started.count())
        started.wait(20000);
    return form;
}

} // namespace velun::test
