// Delivery of the outgoing mails against a local SMTP sink on loopback (python3-aiosmtpd, started by the
// test on a free port, writing what it takes to a folder and reading it back with Python's email
// package): a mail and a request sent through the server arrive with their subject, sender data and
// Turkish text intact, at the representative's and the requests' address; a relay that refuses, or that
// is not there, leaves the mail waiting with its error and the back-off; the last allowed attempt gives
// it up; two deliverers never send one mail twice. The clock is the test's.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "server/mail/maildelivery.h"
#include "server/mail/mailmessage.h"
#include "server/store/openstore.h"
#include "tests/support/adminrun.h"
#include "tests/support/replytable.h"
#include "tests/support/testserver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace velun;
using namespace velun::appserver;

namespace {

const QString kMachine = QStringLiteral("TEST-MACHINE-0001");
const QString kPassword = QStringLiteral("Gizli-1234"); // the sender's login password
const QString kSubject = QStringLiteral(
    "Şubat siparişi: ĞÜŞİÖÇ ğüşıöç — çok uzun bir başlık ki birkaç kodlanmış sözcüğe bölünsün");
const QString kMessage = QStringLiteral("\"Merhaba, sayın temsilcimiz\",İyi çalışmalar; ĞÜŞİÖÇ ğüşıöç");

// The local SMTP sink; stops when destroyed.
class Sink
{
public:
    explicit Sink(int refuse = 0, quint16 port = 0)
    {
        m_port = port ? port : test::deadPort();
        QStringList args = {QStringLiteral(VELUN_SMTP_SINK), m_dir.path(), QString::number(m_port)};
        if (refuse)
            args << QStringLiteral("--refuse") << QString::number(refuse);
        m_process.start(QStringLiteral(VELUN_SMTP_PYTHON), args); // Debian's, which has aiosmtpd
        m_ready = m_process.waitForStarted() && m_process.waitForReadyRead(20000) &&
                  m_process.readLine().startsWith("ready");
    }
    ~Sink()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }
    quint16 port() const { return m_port; }
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        for (int n = 1;; ++n) {
            QFile f(QDir(m_dir.path()).filePath(QStringLiteral("%1.json").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                break;
            out.append(QJsonDocument::fromJson(f.readAll()).object());
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_ready = false;
};

} // namespace

class TestMailServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
    QDateTime m_now = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);

    QVariant scalar(const QString& text, const QVariantList& binds = {})
    {
        return test::scalar(m_server->database().connection(), text, binds);
    }

    void start() { QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, test::demoCopy())); }

    test::AdminRun admin(QStringList args)
    {
        args.insert(2, m_server->databasePath());
        args.insert(2, QStringLiteral("--db"));
        return test::runAdminCommand(args);
    }

    void configure(quint16 port, const QStringList& more = {})
    {
        const test::AdminRun r =
            admin(QStringList{QStringLiteral("mail"), QStringLiteral("config"), QStringLiteral("--host"),
                              QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                              QStringLiteral("--starttls"), QStringLiteral("off"), QStringLiteral("--from"),
                              QStringLiteral("b2b@velun.com.tr"), QStringLiteral("--requests-to"),
                              QStringLiteral("istek@velun.com.tr")} +
                  more);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    // A mail to the representative as the mail window sends it, with the machine's customer's data.
    void sendMail()
    {
        const QString firm = QStringLiteral("ÖZ KARDEŞLER OTO YEDEK PARÇA");
        m_proxy->MailGonserCariNormal(kMachine, kSubject, firm, QStringLiteral("Çarşı Cad. No: 5"), QString(),
                                      QStringLiteral("Şahinbey"), QStringLiteral("Gaziantep"),
                                      QStringLiteral("0342 555 04 01"), QString(),
                                      QStringLiteral("Şehitkamil"), QStringLiteral("1234567890"),
                                      QStringLiteral("Hüseyin Öz"), QStringLiteral("DEMO"), kPassword,
                                      QStringLiteral("huseyin@ozkardesler.com.tr"), QString(), kMessage);
    }

    MailDeliverer deliverer(const QString& name = QStringLiteral("sunucu-1"))
    {
        return deliverer(m_server->database(), name);
    }
    MailDeliverer deliverer(store::Store& store, const QString& name)
    {
        return MailDeliverer(store, name, [this] { return m_now; });
    }

    QString mailState(int number = 0)
    {
        const QString where = number ? QStringLiteral("WHERE SIRANO = %1").arg(number) : QStringLiteral("");
        return scalar(QStringLiteral("SELECT DURUM || ' ' || DENEME || ' ' || COALESCE(SONRAKI, '-') FROM "
                                     "giden_mailler %1 ORDER BY SIRANO DESC LIMIT 1")
                          .arg(where))
            .toString();
    }

private slots:
    void initTestCase() { start(); }

    // What arrives: the subject, the sender's data, the message's lines and every Turkish letter as sent,
    // from the configured sender, to the representative; a Date and a Message-ID; the row is delivered.
    void mailArrives()
    {
        start();
        Sink sink;
        QVERIFY(sink.ready());
        configure(sink.port());
        sendMail();
        MailDeliverer d = deliverer();
        QCOMPARE(d.deliverDue(), 1);
        const QList<QJsonObject> got = sink.messages();
        QCOMPARE(got.size(), 1);
        const QJsonObject m = got.first();
        QCOMPARE(m.value(u"subject").toString(), kSubject);
        QCOMPARE(m.value(u"mail_from").toString(), u"b2b@velun.com.tr"_qs);
        const QString rep =
            scalar(u"SELECT ALICI FROM giden_mailler ORDER BY SIRANO DESC LIMIT 1"_qs).toString();
        QVERIFY(!rep.isEmpty());
        QCOMPARE(m.value(u"rcpt_tos").toArray().first().toString(), rep);
        QCOMPARE(m.value(u"reply_to").toString(), u"huseyin@ozkardesler.com.tr"_qs);
        QCOMPARE(m.value(u"charset").toString(), u"utf-8"_qs);
        QVERIFY(m.value(u"defects").toArray().isEmpty());
        QVERIFY(!m.value(u"date").toString().isEmpty());
        QVERIFY(m.value(u"message_id").toString().startsWith(u'<'));
        // A text body's lines end in CRLF on the wire (inside the base64 too), every one of them.
        QString body = m.value(u"body").toString();
        QCOMPARE(body.count(u"\r\n"_qs), body.count(u'\n'));
        body.replace(u"\r\n"_qs, u"\n"_qs);
        for (const QString& part : {u"Firma Adı: ÖZ KARDEŞLER OTO YEDEK PARÇA"_qs, u"İlçe: Şahinbey"_qs,
                                    u"Yetkili: Hüseyin Öz"_qs, u"Bilgisayar ID: TEST-MACHINE-0001"_qs,
                                    u"Merhaba, sayın temsilcimiz\n"_qs, u"İyi çalışmalar; ĞÜŞİÖÇ ğüşıöç"_qs})
            QVERIFY2(body.contains(part), qPrintable(part + u" / "_qs + body));
        // The sender's login password came along with the mail; it goes neither to the representative
        // nor into the store.
        QVERIFY2(!body.contains(u"Şifre"_qs) && !body.contains(kPassword), qPrintable(body));
        QCOMPARE(scalar(u"SELECT SIFRE FROM giden_mailler ORDER BY SIRANO DESC LIMIT 1"_qs).toString(),
                 QString());
        QCOMPARE(mailState().left(4), u"1 1 "_qs);
        QCOMPARE(d.deliverDue(), 0); // sent once
        QCOMPARE(sink.messages().size(), 1);
    }

    // A request goes to the requests' address.
    void requestArrives()
    {
        start();
        Sink sink;
        QVERIFY(sink.ready());
        configure(sink.port());
        const QString t = QStringLiteral("Şifre");
        m_proxy->MailGonserCari(kMachine, QStringLiteral("Şifre Değiştirme İsteği"),
                                QStringLiteral("ÖZ KARDEŞLER"), t, t, t, t, t, t, t, t, t,
                                QStringLiteral("DEMO"), QStringLiteral("yeni-şifre"),
                                QStringLiteral("a@b.com.tr"), t);
        QCOMPARE(deliverer().deliverDue(), 1);
        const QList<QJsonObject> got = sink.messages();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().value(u"subject").toString(), u"Şifre Değiştirme İsteği"_qs);
        QCOMPARE(got.first().value(u"rcpt_tos").toArray().first().toString(), u"istek@velun.com.tr"_qs);
        QVERIFY(got.first().value(u"body").toString().contains(u"Şifre: yeni-şifre"_qs));
    }

    // A relay that answers 4xx or 5xx, or is not there: the mail stays waiting with the error, tried again
    // 1, then 2 minutes later (not before); the relay back, it is sent once.
    void refusedAndRetried_data()
    {
        QTest::addColumn<int>("refuse"); // 0: nothing listens
        QTest::addColumn<QString>("error");
        QTest::newRow("451") << 451 << u"451"_qs;
        QTest::newRow("554") << 554 << u"554"_qs;
        QTest::newRow("closed port") << 0 << u"connect"_qs;
    }
    void refusedAndRetried()
    {
        QFETCH(int, refuse);
        QFETCH(QString, error);
        start();
        const quint16 port = test::deadPort();
        configure(port);
        sendMail();
        {
            std::unique_ptr<Sink> refusing = refuse ? std::make_unique<Sink>(refuse, port) : nullptr;
            QVERIFY(!refusing || refusing->ready());
            MailDeliverer d = deliverer();
            QCOMPARE(d.deliverDue(), 1);
            QCOMPARE(mailState(), u"0 1 2026-12-13T10:01:00Z"_qs);
            const QString stored =
                scalar(u"SELECT HATA FROM giden_mailler ORDER BY SIRANO DESC LIMIT 1"_qs).toString();
            QVERIFY2(stored.contains(error, Qt::CaseInsensitive), qPrintable(stored));
            const test::AdminRun list = admin({u"mails"_qs, u"list"_qs});
            QVERIFY2(list.out.contains(stored.left(30)), qPrintable(list.out));
            m_now = m_now.addSecs(59);
            QCOMPARE(d.deliverDue(), 0);
            m_now = m_now.addSecs(1);
            QCOMPARE(d.deliverDue(), 1);
            QCOMPARE(mailState(), u"0 2 2026-12-13T10:03:00Z"_qs);
        }
        Sink sink(0, port);
        QVERIFY(sink.ready());
        m_now = m_now.addSecs(120);
        QCOMPARE(deliverer().deliverDue(), 1);
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(mailState().left(4), u"1 3 "_qs);
        m_now = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    }

    // After the last allowed attempt the mail is given up (state 2), its error kept.
    void givenUp()
    {
        start();
        configure(test::deadPort(), {u"--max-attempts"_qs, u"2"_qs});
        sendMail();
        MailDeliverer d = deliverer();
        QCOMPARE(d.deliverDue(), 1);
        m_now = m_now.addSecs(60);
        QCOMPARE(d.deliverDue(), 1);
        QCOMPARE(mailState().left(4), u"2 2 "_qs);
        m_now = m_now.addSecs(3600);
        QCOMPARE(d.deliverDue(), 0);
        m_now = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    }

    // Two deliverers racing for the same 30 mails at the same time, each on a thread of its own as
    // velun-server runs it: one on the server's store, one on a store of its own opened on the same
    // database, as a second server behind the load balancer. Every mail arrives once, sent by one of them.
    void twoDeliverers()
    {
        start();
        Sink sink;
        QVERIFY(sink.ready());
        configure(sink.port());
        for (int i = 0; i < 30; ++i)
            sendMail();
        const std::unique_ptr<store::Store> second = store::openStore(m_server->databasePath());
        second->migrate(); // as a server starting does: nothing to do, the store is current
        int sent[2] = {0, 0};
        QString failed[2];
        std::atomic<int> ready{0};
        const auto run = [&](int i, store::Store& store) {
            try {
                MailDeliverer d = deliverer(store, QStringLiteral("sunucu-%1").arg(i + 1));
                for (++ready; ready < 2;) // start together
                    std::this_thread::yield();
                sent[i] = d.deliverDue();
            } catch (const std::exception& e) {
                failed[i] = QString::fromUtf8(e.what());
            }
        };
        std::thread a(run, 0, std::ref<store::Store>(m_server->database()));
        std::thread b(run, 1, std::ref(*second));
        a.join();
        b.join();
        QVERIFY2(failed[0].isEmpty() && failed[1].isEmpty(), qPrintable(failed[0] + failed[1]));
        QCOMPARE(sent[0] + sent[1], 30);
        QSet<QString> ids;
        for (const QJsonObject& m : sink.messages())
            ids.insert(m.value(u"message_id").toString());
        QCOMPARE(sink.messages().size(), 30);
        QCOMPARE(ids.size(), 30);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM giden_mailler WHERE DURUM = 1 AND DENEME = 1"_qs).toInt(), 30);
        // Each row's Message-ID is the one that arrived: the 30 rows are the 30 messages.
        QSet<QString> stored;
        QSqlDatabase db = m_server->database().connection();
        QSqlQuery q = exec(db, u"SELECT MESAJID FROM giden_mailler"_qs);
        while (q.next())
            stored.insert(u'<' + q.value(0).toString() + u'>');
        QCOMPARE(stored, ids);
    }

    // velun-server serve delivers on its own: a mail kept before it started arrives within its first
    // rounds (every second here), sent once; the server is stopped while its deliverer waits.
    void serveDelivers()
    {
        start();
        Sink sink;
        QVERIFY(sink.ready());
        configure(sink.port());
        sendMail();
        QProcess server;
        server.start(QStringLiteral(VELUN_SERVER_BINARY),
                     {u"serve"_qs, u"--db"_qs, m_server->databasePath(), u"--port"_qs, u"0"_qs,
                      u"--mail-poll"_qs, u"1"_qs});
        const auto stop = qScopeGuard([&] {
            server.terminate();
            if (!server.waitForFinished(10000))
                server.kill();
        });
        QVERIFY(server.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(sink.messages().size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(mailState().left(4), u"1 1 "_qs, 30000);
        QCOMPARE(sink.messages().first().value(u"subject").toString(), kSubject);
        QTest::qWait(2500); // two more rounds: nothing is sent again
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(server.state(), QProcess::Running);
    }

    // The subject's encoded words: none longer than 75 characters, none splitting a letter.
    void encodedWords()
    {
        const QByteArray words = encodeHeaderWords(kSubject);
        for (const QByteArray& line : words.split('\n'))
            QVERIFY2(line.trimmed().size() <= 75, line.constData());
        QCOMPARE(encodeHeaderWords(u"Plain subject"_qs), QByteArray("Plain subject"));
        QCOMPARE(commaTextLines(kMessage),
                 (QStringList{u"Merhaba, sayın temsilcimiz"_qs, u"İyi çalışmalar; ĞÜŞİÖÇ ğüşıöç"_qs}));
        QCOMPARE(commaTextLines(u"a,\"b \"\"c\"\"\",,d"_qs),
                 (QStringList{u"a"_qs, u"b \"c\""_qs, QString(), u"d"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestMailServer)
#include "tst_mail_server.moc"
