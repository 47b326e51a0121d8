#pragma once
// What the store hands to the method handlers and the admin command line, and what they hand back:
// plain values, no SQL, the same whatever backend keeps them.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace velun::appserver::store {

inline constexpr int kDefaultClientVersion = 13;
inline const QString kClientVersionKey = QStringLiteral("client_version");

// The user registered for a machine, with the user's customer and sales representative.
struct MachineUser
{
    int userId = 0;
    QString name;
    QString password;
    QString mail;
    int type = 3;
    bool active = false;
    int customerNo = 0; // 0: no customer of its own (a representative)
    QString customerName;
    QString customerCode;
    bool customerActive = true;
    int repNo = 0;
    QString repName;
    QString repPhone;
    QString repMail;

    bool isRepresentative() const { return type == 1 || type == 2; }
    // Dealers of type 4 buy without campaign prices.
    bool seesCampaignPrices() const { return type != 4; }
    // An active user whose own customer account, if any, is active too.
    bool mayLogIn() const { return active && (customerNo == 0 || customerActive); }
};

// A customer account with its balance and representative (the request and mail forms show it).
struct CustomerDetails
{
    int customerNo = 0;
    QString code, name, contact, address1, address2, district, city, country;
    QString phone1, phone2, fax1, fax2, gsm, mail, taxOffice, taxNumber, specialCode, group, subGroup;
    double debit = 0;
    double credit = 0;
    QString repName, repPhone, repMail;
};

// Where the password stands among the fifteen texts of an outgoing mail.
inline constexpr int kMailPasswordText = 12;

// A request or mail a user sent, kept until delivered.
struct OutgoingMail
{
    QString method; // the server method that took it
    QString machineId;
    std::optional<int> userId; // the user of the machine, when it has one
    QString recipient;
    QStringList texts;              // the fifteen texts after the machine: title ... cargo depot
    std::optional<QString> message; // a mail's message; none for a request
    QString date;
};

struct OutgoingMailEntry
{
    int number = 0;
    QString date;
    QString method;
    int state = 0; // 0 waiting, 1 delivered, 2 delivery failed
    QString machineId;
    QString userName;
    QString recipient;
    QStringList texts; // fifteen, as in OutgoingMail
    std::optional<QString> message;
    QString sentAt;
    QString error;
    int attempts = 0;    // delivery attempts made
    QString nextAttempt; // UTC, ISO: the earliest next attempt; empty: at once
    QString messageId;   // fixed at the first attempt
};

// One item as the stock, new-item and campaign lists show it, before prices are applied.
struct CatalogueItem
{
    qint64 stockNo = 0;
    QString barcode;
    int barcodeNo = 0;
    QString finishCode, pCode, dpCode;
    QString oemNumbers; // all, blank-separated, in their order
    QString oem[4];
    QString producerCode, name, otherName, brand, model, specialCode, group, unit;
    double vat = 0;
    double listPrice = 0;
    double ownDiscount = 0;
    bool campaign = false;
    double campaignPrice = 0;
    bool isNew = false;
    bool hasPicture = false;
    int state = 0;         // over all warehouses: the state icon codes 0 to 5
    int stateIstanbul = 0; // in each warehouse
    int stateAntep = 0;
    double quantity = 0; // at hand, all warehouses
    double quantityIstanbul = 0;
    double quantityAntep = 0;
    double openOrders = 0; // ordered and not yet delivered
    double onTheWay = 0;
};

// What a basket line of an item costs a customer before the rules of pricing.h are applied.
struct ItemTerms
{
    QString barcode;
    QString name;
    double listPrice = 0;
    double vat = 0;
    bool campaign = false;
    double campaignPrice = 0;
    double ownDiscount = 0;
    double customerDiscount = 0;
};

struct BasketLineRef
{
    int lineNo = 0;
    double quantity = 0;
};

// A priced basket line as it is written.
struct BasketLine
{
    int customerNo = 0;
    int stockNo = 0;
    QString barcode;
    QString name;
    double quantity = 0;
    double unitPrice = 0;
    double discount = 0; // rate in percent
    double vat = 0;
    int campaign = 0;
    double gross = 0;          // TUTAR
    double discountAmount = 0; // INDIRIMTUTAR
    double netUnitPrice = 0;   // NETBIRIMFIYAT
    double net = 0;            // NETTUTAR
    double tax = 0;            // VERGITUTARI
    double total = 0;          // KDVLITUTAR
    int giver = 0;             // the user who wrote it
    QString date;              // when it was added
};

struct NewOrder
{
    int customerNo = 0;
    int userId = 0;
    int delivery = 0;
    int cargoKind = 0;
    int cargoFirm = 0;
    QString note;
    QString date;
};

// An order as the distributor's staff move it on: its customer and state (siparis_durumlari: 1 "Alındı"
// ... 6 "Sevk Edildi").
struct OrderHeader
{
    qint64 orderNo = 0;
    int customerNo = 0;
    QString customerName;
    QString date;
    int state = 0;
    QString stateName;
};

// One line of an order with its quantities: open = ordered - delivered - cancelled.
struct OrderLineState
{
    qint64 lineNo = 0;
    int stockNo = 0;
    QString barcode;
    QString name;
    double ordered = 0;
    double delivered = 0;
    double cancelled = 0;
    double open = 0;
};

// An order of a customer with the sums of its lines' quantities.
struct OrderEntry
{
    OrderHeader header;
    double ordered = 0;
    double delivered = 0;
    double cancelled = 0;
    double open = 0;
};

// The footer of one order: eight texts as the order detail shows them.
struct OrderFooter
{
    QString state, delivery, cargoKind, cargoFirm, giver, customerNote, ourNote, sellerNote;
};

// An order line as a backorder balance change reads it.
struct BalanceLine
{
    int customerNo = 0;
    double ordered = 0, delivered = 0, cancelled = 0, open = 0;
    double unitPrice = 0, discount = 0, vat = 0;
};

// The amounts of an order line at a new price.
struct LinePrice
{
    double unitPrice = 0, discount = 0;
    double gross = 0, discountAmount = 0, netUnitPrice = 0, net = 0, tax = 0, total = 0;
};

// The customers a sales representative may pick from: every active customer (a sales manager), or the
// active customers of one representative.
struct CustomerScope
{
    bool all = false;
    int repNo = 0; // when not all; 0 is no representative's, so no customer
};

struct OrderStateName
{
    int state = 0;
    QString name;
};

// A customer's debts in the order payments settle them, and what was paid in all.
struct CustomerDebts
{
    struct Debt
    {
        double amount = 0;
        QString dueDate; // ISO date; empty when the debt has no term
    };
    int tolerance = 0; // days past due before a debt counts as overdue
    double credit = 0;
    std::vector<Debt> debts;
};

// ---- reports: amounts in kuruş (1/100 TL), exact ---------------------------------------------------

// A customer as the reports print it.
struct ReportCustomer
{
    int customerNo = 0;
    QString code, name, contact, address1, address2, district, city;
    QString phone1, phone2, gsm, fax, mail, taxOffice, taxNumber;
    int repNo = 0; // 0: none
    QString repName, repPhone;
    double discount = 0;
    int term = 0;      // days to pay
    int tolerance = 0; // days past due before a debt counts as overdue
    bool active = true;
};

// One account movement: a debit (an invoice, a refund) or a credit (a payment, a return).
struct AccountMovement
{
    QString date;    // ISO date and time
    QString dueDate; // ISO date; empty when it has no term
    qint64 debit = 0;
    qint64 credit = 0;
};

// An order line with something open, with its order.
struct ReportOpenLine
{
    qint64 orderNo = 0;
    QString orderDate;
    int state = 0;
    QString stateName;
    QString itemCode, itemName;
    double ordered = 0, delivered = 0, cancelled = 0, open = 0;
    double unitPrice = 0, discount = 0, vat = 0;
};

// An invoice or an order of a customer, with its representative and its amount with tax.
struct ReportDocument
{
    QString date; // ISO
    QString kind; // an invoice's kind (faturalar.HAREKETTIPI); "Sipariş" for an order
    QString repName;
    qint64 total = 0;
};

// A change to a login: a field that is not set stays as it is.
struct UserChanges
{
    std::optional<QString> password;
    std::optional<int> type;
    std::optional<int> active;
    std::optional<int> customerNo; // 0: no customer
    std::optional<int> repNo;      // 0: no representative
    std::optional<QString> mail;
};

struct UserSummary
{
    int userId = 0;
    int type = 0;
    int customerNo = 0; // 0: none
};

struct UserEntry
{
    int userId = 0;
    QString name;
    int type = 0;
    int active = 0;
    int customerNo = 0;
    QString customerName;
    int repNo = 0;
    QString mail;
    int machines = 0;
};

struct MachineEntry
{
    QString machineId;
    QString userName;
    QString registered;
};

// ---- account statement -------------------------------------------------------------------------

// The totals of an invoice, or the amounts of one of its lines: before discount, discount, net
// (before tax), tax, with tax.
struct InvoiceAmounts
{
    double gross = 0;
    double discount = 0;
    double net = 0;
    double tax = 0;
    double total = 0; // the lines carry none of their own: net + tax
};

// A new account movement.
struct NewMovement
{
    int customerNo = 0;
    QString date; // ISO date and time
    QString kind; // TURADI
    QString document;
    double debit = 0;
    double credit = 0;
    QString due; // ISO date; empty: none
    QString note;
};

// A movement already in the store, as an import compares it with a row of its file.
struct ExistingMovement
{
    qint64 movementNo = 0;
    QString date; // ISO date and time
    double debit = 0;
    double credit = 0;
};

// What of an order line was delivered and is on no sales invoice of the order yet, with its terms.
struct UninvoicedDelivery
{
    qint64 stockNo = 0;
    QString barcode;
    QString name;
    double quantity = 0;
    double unitPrice = 0;
    double discount = 0; // percent
    double vat = 0;      // percent
};

// An invoice's header and lines for its movement.
struct NewInvoiceLine
{
    qint64 stockNo = 0;
    QString barcode, name;
    double quantity = 0, unitPrice = 0, gross = 0, discountRate = 0, vat = 0, discount = 0, netUnitPrice = 0,
           net = 0, tax = 0;
    QString time;
};

struct NewInvoice
{
    QString number;
    QString kind;       // "Satış Faturası", "İade Faturası"
    QString date;       // ISO date
    int repNo = 0;      // 0: none
    int term = 0;       // days
    qint64 orderNo = 0; // 0: none
    QString orderDocument, orderDate;
    InvoiceAmounts totals;
    std::vector<NewInvoiceLine> lines;
};

// A row of a collection or payment.
struct CollectionRow
{
    QString date; // ISO date
    QString kind; // "Nakit", "Çek", "Havale", "Kredi Kartı", "Senet"
    QString document;
    QString due;       // ISO date; empty: none
    double amount = 0; // TL
    QString currency = QStringLiteral("TL");
    double rate = 1;          // TL for one unit of the currency
    double foreignAmount = 0; // in the currency; 0 for TL
    QString note;
    QString time; // "HH:mm"
};

// A payment through the virtual card terminal.
struct CardPayment
{
    qint64 paymentNo = 0;
    QString date; // ISO date and time
    double amount = 0;
    int instalments = 1;
    QString holder;   // as the bank gave it
    QString cardNo;   // as stored (masked or not); only its last four digits are ever shown
    QString approval; // the bank's approval code
    int customerNo = 0;
    QString customerCode;
    QString customerName;
    QString document; // the collection's document number, empty without a linked movement
    qint64 movementNo = 0;
};

// An announcement (the announcements tab) or an opening advertisement (the window after login).
struct Notice
{
    static constexpr int kAnnouncement = 1;
    static constexpr int kOpeningAdvertisement = 2;

    qint64 number = 0;
    int kind = kAnnouncement;
    int order = 0; // shown by order, then by number
    QString title;
    QString search;     // what opening it leads to: "#KAMPANYA#", "#YENİ#" or a stock search
    QByteArray picture; // the picture file; left empty by the listings, which give its size
    qint64 pictureSize = 0;
    bool active = true;  // false once withdrawn
    QString from, until; // ISO days, both included; empty: that end open
};

// A document the distributor publishes (the files tab). Its bytes are a file of the documents folder
// named `stored` (the admin command line puts them there), or, when `stored` is empty, kept in the
// table itself (the demo's small files).
struct Document
{
    qint64 number = 0;
    QString description; // ACIKLAMA, what the list shows
    QString fileName;    // DOSYAADI, the name the client saves it under
    qint64 size = 0;     // bytes
    QString sha256;      // lower-case hexadecimal; empty for a document kept in the table
    QString stored;      // the file's name in the documents folder; empty: kept in the table
    QString date;        // ISO, when it was published
    int order = 0;       // listed by order, then by number
    bool active = true;  // false once withdrawn
};

// An exchange rate in TL for one unit of the currency.
struct ExchangeRate
{
    QString currency; // "USD", "EUR"
    double value = 0;
    QString date; // ISO day the rate is of
};

// The item columns a catalogue import may set besides the barcode, by column name.
const QStringList& importableItemColumns();

// Values of an import row by column name (importableItemColumns()); a column left out stays as it is.
using ItemFields = QHash<QString, QVariant>;

} // namespace velun::appserver::store
