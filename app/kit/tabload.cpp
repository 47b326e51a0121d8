/*
 * Runs a tab's background load, one at a time: start disables the grid, begins its load and the
 * busy animation, and gives a worker a connection clone; the task's completion hands the result to
 * finish, which brings the grid back between the tab's steps.
 */
#include "app/kit/tabload.h"

#include "app/kit/busyindicator.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"

#include <memory>

namespace velun {

void TabLoad::attach(VelunGrid* grid, BusyIndicator* busy)
{
    m_grid = grid;
    m_busy = busy;
}

bool TabLoad::start(MemDataset& dataset, Call call)
{
    // m_running stays set until finish clears it, so a second start before then is refused.
    if (m_running)
        return false; // its grid is still disabled
    m_running = true;
    if (m_busy)
        m_busy->start();
    m_grid->setEnabled(false);
    m_grid->beginLoad();

    // Made here, on the user-interface thread: the worker never reads the main connection.
    std::shared_ptr<ServerConnection> clone(m_main.clone().release());
    RunTask(m_owner, ReadTableStep(clone, std::move(call)),
            [this, &dataset](TaskState& state) { finish(LoadTableFromTask(state, dataset)); });
    return true;
}

void TabLoad::finish(bool ok)
{
    if (m_steps.loaded)
        m_steps.loaded(ok);
    m_grid->endLoad();
    m_grid->setEnabled(true);
    if (m_steps.shown)
        m_steps.shown();
    if (m_busy)
        m_busy->stop();
    // Cleared before the failure dialog's own event loop runs, so a start made from inside that
    // loop is accepted.
    m_running = false;
    if (!ok)
        ShowMessageDialog(kConnectionFailedMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                          TMsgDlgBtn::mbOK);
    if (m_steps.finished)
        m_steps.finished(ok);
}

} // namespace velun
