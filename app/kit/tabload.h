#pragma once
// A tab's list loaded in the background, one load at a time. While a worker reads the table over a
// clone of the main connection, the busy animation runs and the grid is disabled and detached; the
// dataset takes the table on the user-interface thread, the grid comes back, and a failure shows the
// connection message with the rows of the last load kept.

#include <QPointer>
#include <functional>

namespace velun {

class BusyIndicator;
class MemDataset;
class ServerConnection;
class TableReader;
class TServerMethods1Client;
class VelunGrid;

class TabLoad
{
public:
    using Call = std::function<TableReader(TServerMethods1Client&)>;

    // What a tab adds to the frame, each on the user-interface thread.
    struct Steps
    {
        std::function<void(bool ok)> loaded;   // the dataset holds the new rows (or kept its old ones)
        std::function<void()> shown;           // the grid shows them again, before the animation stops
        std::function<void(bool ok)> finished; // the load is over, after the connection message
    };

    // owner: the tab; a completion never runs once it is gone.
    TabLoad(QObject* owner, const ServerConnection& main, Steps steps)
        : m_owner(owner), m_main(main), m_steps(std::move(steps))
    {
    }
    // The tab's grid and busy animation (none: nullptr), once they exist.
    void attach(VelunGrid* grid, BusyIndicator* busy);

    bool running() const { return m_running; }

    // Starts a load into dataset unless one runs (false then). The clone is made here; call runs on
    // the worker and reads nothing of the window.
    bool start(MemDataset& dataset, Call call);

    // Ends the load on the user-interface thread: the tab's steps around the grid coming back.
    void finish(bool ok);

private:
    QObject* m_owner;
    const ServerConnection& m_main;
    Steps m_steps;
    VelunGrid* m_grid = nullptr;
    QPointer<BusyIndicator> m_busy;
    bool m_running = false;
};

} // namespace velun
