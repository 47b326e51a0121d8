#pragma once
// What the order detail and the backorder window show under their grids: the order's footer
// ("Sipariş Bilgileri", the customer's message and the distributor's notes), the money totals
// ("Tutar") and the buttons "Kapat" and "Excel Kaydet"; and the column table of order lines.

#include "app/kit/gridcolumns.h"
#include "app/kit/ordertotals.h"
#include "protocol/baglantiu.h"

#include <QLocale>
#include <QWidget>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velun {

// Which window's order-line grid: the order detail, or the all-orders and backorder windows.
enum class OrderLineGrid
{
    Detail,
    Movements
};

std::vector<GridColumn> OrderLineColumns(OrderLineGrid grid);

// Representatives (types 1 and 2) read the seller's note; every other user type never does.
bool ShowsSellerNote(int musteriTipi);

// "Siparişi Alanın Notu:": the distributor's message, then the seller's note under a separator line
// when it is not blank.
QString AlaninNotuText(const TSiparisDipAyrinti& asagi);

class SiparisDipPaneli : public QWidget
{
    Q_OBJECT
public:
    explicit SiparisDipPaneli(QWidget* parent);

    // "Sipariş Bilgileri"
    QLabel* Durumu = nullptr;
    QLabel* TeslimCinsi = nullptr;
    QLabel* KargoCinsi = nullptr;
    QLabel* Kargo = nullptr;
    QLabel* Veren = nullptr;
    QPlainTextEdit* _sizin = nullptr; // "Mesajınız:"
    QPlainTextEdit* _bizim = nullptr; // "Siparişi Alanın Notu:"
    // "Tutar"
    QLabel* toplam = nullptr;
    QLabel* indirimToplam = nullptr;
    QLabel* araToplam = nullptr;
    QLabel* vergi = nullptr;
    QLabel* genelToplam = nullptr;
    QPushButton* Kapat = nullptr;
    QPushButton* ExcelKaydet = nullptr;

    // The labels and text boxes from the footer record (its seller note already cleared for users
    // who may not read it).
    void showFooter(const TSiparisDipAyrinti& asagi);
    void showTotals(const OrderTotals& totals, const QLocale& locale);
};

} // namespace velun
