#pragma once
// The part of a store that every Qt SQL backend shares: one connection per thread, each statement
// prepared once per connection and run by name (the backend's statements.sql), transactions, the
// migration runner, and every operation of Store that is the same SQL idea in each dialect. A backend
// (SqliteStore, a PostgreSQL one) opens and sets up its connections, starts its transactions, keeps its
// schema version, lists its migrations, runs the search its index allows and reads its plans.

#include "server/store/statements.h"
#include "server/store/store.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <memory>

class QSqlError;

namespace velun::appserver {

// Runs a prepared statement; throws DatabaseError with the driver's text when it fails.
void exec(QSqlQuery& query);
// Prepares and runs one statement on a connection, not kept (tools and tests that read a store directly).
QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// The driver's own text of an error, the most specific one it has.
QString driverText(const QSqlError& error);

namespace store {

struct ConnectionRegistry;
struct ConnectionState;

// A transaction lost a race with another one and may be run again (TransactionConflict is what
// transaction() retries on).
class TransactionConflict : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

class SqlStore : public Store
{
public:
    ~SqlStore() override;

    // The calling thread's connection, opened on first use: for tests and tools that read the store directly.
    QSqlDatabase connection();
    // The text of a named statement.
    QString statementText(const QString& name) const;

    QString location() const override { return m_location; }
    void migrate() override;
    void transaction(const std::function<void()>& fn) override;

    QString setting(const QString& key, const QString& fallback = {}) override;
    void setSetting(const QString& key, const QString& value) override;

    std::optional<MachineUser> machineUser(const QString& machineId) override;
    bool customerExists(int customerNo) override;
    bool customerHasRep(int customerNo, int repNo) override;
    bool customerWithoutCampaignPrices(int customerNo) override;
    std::optional<double> customerDiscount(int customerNo) override;
    std::optional<CustomerDetails> customerDetails(int customerNo) override;
    bool repExists(int repNo) override;
    std::optional<UserSummary> userByName(const QString& name) override;
    int addUser(const QString& name, const UserChanges& fields) override;
    bool changeUser(const QString& name, const UserChanges& changes) override;
    std::vector<UserEntry> users() override;
    std::optional<QString> machineOwner(const QString& machineId) override;
    void registerMachine(const QString& machineId, int userId, const QString& date) override;
    bool unregisterMachine(const QString& machineId) override;
    std::vector<MachineEntry> machines() override;
    bool holdsData() override;

    void addOutgoingMail(const OutgoingMail& mail) override;
    std::vector<OutgoingMailEntry> outgoingMails() override;
    std::optional<OutgoingMailEntry> takeDueMail(const QString& deliverer, const QString& now,
                                                 const QString& leaseExpired,
                                                 const QString& messageId) override;
    void mailDelivered(qint64 number, const QString& deliverer, const QString& at) override;
    void mailFailed(qint64 number, const QString& deliverer, const QString& error, const QString& nextAttempt,
                    bool giveUp) override;

    std::vector<qint64> itemsWithCode(const QString& foldedCode, int limit) override;
    std::vector<qint64> itemsWithCodePrefix(const QString& prefix, const QStringList& shortWords,
                                            int limit) override;

    std::vector<CatalogueItem> catalogueItems(const std::vector<qint64>& stockNumbers) override;
    StoreTable catalogueRows(const std::vector<qint64>& numbers) override;
    QByteArray itemPicture(int stockNo) override;
    std::vector<qint64> newItems(int limit) override;
    std::vector<qint64> campaignItems(bool deliverableOnly, int limit) override;

    QHash<QString, int> warehouses() override;
    std::optional<qint64> itemByBarcode(const QString& barcode) override;
    qint64 addItem(const QString& barcode, const QString& name, double price) override;
    void changeItem(qint64 stockNo, const ItemFields& fields) override;
    void replaceItemOems(qint64 stockNo, const QStringList& oems) override;
    void setWarehouseQuantity(qint64 stockNo, int warehouse, double quantity) override;
    void setWarehouseOnTheWay(qint64 stockNo, int warehouse, double onTheWay) override;
    void addMissingWarehouseRows(qint64 stockNo) override;

    std::optional<CustomerDebts> customerDebts(int customerNo) override;

    StoreTable accountStatement(int customerNo, const QList<ColumnDef>& columns) override;
    StoreTable invoiceLines(int customerNo, qint64 invoiceNo, const QList<ColumnDef>& columns) override;
    std::optional<InvoiceAmounts> invoiceStoredTotals(qint64 invoiceNo) override;
    std::vector<InvoiceAmounts> invoiceLineAmounts(qint64 invoiceNo) override;
    StoreTable collectionRows(qint64 movementNo, const QList<ColumnDef>& columns) override;
    qint64 cardPaymentOfMovement(qint64 movementNo) override;
    std::optional<CardPayment> cardPayment(qint64 paymentNo) override;
    qint64 addMovement(const NewMovement& movement) override;
    void addCollectionRow(qint64 movementNo, const CollectionRow& row) override;
    std::vector<UninvoicedDelivery> uninvoicedDeliveries(qint64 orderNo) override;
    std::optional<std::pair<int, int>> invoiceTerms(int customerNo) override;
    void addInvoice(qint64 movementNo, const NewInvoice& invoice) override;
    std::vector<ExistingMovement> movementsOfDocument(int customerNo, const QString& kind,
                                                      const QString& document) override;

    // sqlstore_reports.cpp
    std::optional<MachineUser> userByNumber(int userId) override;
    std::optional<ReportCustomer> reportCustomer(int customerNo) override;
    std::vector<ReportCustomer> reportCustomers(int repNo, int limit) override;
    std::vector<int> repsNamed(const QString& name) override;
    std::vector<AccountMovement> accountMovements(int customerNo, const QString& before) override;
    std::vector<ReportOpenLine> reportOpenLines(int customerNo, const QString& before, int limit) override;
    std::vector<ReportDocument> customerDocuments(int customerNo, const QString& from, const QString& before,
                                                  int limit) override;

    std::optional<ItemTerms> itemTerms(int customerNo, int stockNo) override;
    std::optional<BasketLineRef> basketLineOfItem(int customerNo, int stockNo) override;
    std::optional<int> basketLineItem(int lineNo, int customerNo) override;
    std::optional<int> basketLineCustomer(int lineNo) override;
    void addBasketLine(const BasketLine& line) override;
    void changeBasketLine(int lineNo, const BasketLine& line, bool select) override;
    StoreTable basketLines(int customerNo, const QList<ColumnDef>& columns) override;
    bool deleteBasketLine(int lineNo, const QString& note, int userId, const QString& date) override;
    int emptyBasket(int customerNo, const QString& note, int userId, const QString& date) override;
    bool markBasketLine(int lineNo, int mark) override;
    bool hasSelectedBasketLines(int customerNo) override;

    StoreTable deliveryOptions(const QList<ColumnDef>& columns) override;
    StoreTable cargoKinds(const QList<ColumnDef>& columns) override;
    StoreTable cargoFirms(int cargoKind, const QList<ColumnDef>& columns) override;
    bool deliveryOptionActive(int option) override;
    bool cargoKindActive(int kind) override;
    bool cargoFirmActive(int firm, int kind) override;
    qint64 placeOrder(const NewOrder& order) override;
    StoreTable orderList(int customerNo, const QList<ColumnDef>& columns) override;
    std::optional<OrderFooter> orderFooter(qint64 orderNo) override;
    StoreTable orderLines(qint64 orderNo, const QList<ColumnDef>& columns) override;
    StoreTable customerOrderLines(int customerNo, int stockNo, const QList<ColumnDef>& columns) override;
    StoreTable openOrderLines(int customerNo, const QList<ColumnDef>& columns) override;
    std::optional<BalanceLine> balanceLine(qint64 lineNo) override;
    bool setOpenBalance(qint64 lineNo, const BalanceLine& from, double open, const QString& action,
                        int userId, const QString& date) override;
    bool setBalancePrice(qint64 lineNo, const BalanceLine& from, const LinePrice& price, int userId,
                         const QString& date) override;
    std::vector<OrderStateName> orderStates() override;
    std::optional<OrderHeader> orderHeader(qint64 orderNo) override;
    std::vector<OrderLineState> orderLineStates(qint64 orderNo) override;
    std::vector<OrderEntry> customerOrders(int customerNo) override;
    bool changeOrderState(qint64 orderNo, int from, int to, const QString& by, const QString& date) override;
    bool deliverOrderLine(qint64 orderNo, qint64 lineNo, double quantity, const QString& by,
                          const QString& date) override;

    std::vector<int> customersWithWords(const CustomerScope& scope, const QStringList& foldedWords,
                                        int limit) override;
    std::vector<int> customersWithBasket(const CustomerScope& scope, int limit) override;
    std::vector<int> customersWithOrderState(const CustomerScope& scope, int state, int limit) override;
    int customersWithBasketCount(const CustomerScope& scope) override;
    QHash<int, int> customersPerOrderState(const CustomerScope& scope) override;
    StoreTable customerRows(const std::vector<int>& customers, const QList<ColumnDef>& columns) override;

    std::vector<Notice> shownNotices(int kind, const QString& today) override;
    int shownNoticeCount(int kind, const QString& today) override;
    std::optional<Notice> shownNoticeAt(int kind, const QString& today, int position) override;
    std::vector<Notice> notices() override;
    std::optional<Notice> notice(qint64 number) override;
    qint64 addNotice(const Notice& notice) override;
    void setNoticeOrder(qint64 number, int order) override;
    void withdrawNotice(qint64 number) override;
    int lastNoticeOrder(int kind) override;
    qint64 activeNoticePictureBytes(int kind) override;
    QStringList newsTexts() override;
    void setNewsText(const QString& text) override;
    QByteArray banner() override;
    void setBanner(const QByteArray& gif) override;
    std::optional<ExchangeRate> exchangeRate(const QString& currency) override;
    void setExchangeRate(const ExchangeRate& rate) override;
    std::vector<Document> activeDocuments() override;
    std::vector<Document> documents() override;
    std::optional<Document> document(qint64 number) override;
    QByteArray documentContent(qint64 number) override;
    qint64 addDocument(const Document& document) override;
    void withdrawDocument(qint64 number) override;
    int lastDocumentOrder() override;
    int basketLineCount(int customerNo) override;
    double openBackorderQuantity(int customerNo) override;

    // The rows of any SELECT, read as `columns` (each found by its name in the result), through the
    // same cursor and cell conversion the table operations use: benchmarks and tests read tables the
    // statements file does not have with it. Throws DatabaseError when a column is not there.
    StoreTable selectTable(const QString& sql, const QVariantList& binds, const QList<ColumnDef>& columns);
    std::unique_ptr<RowWriter> rowWriter(const QString& table, const QStringList& columns) override;

    QStringList statementNames() const override;
    // The statement entries of this store: the common ones and the backend's own.
    std::vector<StatementEntry> allStatements() const;

protected:
    // driver: the Qt SQL driver ("QSQLITE", "QPSQL"); statementsResource: the backend's statements.sql.
    SqlStore(QString driver, QString location, const QString& statementsResource);

    // ---- what a backend does ---------------------------------------------------------------------

    // Names the database of a connection before it is opened (file, host, user ...).
    virtual void prepareConnection(QSqlDatabase& db) = 0;
    // Sets up a connection just opened (pragmas, functions, session settings).
    virtual void setUpConnection(QSqlDatabase& db) = 0;
    // Starts the outermost write transaction of a connection.
    virtual void beginTransaction(QSqlDatabase& db) = 0;
    // Whether a failure means that the transaction lost a race and may be run again.
    virtual bool isConflict(const QSqlError&) const { return false; }
    // The schema version kept in the store; written inside the migration's transaction.
    virtual int readSchemaVersion() = 0;
    virtual void writeSchemaVersion(int version) = 0;
    struct Migration
    {
        int version = 0;
        QString resource;           // the statements, separated by ";" at the end of a line
        std::function<void()> then; // run after them in the same transaction (may be empty)
    };
    virtual std::vector<Migration> migrations() const = 0;
    // Runs one migration's statements inside its transaction; by default one statement at a time.
    virtual void runMigrationScript(const QString& script);
    // The statements of this backend besides the common ones.
    virtual std::vector<StatementEntry> ownStatements() const { return {}; }
    // The rows of `sql` through this backend's own cursor (faster than the Qt driver's, with the same
    // values), `names` set to its result columns' names as QSqlRecord names them; nullptr: read
    // through the Qt driver.
    virtual std::unique_ptr<RowCursor> directRows(const QString& sql, const QVariantList& binds,
                                                  QStringList& names);

    // ---- what a backend uses --------------------------------------------------------------------

    // A named statement, prepared once on this thread's connection, run with its binds. The statement
    // is reset when the Query goes out of scope (so that it holds no read lock); running the same
    // statement again while a Query of it is alive prepares a second one for the time being.
    class Query
    {
    public:
        Query(Query&& other) noexcept;
        Query& operator=(Query&&) = delete;
        ~Query();
        bool next() { return m_query->next(); }
        QVariant value(int i) const { return m_query->value(i); }
        int rowsAffected() const { return m_query->numRowsAffected(); }
        QSqlQuery& sql() { return *m_query; }

    private:
        friend class SqlStore;
        Query(QSqlQuery* query, bool* busy, std::unique_ptr<QSqlQuery> own);
        QSqlQuery* m_query;
        bool* m_busy;
        std::unique_ptr<QSqlQuery> m_own;
    };
    Query run(const QString& name, const QVariantList& binds = {});
    Query run(const QString& name, const QVariantMap& namedBinds);
    // A statement not kept (schema scripts, plans); throws DatabaseError on failure.
    QSqlQuery runOnce(const QString& sql, const QVariantList& binds = {});
    // Every password still kept in clear replaced by its hash (the migration to hashed passwords).
    void hashClearPasswords();
    // The statements of a script, split at ";" at the end of a line (a trigger ends at its "END;").
    static QStringList scriptStatements(const QString& script);
    static QString readResource(const QString& path);

    const StatementEntry& statementEntry(const QString& name) const;
    int transactionDepth();

    std::vector<qint64> stockNumbers(Query& q);
    // The user of the next row of a statement that selects a user's columns in the order of
    // people.machine_user; nullopt when there is no row.
    static std::optional<MachineUser> nextUser(Query& q);
    static QString jsonArray(const std::vector<qint64>& numbers);
    static QString jsonArray(const QStringList& texts);
    // Call once the derived store is complete: checks the statements file against the entries.
    void checkStatements() const;

private:
    class QueryCursor;
    ConnectionState& state();
    QSqlQuery& prepared(ConnectionState& state, const QString& name, bool*& busy,
                        std::unique_ptr<QSqlQuery>& own);
    // The rows of a named statement read as `columns`, each found by its name in the result (as
    // QSqlRecord::indexOf finds it); throws DatabaseError when one is not there.
    StoreTable openTable(const QString& name, const QVariantList& binds, const QList<ColumnDef>& columns);

    QString m_driver;
    QString m_location;
    QString m_connectionPrefix;
    quint64 m_serial;
    std::shared_ptr<ConnectionRegistry> m_registry;
    QHash<QString, QString> m_statements;
};

} // namespace store
} // namespace velun::appserver
