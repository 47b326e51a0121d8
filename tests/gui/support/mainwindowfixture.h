#pragma once
// The GUI tests' fixture: every test case gets a fresh demo store and server of its own, and a main
// window logged in against it for the user the case names.
//
//     void initTestCase() { test::MainWindowFixture::prepareProgram(); }
//     void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
//     void init() { m_gui.startCase(); }
//     void cleanup() { m_gui.endCase(); }
//     void someCase() { auto form = m_gui.mainWindow(test::User::dealer(4)); ... }

#include "protocol/baglantiu.h"
#include "server/demo/demodata.h"
#include "tests/support/testserver.h"

#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace velun {
class TForm1;
}

namespace velun::test {

// The machine the demo dealer's login is registered for in the test stores.
inline const QString kTestMachine = QStringLiteral("TEST-MACHINE-0001");

// Who is logged in: the login record the server answers for a machine, with what the case changes in it.
struct User
{
    QString machine = kTestMachine; // the demo dealer, type 3
    std::optional<int> type;        // another user type in the record (MusteriTipi)
    std::optional<int> customer;    // the customer worked for (CARINO), as a representative chooses one

    // The demo dealer; with a type, the dealer's own record under that user type.
    static User dealer(std::optional<int> type = std::nullopt);
    // The demo dealer of type 4 (no campaign prices), with a login of its own.
    static User typeFourDealer();
    // The demo sales representative (type 1) working for a customer, the demo dealer's by default.
    static User representative(int customer = appserver::kDemoDealerCustomer);
};

// How the logged-in window is shown.
struct WindowOptions
{
    QSize size;          // the window's size; invalid: the size it takes by itself
    int screenWidth = 0; // the screen width the layout rules see, until the case ends; 0: not set
    bool header = false; // the header labels written from the login record, as the start-up does
};

class MainWindowFixture
{
public:
    MainWindowFixture() = default;
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    // Once per program (initTestCase): the program's style, and pauses that do not wait;
    // finishProgram() (cleanupTestCase) gives the pauses back.
    static void prepareProgram();
    static void finishProgram();

    // init(): a fresh demo store and the real server on it. By default the store is a copy of the
    // demo store this program loaded once (TestServerOptions::copyOfDemoStore).
    void startCase(TestServerOptions options = defaultServerOptions());
    // cleanup(): waits for the background work the case started, drops modal-window handlers no
    // window came for, gives the screen width back, and stops the server; nothing reaches the next case.
    void endCase();
    static TestServerOptions defaultServerOptions();

    // The current case's server; startCase() must have run.
    TestServer& server() const;
    quint16 port() const { return server().port(); }

    // The login record the server answers for the user, changed as the user says.
    TSonucBilgisi loginRecord(const User& user = {}) const;

    // A main window logged in for the user against the case's server, as the start-up leaves it
    // before its background tasks: connection parameters, login record, customer type applied, shown.
    std::unique_ptr<TForm1> mainWindow(const User& user = {}, const WindowOptions& options = {});

    // A main window started as the program starts: FormCreate against the case's server, with the
    // login window answered with the name and password, returned when the start-up tasks are done.
    std::unique_ptr<TForm1> startedWindow(const QString& machine, const QString& name,
                                          const QString& password);

private:
    std::unique_ptr<TestServer> m_server;
    bool m_screenWidthSet = false;
};

// Waits, processing events, until no background task runs; false when some still run after timeoutMs.
bool waitForIdleBackgroundTasks(int timeoutMs = 20000);

} // namespace velun::test
