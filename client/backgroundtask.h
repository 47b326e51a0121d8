#pragma once
// Background tasks: a worker step on a pool thread, then a completion step on the owner's thread,
// sharing one task state. Also the synchronous hand-over to the user-interface thread and the
// load frame that workers run: clone, connect, call, read the reply into a table of the task's own,
// which the completion then loads into the window's dataset.

#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <memory>

class QThreadPool;

namespace velun {

class MemDataset;
class ServerConnection;
class TableReader;
class TServerMethods1Client;
struct ColumnTable;
struct TableData;

// One per run, shared by both steps. The worker writes it; the completion reads it afterwards.
struct TaskState
{
    QPointer<QObject> owner;
    bool error = false;
    QString errorText; // the failure's own text, for diagnostics; the user sees the connection message
    std::any payload;  // whatever the worker hands to the completion
};

using TaskStep = std::function<void(TaskState&)>;

// Runs worker on a pool thread, then completion on owner's thread. An exception escaping the
// worker sets the error flag. The completion does not run when the owner is destroyed first.
std::shared_ptr<TaskState> RunTask(QObject* owner, TaskStep worker, TaskStep completion = {});

// The pool the tasks run on: loads wait on the network, so it has more threads than cores.
QThreadPool& BackgroundThreadPool();

// Runs fn on the user-interface thread and waits for it (directly when already there).
// An exception thrown by fn is rethrown in the calling thread.
void RunOnUiThreadAndWait(const std::function<void()>& fn);

// The load frame of a worker: clone main, ConnectWithRetry(clone, 0), create a proxy, run call,
// release everything. False on any failure, with the failure's text in errorText when given.
// Cloning reads main's parameters: from a worker, pass a clone made on the user-interface thread.
bool RunOnClone(const ServerConnection& main, const std::function<void(TServerMethods1Client&)>& call,
                QString* errorText = nullptr);

// RunOnClone for a table: the returned columns and rows are moved into out, which belongs to the
// worker. No dataset is touched here: a dataset belongs to its window, which may be gone by the time
// the reply comes, and its models live on the user-interface thread.
bool ReadTableOnClone(const ServerConnection& main, TableData& out,
                      const std::function<TableReader(TServerMethods1Client&)>& call,
                      QString* errorText = nullptr);

// ReadTableOnClone into a table kept by column, as the dataset keeps it, so that the completion only
// moves it in. A cell that does not fit its column fails the read with the dataset's text.
bool ReadColumnsOnClone(const ServerConnection& main, ColumnTable& out,
                        const std::function<TableReader(TServerMethods1Client&)>& call,
                        QString* errorText = nullptr);

// The worker step of a table load: ReadColumnsOnClone on the clone (made on the user-interface
// thread), the table (std::shared_ptr<ColumnTable>) handed to the completion as the payload; a
// failure sets the error flag and errorText.
TaskStep ReadTableStep(std::shared_ptr<ServerConnection> clone,
                       std::function<TableReader(TServerMethods1Client&)> call);

// In the completion of a ReadTableStep, on the dataset's thread: unless the worker failed, the table
// it read goes into dataset as LoadReaderIntoDataset copies a reply (notifications suspended, then the
// money format, the cursor on the last row): a ColumnTable payload by LoadColumnsIntoDataset, a
// TableData one row by row. A table the dataset refuses sets the error flag, as a failed read does.
// False when the state holds an error afterwards.
bool LoadTableFromTask(TaskState& state, MemDataset& dataset);

} // namespace velun
