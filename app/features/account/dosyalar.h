#pragma once
// The tab "Dosyalar": the documents the distributor publishes, loaded in the background each time the
// tab is shown; the button of a row downloads that document in the window "Dosya İndir".

#include "app/kit/gridcolumns.h"
#include "app/kit/tabload.h"

#include <QObject>
#include <functional>
#include <vector>

namespace velun {

class FeatureHost;
class Tbelgeindir;
class VelunGrid;

std::vector<GridColumn> DocumentListColumns();

inline const QString kIndirColumn = QStringLiteral("İndir");

class TDosyalar : public QObject
{
    Q_OBJECT
public:
    explicit TDosyalar(FeatureHost& host);

    VelunGrid* cxgriddosyalar = nullptr;

    void tabdosyalarShow(); // the load; nothing while the previous one still runs
    bool loading() const { return m_load.running(); }
    // The button of the focused row: asks, then downloads in the window "Dosya İndir".
    void IndirClick();

    // Handed to every download window (tests keep documents from opening and choose the folder).
    std::function<void(const QString& path)> openFile;
    std::function<QString()> folder;

signals:
    void loadFinished(bool ok);
    // A download window is about to be shown modally.
    void downloadWindowOpened(velun::Tbelgeindir* window);

private:
    FeatureHost& m_host;
    TabLoad m_load;
};

} // namespace velun
