// The server's side of the wire, driven with raw bytes: bad frames, bad JSON, bad requests.
// Every refusal is an error reply (or a closed connection where none can be framed), the server
// keeps serving, and nothing is written to the store.
#include "protocol/frame.h"
#include "protocol/json.h"
#include "protocol/methodcatalogue.h"
#include "protocol/recordcodec.h"
#include "protocol/wire.h"
#include "server/methods/pricing.h"
#include "server/store/rowcursor.h"
#include "tests/support/replytable.h"
#include "tests/support/testserver.h"

#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QtConcurrent>

using namespace velun;

namespace {

// Blocking test client on a plain QTcpSocket. send() frames a payload with wire::encodeFrame,
// while sendRaw() passes bytes through unchanged so tests can send broken frames. receive() reads
// back one frame by its 4-byte length prefix.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // m_ok holds whether the connection came up within 3 seconds. Every test checks
        // connected() before sending, and a failed connect shows up as a failed QVERIFY rather
        // than a timeout later.
        m_ok = m_socket.waitForConnected(3000);
    }
    bool connected() const { return m_ok; }
    // Writes the bytes exactly as given, with no length prefix added, and waits up to 3 seconds
    // for them to leave the socket.
    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(3000);
    }
    void send(const QByteArray& payload) { sendRaw(wire::encodeFrame(payload)); }
    // The reply payload, or an empty array when the server closed the connection instead.
    QByteArray receive(int timeoutMs = 5000)
    {
        // One deadline covers both waiting loops, so the whole receive is bounded by timeoutMs
        // rather than each waitForReadyRead call.
        QDeadlineTimer deadline(timeoutMs);
        // A frame can only be measured once all four prefix bytes are in. If a wait fails and
        // there are still fewer than four, the method returns an empty array, which callers read
        // as "closed or no reply".
        while (m_socket.bytesAvailable() < 4) {
            if (!m_socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())) && m_socket.bytesAvailable() < 4)
                return {};
        }
        char prefix[4];
        // peek leaves the prefix in the buffer, so a timeout while the payload is still arriving
        // consumes nothing from the socket.
        m_socket.peek(prefix, 4);
        const quint32 len = wire::decodeLength(prefix);
        // Waits until the prefix and the whole payload announced by it are buffered. Only then are
        // both read, the prefix is dropped, and exactly len payload bytes are returned.
        while (m_socket.bytesAvailable() < 4 + len)
            if (!m_socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return {};
        m_socket.read(4);
        return m_socket.read(len);
    }
    // Returns true at once if the socket is already unconnected. Otherwise it waits up to
    // timeoutMs for the peer to close and reports the state at that point.
    bool closedByPeer(int timeoutMs = 5000)
    {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        m_socket.waitForDisconnected(timeoutMs);
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }

private:
    QTcpSocket m_socket;
    bool m_ok = false;
};

// Builds the text of a request from a method name and typed parameters through wire::makeRequest
// and json::write. The result is what send() and dispatcher().handle() take.
QByteArray request(const QString& method, json::Array params)
{
    return json::write(wire::makeRequest(method, std::move(params)));
}

// Returns the "class" member of the reply's "error" object, or an empty string when the reply has
// no "error" member. The tests treat the empty string as a successful reply.
QString errorClassOf(const QByteArray& reply)
{
    const json::Value v = json::parse(reply);
    const json::Value* err = v.find(u"error");
    return err ? err->find(u"class")->toString() : QString();
}

// Same lookup as errorClassOf but for the "message" member, so tests can compare or inspect the
// decoded error text.
QString errorMessageOf(const QByteArray& reply)
{
    const json::Value v = json::parse(reply);
    const json::Value* err = v.find(u"error");
    return err ? err->find(u"message")->toString() : QString();
}

// UTF-8 bytes read once more as Latin-1 ("tamsayÄ±" for "tamsayı"): a UTF-8 lead byte (Â to ô)
// followed by a continuation byte (U+0080 to U+00BF), which no Turkish text holds.
bool encodedTwice(const QString& text)
{
    // Checks each neighbouring pair of characters. For example "ı" (U+0131) is C4 B1 in UTF-8;
    // read back as Latin-1 it becomes U+00C4 U+00B1, where 0xC4 lies in 0xC2..0xF4 and 0xB1 in
    // 0x80..0xBF, so the pair is caught.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t lead = text.at(i).unicode();
        const char16_t next = text.at(i + 1).unicode();
        if (lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF)
            return true;
    }
    return false;
}

// A request whose only input is a login record with the given "fields" members.
QByteArray loginRecordRequest(const QString& method, const QByteArray& fields)
{
    // The fields text goes between the braces verbatim and unescaped, so a caller can put a member
    // of the wrong JSON type, such as "FCARINO":"bin", into an otherwise well-formed single
    // login-record parameter.
    return "{\"command\":\"TServerMethods1." + method.toUtf8()
           + "\",\"params\":[{\"kind\":\"record\",\"value\":{\"type\":\"baglantiu.TSonucBilgisi\",\"id\":1,"
             "\"fields\":{" + fields + "}}}]}";
}

// Sum of the rows of every table: a refused call must leave it unchanged.
qint64 storeRowCount(appserver::store::SqlStore& db)
{
    QSqlDatabase c = db.connection();
    QSqlQuery tables(c);
    // The table list comes from sqlite_master (without SQLite's internal sqlite_ tables) for the
    // sqlite dialect, and from the public schema's base tables otherwise.
    tables.exec(
        db.dialect() == u"sqlite"
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")
            : QStringLiteral("SELECT table_name FROM information_schema.tables "
                             "WHERE table_schema = 'public' AND table_type = 'BASE TABLE'"));
    qint64 total = 0;
    QStringList names;
    // All names are read before any count query runs, so the listing query is finished before the
    // same connection is used for the counts.
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString& n : names) {
        QSqlQuery q(c);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(n));
        // A table whose COUNT query fails adds nothing to the total.
        if (q.next())
            total += q.value(0).toLongLong();
    }
    return total;
}

// The reply text of a table result the way the server wrote it before tables were written from the
// store's rows: the whole table in memory, then a JSON tree, then its text.
QByteArray treeReplyOf(const QString& method, const TableData& t)
{
    const MethodSignature* sig = findMethod(method);
    std::vector<wire::OrdinalValue> values;
    values.push_back({sig->resultOrdinal(), wire::table(t, wireKindOf(sig->result))});
    return json::write(wire::makeReply(std::move(values)));
}

qint64 kurusOf(double amount)
{
    // Turns an amount into whole hundredths as an integer, so the running balance below is summed
    // exactly, without floating-point drift.
    return std::llround(appserver::RoundMoney(amount) * 100.0);
}

// What the handlers did with the store's table before they wrote it row by row (kept as it was).
TableData statementAsBefore(TableData t)
{
    // Column positions in the statement table: debit at 4, credit at 5, running balance at 7, and
    // the B/A side letter at 8.
    constexpr size_t kDebit = 4, kCredit = 5, kBalance = 7, kSide = 8;
    qint64 balance = 0;
    for (Row& row : t.rows) {
        const qint64 debit = kurusOf(row[kDebit].toDouble());
        const qint64 credit = kurusOf(row[kCredit].toDouble());
        row[kDebit] = static_cast<double>(debit) / 100.0;
        row[kCredit] = static_cast<double>(credit) / 100.0;
        // The balance runs over the rows in their order. For example, a debit of 100.00 then a
        // credit of 150.00 gives 10000 and then -5000 hundredths, so the rows show 100.00 "B" and
        // -50.00 "A".
        balance += debit - credit;
        row[kBalance] = static_cast<double>(balance) / 100.0;
        // A balance of exactly zero gets a single space, not an empty string.
        row[kSide] = balance > 0   ? QStringLiteral("B")
                     : balance < 0 ? QStringLiteral("A")
                                   : QStringLiteral(" ");
    }
    return t;
}

TableData collectionAsBefore(TableData t)
{
    // Only columns 5 and 9 are rounded, and null cells stay null.
    for (Row& row : t.rows)
        for (size_t i : {size_t(5), size_t(9)})
            if (!row[i].isNull())
                row[i] = appserver::RoundMoney(row[i].toDouble());
    return t;
}

TableData selectionAsBefore(appserver::store::Store& store, const QList<ColumnDef>& columns,
                            const std::vector<int>& customers)
{
    TableData out;
    out.columns = columns;
    // With no customers in the reply, the result is the columns alone, and the store is not asked.
    if (customers.empty())
        return out;
    // DURUM is not asked of the store. It is taken out of the column list for the query and put
    // back at the same index in each row, so the rows match the reply's column order.
    QList<ColumnDef> stored = columns;
    const qsizetype durum = out.columnIndex(u"DURUM");
    stored.removeAt(durum);
    TableData rows = appserver::store::collect(store.customerRows(customers, stored));
    const int balance = rows.columnIndex(u"TLBAKIYE");
    for (Row& row : rows.rows) {
        // Adding 0.0 turns a rounded -0.0 into +0.0. So a balance of, say, -0.001 that rounds to
        // zero is written as 0 and gets the empty DURUM text, not "Alacaklı".
        const double b = appserver::RoundMoney(row[static_cast<size_t>(balance)].toDouble()) + 0.0;
        row[static_cast<size_t>(balance)] = b;
        // Positive balances are "Borçlu", negative ones "Alacaklı", and zero gives an empty
        // string.
        const QString direction = b > 0   ? QStringLiteral("Borçlu")
                                  : b < 0 ? QStringLiteral("Alacaklı")
                                          : QStringLiteral("");
        row.insert(row.begin() + durum, direction);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// The item lists as they were built before: the items' values, priced, put in a TableData.
TableData itemsAsBefore(appserver::store::Store& store, const QList<ColumnDef>& columns,
                        const TableData& sent, const appserver::CustomerTerms& customer, bool campaignList)
{
    using namespace appserver;
    TableData table;
    table.columns = columns;
    std::vector<qint64> numbers;
    // Column 0 of each row the server sent holds the stock number. Those numbers are looked up
    // again in the store to rebuild the rows.
    for (const Row& r : sent.rows)
        numbers.push_back(r[0].toLongLong());
    // An empty reply gives an empty table, and the store is not asked.
    if (numbers.empty())
        return table;
    for (const store::CatalogueItem& it : store.catalogueItems(numbers)) {
        const double vat = it.vat;
        CatalogueItemPrice item;
        item.listPrice = it.listPrice;
        item.ownDiscount = it.ownDiscount;
        item.campaign = it.campaign;
        item.campaignPrice = it.campaignPrice;
        // CatalogueTerms combines the item's list, own-discount and campaign data with the
        // customer's terms. The result gives the campaign flag, the discount and the unit price
        // that the net price below is derived from.
        const PriceTerms terms = CatalogueTerms(item, customer);
        const bool campaign = terms.campaign;
        const double listPrice = item.listPrice;
        const double campaignPrice = item.campaignPrice;
        const double discount = terms.discount;
        const double net = NetUnitPrice(terms.unitPrice, terms.discount);
        Row row;
        // Cells are pushed in the reply's column order. Since the comparison is byte-wise, any
        // change to the order, count or type of these pushes must match the server's columns.
        row.push_back(QVariant(static_cast<int>(it.stockNo)));
        row.push_back(QVariant(it.barcode));
        row.push_back(QVariant(it.barcodeNo));
        for (const QString& text :
             {it.finishCode, it.pCode, it.dpCode, it.oemNumbers, it.oem[0], it.oem[1], it.oem[2], it.oem[3],
              it.producerCode, it.name, it.otherName, it.brand, it.model, it.specialCode, it.group, it.unit})
            row.push_back(QVariant(text));
        row.push_back(vat);
        // The price column shows the campaign price only in the campaign list and only when the
        // campaign applies; in every other case it shows the list price.
        row.push_back(campaignList && campaign ? campaignPrice : listPrice);
        row.push_back(discount);
        row.push_back(net);
        row.push_back(WithVat(net, vat));
        row.push_back(listPrice);
        // Without a campaign, the campaign-price cell is 0.0 and the flag next to it is 0.
        row.push_back(campaign ? campaignPrice : 0.0);
        row.push_back(campaign ? 1 : 0);
        row.push_back(it.isNew ? 1 : 0);
        row.push_back(it.hasPicture ? 1 : 0);
        row.push_back(QVariant(it.state));
        row.push_back(QVariant(it.stateIstanbul));
        row.push_back(QVariant(it.stateAntep));
        row.push_back(QVariant(it.quantity));
        row.push_back(QVariant(it.quantityIstanbul));
        row.push_back(QVariant(it.quantityAntep));
        row.push_back(QVariant(it.openOrders));
        row.push_back(QVariant(it.onTheWay));
        // Only the campaign list carries this extra trailing list-price column.
        if (campaignList)
            row.push_back(listPrice);
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace

// One TestServer serves every slot: it is made in initTestCase and dropped in cleanupTestCase.
// Tests reach it either over TCP through RawClient on its port, or directly through
// dispatcher().handle(), and both paths must give the same bytes.
class TestDispatcher : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;

    // Opens a fresh connection and expects a BuyukGetir call with a machine id to get a reply with
    // no error class. Tests run it after a connection has been refused or left half-sent.
    void expectServerStillServes()
    {
        RawClient c(m_server->port());
        QVERIFY(c.connected());
        c.send(request(QStringLiteral("BuyukGetir"), {wire::text(QStringLiteral("TEST-MACHINE-0001"))}));
        const QByteArray reply = c.receive();
        QVERIFY(!reply.isEmpty());
        QCOMPARE(errorClassOf(reply), QString());
    }

private slots:
    void initTestCase() { m_server = std::make_unique<test::TestServer>(); }

    // Every table method of the demo store answers with the bytes the tree path gave for the same
    // rows: the table written from the store's rows, spliced into the reply, changes nothing on the wire.
    void tableRepliesAreTheTreeBytes();
    void cleanupTestCase() { m_server.reset(); }

    // Each row pairs a raw payload with the expected error class. Malformed JSON, envelope or
    // parameter shape gives EProtocolError; an unknown or uncalled name gives EUnknownMethod; a
    // wrong count, kind, range or record type gives EParameterError.
    void badRequestsGetErrorReplies_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("errorClass");
        const auto text = [](const char* s) { return wire::text(QString::fromUtf8(s)); };
        QTest::newRow("invalid json") << QByteArray("{\"command\": ") << u"EProtocolError"_qs;
        // Two hundred nested arrays, which must be refused as too deep rather than parsed.
        QTest::newRow("too deep") << QByteArray(200, '[') + QByteArray(200, ']') << u"EProtocolError"_qs;
        QTest::newRow("not an object") << QByteArray("[1,2]") << u"EProtocolError"_qs;
        QTest::newRow("no params") << QByteArray(R"({"command":"TServerMethods1.BuyukGetir"})") << u"EProtocolError"_qs;
        QTest::newRow("other class") << QByteArray(R"({"command":"TAdmin.BuyukGetir","params":[]})") << u"EProtocolError"_qs;
        QTest::newRow("unknown method") << request(QStringLiteral("SilBeniYok"), {}) << u"EUnknownMethod"_qs;
        QTest::newRow("uncalled method") << request(QStringLiteral("EchoString"), {text("x")}) << u"EUnknownMethod"_qs;
        QTest::newRow("too few params") << request(QStringLiteral("BuyukGetir"), {}) << u"EParameterError"_qs;
        QTest::newRow("too many params")
            << request(QStringLiteral("BuyukGetir"), {text("a"), text("b")}) << u"EParameterError"_qs;
        QTest::newRow("wrong kind") << request(QStringLiteral("BuyukGetir"), {wire::int32(5)}) << u"EParameterError"_qs;
        QTest::newRow("int32 out of range")
            << QByteArray(R"({"command":"TServerMethods1.MobilCariBilgisiGetir","params":[{"kind":"int32","value":99999999999},{"kind":"text","value":"x"}]})")
            << u"EParameterError"_qs;
        QTest::newRow("login record of wrong type")
            << request(QStringLiteral("SepetHepsiniSil"),
                       {wire::record(json::parse(R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{}})"))})
            << u"EParameterError"_qs;
        QTest::newRow("unknown kind")
            << QByteArray(R"({"command":"TServerMethods1.BuyukGetir","params":[{"kind":"metin","value":"x"}]})")
            << u"EProtocolError"_qs;
        QTest::newRow("kind missing")
            << QByteArray(R"({"command":"TServerMethods1.BuyukGetir","params":[{"value":"x"}]})") << u"EProtocolError"_qs;
        QTest::newRow("kind not a string")
            << QByteArray(R"({"command":"TServerMethods1.BuyukGetir","params":[{"kind":1,"value":"x"}]})")
            << u"EProtocolError"_qs;
        QTest::newRow("parameter not an object")
            << QByteArray(R"({"command":"TServerMethods1.BuyukGetir","params":["x"]})") << u"EProtocolError"_qs;
        QTest::newRow("value missing")
            << QByteArray(R"({"command":"TServerMethods1.BuyukGetir","params":[{"kind":"text"}]})") << u"EProtocolError"_qs;
        // A parameter of unknown kind is reported as EProtocolError even when the method name is
        // unknown too, so the parameter shape wins over the name lookup.
        QTest::newRow("unknown kind of an unknown method")
            << QByteArray(R"({"command":"TServerMethods1.SilBeniYok","params":[{"kind":"metin","value":"x"}]})")
            << u"EProtocolError"_qs;
        QTest::newRow("login record field of the wrong JSON type")
            << loginRecordRequest(QStringLiteral("SepetSayisi"), R"("FCARINO":"bin")") << u"EParameterError"_qs;
        // Fifteen texts, which per the row name is one fewer than the method takes.
        QTest::newRow("mail with one text missing")
            << request(QStringLiteral("MailGonserCari"),
                       {text("1"), text("2"), text("3"), text("4"), text("5"), text("6"), text("7"), text("8"),
                        text("9"), text("10"), text("11"), text("12"), text("13"), text("14"), text("15")})
            << u"EParameterError"_qs;
    }
    void badRequestsGetErrorReplies()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, errorClass);
        // The row count is taken before connecting, so any write caused by the refused call shows
        // up in the final comparison.
        const qint64 before = storeRowCount(m_server->database());
        RawClient c(m_server->port());
        QVERIFY(c.connected());
        c.send(payload);
        const QByteArray reply = c.receive();
        QCOMPARE(errorClassOf(reply), errorClass);
        QVERIFY2(!encodedTwice(errorMessageOf(reply)), qPrintable(errorMessageOf(reply)));
        // The same connection goes on serving after an error reply.
        c.send(request(QStringLiteral("BuyukGetir"), {wire::text(QStringLiteral("X"))}));
        QCOMPARE(errorClassOf(c.receive()), QString());
        QCOMPARE(storeRowCount(m_server->database()), before);
    }

    // Error texts travel as UTF-8 exactly once: the bytes on the wire hold "ı" as C4 B1, never as the
    // four bytes of "Ä±".
    void errorTextsAreUtf8Once_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("message");
        const QString prefix = QStringLiteral("SepetSayisi: 0. parametre (bil, record baglantiu.TSonucBilgisi): ");
        QTest::newRow("integer field as text") << loginRecordRequest(QStringLiteral("SepetSayisi"), R"("FCARINO":"bin")")
                                               << prefix + u"Kayıt alanı FCARINO için tamsayı bekleniyor"_qs;
        // 4294967296 is 2^32, one past the largest unsigned 32-bit value, so it fits no 32-bit
        // integer field.
        QTest::newRow("integer field out of range")
            << loginRecordRequest(QStringLiteral("SepetSayisi"), R"("FMusteriTipi":4294967296)")
            << prefix + u"Kayıt alanı FMusteriTipi için tamsayı bekleniyor"_qs;
        QTest::newRow("text field as number") << loginRecordRequest(QStringLiteral("SepetSayisi"), R"("FCariAdi":5)")
                                              << prefix + u"Kayıt alanı FCariAdi için metin bekleniyor"_qs;
        QTest::newRow("Boolean field as number") << loginRecordRequest(QStringLiteral("SepetSayisi"), R"("FVarmi":1)")
                                                 << prefix + u"Kayıt alanı FVarmi için true/false bekleniyor"_qs;
        QTest::newRow("value of another kind")
            << request(QStringLiteral("BuyukGetir"), {wire::int32(5)})
            << u"BuyukGetir: 0. parametre (idsi, text): Beklenen tür text, gelen int32"_qs;
        QTest::newRow("unknown kind")
            << QByteArray(R"({"command":"TServerMethods1.BuyukGetir","params":[{"kind":"metin","value":"x"}]})")
            << u"BuyukGetir: 0. parametrenin türü eksik ya da bilinmiyor"_qs;
        QTest::newRow("unknown method") << request(QStringLiteral("SilBeniYök"), {})
                                        << u"Bilinmeyen sunucu yöntemi: SilBeniYök"_qs;
    }
    void errorTextsAreUtf8Once()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, message);
        RawClient c(m_server->port());
        QVERIFY(c.connected());
        c.send(payload);
        const QByteArray reply = c.receive();
        QCOMPARE(errorMessageOf(reply), message);
        QVERIFY2(reply.contains(message.toUtf8()), reply.constData());
    }

    void unframeableInputClosesTheConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The prefix bytes 7F FF FF FF announce a length the row expects the server to refuse
        // without a reply.
        QTest::newRow("length over bound") << QByteArray("\x7F\xFF\xFF\xFF{}", 6);
        QTest::newRow("zero length") << QByteArray("\0\0\0\0", 4);
        // The prefix announces more payload than is sent, and nothing more follows.
        QTest::newRow("truncated frame") << QByteArray("\0\0\0\x64{\"command\"", 15);
    }
    void unframeableInputClosesTheConnection()
    {
        QFETCH(QByteArray, bytes);
        {
            RawClient c(m_server->port());
            QVERIFY(c.connected());
            c.sendRaw(bytes);
            // For a truncated frame, no reply or close is expected. The check is only that another
            // connection is served while this one is still open, since c lives until the early
            // return.
            if (QTest::currentDataTag() == QByteArray("truncated frame"))
                return expectServerStillServes(); // the server waits for the rest while others are served
            // The other rows must get no frame within 3 seconds and must then see the server close
            // the connection.
            QVERIFY(c.receive(3000).isEmpty());
            QVERIFY(c.closedByPeer());
        }
        // Runs after c has gone out of scope, to show the refused connection left the server
        // serving.
        expectServerStillServes();
    }

    // A method of the catalogue the server does not offer yet answers so, by name.
    void notImplementedMethodsSaySo()
    {
        // Takes the first catalogued method with no inputs that the dispatcher does not register.
        // An empty parameter list then passes the parameter checks, and the reply can only be
        // about the method itself.
        QString missing;
        for (const MethodSignature& m : methodCatalogue())
            if (m.inputCount() == 0 && !m_server->dispatcher().has(m.name)) {
                missing = m.name;
                break;
            }
        // When every input-less method is registered, there is nothing left to call, and the test
        // is skipped rather than failed.
        if (missing.isEmpty())
            QSKIP("the server offers every method without inputs");
        RawClient c(m_server->port());
        QVERIFY(c.connected());
        c.send(request(missing, {}));
        QCOMPARE(errorClassOf(c.receive()), u"ENotImplemented"_qs);
    }

    void manyConnectionsAtOnce()
    {
        const quint16 port = m_server->port();
        QList<int> ids;
        for (int i = 0; i < 24; ++i)
            ids << i;
        // Twenty-four clients run at once on worker threads, each making five calls over its own
        // connection with a 10-second receive limit. Each RawClient is built inside its worker, so
        // its socket is used only by that thread.
        const QList<int> ok = QtConcurrent::blockingMapped(ids, [port](int) {
            RawClient c(port);
            int good = 0;
            // A client that failed to connect makes no calls, scores 0, and fails the comparison
            // below.
            for (int k = 0; k < 5 && c.connected(); ++k) {
                c.send(request(QStringLiteral("BuyukGetir"), {wire::text(QStringLiteral("TEST-MACHINE-0001"))}));
                const QByteArray r = c.receive(10000);
                good += (!r.isEmpty() && errorClassOf(r).isEmpty()) ? 1 : 0;
            }
            return good;
        });
        for (int g : ok)
            QCOMPARE(g, 5);
    }
};

void TestDispatcher::tableRepliesAreTheTreeBytes()
{
    using appserver::store::collect;
    appserver::store::SqlStore& store = m_server->database();
    const int customer = appserver::kDemoDealerCustomer;
    // Runs a one-value query with the demo dealer's customer number bound to its single
    // placeholder.
    const auto first = [&](const QString& sql) {
        return test::scalar(store.connection(), sql, {customer}).toInt();
    };
    const int order = first(QStringLiteral("SELECT MIN(IDNO) FROM siparisler WHERE CARINO = ?"));
    const int invoice = first(QStringLiteral("SELECT MIN(h.IDNO) FROM cari_hareketler h JOIN faturalar f "
                                             "ON f.IDNO = h.IDNO WHERE h.CARINO = ?"));
    const int collection = first(QStringLiteral("SELECT MAX(IDNO) FROM cari_hareketler WHERE CARINO = ? "
                                                "AND TURADI IN ('Tahsilat', 'Tediye')"));
    // The order, invoice and collection cases need existing rows. MIN or MAX over no rows gives 0
    // here, which this check turns into a failure.
    QVERIFY(order > 0 && invoice > 0 && collection > 0);
    TSonucBilgisi rep;
    rep.setBILGISAYARID(appserver::kDemoRepMachine);
    // A login record carrying only the demo rep's machine id, for the rep-side selection methods.
    const json::Value repRecord = wire::record(records::toJson(rep));
    // The customers of a selection reply, in its order.
    const auto customersOf = [](const TableData& reply) {
        std::vector<int> out;
        for (const Row& r : reply.rows)
            out.push_back(r[static_cast<size_t>(reply.columnIndex(u"CARINO"))].toInt());
        return out;
    };

    // The dealer's terms for the item lists, as the handlers find them.
    appserver::CustomerTerms dealer;
    // A customer with no discount in the store gets 0.
    dealer.discount = store.customerDiscount(customer).value_or(0);
    appserver::CustomerTerms newItems = dealer;
    // New items show campaign prices unless the customer is marked as without them; the search
    // takes the setting from the machine user, and the campaign list always shows them.
    newItems.campaignPrices = !store.customerWithoutCampaignPrices(customer);
    TSonucBilgisi dealerLogin = test::loginRecord(*m_server);
    dealerLogin.setCARINO(customer);
    appserver::CustomerTerms search = dealer;
    search.campaignPrices = store.machineUser(dealerLogin.BILGISAYARID())->seesCampaignPrices();
    appserver::CustomerTerms campaignItems = dealer;
    campaignItems.campaignPrices = true;

    // One table method call. before rebuilds the expected table from the store, given the columns
    // and rows the server actually sent. rowsExpected set to false accepts an empty table for that
    // method.
    struct Case
    {
        QString method;
        json::Array params;
        // The table as the handler built it before, from the store, given the reply's columns and rows.
        std::function<TableData(const QList<ColumnDef>&, const TableData&)> before;
        bool rowsExpected = true;
    };
    using Cols = const QList<ColumnDef>&;
    using Sent = const TableData&;
    const std::vector<Case> cases = {
        {u"SepetVerVelun"_qs,
         {wire::int32(customer)},
         [&](Cols c, Sent) { return collect(store.basketLines(customer, c)); },
         false},
        {u"TeslimVer"_qs, {}, [&](Cols c, Sent) { return collect(store.deliveryOptions(c)); }},
        {u"KargoVer"_qs, {}, [&](Cols c, Sent) { return collect(store.cargoKinds(c)); }},
        {u"KargolarVer"_qs, {wire::int32(1)}, [&](Cols c, Sent) { return collect(store.cargoFirms(1, c)); }},
        {u"OncekiSiparisler2"_qs,
         {wire::int32(customer)},
         [&](Cols c, Sent) { return collect(store.orderList(customer, c)); }},
        {u"SiparisAyrintisi"_qs,
         {wire::int32(customer), wire::int32(order)},
         [&](Cols c, Sent) { return collect(store.orderLines(order, c)); }},
        {u"TumSiparislerVer"_qs,
         {wire::int32(customer), wire::int32(0)},
         [&](Cols c, Sent) { return collect(store.customerOrderLines(customer, 0, c)); }},
        {u"BakiyelerVer"_qs,
         {wire::int32(customer)},
         [&](Cols c, Sent) { return collect(store.openOrderLines(customer, c)); },
         false},
        {u"CariEkstreVer"_qs,
         {wire::int32(customer)},
         [&](Cols c, Sent) { return statementAsBefore(collect(store.accountStatement(customer, c))); }},
        {u"FaturaGetir"_qs,
         {wire::int32(customer), wire::int32(invoice)},
         [&](Cols c, Sent) { return collect(store.invoiceLines(customer, invoice, c)); }},
        {u"Tahsilat"_qs,
         {wire::int32(collection)},
         [&](Cols c, Sent) { return collectionAsBefore(collect(store.collectionRows(collection, c))); }},
        {u"CariAra"_qs,
         {repRecord, wire::text(QString())},
         [&](Cols c, Sent sent) { return selectionAsBefore(store, c, customersOf(sent)); }},
        {u"CariSepetVer"_qs,
         {repRecord, wire::int32(2)},
         [&](Cols c, Sent sent) { return selectionAsBefore(store, c, customersOf(sent)); },
         false},
        {u"VelunStokAra"_qs,
         {wire::text(u"FREN"_qs), wire::record(records::toJson(dealerLogin))},
         [&](Cols c, Sent sent) { return itemsAsBefore(store, c, sent, search, false); }},
        {u"YenilerVer"_qs,
         {wire::int32(customer)},
         [&](Cols c, Sent sent) { return itemsAsBefore(store, c, sent, newItems, false); }},
        {u"KampanyaliVer"_qs,
         {wire::int32(customer), wire::int32(2)},
         [&](Cols c, Sent sent) { return itemsAsBefore(store, c, sent, campaignItems, true); }},
    };
    for (const Case& c : cases) {
        // Called straight on the dispatcher, with no socket involved, to get the reference reply
        // bytes.
        const QByteArray reply = m_server->dispatcher().handle(request(c.method, c.params));
        QVERIFY2(errorClassOf(reply).isEmpty(), qPrintable(c.method + u": "_qs + errorMessageOf(reply)));
        const MethodSignature* sig = findMethod(c.method);
        const std::vector<wire::OrdinalValue> values = wire::parseReply(json::parse(reply));
        QCOMPARE(values.size(), size_t(1));
        // The decoded table is handed to before, so the selection and item cases rebuild rows for
        // exactly the customers and items the server listed, in the same order.
        const TableData sent = wire::toTable(values[0].value, wireKindOf(sig->result));
        QVERIFY2(!c.rowsExpected || !sent.rows.empty(), qPrintable(c.method));
        QCOMPARE(reply, treeReplyOf(c.method, c.before(sent.columns, sent)));
        // Through the wire server as well: the frame's pieces make the same payload.
        RawClient client(m_server->port());
        QVERIFY(client.connected());
        client.send(request(c.method, c.params));
        QCOMPARE(client.receive(), reply);
    }
}

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
