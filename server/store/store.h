#pragma once
// The store: everything the method handlers and the admin command line read and write, as operations
// with plain values (storetypes.h). Handlers contain no SQL; they call these. Backends:
//   SQLite      store/sqlite/ (the embedded default: one file)
//   PostgreSQL  to come, on the same Qt SQL base (store/sqlstore.h)
// openStore() (store/openstore.h) picks one by the location the server is given.
//
// Threads: one Store serves every thread of the server. Each thread works on a connection of its own,
// opened on its first call and closed when the thread ends (or the Store goes, whichever is first), and
// each connection prepares every statement once and keeps it. Whoever owns the Store stops the threads
// that use it before destroying it.
//
// Operations are grouped as the server's methods are; the account (orders, statement, invoices, backorder
// balances), the notices (announcements, news line, exchange rates, banners) and the files come as
// groups of their own here, each with its statements in every backend and its names in statements.cpp.

#include "protocol/tabledata.h"
#include "server/store/rowcursor.h"
#include "server/store/storeerror.h"
#include "server/store/storetypes.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velun::appserver::store {

// How a backend would run one of its statements, for the test that no statement reads a catalogue
// table whole.
struct StatementPlan
{
    QString text;                // the backend's own plan, for a person to read
    QStringList tablesReadWhole; // tables read from the first row to the last (or to a LIMIT)
};

// Writes rows into one table, as given (bulk loads: the demo data, copying a store).
class RowWriter
{
public:
    virtual ~RowWriter() = default;
    // One value per column, in the order the writer was made with; an invalid QVariant is NULL.
    virtual void write(const QVariantList& values) = 0;
};

class Store
{
public:
    Store() = default;
    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ---- the store itself ------------------------------------------------------------------------

    virtual QString dialect() const = 0;  // "sqlite", "postgresql"
    virtual QString location() const = 0; // what the store was opened with (never a password)
    // Applies every migration newer than the store's schema version, each in one transaction; refuses a
    // store newer than this program knows.
    virtual void migrate() = 0;
    virtual int schemaVersion() = 0; // 0 for a store never migrated
    virtual int latestSchemaVersion() const = 0;

    // Runs fn in one write transaction of the calling thread's connection: everything fn writes is kept,
    // or nothing when it throws (the error goes on). A transaction inside another is a part of it that a
    // failure undoes alone. A backend may run fn again when the transaction lost a race with another one
    // (a serialisation failure), so fn must have no effect outside the store.
    virtual void transaction(const std::function<void()>& fn) = 0;

    // ---- settings ---------------------------------------------------------------------------------

    virtual QString setting(const QString& key, const QString& fallback = {}) = 0;
    virtual void setSetting(const QString& key, const QString& value) = 0;

    // ---- people: machines, users, customers, representatives --------------------------------------

    virtual std::optional<MachineUser> machineUser(const QString& machineId) = 0;
    virtual bool customerExists(int customerNo) = 0;
    virtual bool customerHasRep(int customerNo, int repNo) = 0;
    // A customer whose active dealer logins are all of type 4 (at least one): it buys without campaign
    // prices.
    virtual bool customerWithoutCampaignPrices(int customerNo) = 0;
    virtual std::optional<double> customerDiscount(int customerNo) = 0;
    virtual std::optional<CustomerDetails> customerDetails(int customerNo) = 0;
    virtual bool repExists(int repNo) = 0;
    virtual std::optional<UserSummary> userByName(const QString& name) = 0;
    // A new login with the name and the fields given (type 3, active, no customer, no mail otherwise);
    // its number.
    virtual int addUser(const QString& name, const UserChanges& fields) = 0;
    // false when there is no user of that name.
    virtual bool changeUser(const QString& name, const UserChanges& changes) = 0;
    virtual std::vector<UserEntry> users() = 0;
    // The name of the user a machine is registered to.
    virtual std::optional<QString> machineOwner(const QString& machineId) = 0;
    // Registers the machine to the user, or moves it there.
    virtual void registerMachine(const QString& machineId, int userId, const QString& date) = 0;
    // false when the machine was not registered.
    virtual bool unregisterMachine(const QString& machineId) = 0;
    virtual std::vector<MachineEntry> machines() = 0;
    // Whether any user, customer or item is in the store.
    virtual bool holdsData() = 0;

    // ---- requests and mails users send ------------------------------------------------------------

    virtual void addOutgoingMail(const OutgoingMail& mail) = 0;
    virtual std::vector<OutgoingMailEntry> outgoingMails() = 0;
    // Takes the first waiting mail due at `now` (UTC, ISO) that no deliverer holds, or whose deliverer took
    // it before `leaseExpired`: writes the deliverer and the time into it and gives its Message-ID one
    // when it has none. Call inside a write transaction. None when no mail is due.
    virtual std::optional<OutgoingMailEntry> takeDueMail(const QString& deliverer, const QString& now,
                                                         const QString& leaseExpired,
                                                         const QString& messageId) = 0;
    // The outcome of the deliverer's attempt at a mail it holds (nothing changes when it no longer does).
    virtual void mailDelivered(qint64 number, const QString& deliverer, const QString& at) = 0;
    virtual void mailFailed(qint64 number, const QString& deliverer, const QString& error,
                            const QString& nextAttempt, bool giveUp) = 0;

    // ---- catalogue: search (words folded by searchtext.h; every answer in stock-number order) -----

    // Active items one of whose folded codes equals the text.
    virtual std::vector<qint64> itemsWithCode(const QString& foldedCode, int limit) = 0;
    // Active items whose folded text holds every long word (3 characters or more, at least one) and
    // every short word.
    virtual std::vector<qint64> itemsWithWords(const QStringList& longWords, const QStringList& shortWords,
                                               int limit) = 0;
    // Active items with a folded code starting with the prefix (one or two characters) whose folded text
    // holds every short word.
    virtual std::vector<qint64> itemsWithCodePrefix(const QString& prefix, const QStringList& shortWords,
                                                    int limit) = 0;

    // ---- catalogue: items -------------------------------------------------------------------------

    // The items of these stock numbers, in this order (numbers without an item are left out).
    virtual std::vector<CatalogueItem> catalogueItems(const std::vector<qint64>& stockNumbers) = 0;
    // The rows of statement items.rows for the items (the 34 columns of CatalogueItem in its order, read
    // by position), in the order given; the cursor catalogueItems reads.
    virtual StoreTable catalogueRows(const std::vector<qint64>& numbers) = 0;
    // The item's picture (JPEG); empty when it has none.
    virtual QByteArray itemPicture(int stockNo) = 0;
    // Active items flagged new, newest first.
    virtual std::vector<qint64> newItems(int limit) = 0;
    // Active campaign items with a campaign price; deliverableOnly: only those with a stock state other
    // than "Yok".
    virtual std::vector<qint64> campaignItems(bool deliverableOnly, int limit) = 0;

    // ---- catalogue: import ------------------------------------------------------------------------

    // Warehouse numbers by name in upper case (the stock-state columns: ISTANBUL, ANTEP).
    virtual QHash<QString, int> warehouses() = 0;
    virtual std::optional<qint64> itemByBarcode(const QString& barcode) = 0;
    virtual qint64 addItem(const QString& barcode, const QString& name, double price) = 0;
    virtual void changeItem(qint64 stockNo, const ItemFields& fields) = 0;
    // The item's OEM numbers become these, in this order.
    virtual void replaceItemOems(qint64 stockNo, const QStringList& oems) = 0;
    virtual void setWarehouseQuantity(qint64 stockNo, int warehouse, double quantity) = 0;
    virtual void setWarehouseOnTheWay(qint64 stockNo, int warehouse, double onTheWay) = 0;
    // A row in every warehouse, so the item's state there is defined.
    virtual void addMissingWarehouseRows(qint64 stockNo) = 0;

    // ---- accounts ---------------------------------------------------------------------------------

    // nullopt for an unknown customer.
    virtual std::optional<CustomerDebts> customerDebts(int customerNo) = 0;

    // ---- account statement ------------------------------------------------------------------------
    // Every operation answers for the numbers given; an unknown number gives no rows (nullopt, 0).

    // The customer's movements by date, then number, with these columns (by name).
    virtual StoreTable accountStatement(int customerNo, const QList<ColumnDef>& columns) = 0;
    // The lines of the invoice, when its movement is the customer's, in line order, with these columns.
    virtual StoreTable invoiceLines(int customerNo, qint64 invoiceNo, const QList<ColumnDef>& columns) = 0;
    // The totals the invoice's header keeps; nullopt when there is no such invoice.
    virtual std::optional<InvoiceAmounts> invoiceStoredTotals(qint64 invoiceNo) = 0;
    // The amounts of the invoice's lines, in line order.
    virtual std::vector<InvoiceAmounts> invoiceLineAmounts(qint64 invoiceNo) = 0;
    // The rows of a collection or payment movement, in row order, with these columns: TARIH, TURU, CINS,
    // EVRAKNO, VADE, TUTAR, KUR, KURTL, ACIKLAMA, DOVIZTUTAR, REF, SAAT (by position).
    virtual StoreTable collectionRows(qint64 movementNo, const QList<ColumnDef>& columns) = 0;
    // The approved card payment (one with an approval code) linked to the movement; 0 when none.
    virtual qint64 cardPaymentOfMovement(qint64 movementNo) = 0;
    virtual std::optional<CardPayment> cardPayment(qint64 paymentNo) = 0;
    // A new movement; its number.
    virtual qint64 addMovement(const NewMovement& movement) = 0;
    virtual void addCollectionRow(qint64 movementNo, const CollectionRow& row) = 0;
    virtual std::vector<UninvoicedDelivery> uninvoicedDeliveries(qint64 orderNo) = 0;
    // The customer's term in days and representative (0: none); nullopt for an unknown customer.
    virtual std::optional<std::pair<int, int>> invoiceTerms(int customerNo) = 0;
    // The invoice of a movement written before it, with its lines.
    virtual void addInvoice(qint64 movementNo, const NewInvoice& invoice) = 0;
    // The customer's movements of this kind and document number (empty: without one), oldest first.
    virtual std::vector<ExistingMovement> movementsOfDocument(int customerNo, const QString& kind,
                                                              const QString& document) = 0;

    // ---- reports ----------------------------------------------------------------------------------
    // Dates are ISO texts; `before` is the first day not included. Amounts are in kuruş, each movement
    // or line rounded to the kuruş on its own and summed as integers.

    // The user of a record number (kullanicilar.SIRANO), as machineUser() gives a machine's user.
    virtual std::optional<MachineUser> userByNumber(int userId) = 0;
    virtual std::optional<ReportCustomer> reportCustomer(int customerNo) = 0;
    // Every customer (repNo 0) or those of one representative, by code; at most limit.
    virtual std::vector<ReportCustomer> reportCustomers(int repNo, int limit) = 0;
    // The representatives of exactly this name.
    virtual std::vector<int> repsNamed(const QString& name) = 0;
    // The customer's account movements dated before the day, in the order payments settle debts
    // (due date, or date when there is none; then date and number).
    virtual std::vector<AccountMovement> accountMovements(int customerNo, const QString& before) = 0;
    // The lines with something open of the customer's orders placed before the day, oldest order
    // first; at most limit.
    virtual std::vector<ReportOpenLine> reportOpenLines(int customerNo, const QString& before, int limit) = 0;
    // The customer's invoices and orders dated from `from` up to `before`, oldest first; at most limit of
    // each. An order's amount is the sum of its lines with tax; its representative is the one of the user
    // who placed it when that is a representative, otherwise the customer's.
    virtual std::vector<ReportDocument> customerDocuments(int customerNo, const QString& from,
                                                          const QString& before, int limit) = 0;

    // ---- basket -----------------------------------------------------------------------------------

    // The catalogue's terms of an active item for a customer (the customer's discount 0 when unknown).
    virtual std::optional<ItemTerms> itemTerms(int customerNo, int stockNo) = 0;
    // The customer's line of the item, if there is one.
    virtual std::optional<BasketLineRef> basketLineOfItem(int customerNo, int stockNo) = 0;
    // The stock number of a line of the customer's basket.
    virtual std::optional<int> basketLineItem(int lineNo, int customerNo) = 0;
    virtual std::optional<int> basketLineCustomer(int lineNo) = 0;
    virtual void addBasketLine(const BasketLine& line) = 0; // selected
    // Writes quantity, terms and amounts of a line (its customer, item and date stay); select: mark it
    // selected, otherwise its mark stays.
    virtual void changeBasketLine(int lineNo, const BasketLine& line, bool select) = 0;
    // The customer's basket with these columns (by name), in line order.
    virtual StoreTable basketLines(int customerNo, const QList<ColumnDef>& columns) = 0;
    // Keeps the deleted line with the note; false when there was no such line.
    virtual bool deleteBasketLine(int lineNo, const QString& note, int userId, const QString& date) = 0;
    // Keeps every deleted line with the note; how many lines went.
    virtual int emptyBasket(int customerNo, const QString& note, int userId, const QString& date) = 0;
    // false when there is no such line.
    virtual bool markBasketLine(int lineNo, int mark) = 0;
    virtual bool hasSelectedBasketLines(int customerNo) = 0;

    // ---- orders -----------------------------------------------------------------------------------

    // The order form's choices, active ones, in their order, with these columns (by name).
    virtual StoreTable deliveryOptions(const QList<ColumnDef>& columns) = 0;
    virtual StoreTable cargoKinds(const QList<ColumnDef>& columns) = 0;
    virtual StoreTable cargoFirms(int cargoKind, const QList<ColumnDef>& columns) = 0;
    virtual bool deliveryOptionActive(int option) = 0;
    virtual bool cargoKindActive(int kind) = 0;
    virtual bool cargoFirmActive(int firm, int kind) = 0;
    // The customer's selected basket lines become one order in state "Alındı" and leave the basket; the
    // order's number. Run it inside transaction() with the checks that decide whether there is an order.
    virtual qint64 placeOrder(const NewOrder& order) = 0;
    // The customer's orders, newest first, with the sums of their lines, with these columns (by name).
    virtual StoreTable orderList(int customerNo, const QList<ColumnDef>& columns) = 0;
    virtual std::optional<OrderFooter> orderFooter(qint64 orderNo) = 0;
    // The lines of one order, in line order, with these columns (by name).
    virtual StoreTable orderLines(qint64 orderNo, const QList<ColumnDef>& columns) = 0;
    // Every order line of the customer, or only those of one item (stockNo > 0), newest order first.
    virtual StoreTable customerOrderLines(int customerNo, int stockNo, const QList<ColumnDef>& columns) = 0;
    // The open lines (KALAN > 0) of the customer's orders, newest order first, with these columns.
    virtual StoreTable openOrderLines(int customerNo, const QList<ColumnDef>& columns) = 0;
    virtual std::optional<BalanceLine> balanceLine(qint64 lineNo) = 0;
    // Sets the open balance of a line that has `from` open (what is no longer open counts as cancelled)
    // and keeps the change (action "SIL" or "DEGISTIR") with who made it and when; false when the line
    // no longer has `from` open (nothing changed then).
    virtual bool setOpenBalance(qint64 lineNo, const BalanceLine& from, double open, const QString& action,
                                int userId, const QString& date) = 0;
    // Gives a line that is still as `from` says a new price, discount and amounts, and keeps the change
    // (action "FIYAT") with who made it and when; false when the line changed meanwhile.
    virtual bool setBalancePrice(qint64 lineNo, const BalanceLine& from, const LinePrice& price, int userId,
                                 const QString& date) = 0;
    // The states an order goes through, in their order.
    virtual std::vector<OrderStateName> orderStates() = 0;
    virtual std::optional<OrderHeader> orderHeader(qint64 orderNo) = 0;
    // The order's lines in line order.
    virtual std::vector<OrderLineState> orderLineStates(qint64 orderNo) = 0;
    // The customer's orders, oldest first.
    virtual std::vector<OrderEntry> customerOrders(int customerNo) = 0;
    // Moves the order from state `from` to state `to` and keeps the change with who made it and when;
    // false when the order was not in state `from` (nothing changed then).
    virtual bool changeOrderState(qint64 orderNo, int from, int to, const QString& by,
                                  const QString& date) = 0;
    // Records the delivery of a quantity of one line of the order (its open balance goes down by as much)
    // and keeps it with who made it and when; false when the line is not the order's or less than that
    // quantity is open (nothing changed then).
    virtual bool deliverOrderLine(qint64 orderNo, qint64 lineNo, double quantity, const QString& by,
                                  const QString& date) = 0;

    // ---- customer selection (sales representatives) -----------------------------------------------

    // Customers of the scope whose folded search text (code, name, contact, codes, groups, district,
    // city, telephones, e-mail, tax office and number, folded by searchtext.h) holds every folded word;
    // every customer of the scope for no words. Their numbers in customer-code order, at most limit.
    virtual std::vector<int> customersWithWords(const CustomerScope& scope, const QStringList& foldedWords,
                                                int limit) = 0;
    // Customers of the scope with basket lines, in customer-code order, at most limit.
    virtual std::vector<int> customersWithBasket(const CustomerScope& scope, int limit) = 0;
    // Customers of the scope with an order in the state, in customer-code order, at most limit.
    virtual std::vector<int> customersWithOrderState(const CustomerScope& scope, int state, int limit) = 0;
    // How many customers of the scope have basket lines.
    virtual int customersWithBasketCount(const CustomerScope& scope) = 0;
    // For every order state, how many customers of the scope have an order in it.
    virtual QHash<int, int> customersPerOrderState(const CustomerScope& scope) = 0;
    // The selection rows of these customers, in this order, with these columns (by name): the customer's
    // fields, SATICISI its representative's name, TLBAKIYE debit less credit (not rounded), SEPET its
    // basket lines, ALINDI, ONAYLANDI, GORULDU, PARCALIHAZIRLANDI, HAZIRLANDI its orders in states 1 to 5.
    virtual StoreTable customerRows(const std::vector<int>& customers, const QList<ColumnDef>& columns) = 0;

    // ---- notices: announcements, opening advertisements, news line, banner, exchange rates ----------
    // `today` is an ISO day: a notice is shown when it is active and today lies within its days.

    // The notices of a kind shown today, in their order, with their pictures.
    virtual std::vector<Notice> shownNotices(int kind, const QString& today) = 0;
    virtual int shownNoticeCount(int kind, const QString& today) = 0;
    // The one at a position (from 0) among those shown today; nullopt past the last.
    virtual std::optional<Notice> shownNoticeAt(int kind, const QString& today, int position) = 0;
    // Every notice, withdrawn ones too, without pictures (their sizes are given), by kind and order.
    virtual std::vector<Notice> notices() = 0;
    // One notice without its picture.
    virtual std::optional<Notice> notice(qint64 number) = 0;
    // A new, active notice; its number.
    virtual qint64 addNotice(const Notice& notice) = 0;
    virtual void setNoticeOrder(qint64 number, int order) = 0;
    virtual void withdrawNotice(qint64 number) = 0;
    // The highest order among the active notices of a kind (0 when none).
    virtual int lastNoticeOrder(int kind) = 0;
    // The bytes of the pictures of the active notices of a kind.
    virtual qint64 activeNoticePictureBytes(int kind) = 0;
    // The active news texts in their order.
    virtual QStringList newsTexts() = 0;
    // The news line becomes this one text (none when empty).
    virtual void setNewsText(const QString& text) = 0;
    // The active banner (a GIF file); empty when there is none.
    virtual QByteArray banner() = 0;
    // The banner becomes this one picture (none when empty).
    virtual void setBanner(const QByteArray& gif) = 0;
    virtual std::optional<ExchangeRate> exchangeRate(const QString& currency) = 0;
    virtual void setExchangeRate(const ExchangeRate& rate) = 0;

    // ---- documents (the files tab) ------------------------------------------------------------------

    // The active documents by order, then number.
    virtual std::vector<Document> activeDocuments() = 0;
    // Every document, withdrawn ones too.
    virtual std::vector<Document> documents() = 0;
    virtual std::optional<Document> document(qint64 number) = 0;
    // The bytes of a document kept in the table (empty for one kept in the documents folder).
    virtual QByteArray documentContent(qint64 number) = 0;
    // A new, active document; its number.
    virtual qint64 addDocument(const Document& document) = 0;
    virtual void withdrawDocument(qint64 number) = 0;
    // The highest order among the active documents (0 when none).
    virtual int lastDocumentOrder() = 0;
    // The tab counters: the lines of the customer's basket, the quantity its orders still have open.
    virtual int basketLineCount(int customerNo) = 0;
    virtual double openBackorderQuantity(int customerNo) = 0;

    // ---- bulk work --------------------------------------------------------------------------------

    // Runs fn in one transaction in which the search index is not kept up row by row, then builds the
    // index once for the whole catalogue.
    virtual void bulkLoad(const std::function<void()>& fn) = 0;
    virtual std::unique_ptr<RowWriter> rowWriter(const QString& table, const QStringList& columns) = 0;
    // The search index built again from the catalogue, in one transaction.
    virtual void rebuildSearchIndex() = 0;

    // ---- statements -------------------------------------------------------------------------------

    // The names of every statement this store runs (statements.cpp), for the plan test.
    virtual QStringList statementNames() const = 0;
    // The plan of one, with its sample binds, on this store's data.
    virtual StatementPlan explain(const QString& statement) = 0;
};

} // namespace velun::appserver::store
