// The notices against the real server: the demo's announcements, opening advertisements (pictures that
// decode to the client's sizes, search keys that lead somewhere), animated banner, news text and rates;
// the counter row of BalonGetir by user type on a store filled to 12, 3, 7, 9, 2.5; positions out of range,
// a store without notices, validity days and order; and the admin command line that keeps them, with its
// refusals (nothing changed) and the central bank's daily rate file.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"
#include "protocol/mobilstokunit.h"
#include "server/demo/demoassets.h"
#include "server/demo/demodata.h"
#include "server/store/sqlstore.h"
#include "tests/support/adminrun.h"
#include "tests/support/replytable.h"
#include "tests/support/testserver.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

using test::tableOf;

constexpr int kDealerCustomer = 1001; // the demo dealer's
constexpr int kType4Customer = 1004;  // the type 4 dealer's

QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate);
}

// Width, height and frame count of a picture as Qt's own readers see it; frames that fail to decode
// count as none.
struct Decoded
{
    QByteArray format;
    QSize size;
    int frames = 0;
    QList<QImage> images;
};

Decoded decode(const QByteArray& bytes)
{
    Decoded d;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    d.format = reader.format();
    d.size = reader.size();
    while (reader.canRead()) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        d.images.append(image);
        ++d.frames;
        if (!reader.supportsAnimation())
            break;
    }
    return d;
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray announcementJpeg()
{
    demo::NoticeArt art;
    art.headline = QStringLiteral("DENEME DUYURUSU");
    art.subtitle = QStringLiteral("Çalışma saatleri değişti");
    art.footer = QStringLiteral("VELUN B2B");
    art.top = 0x224466;
    art.bottom = 0x4488CC;
    art.accent = 0xEE3333;
    return demo::noticePicture(art, 605, 405);
}

} // namespace

class TestNoticesServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
    QTemporaryDir m_files;

    QSqlQuery sql(const QString& text, const QVariantList& binds = {})
    {
        QSqlDatabase d = m_server->database().connection();
        return exec(d, text, binds);
    }
    QVariant scalar(const QString& text, const QVariantList& binds = {})
    {
        return test::scalar(m_server->database().connection(), text, binds);
    }

    QString m_startedFor; // the test whose rows share the server; empty when none does

    // The server the rows of one test share, started by its first row; true when it was just started.
    bool startOnce(const QString& test)
    {
        if (m_server && m_startedFor == test)
            return false;
        start();
        m_startedFor = test;
        return true;
    }

    // A fresh server on a fresh copy of the demo store (or an empty store), and the proxy on it.
    void start(bool demoData = true)
    {
        m_startedFor.clear();
        test::TestServerOptions options;
        options.demoData = demoData;
        options.copyOfDemoStore = demoData;
        QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, options));
    }

    test::AdminRun admin(QStringList args)
    {
        args.insert(2, m_server->databasePath());
        args.insert(2, QStringLiteral("--db"));
        return test::runAdminCommand(args);
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_files.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return f.fileName();
    }

    QByteArray banner(qint64& size)
    {
        size = -1;
        ByteStream stream = m_proxy->BannerResimVer(size);
        stream.rewind();
        return ReadStreamResult(stream, size).value_or(QByteArray());
    }

    // The titles of the opening advertisements as the window pages through them.
    QStringList openingTitles()
    {
        QStringList titles;
        const int count = m_proxy->AcilisReklamAdet();
        for (int i = 0; i < count; ++i)
            titles.append(m_proxy->AcilisREklamVer(i).value_or(TAcilisEkran{}).Baslik());
        return titles;
    }

    QStringList announcementTitles()
    {
        QStringList titles;
        const std::optional<TAcilisEkranlar> list = m_proxy->AcilisEkranlarVer();
        if (list)
            for (const TAcilisEkran& e : list->items())
                titles.append(e.Baslik());
        return titles;
    }

    // The counter row for a login record, by column.
    QVariantList counters(const std::optional<TSonucBilgisi>& login)
    {
        const test::ReplyTable t = tableOf(m_proxy->BalonGetir(login));
        if (t.rows.size() != 1)
            return {QStringLiteral("%1 rows").arg(t.rows.size())};
        QVariantList out;
        for (const QString& c : t.columns)
            out.append(t.rows.first().value(c));
        return out;
    }

    // 12 basket lines, 3 new items, 9 campaign items of which 7 deliverable, 9 announcements shown and 2.5
    // open for the demo dealer; 2 basket lines and 4 open for the type 4 dealer's customer.
    void fillCounters()
    {
        m_server->database().transaction([&] {
            // 12 lines in the dealer's basket, 2 in the type 4 dealer's.
            sql(u"DELETE FROM sepet WHERE CARINO IN (?, ?)"_qs, {kDealerCustomer, kType4Customer});
            for (int i = 1; i <= 14; ++i)
                sql(u"INSERT INTO sepet(CARINO, STOKNO, MIKTAR, TARIH) VALUES(?, ?, 1, '2025-06-02 10:00:00')"_qs,
                    {i <= 12 ? kDealerCustomer : kType4Customer, i});
            // 3 new items.
            sql(u"UPDATE stoklar SET AKTIF = 1 WHERE STOKNO BETWEEN 1 AND 40"_qs);
            sql(u"UPDATE stoklar SET YENI = CASE WHEN STOKNO IN (20, 21, 22) THEN 1 ELSE 0 END"_qs);
            // 9 campaign items, 7 of them deliverable.
            sql(u"UPDATE stoklar SET KAMPANYALI = CASE WHEN STOKNO BETWEEN 30 AND 38 THEN 1 ELSE 0 END, "
                "KAMPFIYAT = 10"_qs);
            sql(u"UPDATE stoklar SET TEDARIKDURUMU = CASE WHEN STOKNO BETWEEN 30 AND 36 THEN 1 ELSE 0 END "
                "WHERE STOKNO BETWEEN 30 AND 38"_qs);
            sql(u"UPDATE stok_depo SET MIKTAR = 0, YOLDA = 0 WHERE STOKNO BETWEEN 37 AND 38"_qs);
            // 9 announcements shown, and some that are not.
            sql(u"UPDATE acilis_ekranlari SET AKTIF = 0"_qs);
            for (int i = 0; i < 12; ++i)
                sql(u"INSERT INTO acilis_ekranlari(TUR, SIRA, BASLIK, ARAMA, AKTIF, BASLANGIC, BITIS) "
                    "VALUES(?, ?, 'D', '', ?, ?, ?)"_qs,
                    {i == 9 ? 2 : 1, i, i == 10 ? 0 : 1, i == 11 ? QVariant(day(1)) : QVariant(day(-1)),
                     QVariant(day(i % 2 == 0 ? 0 : 5))});
            // 2.5 open for the dealer, 4 for the type 4 dealer: every other line closed.
            sql(u"UPDATE siparis_satirlari SET TESLIMEDILEN = MIKTAR - IPTALEDILEN, KALAN = 0"_qs);
            for (const auto& [customer, open] :
                 {std::pair{kDealerCustomer, 2.5}, std::pair{kType4Customer, 4.0}}) {
                const QVariant line =
                    scalar(u"SELECT MIN(l.SIRANO) FROM siparis_satirlari l JOIN siparisler o "
                           "ON o.IDNO = l.IDNO WHERE o.CARINO = ?"_qs,
                           {customer});
                QVERIFY2(!line.isNull(), "the customer has an order line");
                sql(u"UPDATE siparis_satirlari SET MIKTAR = 10, IPTALEDILEN = 0, TESLIMEDILEN = ?, KALAN = ? "
                    "WHERE SIRANO = ?"_qs,
                    {10 - open, open, line});
            }
        });
    }

private slots:
    void cleanupTestCase()
    {
        m_proxy.reset();
        m_connection.reset();
        m_server.reset();
    }

    // Four announcements and three opening advertisements, every picture a JPEG of the client's size that
    // decodes; the keys lead to the campaign, the new items and a stock search that finds items.
    void demoNotices()
    {
        start();
        const std::optional<TAcilisEkranlar> list = m_proxy->AcilisEkranlarVer();
        QVERIFY(list);
        QCOMPARE(list->Count(), 4);
        QStringList keys;
        for (const TAcilisEkran& e : list->items()) {
            const Decoded d = decode(DecodePictureText(e.Resim()));
            QCOMPARE(d.format, QByteArray("jpeg"));
            QCOMPARE(d.size, QSize(605, 405));
            QCOMPARE(d.frames, 1);
            QVERIFY(e.SiraNo() > 0);
            QVERIFY(!e.Baslik().isEmpty());
            keys.append(e.Arama());
        }
        QCOMPARE(keys.mid(0, 2), (QStringList{u"#KAMPANYA#"_qs, u"#YENİ#"_qs}));

        QCOMPARE(m_proxy->AcilisReklamAdet(), 3);
        QStringList openingKeys;
        for (int i = 0; i < 3; ++i) {
            const std::optional<TAcilisEkran> e = m_proxy->AcilisREklamVer(i);
            QVERIFY(e);
            const Decoded d = decode(DecodePictureText(e->Resim()));
            QCOMPARE(d.format, QByteArray("jpeg"));
            QCOMPARE(d.size, QSize(600, 400));
            openingKeys.append(e->Arama());
        }
        QCOMPARE(openingKeys.mid(0, 2), (QStringList{u"#KAMPANYA#"_qs, u"#YENİ#"_qs}));
        // The third is a stock search that finds demo items for the demo dealer.
        const test::ReplyTable found =
            tableOf(m_proxy->VelunStokAra(openingKeys[2], test::loginRecord(*m_server)));
        QVERIFY2(found.rows.size() >= 2, qPrintable(openingKeys[2]));

        const QString news = m_proxy->KayanYaziGetir();
        QVERIFY(news.contains(u"<b>"));
        QVERIFY(news.contains(u"<font color="));
        QVERIFY(news.contains(u"hoş geldiniz"));

        double usd = 0, eur = 0;
        QCOMPARE(m_proxy->KurlariAl(usd, eur), 1);
        QCOMPARE(usd, 32.4512);
        QCOMPARE(eur, 35.1278);
    }

    // The banner is a GIF of 409 × 67 whose frames all decode, loops, and changes from frame to frame.
    void demoBannerAnimates()
    {
        start();
        qint64 size = 0;
        const QByteArray gif = banner(size);
        QVERIFY(size > 0);
        QCOMPARE(gif.size(), size);
        QVERIFY(gif.startsWith("GIF89a"));
        QVERIFY(gif.contains("NETSCAPE2.0"));
        const Decoded d = decode(gif);
        QCOMPARE(d.format, QByteArray("gif"));
        QCOMPARE(d.size, QSize(409, 67));
        QVERIFY2(d.frames >= 3, qPrintable(QString::number(d.frames)));
        for (int i = 1; i < d.frames; ++i)
            QVERIFY2(d.images[i] != d.images[i - 1], qPrintable(QStringLiteral("frame %1 repeats").arg(i)));
        // The picture is what was drawn: white text on the dark blue ground, not noise.
        const QImage first = d.images.first().convertToFormat(QImage::Format_RGB32);
        const QColor ground = first.pixelColor(200, 2);
        QVERIFY2(ground.blue() > ground.red() + 40, qPrintable(ground.name()));
    }

    // Positions are counted from 0 among the advertisements shown; outside them an empty screen answers,
    // never a null record or an error.
    void positionOutOfRange_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("past the last") << 3;
        QTest::newRow("far past") << 100000;
        QTest::newRow("negative") << -1;
    }
    void positionOutOfRange()
    {
        QFETCH(int, position);
        startOnce(u"positionOutOfRange"_qs);
        const std::optional<TAcilisEkran> e = m_proxy->AcilisREklamVer(position);
        QVERIFY(e);
        QCOMPARE(e->SiraNo(), 0);
        QCOMPARE(e->Resim(), QString());
        QCOMPARE(e->Baslik(), QString());
        QCOMPARE(e->Arama(), QString());
    }

    // A store without notices: empty news, an empty list, no advertisement, a banner of length 0, rates 0
    // until both are set; then what the admin command line sets is what the methods answer.
    void storeWithoutNotices()
    {
        start(false);
        QCOMPARE(m_proxy->KayanYaziGetir(), QString());
        const std::optional<TAcilisEkranlar> list = m_proxy->AcilisEkranlarVer();
        QVERIFY(list);
        QCOMPARE(list->Count(), 0);
        QCOMPARE(m_proxy->AcilisReklamAdet(), 0);
        QCOMPARE(m_proxy->AcilisREklamVer(0).value_or(TAcilisEkran{}).SiraNo(), 0);
        qint64 size = -1;
        QVERIFY(banner(size).isEmpty());
        QCOMPARE(size, 0);

        double usd = -1, eur = -1;
        QCOMPARE(m_proxy->KurlariAl(usd, eur), 0);
        QCOMPARE(usd, 0.0);
        QCOMPARE(eur, 0.0);
        QCOMPARE(admin({u"rates"_qs, u"set"_qs, u"--usd"_qs, u"33,1234"_qs}).code, 0);
        QCOMPARE(m_proxy->KurlariAl(usd, eur), 0);
        QCOMPARE(usd, 33.1234);
        QCOMPARE(eur, 0.0);
        QCOMPARE(admin({u"rates"_qs, u"set"_qs, u"--eur"_qs, u"36.5"_qs}).code, 0);
        QCOMPARE(m_proxy->KurlariAl(usd, eur), 1);
        QCOMPARE(usd, 33.1234);
        QCOMPARE(eur, 36.5);

        const QString text = u"<b>Duyuru:</b> <font color=\"red\">Cumartesi</font> açığız  "_qs;
        QCOMPARE(admin({u"news"_qs, u"set"_qs, u"--text"_qs, text}).code, 0);
        QCOMPARE(m_proxy->KayanYaziGetir(), text); // as kept, blanks included
        QCOMPARE(admin({u"news"_qs, u"clear"_qs}).code, 0);
        QCOMPARE(m_proxy->KayanYaziGetir(), QString());

        const QByteArray gif = demo::bannerGif();
        QCOMPARE(admin({u"banner"_qs, u"set"_qs, writeFile(u"banner.gif"_qs, gif)}).code, 0);
        QCOMPARE(banner(size), gif);
        QCOMPARE(admin({u"banner"_qs, u"clear"_qs}).code, 0);
        QVERIFY(banner(size).isEmpty());
        QCOMPARE(size, 0);

        // A notice's picture comes back byte for byte, as picture text.
        const QByteArray png = pngOf(605, 405);
        const test::AdminRun added =
            admin({u"notice"_qs, u"add"_qs, u"--kind"_qs, u"duyuru"_qs, u"--title"_qs, u"Kampanya"_qs,
                   u"--search"_qs, u"#KAMPANYA#"_qs, u"--picture"_qs, writeFile(u"a.png"_qs, png)});
        QCOMPARE(added.code, 0);
        const std::optional<TAcilisEkranlar> one = m_proxy->AcilisEkranlarVer();
        QVERIFY(one && one->Count() == 1);
        QCOMPARE(DecodePictureText(one->items()[0].Resim()), png);
        QCOMPARE(one->items()[0].Arama(), u"#KAMPANYA#"_qs);
    }

    // Only active notices whose days include today are shown, in their order; withdrawing and
    // reordering take effect at the next call.
    void validityDaysAndOrder()
    {
        start(false);
        const QString picture = writeFile(u"ad.jpg"_qs, announcementJpeg());
        struct Ad
        {
            const char16_t* title;
            QStringList days;
        };
        const Ad ads[] = {
            {u"Bugünden", {u"--from"_qs, day(0)}},
            {u"Süresiz", {}},
            {u"Yarından", {u"--from"_qs, day(1)}},
            {u"Dün bitti", {u"--from"_qs, day(-10), u"--until"_qs, day(-1)}},
            {u"Bugün bitiyor", {u"--from"_qs, day(-10), u"--until"_qs, day(0)}},
            {u"Bir gün", {u"--from"_qs, day(0), u"--until"_qs, day(0)}},
        };
        for (const Ad& a : ads) {
            const test::AdminRun r =
                admin(QStringList{u"notice"_qs, u"add"_qs, u"--kind"_qs, u"acilis"_qs, u"--title"_qs,
                                  QString::fromUtf16(a.title), u"--picture"_qs, picture} +
                      a.days);
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        QCOMPARE(openingTitles(),
                 (QStringList{u"Bugünden"_qs, u"Süresiz"_qs, u"Bugün bitiyor"_qs, u"Bir gün"_qs}));
        // Announcements are a kind of their own.
        QCOMPARE(announcementTitles(), QStringList());

        const auto number = [&](const QString& title) {
            return scalar(u"SELECT SIRANO FROM acilis_ekranlari WHERE BASLIK = ?"_qs, {title}).toString();
        };
        QCOMPARE(admin({u"notice"_qs, u"order"_qs, u"--id"_qs, number(u"Bir gün"_qs), u"--order"_qs, u"0"_qs})
                     .code,
                 2);
        QCOMPARE(admin({u"notice"_qs, u"order"_qs, u"--id"_qs, number(u"Bir gün"_qs), u"--order"_qs, u"1"_qs})
                     .code,
                 0);
        QCOMPARE(admin({u"notice"_qs, u"withdraw"_qs, u"--id"_qs, number(u"Süresiz"_qs)}).code, 0);
        // Order 1 ties with the first one added: the lower number goes first.
        QCOMPARE(openingTitles(), (QStringList{u"Bugünden"_qs, u"Bir gün"_qs, u"Bugün bitiyor"_qs}));
        QCOMPARE(m_proxy->AcilisREklamVer(1).value_or(TAcilisEkran{}).Baslik(), u"Bir gün"_qs);
        QCOMPARE(m_proxy->AcilisREklamVer(3).value_or(TAcilisEkran{}).SiraNo(), 0);

        const test::AdminRun list = admin({u"notice"_qs, u"list"_qs});
        QCOMPARE(list.code, 0);
        for (const char16_t* state : {u"yayında", u"başlamadı", u"süresi doldu", u"geri çekildi"})
            QVERIFY2(list.out.contains(QString::fromUtf16(state)), qPrintable(list.out));
    }

    // The counter row by position on a store filled to 12 basket lines, 3 new items, 7 deliverable campaign
    // items (9 in all), 9 announcements shown and 2.5 open, for every kind of login record.
    void counterRow_data()
    {
        QTest::addColumn<QString>("machine");     // empty: no record at all
        QTest::addColumn<int>("claimedCustomer"); // CARINO of the record
        QTest::addColumn<int>("claimedType");     // MusteriTipi of the record
        QTest::addColumn<QVariantList>("row");
        const QString dealer = u"TEST-MACHINE-0001"_qs;
        const auto row = [](int basket, int newItems, int campaign, int announcements, double open) {
            return QVariantList{basket, newItems, campaign, announcements, open};
        };
        QTest::newRow("dealer") << dealer << kDealerCustomer << 3 << row(12, 3, 7, 9, 2.5);
        // The machine's registration decides, not what the record claims.
        QTest::newRow("dealer claiming another customer and type")
            << dealer << 1002 << 1 << row(12, 3, 7, 9, 2.5);
        QTest::newRow("type 4 dealer") << kDemoType4Machine << kType4Customer << 4 << row(2, 3, 0, 9, 4.0);
        QTest::newRow("type 4 dealer claiming type 3")
            << kDemoType4Machine << kType4Customer << 3 << row(2, 3, 0, 9, 4.0);
        QTest::newRow("representative, its customer chosen")
            << kDemoRepMachine << kDealerCustomer << 1 << row(12, 3, 9, 9, 2.5);
        QTest::newRow("representative, another's customer")
            << kDemoRepMachine << kType4Customer << 1 << row(0, 3, 9, 9, 0.0);
        QTest::newRow("representative, none chosen") << kDemoRepMachine << 0 << 1 << row(0, 3, 9, 9, 0.0);
        QTest::newRow("manager") << kDemoManagerMachine << kType4Customer << 2 << row(2, 3, 9, 9, 4.0);
        QTest::newRow("inactive user") << kDemoInactiveMachine << 1002 << 3 << row(0, 0, 0, 0, 0.0);
        QTest::newRow("unregistered machine")
            << u"KAYITSIZ-PC"_qs << kDealerCustomer << 3 << row(0, 0, 0, 0, 0.0);
        QTest::newRow("empty machine") << QString(u""_qs) << kDealerCustomer << 2 << row(0, 0, 0, 0, 0.0);
        QTest::newRow("no record") << QString() << 0 << 0 << row(0, 0, 0, 0, 0.0);
    }
    void counterRow()
    {
        QFETCH(QString, machine);
        QFETCH(int, claimedCustomer);
        QFETCH(int, claimedType);
        QFETCH(QVariantList, row);
        if (startOnce(u"counterRow"_qs))
            fillCounters();
        QCOMPARE(scalar(u"SELECT SATICINO FROM cariler WHERE CARINO = ?"_qs, {kDealerCustomer}).toInt(), 1);
        QVERIFY(scalar(u"SELECT SATICINO FROM cariler WHERE CARINO = ?"_qs, {kType4Customer}).toInt() != 1);

        std::optional<TSonucBilgisi> login;
        if (!machine.isNull()) {
            login.emplace();
            login->setBILGISAYARID(machine);
            login->setCARINO(claimedCustomer);
            login->setMusteriTipi(claimedType);
        }
        const test::ReplyTable t = tableOf(m_proxy->BalonGetir(login));
        QCOMPARE(t.columns,
                 (QStringList{u"SEPET"_qs, u"YENI"_qs, u"KAMPANYALI"_qs, u"DUYURU"_qs, u"BAKIYE"_qs}));
        QCOMPARE(t.definitions[4].type, FieldType::Double);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(t.definitions[i].type, FieldType::Int32);
        QCOMPARE(counters(login), row);
    }

    // Wrong options exit with 2, refusals with 1; either way the store's notices, banner and rates are as
    // they were.
    void adminRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("file"); // written as the file the args name "FILE"
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QByteArray jpeg = announcementJpeg();
        const QStringList add = {u"notice"_qs, u"add"_qs,     u"--kind"_qs,
                                 u"duyuru"_qs, u"--title"_qs, u"Başlık"_qs};
        const QStringList withFile = add + QStringList{u"--picture"_qs, u"FILE"_qs};
        QTest::newRow("not a picture")
            << withFile << QByteArray("Bu bir metin dosyasıdır\n") << 1 << u"JPEG ya da PNG resmi değil"_qs;
        QTest::newRow("a GIF for a notice")
            << withFile << demo::bannerGif() << 1 << u"JPEG ya da PNG resmi değil"_qs;
        QTest::newRow("a JPEG cut short")
            << withFile << jpeg.left(jpeg.size() / 2) << 1 << u"JPEG dosyası eksik"_qs;
        QTest::newRow("a JPEG of its header only")
            << withFile << jpeg.left(20) << 1 << u"JPEG dosyası bozuk"_qs;
        QTest::newRow("a PNG cut short")
            << withFile << pngOf(605, 405).left(60) << 1 << u"PNG dosyası eksik"_qs;
        QByteArray big = jpeg;
        big.append(2 * 1024 * 1024 - jpeg.size() + 1, '\0');
        QTest::newRow("too big") << withFile << big << 1 << u"Dosya çok büyük"_qs;
        QTest::newRow("no such file") << (add + QStringList{u"--picture"_qs, u"/yok/boyle.jpg"_qs})
                                      << QByteArray() << 1 << u"Dosya okunamadı"_qs;
        QTest::newRow("no picture") << add << QByteArray() << 2 << u"--picture DOSYA gerekli"_qs;
        QTest::newRow("no title") << QStringList{u"notice"_qs, u"add"_qs,       u"--kind"_qs,
                                                 u"acilis"_qs, u"--picture"_qs, u"FILE"_qs}
                                  << jpeg << 2 << u"--title BAŞLIK gerekli"_qs;
        QTest::newRow("unknown kind") << QStringList{u"notice"_qs,  u"add"_qs, u"--kind"_qs,    u"reklam"_qs,
                                                     u"--title"_qs, u"X"_qs,   u"--picture"_qs, u"FILE"_qs}
                                      << jpeg << 2 << u"--kind duyuru ya da acilis"_qs;
        QTest::newRow("not a day") << (withFile + QStringList{u"--from"_qs, u"2025-13-01"_qs}) << jpeg << 2
                                   << u"--from YYYY-AA-GG"_qs;
        QTest::newRow("a Turkish day") << (withFile + QStringList{u"--until"_qs, u"01.06.2025"_qs}) << jpeg
                                       << 2 << u"--until YYYY-AA-GG"_qs;
        QTest::newRow("end before start")
            << (withFile + QStringList{u"--from"_qs, u"2025-06-10"_qs, u"--until"_qs, u"2025-06-09"_qs})
            << jpeg << 2 << u"önce olamaz"_qs;
        QTest::newRow("search key with a blank")
            << (withFile + QStringList{u"--search"_qs, u" #YENİ#"_qs}) << jpeg << 2 << u"--search başında"_qs;
        QTest::newRow("withdraw an unknown notice")
            << QStringList{u"notice"_qs, u"withdraw"_qs, u"--id"_qs, u"999999"_qs} << QByteArray() << 1
            << u"bulunamadı: 999999"_qs;
        QTest::newRow("order an unknown notice")
            << QStringList{u"notice"_qs, u"order"_qs, u"--id"_qs, u"999999"_qs, u"--order"_qs, u"2"_qs}
            << QByteArray() << 1 << u"bulunamadı: 999999"_qs;
        QTest::newRow("a JPEG for the banner")
            << QStringList{u"banner"_qs, u"set"_qs, u"FILE"_qs} << jpeg << 1 << u"GIF resmi değil"_qs;
        QTest::newRow("a GIF cut short")
            << QStringList{u"banner"_qs, u"set"_qs, u"FILE"_qs} << demo::bannerGif().left(3000) << 1
            << u"GIF dosyası bozuk ya da eksik"_qs;
        QTest::newRow("no news text") << QStringList{u"news"_qs, u"set"_qs, u"--text"_qs, u"   "_qs}
                                      << QByteArray() << 2 << u"--text METİN gerekli"_qs;
        QTest::newRow("a rate that is no number")
            << QStringList{u"rates"_qs, u"set"_qs, u"--usd"_qs, u"otuz"_qs} << QByteArray() << 2
            << u"--usd en çok 4 ondalıklı"_qs;
        QTest::newRow("a rate of 0") << QStringList{u"rates"_qs, u"set"_qs, u"--eur"_qs, u"0"_qs}
                                     << QByteArray() << 2 << u"--eur en çok 4 ondalıklı"_qs;
        QTest::newRow("no rate") << QStringList{u"rates"_qs, u"set"_qs} << QByteArray() << 2
                                 << u"--usd KUR ya da --eur KUR gerekli"_qs;
    }
    void adminRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(QString, message);
        startOnce(u"adminRefusals"_qs); // nothing a row does changes the store
        const QString state =
            u"SELECT (SELECT COUNT(*) FROM acilis_ekranlari WHERE AKTIF = 1) || ' ' || "
            "(SELECT COUNT(*) FROM bannerlar) || ' ' || (SELECT MIN(DEGER) FROM kurlar) || ' ' || "
            "(SELECT MAX(SIRA) FROM acilis_ekranlari)"_qs;
        const QString before = scalar(state).toString();
        if (args.contains(u"FILE"_qs))
            args[args.indexOf(u"FILE"_qs)] = writeFile(u"input.bin"_qs, file);
        const test::AdminRun r = admin(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(scalar(state).toString(), before);
    }

    // A withdrawn notice cannot be withdrawn or moved again.
    void withdrawnNoticeIsRefused()
    {
        start();
        const QString number =
            scalar(u"SELECT MIN(SIRANO) FROM acilis_ekranlari WHERE TUR = 2"_qs).toString();
        QCOMPARE(admin({u"notice"_qs, u"withdraw"_qs, u"--id"_qs, number}).code, 0);
        QCOMPARE(m_proxy->AcilisReklamAdet(), 2);
        for (const QStringList& args :
             {QStringList{u"notice"_qs, u"withdraw"_qs, u"--id"_qs, number},
              QStringList{u"notice"_qs, u"order"_qs, u"--id"_qs, number, u"--order"_qs, u"1"_qs}}) {
            const test::AdminRun r = admin(args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(u"geri çekilmiş"), qPrintable(r.err));
        }
        QCOMPARE(m_proxy->AcilisReklamAdet(), 2);
    }

    // The central bank's daily file: the selling rates of USD and EUR per unit, dated with the bulletin,
    // read the same under any locale; a file that is not one, or lacks a rate, changes nothing.
    void centralBankImport()
    {
        start();
        const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="isokur.xsl"?>
<Tarih_Date Tarih="12.12.2026" Date="12/12/2026" Bulten_No="2026/238">
  <Currency CrossOrder="0" Kod="USD" CurrencyCode="USD">
    <Unit>1</Unit><Isim>ABD DOLARI</Isim><CurrencyName>US DOLLAR</CurrencyName>
    <ForexBuying>34.4912</ForexBuying><ForexSelling>34.5533</ForexSelling>
    <BanknoteBuying>34.4670</BanknoteBuying><BanknoteSelling>34.6051</BanknoteSelling>
    <CrossRateUSD/><CrossRateOther/>
  </Currency>
  <Currency CrossOrder="9" Kod="JPY" CurrencyCode="JPY">
    <Unit>100</Unit><Isim>JAPON YENİ</Isim><CurrencyName>JAPENESE YEN</CurrencyName>
    <ForexBuying>22.4511</ForexBuying><ForexSelling>22.6001</ForexSelling>
  </Currency>
  <Currency CrossOrder="1" Kod="EUR" CurrencyCode="EUR">
    <Unit>1</Unit><Isim>EURO</Isim><CurrencyName>EURO</CurrencyName>
    <ForexBuying>36.2541</ForexBuying><ForexSelling>36.3194</ForexSelling>
  </Currency>
</Tarih_Date>
)";
        const test::AdminRun r = admin({u"rates"_qs, u"import"_qs, writeFile(u"today.xml"_qs, xml)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        double usd = 0, eur = 0;
        QCOMPARE(m_proxy->KurlariAl(usd, eur), 1);
        QCOMPARE(usd, 34.5533);
        QCOMPARE(eur, 36.3194);
        QCOMPARE(scalar(u"SELECT TARIH FROM kurlar WHERE KUR = 'EUR'"_qs).toString(), u"2026-12-12"_qs);

        const QByteArray usdOnly = R"(<Tarih_Date Tarih="13.12.2026"><Currency Kod="USD"><Unit>1</Unit>
<ForexSelling>35.0000</ForexSelling></Currency></Tarih_Date>)";
        const struct
        {
            const char* name;
            QByteArray file;
            const char16_t* message;
        } refused[] = {
            {"not XML", QByteArray("<Tarih_Date><Currency Kod=\"USD\">"), u"XML dosyası okunamadı"},
            {"another root", QByteArray("<rates><USD>35</USD></rates>"), u"kök öğe \"rates\""},
            {"no EUR", usdOnly, u"Dosyada EUR kuru yok"},
            {"a comma", QByteArray(xml).replace("36.3194", "36,3194"), u"EUR döviz satış kuru"},
            {"empty selling rate",
             QByteArray(xml).replace("<ForexSelling>34.5533</ForexSelling>", "<ForexSelling/>"),
             u"USD döviz satış kuru"},
            {"a text file", QByteArray("USD 35.0\nEUR 37.0\n"), u"XML"},
        };
        for (const auto& c : refused) {
            const test::AdminRun bad = admin({u"rates"_qs, u"import"_qs, writeFile(u"bad.xml"_qs, c.file)});
            QVERIFY2(bad.code == 1, c.name);
            QVERIFY2(bad.err.contains(QString::fromUtf16(c.message)),
                     qPrintable(QString::fromUtf8(c.name) + u": "_qs + bad.err));
            QCOMPARE(m_proxy->KurlariAl(usd, eur), 1);
            QCOMPARE(usd, 34.5533);
            QCOMPARE(eur, 36.3194);
        }
    }
};

QTEST_GUILESS_MAIN(TestNoticesServer)
#include "tst_notices_server.moc"
