#pragma once
// "Bakiye Siparişler": the customer's open backorder balances line by line, with their totals, the
// footer of the focused line's order and the stock-state legend; from the context menu a balance
// is cancelled, changed (Tbakiyedegistir) or, for user type 2, repriced (Tfiyatdegistir).
// Embedded in the tab "Bakiyeler", modal from the order and stock lists, or maximised for one
// customer from the customer selection.

#include "app/features/account/siparisdip.h"
#include "client/dataset.h"
#include "protocol/baglantiu.h"

#include <QDialog>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

namespace velun {

class ServerConnection;
class VelunGrid;

// The quantity dialog "Bakiye Değiştir".
class Tbakiyedegistir : public QDialog
{
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget* owner);

    QLabel* barkod = nullptr;
    QLabel* aciklama = nullptr;
    QLabel* finishKod = nullptr;
    QLabel* marka = nullptr;
    QLabel* model = nullptr;
    QLabel* alinan = nullptr;
    QLabel* teslimEdilen = nullptr;
    QLabel* elimizdeBaslik = nullptr;
    QLabel* elimizde = nullptr;
    QLabel* eskiBakiye = nullptr;
    QSpinBox* adet = nullptr; // "Yeni bakiye:", 1 to 1000
    QPushButton* Degistir = nullptr;
    QPushButton* Vazgec = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The price dialog "Fiyat Değiştir".
class Tfiyatdegistir : public QDialog
{
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget* owner);

    QLineEdit* _fiyat = nullptr;
    QLineEdit* _iskonto = nullptr; // at most 100
    QLabel* LBLNET = nullptr;      // "Net Fiyat:"
    QLabel* LABELKDV = nullptr;    // "KDV Dahil Fiyat:"
    QPushButton* Degistir = nullptr;
    QPushButton* Vazgec = nullptr;

    void setValues(double fiyat, double iskonto);
    // The boxes' amounts; 0 when a box cannot be read.
    double fiyat() const;
    double iskonto() const;
    // The net price and the price with VAT from the boxes, as every key release shows them.
    void recompute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class Tbakiyesiparisler : public QDialog
{
    Q_OBJECT
public:
    enum class Use
    {
        Tab,
        Modal,
        Customer
    };

    // bilgi is read through while the window lives; for Use::Customer pass the customer's carino
    // and the window works on a copy of bilgi for that customer.
    Tbakiyesiparisler(QWidget* owner, Use use, ServerConnection& bagim, const TSonucBilgisi& bilgi,
                      std::optional<qint32> customer = std::nullopt);

    ServerConnection* bagim = nullptr;
    const TSonucBilgisi* bilgi = nullptr;
    TSiparisDipAyrinti asagi;
    MemDataset bakiyesepet;
    VelunGrid* cxGrid2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* BakiyeyiSil1 = nullptr;
    QAction* BakiyeDegistir1 = nullptr;
    QAction* FiyatDegistir1 = nullptr;
    SiparisDipPaneli* dip = nullptr;

    // The balances of bilgi's customer, their totals, and the footer of the first line's order.
    void BakiyeAlalim();
    void BakiyeyiSil1Click();
    void BakiyeDegistir1Click();
    void FiyatDegistir1Click();
    void Goster(); // places the modal window
    // The footer of asagi, its seller note dropped for users who may not read it.
    void showFooter();

    // The modal uses: create, load, show, free.
    static void AcModal(QWidget* owner, ServerConnection& bagim, const TSonucBilgisi& bilgi);
    static void AcCari(QWidget* owner, ServerConnection& bagim, const TSonucBilgisi& bilgi, qint32 carino);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void focusedLineChanged(int row);
    void loadFooter(qint32 idno);
    void showTotals();
    void fitColumns();
    int focusedRowOrMinusOne() const;
    Use m_use;
    TSonucBilgisi m_customerCopy;
    qint32 m_footerIdno = -1;
};

} // namespace velun
