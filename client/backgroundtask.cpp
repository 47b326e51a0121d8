/*
 * Runs a worker step on a pool thread and then a completion step on the owner's thread, with both
 * sharing one TaskState that lives as long as either holds it. RunTask stores anything the worker
 * throws in the state's error fields. A QFutureWatcher created in the owner's thread starts the
 * completion, and the completion is skipped once the owner is gone. The load helpers read a reply
 * through a cloned connection into a table of the worker's own, which LoadTableFromTask later
 * moves into a dataset.
 */
#include "client/backgroundtask.h"

#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/dataset.h"
#include "client/resultvalues.h"
#include "client/servermethods1client.h"
#include "protocol/columntable.h"
#include "protocol/errors.h"
#include "protocol/tabledata.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace velun {
namespace {

// Turns a captured exception into text by rethrowing it: a VelunError gives its own message, a
// std::exception its what() read as UTF-8, and anything else a fixed text.
QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VelunError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

void attachCompletion(QObject* owner, QFuture<void> future, std::shared_ptr<TaskState> state, TaskStep completion)
{
    // The watcher is a child of owner, so it is destroyed with owner and cannot fire afterwards.
    auto* watcher = new QFutureWatcher<void>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, state = std::move(state), completion = std::move(completion)] {
                         watcher->deleteLater();
                         // The QPointer reads null once owner is destroyed, so the completion is
                         // skipped.
                         if (state->owner)
                             completion(*state);
                     });
    // Connected before setFuture, so a future that has already finished still emits finished.
    watcher->setFuture(future);
}

} // namespace

QThreadPool& BackgroundThreadPool()
{
    static QThreadPool pool;
    // A function-local static initializer runs once, so the thread limit is set on first use only.
    static const bool configured = [] {
        pool.setMaxThreadCount(16);
        return true;
    }();
    (void)configured;
    return pool;
}

std::shared_ptr<TaskState> RunTask(QObject* owner, TaskStep worker, TaskStep completion)
{
    auto state = std::make_shared<TaskState>();
    state->owner = owner;
    // Worker exceptions are stored rather than propagated, so the future always ends normally and
    // the completion learns the outcome from state.
    QFuture<void> future = QtConcurrent::run(&BackgroundThreadPool(), [state, worker = std::move(worker)] {
        try {
            if (worker)
                worker(*state);
        } catch (...) {
            state->error = true;
            state->errorText = describe(std::current_exception());
        }
    });
    // With no owner or no completion, no watcher is made; the caller can still inspect the
    // returned state.
    if (!owner || !completion)
        return state;
    if (owner->thread() == QThread::currentThread()) {
        attachCompletion(owner, future, state, std::move(completion));
    } else {
        // The watcher must live in the owner's thread; a destroyed owner drops this call.
        QMetaObject::invokeMethod(
            owner,
            [owner, future, state, completion = std::move(completion)]() mutable {
                attachCompletion(owner, future, state, std::move(completion));
            },
            Qt::QueuedConnection);
    }
    return state;
}

void RunOnUiThreadAndWait(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or when already on its thread, fn runs directly, since a
    // blocking queued call into one's own thread would deadlock.
    if (!app || app->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    // The lambda below captures fn and failure by reference, which is valid because
    // BlockingQueuedConnection holds this thread until the lambda has run.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

bool RunOnClone(const ServerConnection& main, const std::function<void(TServerMethods1Client&)>& call,
                QString* errorText)
{
    std::unique_ptr<ServerConnection> clone = main.clone();
    // With showMessage 0 a failed connect is not shown through the reporter; ConnectWithRetry has
    // already closed the clone.
    if (!ConnectWithRetry(*clone, 0)) {
        if (errorText)
            *errorText = kConnectionFailedMessage;
        return false;
    }
    bool ok = true;
    try {
        // The proxy lives only inside the try block, so it is destroyed before the clone is closed
        // on both the normal and the exception path.
        TServerMethods1Client proxy(clone->dbxConnection());
        call(proxy);
    } catch (...) {
        ok = false;
        if (errorText)
            *errorText = describe(std::current_exception());
    }
    clone->close();
    return ok;
}

bool ReadTableOnClone(const ServerConnection& main, TableData& out,
                      const std::function<TableReader(TServerMethods1Client&)>& call, QString* errorText)
{
    return RunOnClone(
        main,
        [&](TServerMethods1Client& proxy) {
            TableReader reader = call(proxy);
            // Built in a local table and moved into out only after every row is read, so a throw
            // part way through leaves out unchanged.
            TableData table;
            table.columns = reader.columns();
            table.rows.reserve(static_cast<size_t>(reader.rowCount()));
            while (reader.next())
                table.rows.push_back(reader.takeRow());
            out = std::move(table);
        },
        errorText);
}

bool ReadColumnsOnClone(const ServerConnection& main, ColumnTable& out,
                        const std::function<TableReader(TServerMethods1Client&)>& call, QString* errorText)
{
    return RunOnClone(
        main,
        [&](TServerMethods1Client& proxy) {
            TableReader reader = call(proxy);
            // A reply's table is already kept by column: handed over whole. Rows go in one by one.
            out = reader.columnTable() ? reader.takeColumns() : TakeColumns(reader);
        },
        errorText);
}

TaskStep ReadTableStep(std::shared_ptr<ServerConnection> clone,
                       std::function<TableReader(TServerMethods1Client&)> call)
{
    // The step holds the clone so it lives until the worker runs; the table goes into the payload
    // as a shared_ptr, so copying the std::any never copies the table.
    return [clone = std::move(clone), call = std::move(call)](TaskState& state) {
        auto table = std::make_shared<ColumnTable>();
        if (ReadColumnsOnClone(*clone, *table, call, &state.errorText))
            state.payload = std::move(table);
        else
            state.error = true;
    };
}

bool LoadTableFromTask(TaskState& state, MemDataset& dataset)
{
    if (state.error)
        return false;
    try {
        // The pointer form of std::any_cast yields null for another type; the value form below
        // throws std::bad_any_cast for an empty or foreign payload, which the catch records as an
        // error.
        if (const auto* columns = std::any_cast<std::shared_ptr<ColumnTable>>(&state.payload)) {
            LoadColumnsIntoDataset(std::move(**columns), dataset);
        } else {
            const auto table = std::any_cast<std::shared_ptr<TableData>>(state.payload);
            TableReader reader(std::move(*table));
            LoadReaderIntoDataset(reader, dataset);
        }
    } catch (...) {
        // A refused table is recorded the same way as a failed read, so callers need check only
        // the error flag.
        state.error = true;
        state.errorText = describe(std::current_exception());
        return false;
    }
    return true;
}

} // namespace velun
