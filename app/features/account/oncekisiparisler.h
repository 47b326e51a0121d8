#pragma once
// The tab "Önceki Siparişler": the customer's orders, loaded in the background each time the tab is
// shown, and the windows opened from them: the order detail "Sipariş Ayrıntısı" (Tayrinti_siparis)
// and the order movements "Sipariş Hareketleri" (Ttumsiparisler).

#include "app/features/account/siparisdip.h"
#include "app/kit/tabload.h"
#include "client/dataset.h"
#include "protocol/baglantiu.h"

#include <QDialog>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QAction;

namespace velun {

class FeatureHost;
class ServerConnection;
class VelunGrid;

std::vector<GridColumn> OrderListColumns();

// One order: its lines with their totals, and its footer.
class Tayrinti_siparis : public QDialog
{
    Q_OBJECT
public:
    Tayrinti_siparis(QWidget* owner, int musteriTipi);

    MemDataset sepet;
    TSiparisDipAyrinti asagi;
    VelunGrid* cxGrid2 = nullptr;
    SiparisDipPaneli* dip = nullptr;

    // The lines, then the footer, each on the connection opened afresh with retries; a load that
    // cannot connect leaves its part empty. An error the server answers is not caught here.
    void Yukle(ServerConnection& bag, qint32 carino, qint32 idno);
    // The footer the server answered, its seller note dropped for users who may not read it.
    void footerLoaded(const TSiparisDipAyrinti& footer);
    // Totals over the loaded lines, the footer, and the window's place on the screen.
    void Goster();

    // The command: the detail of one order of the customer, shown modally.
    static void Ac(QWidget* owner, ServerConnection& bag, const TSonucBilgisi& bilgi, qint32 idno);

private:
    void fitColumns();
    int m_musteriTipi;
};

// Every order line of the customer, or only one stock item's (stokno 0: all).
class Ttumsiparisler : public QDialog
{
    Q_OBJECT
public:
    Ttumsiparisler(QWidget* owner, const TSonucBilgisi& bilgi, const ServerConnection& main, qint32 stokno);
    ~Ttumsiparisler() override;

    const TSonucBilgisi* bilgi = nullptr;
    qint32 stokno = 0;
    std::unique_ptr<ServerConnection> bagim; // a clone of the main connection, the window's own
    MemDataset bakiyesepet;
    VelunGrid* cxGrid1 = nullptr;

    // One open attempt, then TumSiparislerVer; every error reaches the caller.
    void Yukle();
    static void Ac(QWidget* owner, const ServerConnection& main, const TSonucBilgisi& bilgi, qint32 stokno);
};

class TOncekiSiparisler : public QObject
{
    Q_OBJECT
public:
    explicit TOncekiSiparisler(FeatureHost& host);

    VelunGrid* cxGrid3 = nullptr;
    QMenu* poponceki = nullptr;
    QAction* SiparisiIncele = nullptr;
    QAction* SiparisBakiyeleriniz = nullptr;
    QAction* TumSiparisler = nullptr;

    void soncekiShow(); // the load; nothing while the previous one still runs
    bool loading() const { return m_load.running(); }
    void SiparisiIncele1Click();
    void SiparisBakiyeleriniz1Click();
    void TumSiparisler1Click();

    // Where the commands lead; the windows unless a test replaces them.
    std::function<void(qint32 idno)> openDetail;
    std::function<void(qint32 stokno)> openMovements;
    std::function<void()> openBackorders;

signals:
    void loadFinished(bool ok);

private:
    void showColumns();
    FeatureHost& m_host;
    TabLoad m_load;
};

} // namespace velun
