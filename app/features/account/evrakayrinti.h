#pragma once
// The documents behind the account statement's movements: an invoice "Evrak Ayrıntısı"
// (Tayrinti_fatura) with its lines and totals, and a collection or payment "Evrak Ayrıntı"
// (Tayrinti_tahsilat), whose card payment's receipt downloads as a PDF into the documents folder.

#include "app/kit/gridcolumns.h"
#include "client/dataset.h"
#include "protocol/baglantiu.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace velun {

class ByteStream;
class ServerConnection;
class VelunGrid;

std::vector<GridColumn> InvoiceLineColumns();
std::vector<GridColumn> CollectionColumns();

// The receipt of card payment n: "sanalposodeme<n>.pdf" in the documents folder, which is made
// when it is missing.
QString ReceiptPath(qint32 sirano);
// Deletes the file first, then writes the receipt fetch answers, only when it arrived whole (the
// read total equals the announced length). Nothing is written for a length of 0, a short read or
// an error of fetch, which is swallowed. True when the file exists afterwards.
bool SaveReceipt(const QString& path, const std::function<ByteStream(qint64& boy)>& fetch);

class Tayrinti_fatura : public QDialog
{
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget* owner);

    MemDataset fatura;
    MemDataset alt;
    VelunGrid* cxGrid2 = nullptr;
    QPushButton* Kapat = nullptr;
    QPushButton* ExcelKaydet = nullptr;

    // The value label of a caption of the document group ("Tarih:") or of the totals ("Toplam:").
    QLabel* valueLabel(const QString& caption) const { return m_values.value(caption); }

    // Lines, then totals, each on the connection opened afresh with retries; a load that cannot
    // connect leaves its dataset as it was. An error the server answers is not caught here.
    void Yukle(ServerConnection& bag, qint32 carino, qint32 idno);
    // Column widths, the totals and the document labels from the datasets, the window's place.
    void Goster();

    static void Ac(QWidget* owner, ServerConnection& bag, const TSonucBilgisi& bilgi, qint32 idno);

private:
    QHash<QString, QLabel*> m_values;
};

class Tayrinti_tahsilat : public QDialog
{
    Q_OBJECT
public:
    explicit Tayrinti_tahsilat(QWidget* owner);

    MemDataset TAH;
    ServerConnection* con = nullptr; // the main connection (not owned)
    qint32 sirano = 0;               // the card payment of this collection; 0 without one
    VelunGrid* cxGrid2 = nullptr;
    QPushButton* belgeyaz = nullptr; // "PDF Al"
    QPushButton* Kapat = nullptr;
    QPushButton* ExcelKaydet = nullptr;

    // Tahsilat, then SanalposSiranoVer, on con opened afresh with retries; nothing when it cannot connect.
    void Yukle(qint32 idno);
    // The money format, and "PDF Al" only for a card payment.
    void Goster();
    // "PDF Al": the receipt into the documents folder, then opened when it arrived whole.
    void belgeyazClick();

    // How the receipt is opened; the desktop's program for PDF files unless a test replaces it.
    std::function<void(const QString& path)> openFile;

    static void Ac(QWidget* owner, ServerConnection& bag, qint32 idno);
};

} // namespace velun
