#pragma once
// The main window: header, search bar, the ten tabs, the stock-state legend and the news line;
// the start-up that logs in and starts the first loads; the general menu and the exit rule.

#include "app/core/customertype.h"
#include "app/kit/featurehost.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "protocol/baglantiu.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QUrl;

namespace velun {

class BusyIndicator;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The start-up: login record, connection, login window, customer type, start-up tasks.
    // Called once after construction; ends the process when the login does not succeed.
    void FormCreate();
    // The user type's effect on the window and, through the host, on every feature.
    void applyCustomerType();
    const CustomerTypeRules& customerTypeRules() const { return m_host->customerTypeRules(); }

    // What the features plug into: they get this, never the window.
    FeatureHost* host() const { return m_host; }

    // The three header labels from a login record (also after every change of customer).
    void writeHeader(const TSonucBilgisi& bilgi);

    // The first step of the second start-up task: the header, written on the user-interface thread.
    // The other steps come from the features (names in kStartupTaskA and kStartupTaskB).
    static void AnaBilgiAl(StartupTaskContext& context);
    // Completion of the second start-up task: the opening advertisements when the server has any.
    void acilisReklamlariGoster();

    void FormCloseQuery(bool& CanClose);
    void SpeedButton1Click(); // "Temizle"
    // "Başka Cari Seç": the customer selection, then the window follows the customer (chosen or not).
    void musteritusClick();
    void SpeedButton2Click(); // "Ara"
    // Enter in the search box: the stock search connects to searchRequested.
    void araeditEnter();

    void M1Click();
    void N4Click();
    void websitesi1Click();
    void G1Click();


    // How web pages are opened; tests replace it so no browser starts. Returns the previous opener.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static UrlOpener setUrlOpener(UrlOpener opener);
    static bool openUrl(const QUrl& url);

    // State of the run.
    TSonucBilgisi sbilgi;
    ServerConnection bagc;
    int _acilisadet = 0;

    MemDataset stok;
    MemDataset sepet;
    MemDataset kargo;
    MemDataset ONCEKILER;
    MemDataset EKSTRE;
    MemDataset YENILER;
    MemDataset kampstok;
    MemDataset duyurular;
    MemDataset dosyatable;

    // Header.
    QLabel* kullanicilbl = nullptr;
    QLabel* cariadilbl = nullptr;
    QLabel* saticilbl = nullptr;
    QLabel* RxGIFAnimator1 = nullptr;  // the banner area
    QToolButton* genelbuton = nullptr; // its drop-down part opens Genelmenu
    QMenu* Genelmenu = nullptr;
    QAction* M1 = nullptr;
    QAction* N4 = nullptr;
    QAction* websitesi1 = nullptr;
    QAction* G1 = nullptr;

    // Search bar.
    QLineEdit* araedit = nullptr;
    QToolButton* SpeedButton2 = nullptr; // "Ara"
    QToolButton* SpeedButton1 = nullptr; // "Temizle"
    QPushButton* musteritus = nullptr;
    BusyIndicator* gifstokara = nullptr;
    BusyIndicator* gifyeniler = nullptr;
    BusyIndicator* gifkampanyali = nullptr;
    BusyIndicator* gifduyuru = nullptr;
    BusyIndicator* gifoncekiler = nullptr;
    BusyIndicator* gifekstre = nullptr;
    BusyIndicator* gifdosyalar = nullptr;
    BusyIndicator* gifsanalpos = nullptr;
    QLabel* kurlabel = nullptr;

    // Tabs, in their order.
    QTabWidget* sPageControl1 = nullptr;
    QWidget* sstoklistesi = nullptr;
    QWidget* ssepet = nullptr;
    QWidget* sonceki = nullptr;
    QWidget* sccariekstre = nullptr;
    QWidget* syeniler = nullptr;
    QWidget* skampanyali = nullptr;
    QWidget* sTabSheetduyuru = nullptr;
    QWidget* sTabbakiyeler = nullptr;
    QWidget* skredikarti = nullptr;
    QWidget* tabdosyalar = nullptr;

    // Bottom bars.
    QWidget* durumPanel = nullptr; // the stock-state legend
    QWidget* kayanyaziPanel = nullptr;
    QWidget* kayanyazi = nullptr; // the news line; the notices feature puts its marquee here

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The banner gives up width before the user's, firm's and representative's details do.
    void fitBannerToRoom();
    QWidget* buildHeader();
    QWidget* buildSearchBar();
    QWidget* buildPages();
    QWidget* buildLegend();
    QWidget* buildNewsLine();
    void buildMenu();
    void onCurrentTabChanged(int index);
    void startStartupTasks();
    StartupTaskContext startupContext();

    void registerWithHost();

    FeatureHost* m_host = nullptr;
    QPointer<QWidget> m_shownTab;
};

} // namespace velun
