// The files tab against the real server: the demo's documents listed and downloaded byte for byte with
// their names; documents the admin command line publishes into the documents folder (a 40 MB one too,
// sent from disk as the reply is written, its frame the one built whole in memory would be, pipelined
// downloads in order), withdraws, and refuses (nothing changed); numbers that name nothing, and a file
// that went missing or changed on disk, give size 0 and an empty name, never an error; a file cut short
// or written over while it is being sent fails the call instead of arriving as a whole document.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"
#include "protocol/frame.h"
#include "protocol/json.h"
#include "protocol/wire.h"
#include "server/methods/documentfiles.h"
#include "tests/support/adminrun.h"
#include "tests/support/replytable.h"
#include "tests/support/testserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

using test::tableOf;

struct Download
{
    qint64 size = -1;
    QString name;
    std::optional<QByteArray> bytes; // as the client reads a stream: none when the length does not match
    qint64 streamBytes = -1;         // what the stream held
};

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray belgeIndirRequest(int number)
{
    return wire::encodeFrame(
        json::write(wire::makeRequest(QStringLiteral("BelgeIndir"), {wire::int32(number)})));
}

// The reply payload of BelgeIndir as the server's JSON writer makes it whole in memory.
QByteArray replyInMemory(const QByteArray& bytes, const QString& name)
{
    std::vector<wire::OrdinalValue> values;
    values.push_back({1, wire::int64(bytes.size())});
    values.push_back({2, wire::text(name)});
    values.push_back({3, wire::stream(bytes)});
    return json::write(wire::makeReply(std::move(values)));
}

// Sends the bytes on a connection of its own and reads `count` reply payloads as they come, by hand.
QList<QByteArray> rawReplies(quint16 port, const QByteArray& requests, int count)
{
    QList<QByteArray> replies;
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return replies;
    s.write(requests);
    QByteArray in;
    while (replies.size() < count) {
        if (in.size() >= wire::kPrefixSize) {
            const quint32 length = wire::decodeLength(in.constData());
            if (in.size() >= wire::kPrefixSize + qsizetype(length)) {
                replies.append(in.mid(wire::kPrefixSize, length));
                in.remove(0, wire::kPrefixSize + qsizetype(length));
                continue;
            }
        }
        if (!s.waitForReadyRead(30000))
            break;
        in += s.readAll();
    }
    return replies;
}

} // namespace

class TestDocumentsServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
    QTemporaryDir m_files;
    bool m_started = false;

    QVariant scalar(const QString& text, const QVariantList& binds = {})
    {
        return test::scalar(m_server->database().connection(), text, binds);
    }

    void start() { QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, test::demoCopy())); }

    bool onPostgres() const { return !test::testStoreUrl().isEmpty(); }

    // Where the documents go: beside an SQLite file by default; a PostgreSQL store is told a folder.
    QString folder() const
    {
        return onPostgres() ? m_files.filePath(u"belgeler"_qs) : m_server->databasePath() + u".belgeler"_qs;
    }

    test::AdminRun admin(QStringList args)
    {
        args.insert(2, m_server->databasePath());
        args.insert(2, u"--db"_qs);
        if (onPostgres() && args.value(1) == u"add" && !args.contains(u"--folder"_qs))
            args << u"--folder"_qs << folder();
        return test::runAdminCommand(args);
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_files.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }

    // Publishes a file; its number, 0 on failure.
    int publish(const QString& path, const QStringList& more = {})
    {
        const test::AdminRun r = admin(QStringList{u"document"_qs, u"add"_qs, u"--file"_qs, path} + more);
        if (r.code != 0) {
            qWarning("%s", qUtf8Printable(r.err));
            return 0;
        }
        return scalar(u"SELECT MAX(SIRANO) FROM dosyalar"_qs).toInt();
    }

    Download download(int number)
    {
        Download d;
        ByteStream stream = m_proxy->BelgeIndir(number, d.size, d.name);
        d.streamBytes = stream.size();
        stream.rewind();
        d.bytes = ReadStreamResult(stream, d.size);
        return d;
    }

    QList<int> listedNumbers()
    {
        QList<int> numbers;
        for (const test::ReplyRow& row : tableOf(m_proxy->DosyaListesi()).rows)
            numbers.append(row.value(u"SIRANO"_qs).toInt());
        return numbers;
    }

private slots:
    // The demo's three documents, in their order, with the columns the tab binds to; each downloads with
    // its bytes and name as the store keeps them.
    void demoDocuments()
    {
        start();
        const test::ReplyTable t = tableOf(m_proxy->DosyaListesi());
        QCOMPARE(t.columns, (QStringList{u"SIRANO"_qs, u"ACIKLAMA"_qs, u"DOSYAYOL"_qs, u"BOYUT"_qs}));
        QCOMPARE(t.rows.size(), 3);
        QStringList descriptions;
        for (const test::ReplyRow& row : t.rows) {
            descriptions.append(row.value(u"ACIKLAMA"_qs).toString());
            const int number = row.value(u"SIRANO"_qs).toInt();
            const QByteArray stored =
                scalar(u"SELECT ICERIK FROM dosyalar WHERE SIRANO = ?"_qs, {number}).toByteArray();
            const Download d = download(number);
            QCOMPARE(d.size, qint64(stored.size()));
            QCOMPARE(d.bytes.value_or(QByteArray()), stored);
            QCOMPARE(d.name, row.value(u"DOSYAYOL"_qs).toString());
            QCOMPARE(row.value(u"BOYUT"_qs).toLongLong(), qint64(stored.size()));
        }
        QCOMPARE(descriptions.last(), u"İade ve Değişim Formu"_qs);
        QVERIFY(descriptions.first().endsWith(u"Fiyat Listesi"_qs));
        QCOMPARE(download(t.rows.first().value(u"SIRANO"_qs).toInt()).name, u"Fiyat_Listesi.pdf"_qs);
    }

    // A published document goes to the documents folder under its SHA-256, comes last in the list with
    // its description, and downloads with the file's bytes and name; withdrawn, it leaves the list and
    // downloads as nothing.
    void publishAndWithdraw()
    {
        start();
        const QByteArray content =
            QStringLiteral("Değerli bayimiz,\nŞubat fiyat listesi ektedir.\n").toUtf8();
        const QString path = writeFile(u"Şubat Fiyatları.txt"_qs, content);
        const int number = publish(path, {u"--title"_qs, u"Şubat Fiyat Listesi (güncel)"_qs});
        QVERIFY(number > 0);
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        QCOMPARE(scalar(u"SELECT SHA256 FROM dosyalar WHERE SIRANO = ?"_qs, {number}).toString(), sha);
        QFile stored(QDir(folder()).filePath(sha));
        QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(stored.fileName()));
        QCOMPARE(stored.readAll(), content);

        const test::ReplyTable t = tableOf(m_proxy->DosyaListesi());
        QCOMPARE(t.rows.size(), 4);
        QCOMPARE(t.rows.last().value(u"SIRANO"_qs).toInt(), number);
        QCOMPARE(t.rows.last().value(u"ACIKLAMA"_qs).toString(), u"Şubat Fiyat Listesi (güncel)"_qs);
        QCOMPARE(t.rows.last().value(u"DOSYAYOL"_qs).toString(), u"Şubat Fiyatları.txt"_qs);
        const Download d = download(number);
        QCOMPARE(d.size, qint64(content.size()));
        QCOMPARE(d.name, u"Şubat Fiyatları.txt"_qs);
        QCOMPARE(d.bytes.value_or(QByteArray()), content);

        // Without --title the description is the name without its extension; --name sets the name.
        const int second = publish(path, {u"--name"_qs, u"Fiyatlar-2026.txt"_qs, u"--order"_qs, u"1"_qs});
        QVERIFY(second > 0);
        // Order 1 as the demo's first: by order, then by number.
        QCOMPARE(listedNumbers().indexOf(second), 1);
        const test::AdminRun list = admin({u"document"_qs, u"list"_qs});
        QCOMPARE(list.code, 0);
        QVERIFY2(list.out.contains(u"\"Fiyatlar-2026\""_qs), qPrintable(list.out));
        QVERIFY2(list.out.contains(sha), qPrintable(list.out));
        QCOMPARE(download(second).name, u"Fiyatlar-2026.txt"_qs);

        QCOMPARE(admin({u"document"_qs, u"withdraw"_qs, u"--id"_qs, QString::number(number)}).code, 0);
        QVERIFY(!listedNumbers().contains(number));
        const Download gone = download(number);
        QCOMPARE(gone.size, qint64(0));
        QCOMPARE(gone.name, QString());
        QCOMPARE(gone.streamBytes, qint64(0));
        QVERIFY(admin({u"document"_qs, u"list"_qs}).out.contains(u"geri çekildi"_qs));
    }

    // 40 MB arrive whole, with the announced length, as the client reads a stream, twice on one
    // connection.
    void largeDocument()
    {
        start();
        const QByteArray content = randomBytes(40 * 1024 * 1024, 20261213);
        const int number =
            publish(writeFile(u"Katalog_2026.pdf"_qs, content), {u"--title"_qs, u"Katalog"_qs});
        QVERIFY(number > 0);
        for (int call = 0; call < 2; ++call) {
            Download d = download(number);
            QCOMPARE(d.size, qint64(41943040));
            QCOMPARE(d.name, u"Katalog_2026.pdf"_qs);
            QVERIFY(d.bytes.has_value());
            QVERIFY(*d.bytes == content);
        }
    }

    // Downloads sent one after the other without waiting come back in their order, each frame byte for
    // byte the one the JSON writer makes whole in memory: a 40 MB document, a small one, the large one
    // again, and a number that names nothing.
    void pipelinedDownloads()
    {
        start();
        const QByteArray large = randomBytes(40 * 1024 * 1024 + 2, 7);
        const QByteArray small("Küçük belge\n");
        const int first = publish(writeFile(u"Büyük.bin"_qs, large));
        const int second = publish(writeFile(u"Küçük.txt"_qs, small));
        QVERIFY(first > 0 && second > 0);
        const QList<QByteArray> replies = rawReplies(m_server->port(),
                                                     belgeIndirRequest(first) + belgeIndirRequest(second) +
                                                         belgeIndirRequest(first) + belgeIndirRequest(999999),
                                                     4);
        QCOMPARE(replies.size(), 4);
        QVERIFY(replies[0] == replyInMemory(large, u"Büyük.bin"_qs));
        QCOMPARE(replies[1], replyInMemory(small, u"Küçük.txt"_qs));
        QVERIFY(replies[2] == replies[0]);
        QCOMPARE(replies[3], replyInMemory(QByteArray(), QString()));
        QCOMPARE(m_server->wire().stats().replyFailed, std::uint64_t{0});
    }

    // The file changes on disk while its reply is being written (after the first 2 MiB were read for
    // it): cut short or written over in place where not yet sent, the call fails (the connection closes
    // inside the frame) instead of delivering other bytes as the document; written over where already
    // sent, removed, or replaced by another file renamed over it, what is sent is still the bytes that
    // were checked (the file already open goes on giving them), and they arrive whole.
    // Afterwards the server answers the next call for it with size 0, as for any changed file.
    void changedWhileSent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("cut short") << u"cut"_qs << false;
        QTest::newRow("written over in place") << u"written"_qs << false;
        QTest::newRow("last byte written over") << u"last"_qs << false;
        QTest::newRow("written over where already sent") << u"early"_qs << true;
        QTest::newRow("removed") << u"removed"_qs << true;
        QTest::newRow("replaced by rename") << u"replaced"_qs << true;
    }
    void changedWhileSent()
    {
        QFETCH(QString, change);
        QFETCH(bool, arrives);
        start();
        const QByteArray content = randomBytes(8 * 1024 * 1024 + 1, 99);
        const int number = publish(writeFile(u"Katalog.pdf"_qs, content));
        QVERIFY(number > 0);
        const QString file = QDir(folder()).filePath(
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
        const QString other = writeFile(u"other.bin"_qs, randomBytes(content.size(), 100));
        QVERIFY(!other.isEmpty());
        std::atomic<bool> changed{false};
        m_server->faults().beforeStreamBlock = [&](qint64 offset) {
            if (offset < 2 * 1024 * 1024 || changed.exchange(true))
                return;
            QFile f(file);
            if (change == u"cut") {
                f.resize(4 * 1024 * 1024);
            } else if (change == u"written" || change == u"last" || change == u"early") {
                const qint64 at = change == u"last"    ? content.size() - 1
                                  : change == u"early" ? 100
                                                       : 6 * 1024 * 1024;
                const char flipped = static_cast<char>(~content[at]);
                if (f.open(QIODevice::ReadWrite) && f.seek(at))
                    f.write(&flipped, 1);
            } else if (change == u"removed") {
                f.remove();
            } else {
                std::error_code error;
                std::filesystem::rename(QFile::encodeName(other).toStdString(),
                                        QFile::encodeName(file).toStdString(), error);
            }
        };
        auto clearHook = qScopeGuard([&] { m_server->faults().beforeStreamBlock = nullptr; });
        std::optional<Download> d;
        QString failure;
        try {
            d = download(number);
        } catch (const VelunError& e) {
            failure = e.message();
        }
        QVERIFY(changed.load());
        if (arrives) {
            QVERIFY2(d.has_value(), qPrintable(failure));
            QCOMPARE(d->size, qint64(content.size()));
            QVERIFY(d->bytes.has_value() && *d->bytes == content);
            QCOMPARE(m_server->wire().stats().replyFailed, std::uint64_t{0});
        } else {
            QVERIFY2(!d.has_value(), "the call was answered");
            QCOMPARE(m_server->wire().stats().replyFailed, std::uint64_t{1});
        }

        QVERIFY(ConnectWithRetry(*m_connection, 0));
        m_proxy = std::make_unique<TServerMethods1Client>(m_connection->dbxConnection());
        const Download after = download(number);
        QCOMPARE(after.size, qint64(0));
        QCOMPARE(after.name, QString());
    }

    // Numbers that name nothing and files gone or changed in the folder: size 0, no name, an empty stream.
    void nothingToSend_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("0") << u"0"_qs;
        QTest::newRow("negative") << u"-5"_qs;
        QTest::newRow("unknown") << u"999999"_qs;
        QTest::newRow("withdrawn") << u"withdrawn"_qs;
        QTest::newRow("file removed") << u"removed"_qs;
        QTest::newRow("file changed, same size") << u"changed"_qs;
        QTest::newRow("file cut short") << u"cut"_qs;
    }
    void nothingToSend()
    {
        QFETCH(QString, what);
        start();
        const QByteArray content = QByteArray("Belge içeriği ") + QByteArray(4000, 'x');
        const int published = publish(writeFile(u"belge.txt"_qs, content));
        QVERIFY(published > 0);
        const QString file = QDir(folder()).filePath(
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
        int number = what.toInt();
        if (what == u"withdrawn") {
            QCOMPARE(admin({u"document"_qs, u"withdraw"_qs, u"--id"_qs, QString::number(published)}).code, 0);
            number = published;
        } else if (what == u"removed" || what == u"changed" || what == u"cut") {
            number = published;
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (what == u"removed")
                QVERIFY(f.remove());
            else if (what == u"changed")
                QVERIFY(f.seek(100) && f.write("y", 1) == 1);
            else
                QVERIFY(f.resize(content.size() - 1));
        }
        const Download d = download(number);
        QCOMPARE(d.size, qint64(0));
        QCOMPARE(d.name, QString());
        QCOMPARE(d.streamBytes, qint64(0));
    }

    // Wrong options exit with 2, refusals with 1; either way the table and the folder are as they were.
    void adminRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("file"); // written as the file the args name "FILE"
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QStringList add = {u"document"_qs, u"add"_qs, u"--file"_qs, u"FILE"_qs};
        const QByteArray text("Fiyat listesi\n");
        QTest::newRow("no file") << QStringList{u"document"_qs, u"add"_qs, u"--title"_qs, u"X"_qs}
                                 << QByteArray() << 2 << u"--file DOSYA gerekli"_qs;
        QTest::newRow("no such file")
            << QStringList{u"document"_qs, u"add"_qs, u"--file"_qs, u"/yok/boyle.pdf"_qs} << QByteArray() << 1
            << u"Dosya okunamadı"_qs;
        QTest::newRow("empty file") << add << QByteArray() << 1 << u"Dosya boş"_qs;
        QTest::newRow("too big") << add << QByteArray("BIG") << 1 << u"Dosya çok büyük"_qs;
        QTest::newRow("name with a path") << (add + QStringList{u"--name"_qs, u"../../etc/passwd"_qs}) << text
                                          << 2 << u"Dosya adında / olamaz"_qs;
        QTest::newRow("name with a backslash") << (add + QStringList{u"--name"_qs, u"..\\x.exe"_qs}) << text
                                               << 2 << u"Dosya adında \\ olamaz"_qs;
        QTest::newRow("drive letter")
            << (add + QStringList{u"--name"_qs, u"C:x.exe"_qs}) << text << 2 << u"Dosya adında : olamaz"_qs;
        QTest::newRow("hidden name") << (add + QStringList{u"--name"_qs, u".bashrc"_qs}) << text << 2
                                     << u"nokta, tire ya da boşlukla başlayamaz"_qs;
        QTest::newRow("leading dash") << (add + QStringList{u"--name"_qs, u"-rf.txt"_qs}) << text << 2
                                      << u"nokta, tire ya da boşlukla başlayamaz"_qs;
        QTest::newRow("control character")
            << (add + QStringList{u"--name"_qs, u"a\nb.txt"_qs}) << text << 2 << u"denetim karakteri"_qs;
        QTest::newRow("long name") << (add + QStringList{u"--name"_qs, QString(201, u'a')}) << text << 2
                                   << u"en çok 200 karakter"_qs;
        QTest::newRow("blank title") << (add + QStringList{u"--title"_qs, u"  "_qs}) << text << 2
                                     << u"--title AÇIKLAMA boş olamaz"_qs;
        QTest::newRow("another folder")
            << (add + QStringList{u"--folder"_qs, u"OTHER"_qs}) << text << 1 << u"Belge klasörü zaten"_qs;
        QTest::newRow("withdraw unknown")
            << QStringList{u"document"_qs, u"withdraw"_qs, u"--id"_qs, u"999999"_qs} << QByteArray() << 1
            << u"Belge bulunamadı: 999999"_qs;
        QTest::newRow("withdraw twice")
            << QStringList{u"document"_qs, u"withdraw"_qs, u"--id"_qs, u"WITHDRAWN"_qs} << QByteArray() << 1
            << u"geri çekilmiş"_qs;
        QTest::newRow("no id") << QStringList{u"document"_qs, u"withdraw"_qs} << QByteArray() << 2
                               << u"--id NO gerekli"_qs;
        QTest::newRow("unknown command") << QStringList{u"document"_qs, u"remove"_qs} << QByteArray() << 2
                                         << u"document add | list | withdraw"_qs;
    }
    void adminRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(QString, message);
        if (!m_started) { // nothing a row does changes the store
            start();
            m_started = true;
            const int withdrawn = publish(writeFile(u"eski.txt"_qs, "eski"));
            QVERIFY(withdrawn > 0);
            QCOMPARE(admin({u"document"_qs, u"withdraw"_qs, u"--id"_qs, QString::number(withdrawn)}).code, 0);
            QVERIFY(publish(writeFile(u"yeni.txt"_qs, "yeni")) > 0); // the folder is set
        }
        const QString state =
            u"SELECT (SELECT COUNT(*) FROM dosyalar) || ' ' || (SELECT COUNT(*) FROM dosyalar WHERE AKTIF = 1)"_qs;
        const QString before = scalar(state).toString();
        const QStringList filesBefore = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        if (const qsizetype i = args.indexOf(u"FILE"_qs); i >= 0) {
            args[i] = writeFile(u"input.bin"_qs, file == "BIG" ? QByteArray() : file);
            if (file == "BIG") { // a sparse file one byte over the bound
                QFile f(args[i]);
                QVERIFY(f.resize(kMaxDocumentBytes + 1));
            }
        }
        if (const qsizetype i = args.indexOf(u"OTHER"_qs); i >= 0)
            args[i] = m_files.filePath(u"baska"_qs);
        if (const qsizetype i = args.indexOf(u"WITHDRAWN"_qs); i >= 0)
            args[i] = scalar(u"SELECT MIN(SIRANO) FROM dosyalar WHERE AKTIF = 0"_qs).toString();
        const test::AdminRun r = admin(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(scalar(state).toString(), before);
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
};

QTEST_GUILESS_MAIN(TestDocumentsServer)
#include "tst_documents_server.moc"
