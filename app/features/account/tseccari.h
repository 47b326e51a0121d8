#pragma once
// The customer selection of sales representatives ("Cari Seçimi"): customers found by a search or
// listed by their basket and order states, with their details and counters; choosing one writes it
// into the login record. From the list: a customer's backorders and three account reports (PDF).

#include "client/dataset.h"
#include "protocol/baglantiu.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace velun {

class ServerConnection;
class VelunGrid;

// "Tarih Seç": one or two dates, both starting today.
class Ttarihsec : public QDialog
{
    Q_OBJECT
public:
    explicit Ttarihsec(QWidget* owner);
    QDateEdit* tarih1 = nullptr;
    QDateEdit* tarih2 = nullptr;
    QWidget* ikinciSatir = nullptr; // the second row, hidden for a one-date report
    QPushButton* Sec = nullptr;
};

class Tseccari : public QDialog
{
    Q_OBJECT
public:
    explicit Tseccari(QWidget* owner);

    ServerConnection* bag = nullptr; // the main connection (not owned)
    TSonucBilgisi* bilgim = nullptr; // the login record itself; choosing a customer writes into it
    MemDataset CARILER;
    VelunGrid* cxGrid1 = nullptr;
    QLineEdit* NEdit1 = nullptr;
    QPushButton* sBitBtn2 = nullptr;          // every customer
    QPushButton* sepettus = nullptr;          // list 1: customers with items in their basket
    QPushButton* alinditus = nullptr;         // list 2
    QPushButton* onaylanditus = nullptr;      // list 3
    QPushButton* goruldutus = nullptr;        // list 4
    QPushButton* parcalihazirlandi = nullptr; // list 5
    QPushButton* hazirlanditus = nullptr;     // list 6
    QPushButton* sevktus = nullptr;           // list 7
    QGroupBox* cariBilgileri = nullptr;
    QPushButton* Sec = nullptr;
    QPushButton* Vazgec = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* CariOzeti = nullptr;
    QAction* Bakiyeleri = nullptr;
    QAction* AlisSatis = nullptr;
    QAction* TopluAlacak = nullptr;

    // The basket counter and the order-state counters, then the window's place.
    void prepare();
    void SepetSayisiYaz();
    void TusSonuclariYaz();

    void NEdit1Enter();
    void sBitBtn2Click();
    void listele(int n); // CariSepetVer with the list number
    void SecClick();     // also a double click on the grid
    void VazgecClick();
    void BakiyeleriniGoster();
    void CariOzetiGoster();
    void AlisSatisTablosu();
    void TopluAlacakVadeleri();

    // The value label of the details panel by its caption ("CariKod:", "Adres:" has three lines).
    QString detail(const QString& caption) const;

    // The date picking and the opening of the report; the window and the desktop unless a test replaces them.
    std::function<std::optional<std::pair<QDate, QDate>>(bool twoDates)> pickDates;
    std::function<void(const QString& path)> openFile;
    // The backorder window for one customer.
    std::function<void(qint32 carino)> openBackorders;

    // Downloads report raporno for the customer into the documents folder; the file's path when a
    // whole report arrived, empty otherwise (an older file of the same name is gone either way).
    QString RaporIndir(qint32 raporno, qint32 carino, const QString& saticiadi, const QDate& tarih1,
                       const QDate& tarih2);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(const std::function<TableReader(class TServerMethods1Client&)>& call);
    void focusedCustomerChanged(int row);
    void report(qint32 raporno, bool needsRow, bool twoDates);
    QHash<QString, QList<QLabel*>> m_details;
};

// OLE Automation date of a day (days since 30 December 1899), as the report method takes its dates.
double OleDate(const QDate& date);

} // namespace velun
