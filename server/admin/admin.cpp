#include "server/admin/admin.h"

#include "server/admin/catalogueimport.h"
#include "server/admin/installersign.h"
#include "server/admin/movementimport.h"
#include "server/admin/noticefiles.h"
#include "server/demo/demodata.h"
#include "server/dispatch/access.h"
#include "server/mail/maildelivery.h"
#include "server/methods/documentfiles.h"
#include "server/methods/pricing.h"
#include "server/store/copystore.h"
#include "server/store/openstore.h"
#include "server/store/sqlstore.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace velun::appserver {
namespace {

// The command line was wrong; the message and the usage text go to stderr, exit code 2.
struct UsageError
{
    QString message;
};

struct Options
{
    QStringList positional;
    QHash<QString, QString> values;

    bool has(const QString& name) const { return values.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const { return values.value(name, fallback); }
};

Options parseOptions(const QStringList& args, qsizetype from, const QStringList& allowed)
{
    Options o;
    for (qsizetype i = from; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(u"--")) {
            o.positional.append(a);
            continue;
        }
        QString name = a;
        QString value;
        bool hasValue = false;
        if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            hasValue = true;
        }
        if (!allowed.contains(name))
            throw UsageError{QStringLiteral("Bilinmeyen seçenek: %1").arg(name)};
        if (!hasValue) {
            if (i + 1 >= args.size() || args[i + 1].startsWith(u"--"))
                throw UsageError{QStringLiteral("%1 bir değer bekliyor").arg(name)};
            value = args[++i];
        }
        if (o.values.contains(name))
            throw UsageError{QStringLiteral("%1 iki kez verilmiş").arg(name)};
        o.values.insert(name, value);
    }
    return o;
}

void noPositional(const Options& o)
{
    if (!o.positional.isEmpty())
        throw UsageError{QStringLiteral("Beklenmeyen değer: %1").arg(o.positional.first())};
}

int intOption(const Options& o, const QString& name, int fallback, int min, int max)
{
    if (!o.has(name))
        return fallback;
    bool ok = false;
    const int v = o.value(name).toInt(&ok);
    if (!ok || v < min || v > max)
        throw UsageError{QStringLiteral("%1 %2 ile %3 arasında bir tam sayı olmalı").arg(name).arg(min).arg(max)};
    return v;
}

QString required(const Options& o, const QString& name, const QString& what)
{
    const QString v = o.value(name);
    if (v.trimmed().isEmpty())
        throw UsageError{QStringLiteral("%1 %2 gerekli").arg(name, what)};
    return v;
}

// Opens the store named by --db. Only init and demo may create a new file: elsewhere a typo
// in the path must not silently make an empty store.
std::unique_ptr<store::Store> openStore(const Options& o, bool mayCreate)
{
    const QString location = required(o, QStringLiteral("--db"), QStringLiteral("DOSYA"));
    if (!mayCreate && !store::isPostgresLocation(location) && !QFileInfo::exists(location))
        throw DatabaseError(
            QStringLiteral("Veritabanı dosyası yok: %1 (önce 'init --db %1' çalıştırınız)").arg(location));
    std::unique_ptr<store::Store> db = store::openStore(location);
    db->migrate();
    return db;
}

bool hasLowerCase(const QString& s)
{
    for (QChar c : s)
        if (c.isLower())
            return true;
    return false;
}

class Admin
{
public:
    Admin(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

    int run(const QStringList& args)
    {
        const QString command = args.value(0);
        const QString sub = args.value(1);
        if (command.isEmpty())
            throw UsageError{QStringLiteral("Alt komut verilmedi")};
        if (command == u"help" || command == u"--help" || command == u"-h") {
            m_out << adminUsage();
            return 0;
        }
        if (command == u"init")
            return init(parseOptions(args, 1, {QStringLiteral("--db")}));
        if (command == u"demo")
            return demo(parseOptions(args, 1, {QStringLiteral("--db"), QStringLiteral("--items"), QStringLiteral("--machine")}));
        if (command == u"user") {
            const QStringList fields = {QStringLiteral("--db"),     QStringLiteral("--name"),     QStringLiteral("--password"),
                                        QStringLiteral("--type"),   QStringLiteral("--active"),   QStringLiteral("--customer"),
                                        QStringLiteral("--rep"),    QStringLiteral("--mail")};
            if (sub == u"add")
                return userAdd(parseOptions(args, 2, fields));
            if (sub == u"set")
                return userSet(parseOptions(args, 2, fields));
            if (sub == u"list")
                return userList(parseOptions(args, 2, {QStringLiteral("--db")}));
            throw UsageError{QStringLiteral("user add | set | list bekleniyor")};
        }
        if (command == u"machine") {
            if (sub == u"register")
                return machineRegister(parseOptions(args, 2, {QStringLiteral("--db"), QStringLiteral("--id"), QStringLiteral("--user")}));
            if (sub == u"unregister")
                return machineUnregister(parseOptions(args, 2, {QStringLiteral("--db"), QStringLiteral("--id")}));
            if (sub == u"list")
                return machineList(parseOptions(args, 2, {QStringLiteral("--db")}));
            throw UsageError{QStringLiteral("machine register | unregister | list bekleniyor")};
        }
        if (command == u"version") {
            if (sub == u"set")
                return versionSet(parseOptions(args, 2,
                                               {QStringLiteral("--db"), QStringLiteral("--installer"),
                                                QStringLiteral("--key"), QStringLiteral("--to")}));
            if (sub == u"show")
                return versionShow(parseOptions(args, 2, {QStringLiteral("--db")}));
            throw UsageError{QStringLiteral("version set | show bekleniyor")};
        }
        if (command == u"keygen")
            return keygen(parseOptions(args, 1, {QStringLiteral("--public"), QStringLiteral("--secret")}));
        if (command == u"import-catalogue")
            return importCsv(parseOptions(args, 1, {QStringLiteral("--db")}));
        if (command == u"import-movements")
            return importMovementsCsv(parseOptions(args, 1, {QStringLiteral("--db")}));
        if (command == u"copy")
            return copy(parseOptions(args, 1, {QStringLiteral("--from"), QStringLiteral("--to")}));
        if (command == u"order") {
            const QString db = QStringLiteral("--db");
            const QString order = QStringLiteral("--order");
            const QString by = QStringLiteral("--by");
            if (sub == u"list")
                return orderList(parseOptions(args, 2, {db, QStringLiteral("--customer")}));
            if (sub == u"show")
                return orderShow(parseOptions(args, 2, {db, order}));
            if (sub == u"state")
                return orderState(parseOptions(args, 2, {db, order, QStringLiteral("--state"), by}));
            if (sub == u"deliver")
                return orderDeliver(parseOptions(
                    args, 2, {db, order, QStringLiteral("--line"), QStringLiteral("--quantity"), by}));
            throw UsageError{QStringLiteral("order list | show | state | deliver bekleniyor")};
        }
        if (command == u"account") {
            const QStringList fields = {QStringLiteral("--db"),       QStringLiteral("--customer"),
                                        QStringLiteral("--amount"),   QStringLiteral("--kind"),
                                        QStringLiteral("--document"), QStringLiteral("--due"),
                                        QStringLiteral("--date"),     QStringLiteral("--note"),
                                        QStringLiteral("--currency"), QStringLiteral("--rate")};
            if (sub == u"invoice")
                return accountInvoice(parseOptions(args, 2,
                                                   {QStringLiteral("--db"), QStringLiteral("--order"),
                                                    QStringLiteral("--date"), QStringLiteral("--document")}));
            if (sub == u"collect")
                return accountCollection(parseOptions(args, 2, fields), false);
            if (sub == u"pay")
                return accountCollection(parseOptions(args, 2, fields), true);
            throw UsageError{QStringLiteral("account invoice | collect | pay bekleniyor")};
        }
        if (command == u"notice") {
            const QString db = QStringLiteral("--db");
            const QString id = QStringLiteral("--id");
            const QString order = QStringLiteral("--order");
            if (sub == u"add")
                return noticeAdd(parseOptions(args, 2,
                                              {db, QStringLiteral("--kind"), QStringLiteral("--title"),
                                               QStringLiteral("--search"), QStringLiteral("--picture"),
                                               QStringLiteral("--from"), QStringLiteral("--until"), order}));
            if (sub == u"list")
                return noticeList(parseOptions(args, 2, {db}));
            if (sub == u"order")
                return noticeOrder(parseOptions(args, 2, {db, id, order}));
            if (sub == u"withdraw")
                return noticeWithdraw(parseOptions(args, 2, {db, id}));
            throw UsageError{QStringLiteral("notice add | list | order | withdraw bekleniyor")};
        }
        if (command == u"news") {
            if (sub == u"set")
                return newsSet(parseOptions(args, 2, {QStringLiteral("--db"), QStringLiteral("--text")}));
            if (sub == u"clear" || sub == u"show")
                return newsShowOrClear(parseOptions(args, 2, {QStringLiteral("--db")}), sub == u"clear");
            throw UsageError{QStringLiteral("news set | show | clear bekleniyor")};
        }
        if (command == u"banner") {
            if (sub == u"set")
                return bannerSet(parseOptions(args, 2, {QStringLiteral("--db")}));
            if (sub == u"clear")
                return bannerClear(parseOptions(args, 2, {QStringLiteral("--db")}));
            throw UsageError{QStringLiteral("banner set | clear bekleniyor")};
        }
        if (command == u"rates") {
            if (sub == u"set")
                return ratesSet(parseOptions(args, 2,
                                             {QStringLiteral("--db"), QStringLiteral("--usd"),
                                              QStringLiteral("--eur"), QStringLiteral("--date")}));
            if (sub == u"import")
                return ratesImport(parseOptions(args, 2, {QStringLiteral("--db")}));
            if (sub == u"show")
                return ratesShow(parseOptions(args, 2, {QStringLiteral("--db")}));
            throw UsageError{QStringLiteral("rates set | import | show bekleniyor")};
        }
        if (command == u"document") {
            const QString db = QStringLiteral("--db");
            if (sub == u"add")
                return documentAdd(parseOptions(args, 2,
                                                {db, QStringLiteral("--file"), QStringLiteral("--title"),
                                                 QStringLiteral("--name"), QStringLiteral("--order"),
                                                 QStringLiteral("--folder")}));
            if (sub == u"list")
                return documentList(parseOptions(args, 2, {db}));
            if (sub == u"withdraw")
                return documentWithdraw(parseOptions(args, 2, {db, QStringLiteral("--id")}));
            throw UsageError{QStringLiteral("document add | list | withdraw bekleniyor")};
        }
        if (command == u"mails") {
            if (sub == u"list")
                return mailsList(parseOptions(args, 2, {QStringLiteral("--db")}));
            throw UsageError{QStringLiteral("mails list bekleniyor")};
        }
        if (command == u"mail") {
            if (sub == u"config")
                return mailConfig(parseOptions(
                    args, 2,
                    {QStringLiteral("--db"), QStringLiteral("--host"), QStringLiteral("--port"),
                     QStringLiteral("--starttls"), QStringLiteral("--user"), QStringLiteral("--password"),
                     QStringLiteral("--from"), QStringLiteral("--requests-to"),
                     QStringLiteral("--max-attempts"), QStringLiteral("--retry-cap")}));
            throw UsageError{QStringLiteral("mail config bekleniyor")};
        }
        throw UsageError{QStringLiteral("Bilinmeyen alt komut: %1").arg(command)};
    }

private:
    int init(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, true);
        m_out << QStringLiteral("Veritabanı hazır: %1 (şema sürümü %2)\n")
                     .arg(db->location())
                     .arg(db->schemaVersion());
        return 0;
    }

    int copy(const Options& o)
    {
        noPositional(o);
        const QString fromLocation = required(o, QStringLiteral("--from"), QStringLiteral("DOSYA"));
        const QString toLocation = required(o, QStringLiteral("--to"), QStringLiteral("postgresql://..."));
        if (!store::isPostgresLocation(fromLocation) && !QFileInfo::exists(fromLocation))
            throw DatabaseError(QStringLiteral("Veritabanı dosyası yok: %1").arg(fromLocation));
        const std::unique_ptr<store::Store> from = store::openStore(fromLocation);
        from->migrate();
        const std::unique_ptr<store::Store> to = store::openStore(toLocation);
        to->migrate();
        auto* fromSql = dynamic_cast<store::SqlStore*>(from.get());
        auto* toSql = dynamic_cast<store::SqlStore*>(to.get());
        if (!fromSql || !toSql)
            throw DatabaseError(QStringLiteral("Bu veritabanları arasında kopyalanamıyor"));
        QElapsedTimer timer;
        timer.start();
        const QLocale locale;
        qint64 rows = 0;
        store::copyStore(*fromSql, *toSql, [&](const store::CopiedTable& t) {
            m_out << QStringLiteral("  %1 %2 satır\n")
                         .arg(t.table.leftJustified(20), locale.toString(t.targetRows));
            m_out.flush();
            rows += t.targetRows;
        });
        m_out << QStringLiteral(
                     "%1 içinden %2 içine %3 satır kopyalandı, arama dizini kuruldu, satır sayıları "
                     "karşılaştırıldı (%4 sn)\n")
                     .arg(from->location(), to->location(), locale.toString(rows),
                          locale.toString(static_cast<double>(timer.elapsed()) / 1000.0, 'f', 1));
        return 0;
    }

    int demo(const Options& o)
    {
        noPositional(o);
        DemoOptions options;
        options.items = intOption(o, QStringLiteral("--items"), options.items, 1, 1000000);
        options.machineId = o.value(QStringLiteral("--machine"));
        const auto db = openStore(o, true);
        QElapsedTimer timer;
        timer.start();
        loadDemoData(*db, options);
        // For the person at the shell: numbers in that person's locale.
        const QLocale locale;
        m_out << QStringLiteral("Demo verisi yüklendi: %1 stok kalemi, %2 sn\n")
                     .arg(locale.toString(options.items), locale.toString(static_cast<double>(timer.elapsed()) / 1000.0, 'f', 2));
        if (!options.machineId.isEmpty())
            m_out << QStringLiteral("Makine %1, %2 kullanıcısına kaydedildi\n").arg(options.machineId, kDemoDealerUser);
        return 0;
    }

    // Checks the values common to add and set; returns the fields to write. Needs no store, so that
    // a wrong value is a usage error whatever the store holds.
    store::UserChanges userFields(const Options& o)
    {
        store::UserChanges fields;
        if (o.has(QStringLiteral("--password"))) {
            const QString password = o.value(QStringLiteral("--password"));
            if (password.isEmpty())
                throw UsageError{QStringLiteral("--password boş olamaz")};
            fields.password = password;
        }
        if (o.has(QStringLiteral("--type")))
            fields.type = intOption(o, QStringLiteral("--type"), 3, 1, 4);
        if (o.has(QStringLiteral("--active")))
            fields.active = intOption(o, QStringLiteral("--active"), 1, 0, 1);
        if (o.has(QStringLiteral("--customer")))
            fields.customerNo = intOption(o, QStringLiteral("--customer"), 0, 0, 2147483647);
        if (o.has(QStringLiteral("--rep")))
            fields.repNo = intOption(o, QStringLiteral("--rep"), 0, 0, 2147483647);
        if (o.has(QStringLiteral("--mail")))
            fields.mail = nonNull(o.value(QStringLiteral("--mail")));
        return fields;
    }

    static bool isEmpty(const store::UserChanges& f)
    {
        return !f.password && !f.type && !f.active && !f.customerNo && !f.repNo && !f.mail;
    }

    // The customer and representative named must exist; the password is warned about once it is valid.
    void checkUserFields(const store::UserChanges& fields, store::Store& db)
    {
        if (fields.customerNo && *fields.customerNo > 0 && !db.customerExists(*fields.customerNo))
            throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(*fields.customerNo));
        if (fields.repNo && *fields.repNo > 0 && !db.repExists(*fields.repNo))
            throw DatabaseError(QStringLiteral("Satış temsilcisi bulunamadı: %1").arg(*fields.repNo));
        if (fields.password && hasLowerCase(*fields.password))
            warn(QStringLiteral(
                "Şifrede küçük harf var; giriş ekranı yazılanı büyük harfe çevirdiği için bu şifre "
                "hiçbir zaman eşleşmez"));
    }

    QString userName(const Options& o)
    {
        const QString name = required(o, QStringLiteral("--name"), QStringLiteral("AD"));
        if (name != name.trimmed())
            throw UsageError{QStringLiteral("--name başında ya da sonunda boşluk olamaz")};
        if (hasLowerCase(name))
            warn(QStringLiteral("Kullanıcı adında küçük harf var; giriş ekranı yazılanı büyük harfe çevirdiği için bu ad "
                                "hiçbir zaman eşleşmez"));
        return name;
    }

    int userAdd(const Options& o)
    {
        noPositional(o);
        const QString name = userName(o);
        required(o, QStringLiteral("--password"), QStringLiteral("ŞİFRE"));
        const store::UserChanges fields = userFields(o);
        const auto db = openStore(o, false);
        checkUserFields(fields, *db);
        if (db->userByName(name))
            throw DatabaseError(QStringLiteral("Kullanıcı zaten var: %1 (değiştirmek için 'user set')").arg(name));
        int id = 0;
        db->transaction([&] { id = db->addUser(name, fields); });
        warnDealerWithoutCustomer(*db, name);
        m_out << QStringLiteral("Kullanıcı eklendi: %1 (sıra no %2)\n").arg(name).arg(id);
        return 0;
    }

    int userSet(const Options& o)
    {
        noPositional(o);
        const QString name = userName(o);
        const store::UserChanges fields = userFields(o);
        if (isEmpty(fields))
            throw UsageError{QStringLiteral("Değiştirilecek bir alan verilmedi (--password, --type, --active, --customer, "
                                            "--rep, --mail)")};
        const auto db = openStore(o, false);
        checkUserFields(fields, *db);
        bool changed = false;
        db->transaction([&] { changed = db->changeUser(name, fields); });
        if (!changed)
            throw DatabaseError(QStringLiteral("Kullanıcı bulunamadı: %1").arg(name));
        warnDealerWithoutCustomer(*db, name);
        m_out << QStringLiteral("Kullanıcı güncellendi: %1\n").arg(name);
        return 0;
    }

    int userList(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        m_out << QStringLiteral("SIRANO  ADI                 TİP AKTİF CARİNO SATICINO MAKİNE CARİ ADI / MAİL\n");
        for (const store::UserEntry& u : db->users())
            m_out << QStringLiteral("%1  %2 %3 %4 %5 %6 %7 %8 %9\n")
                         .arg(u.userId, 6)
                         .arg(u.name, -19)
                         .arg(u.type, 3)
                         .arg(u.active, 5)
                         .arg(u.customerNo, 6)
                         .arg(u.repNo, 8)
                         .arg(u.machines, 6)
                         .arg(u.customerName, u.mail);
        return 0;
    }

    int machineRegister(const Options& o)
    {
        noPositional(o);
        const QString id = required(o, QStringLiteral("--id"), QStringLiteral("MAKİNE-NO"));
        const QString user = required(o, QStringLiteral("--user"), QStringLiteral("AD"));
        const auto db = openStore(o, false);
        QString previous;
        db->transaction([&] {
            const std::optional<store::UserSummary> who = db->userByName(user);
            if (!who)
                throw DatabaseError(QStringLiteral("Kullanıcı bulunamadı: %1").arg(user));
            previous = db->machineOwner(id).value_or(QString());
            db->registerMachine(id, who->userId, nowText());
        });
        m_out << QStringLiteral("Makine kaydedildi: %1 -> %2").arg(id, user);
        if (!previous.isEmpty() && previous != user)
            m_out << QStringLiteral(" (önceden %1 kullanıcısına kayıtlıydı)").arg(previous);
        m_out << u'\n';
        return 0;
    }

    int machineUnregister(const Options& o)
    {
        noPositional(o);
        const QString id = required(o, QStringLiteral("--id"), QStringLiteral("MAKİNE-NO"));
        const auto db = openStore(o, false);
        bool removed = false;
        db->transaction([&] { removed = db->unregisterMachine(id); });
        if (!removed)
            throw DatabaseError(QStringLiteral("Kayıtlı makine yok: %1").arg(id));
        m_out << QStringLiteral("Makine kaydı silindi: %1\n").arg(id);
        return 0;
    }

    int machineList(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        for (const store::MachineEntry& m : db->machines())
            m_out << QStringLiteral("%1  %2  %3\n")
                         .arg(m.machineId, -32)
                         .arg(m.userName, -16)
                         .arg(m.registered);
        return 0;
    }

    int versionSet(const Options& o)
    {
        if (o.positional.size() != 1)
            throw UsageError{QStringLiteral("version set --db DOSYA SÜRÜM [--installer KURULUM-DOSYASI --key "
                                            "GİZLİ-ANAHTAR --to İNDİRME-KLASÖRÜ] bekleniyor")};
        bool ok = false;
        const int version = o.positional.first().toInt(&ok);
        if (!ok || version < 1)
            throw UsageError{QStringLiteral("Sürüm pozitif bir tam sayı olmalı: %1").arg(o.positional.first())};
        const bool withInstaller = o.has(QStringLiteral("--installer")) || o.has(QStringLiteral("--key")) ||
                                   o.has(QStringLiteral("--to"));
        QString installer, key, folder;
        if (withInstaller) {
            installer = required(o, QStringLiteral("--installer"), QStringLiteral("KURULUM-DOSYASI"));
            key = required(o, QStringLiteral("--key"), QStringLiteral("GİZLİ-ANAHTAR"));
            folder = required(o, QStringLiteral("--to"), QStringLiteral("İNDİRME-KLASÖRÜ"));
        }
        const auto db = openStore(o, false);
        // The installer goes in place before the clients are told: a client that sees the new
        // version finds its installer and signature already there.
        if (withInstaller) {
            publishInstaller(installer, readSecretKeyFile(key), folder);
            m_out << QStringLiteral("Kurulum dosyası yerinde: %1 (imzası %2)\n")
                         .arg(QDir(folder).filePath(u"exe/"_qs + kInstallerName),
                              QDir(folder).filePath(u"exe/"_qs + kInstallerName + kSignatureSuffix));
        }
        db->setSetting(store::kClientVersionKey, QString::number(version));
        m_out << QStringLiteral("İstemci sürümü: %1\n").arg(version);
        return 0;
    }

    int keygen(const Options& o)
    {
        noPositional(o);
        const QString publicFile = required(o, QStringLiteral("--public"), QStringLiteral("AÇIK-ANAHTAR"));
        const QString secretFile = required(o, QStringLiteral("--secret"), QStringLiteral("GİZLİ-ANAHTAR"));
        for (const QString& f : {publicFile, secretFile}) {
            if (QFileInfo::exists(f))
                throw VelunError(QStringLiteral("Dosya zaten var, üzerine yazılmaz: %1").arg(f));
        }
        writeKeyFiles(generateKeyPair(), publicFile, secretFile);
        m_out << QStringLiteral("Anahtar çifti yazıldı: %1 (açık), %2 (gizli)\n").arg(publicFile, secretFile);
        return 0;
    }

    int versionShow(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        m_out << clientVersion(*db) << u'\n';
        return 0;
    }

    static QByteArray readImportFile(const Options& o, const QString& usage)
    {
        if (o.positional.size() != 1)
            throw UsageError{usage};
        QFile file(o.positional.first());
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError(QStringLiteral("Dosya açılamadı: %1: %2").arg(file.fileName(), file.errorString()));
        return file.readAll();
    }

    int importMovementsCsv(const Options& o)
    {
        const QByteArray csv =
            readImportFile(o, QStringLiteral("import-movements --db DOSYA HAREKETLER.csv bekleniyor"));
        const auto db = openStore(o, false);
        const MovementImportResult r = importMovements(*db, csv);
        m_out << QStringLiteral("Cari hareketler içe aktarıldı: %1 yeni, %2 zaten kayıtlı (atlandı)\n")
                     .arg(r.added)
                     .arg(r.skipped);
        return 0;
    }

    int importCsv(const Options& o)
    {
        const QByteArray csv =
            readImportFile(o, QStringLiteral("import-catalogue --db DOSYA KATALOG.csv bekleniyor"));
        const auto db = openStore(o, false);
        const CatalogueImportResult r = importCatalogue(*db, csv);
        m_out << QStringLiteral("Katalog içe aktarıldı: %1 yeni, %2 güncellenen stok kalemi\n").arg(r.added).arg(r.updated);
        return 0;
    }

    int mailsList(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        static const char16_t* kLabels[] = {u"Başlık",  u"Firma Adı", u"Adres",    u"Adres2",       u"İlçe",
                                            u"Şehir",   u"Telefon",   u"Fax",      u"Vergi Dairesi", u"Vergi No",
                                            u"Yetkili", u"Kullanıcı Adı", u"Şifre", u"Mail",        u"Kargo Ambar"};
        int count = 0;
        for (const store::OutgoingMailEntry& m : db->outgoingMails()) {
            ++count;
            const QString stateText =
                m.state == 1   ? QStringLiteral("gönderildi %1").arg(m.sentAt)
                : m.state == 2 ? QStringLiteral("gönderilemedi (%1 deneme): %2").arg(m.attempts).arg(m.error)
                : m.attempts > 0 ? QStringLiteral("bekliyor (%1 deneme, sonraki %2): %3")
                                       .arg(m.attempts)
                                       .arg(m.nextAttempt, m.error)
                                 : QStringLiteral("bekliyor");
            m_out << QStringLiteral("#%1  %2  %3  %4\n").arg(m.number).arg(m.date, m.method, stateText);
            m_out << QStringLiteral("  Makine: %1  Kullanıcı: %2  Alıcı: %3\n")
                         .arg(m.machineId, m.userName, m.recipient);
            for (int i = 0; i < 15; ++i)
                m_out << QStringLiteral("  %1: %2\n").arg(QString::fromUtf16(kLabels[i]), m.texts.value(i));
            if (m.message)
                m_out << QStringLiteral("  Konu:\n    %1\n")
                             .arg(QString(*m.message).replace(u'\n', QStringLiteral("\n    ")));
        }
        if (count == 0)
            m_out << QStringLiteral("Giden posta yok\n");
        return 0;
    }

    // The relay the server delivers the outgoing mails to, kept in the store's settings. Without options:
    // what is set (the password as stars).
    int mailConfig(const Options& o)
    {
        noPositional(o);
        QList<std::pair<QString, QString>> changes;
        auto address = [&](const QString& option, const QString& key) {
            if (!o.has(option))
                return;
            const QString v = o.value(option).trimmed();
            static const QRegularExpression re(
                QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+\\.[^@\\s<>,;\"]+$"));
            if (!re.match(v).hasMatch())
                throw UsageError{QStringLiteral("%1 bir e-posta adresi olmalı").arg(option)};
            changes.append({key, v});
        };
        if (o.has(QStringLiteral("--host"))) {
            const QString host = o.value(QStringLiteral("--host")).trimmed();
            if (host.isEmpty() || host.contains(u'/') || host.contains(u' '))
                throw UsageError{QStringLiteral("--host SUNUCU geçersiz")};
            changes.append({mailkeys::kHost, host});
        }
        if (o.has(QStringLiteral("--port")))
            changes.append(
                {mailkeys::kPort, QString::number(intOption(o, QStringLiteral("--port"), 25, 1, 65535))});
        if (o.has(QStringLiteral("--starttls"))) {
            const QString v = o.value(QStringLiteral("--starttls"));
            if (v != u"on" && v != u"off")
                throw UsageError{QStringLiteral("--starttls on ya da off")};
            changes.append({mailkeys::kStartTls, v});
        }
        if (o.has(QStringLiteral("--user")))
            changes.append({mailkeys::kUser, o.value(QStringLiteral("--user"))});
        if (o.has(QStringLiteral("--password")))
            changes.append({mailkeys::kPassword, o.value(QStringLiteral("--password"))});
        address(QStringLiteral("--from"), mailkeys::kFrom);
        address(QStringLiteral("--requests-to"), mailkeys::kRequestsTo);
        if (o.has(QStringLiteral("--max-attempts")))
            changes.append({mailkeys::kMaxAttempts,
                            QString::number(intOption(o, QStringLiteral("--max-attempts"), 10, 1, 100))});
        if (o.has(QStringLiteral("--retry-cap")))
            changes.append({mailkeys::kRetryCap,
                            QString::number(intOption(o, QStringLiteral("--retry-cap"), 60, 1, 1440))});
        const auto db = openStore(o, false);
        if (!changes.isEmpty())
            db->transaction([&] {
                for (const auto& [key, value] : changes)
                    db->setSetting(key, value);
            });
        const MailSettings m = readMailSettings(*db);
        m_out << QStringLiteral("Posta sunucusu: %1:%2, STARTTLS %3, kullanıcı %4, şifre %5\n")
                     .arg(m.smtp.host.isEmpty() ? QStringLiteral("(yok)") : m.smtp.host)
                     .arg(m.smtp.port)
                     .arg(m.smtp.startTls ? QStringLiteral("açık") : QStringLiteral("kapalı"),
                          m.smtp.user.isEmpty() ? QStringLiteral("(yok)") : m.smtp.user,
                          m.smtp.password.isEmpty() ? QStringLiteral("(yok)") : QStringLiteral("****"));
        m_out << QStringLiteral("Gönderen: %1  İstekler: %2  En çok %3 deneme, bekleme en çok %4 dakika\n")
                     .arg(m.smtp.from.isEmpty() ? QStringLiteral("(yok)") : m.smtp.from,
                          m.requestsTo.isEmpty() ? QStringLiteral("(yok)") : m.requestsTo)
                     .arg(m.maxAttempts)
                     .arg(m.retryCapMinutes);
        if (!m.configured())
            warn(QStringLiteral("Posta gönderimi kapalı: --host ve --from gerekli"));
        return 0;
    }

    // ---- orders ------------------------------------------------------------------------------------

    static qint64 orderNumber(const Options& o)
    {
        required(o, QStringLiteral("--order"), QStringLiteral("SİPARİŞ-NO"));
        return intOption(o, QStringLiteral("--order"), 0, 1, 2147483647);
    }

    // Who the trace names: --by, else the account the command runs under.
    static QString actor(const Options& o)
    {
        if (o.has(QStringLiteral("--by"))) {
            const QString by = o.value(QStringLiteral("--by")).trimmed();
            if (by.isEmpty())
                throw UsageError{QStringLiteral("--by boş olamaz")};
            return by;
        }
        for (const char* variable : {"USER", "LOGNAME"}) {
            const QString name = qEnvironmentVariable(variable).trimmed();
            if (!name.isEmpty())
                return QStringLiteral("yönetici (%1)").arg(name);
        }
        return QStringLiteral("yönetici");
    }

    // A quantity people type: a whole number from 1 up, with a point or a comma as the decimal separator
    // of a zero fraction ("3", "3.0", "3,0").
    // An amount in TL or a rate: a positive number with at most two decimals (rates four), a point or a
    // comma before the decimals.
    static double amountOption(const Options& o, const QString& name, int decimals)
    {
        QString text = o.value(name).trimmed();
        text.replace(u',', u'.');
        bool ok = false;
        const double v = text.toDouble(&ok);
        const double scale = std::pow(10.0, decimals);
        if (!ok || !std::isfinite(v) || v <= 0 || v > 1e12 ||
            std::fabs(v * scale - std::round(v * scale)) > 1e-6)
            throw UsageError{QStringLiteral("%1 en çok %2 ondalıklı, sıfırdan büyük bir sayı olmalı")
                                 .arg(name)
                                 .arg(decimals)};
        return v;
    }

    static QString dayOption(const Options& o, const QString& name)
    {
        if (!o.has(name))
            return QString();
        const QDate d = QDate::fromString(o.value(name).trimmed(), Qt::ISODate);
        if (!d.isValid())
            throw UsageError{QStringLiteral("%1 YYYY-AA-GG biçiminde bir gün olmalı").arg(name)};
        return d.toString(Qt::ISODate);
    }

    // A sales invoice of what was delivered of an order and is on none of its sales invoices yet, priced
    // as the order lines were; due after the customer's term.
    int accountInvoice(const Options& o)
    {
        noPositional(o);
        const qint64 orderNo = orderNumber(o);
        const QString day = o.has(QStringLiteral("--date")) ? dayOption(o, QStringLiteral("--date"))
                                                            : QDate::currentDate().toString(Qt::ISODate);
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        const auto db = openStore(o, false);
        qint64 id = 0;
        store::NewInvoice f;
        db->transaction([&] {
            const store::OrderHeader h = existingOrder(*db, orderNo);
            const std::optional<std::pair<int, int>> terms = db->invoiceTerms(h.customerNo);
            if (!terms)
                throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(h.customerNo));
            f = store::NewInvoice{};
            f.kind = QStringLiteral("Satış Faturası");
            f.date = day;
            f.term = terms->first;
            f.repNo = terms->second;
            f.orderNo = orderNo;
            f.orderDocument = QStringLiteral("SIP%1").arg(orderNo);
            f.orderDate = h.date.left(10);
            qint64 gross = 0, discount = 0, net = 0, tax = 0;
            const auto kurus = [](double v) { return std::llround(v * 100.0); };
            for (const store::UninvoicedDelivery& d : db->uninvoicedDeliveries(orderNo)) {
                if (d.quantity <= 0)
                    continue;
                const LineAmounts a = ComputeLineAmounts(d.quantity, d.unitPrice, d.discount, d.vat);
                f.lines.push_back(store::NewInvoiceLine{d.stockNo, d.barcode, d.name, d.quantity, d.unitPrice,
                                                        a.tutar, d.discount, d.vat, a.indirimTutar,
                                                        a.netBirimFiyat, a.netTutar, a.vergiTutari, time});
                gross += kurus(a.tutar);
                discount += kurus(a.indirimTutar);
                net += kurus(a.netTutar);
                tax += kurus(a.vergiTutari);
            }
            if (f.lines.empty())
                throw DatabaseError(
                    QStringLiteral("Siparişin faturalanmamış teslimatı yok: %1").arg(orderNo));
            f.totals = store::InvoiceAmounts{gross / 100.0, discount / 100.0, net / 100.0, tax / 100.0,
                                             (net + tax) / 100.0};
            const QString document = o.value(QStringLiteral("--document")).trimmed();
            f.number = document.isEmpty()
                           ? QStringLiteral("VLN%1-%2").arg(QString(day).remove(u'-')).arg(orderNo)
                           : document;
            store::NewMovement m;
            m.customerNo = h.customerNo;
            m.date = day + QStringLiteral(" ") + time + QStringLiteral(":00");
            m.kind = f.kind;
            m.document = f.number;
            m.debit = f.totals.total;
            m.due = QDate::fromString(day, Qt::ISODate).addDays(f.term).toString(Qt::ISODate);
            m.note = QStringLiteral("Sipariş %1").arg(orderNo);
            id = db->addMovement(m);
            db->addInvoice(id, f);
        });
        m_out << QStringLiteral("Satış faturası %1 kaydedildi: hareket %2, sipariş %3, %4 satır, %5 TL\n")
                     .arg(f.number)
                     .arg(id)
                     .arg(orderNo)
                     .arg(f.lines.size())
                     .arg(QLocale().toString(f.totals.total, 'f', 2));
        return 0;
    }

    // A collection ("Tahsilat", credit) or a payment to the customer ("Tediye", debit) of one row.
    int accountCollection(const Options& o, bool payment)
    {
        noPositional(o);
        static const QStringList kKinds = {QStringLiteral("Nakit"), QStringLiteral("Çek"),
                                           QStringLiteral("Senet"), QStringLiteral("Havale"),
                                           QStringLiteral("Kredi Kartı")};
        const int customer = intOption(o, QStringLiteral("--customer"), 0, 1, 2147483647);
        if (customer == 0)
            throw UsageError{QStringLiteral("--customer CARİNO gerekli")};
        if (!o.has(QStringLiteral("--amount")))
            throw UsageError{QStringLiteral("--amount TUTAR gerekli")};
        const double amount = amountOption(o, QStringLiteral("--amount"), 2);
        const QString kind = o.value(QStringLiteral("--kind"), QStringLiteral("Nakit")).trimmed();
        if (!kKinds.contains(kind))
            throw UsageError{
                QStringLiteral("--kind şunlardan biri olmalı: %1").arg(kKinds.join(QStringLiteral(", ")))};
        const QString currency =
            o.value(QStringLiteral("--currency"), QStringLiteral("TL")).trimmed().toUpper();
        if (currency != u"TL" && currency != u"USD" && currency != u"EUR")
            throw UsageError{QStringLiteral("--currency TL, USD ya da EUR olmalı")};
        const bool foreign = currency != u"TL";
        if (foreign != o.has(QStringLiteral("--rate")))
            throw UsageError{QStringLiteral("--rate yalnız ve her zaman TL dışı bir --currency ile verilir")};
        const double rate = foreign ? amountOption(o, QStringLiteral("--rate"), 4) : 1.0;
        const QString due = dayOption(o, QStringLiteral("--due"));
        if ((kind == u"Çek" || kind == u"Senet") && due.isEmpty())
            throw UsageError{QStringLiteral("Çek ve senet için --due VADE gerekli")};
        const QString day = o.has(QStringLiteral("--date")) ? dayOption(o, QStringLiteral("--date"))
                                                            : QDate::currentDate().toString(Qt::ISODate);
        const QString document = o.value(QStringLiteral("--document")).trimmed();
        const QString note = o.value(QStringLiteral("--note")).trimmed();
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));

        const auto db = openStore(o, false);
        qint64 id = 0;
        db->transaction([&] {
            if (!db->customerExists(customer))
                throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(customer));
            store::NewMovement m;
            m.customerNo = customer;
            m.date = day + QStringLiteral(" ") + time + QStringLiteral(":00");
            m.kind = payment ? QStringLiteral("Tediye") : QStringLiteral("Tahsilat");
            m.document = document;
            (payment ? m.debit : m.credit) = amount;
            m.note = note.isEmpty()
                         ? QStringLiteral("%1 ile %2").arg(kind, payment ? u"ödeme"_qs : u"tahsilat"_qs)
                         : note;
            id = db->addMovement(m);
            store::CollectionRow r;
            r.date = day;
            r.kind = kind;
            r.document = document;
            r.due = due;
            r.amount = amount;
            r.currency = currency;
            r.rate = rate;
            r.foreignAmount = foreign ? std::round(amount / rate * 100.0) / 100.0 : 0.0;
            r.note = note;
            r.time = time;
            db->addCollectionRow(id, r);
        });
        m_out << QStringLiteral("%1 kaydedildi: hareket %2, cari %3, %4 TL (%5)\n")
                     .arg(payment ? QStringLiteral("Tediye") : QStringLiteral("Tahsilat"))
                     .arg(id)
                     .arg(customer)
                     .arg(QLocale().toString(amount, 'f', 2), kind);
        return 0;
    }

    static double quantityOption(const Options& o)
    {
        QString text = o.value(QStringLiteral("--quantity")).trimmed();
        text.replace(u',', u'.');
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < 1 || v != std::floor(v) || v > 1e9)
            throw UsageError{QStringLiteral("--quantity 1 ya da daha büyük bir tam sayı olmalı")};
        return v;
    }

    static QString number(double v) { return QLocale().toString(v, 'f', v == std::floor(v) ? 0 : 2); }

    store::OrderHeader existingOrder(store::Store& db, qint64 orderNo)
    {
        const std::optional<store::OrderHeader> header = db.orderHeader(orderNo);
        if (!header)
            throw DatabaseError(QStringLiteral("Sipariş bulunamadı: %1").arg(orderNo));
        return *header;
    }

    void printOrder(store::Store& db, qint64 orderNo)
    {
        const store::OrderHeader h = existingOrder(db, orderNo);
        m_out << QStringLiteral("Sipariş %1  %2  cari %3 %4  durum %5 \"%6\"\n")
                     .arg(h.orderNo)
                     .arg(h.date)
                     .arg(h.customerNo)
                     .arg(h.customerName)
                     .arg(h.state)
                     .arg(h.stateName);
        m_out << QStringLiteral(
            "  SATIRNO  STOKNO BARKOD               SİPARİŞ TESLİM  İPTAL  KALAN  STOK ADI\n");
        for (const store::OrderLineState& l : db.orderLineStates(orderNo))
            m_out << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7  %8\n")
                         .arg(l.lineNo, 7)
                         .arg(l.stockNo, 7)
                         .arg(l.barcode.leftJustified(20))
                         .arg(number(l.ordered), 7)
                         .arg(number(l.delivered), 6)
                         .arg(number(l.cancelled), 6)
                         .arg(number(l.open), 6)
                         .arg(l.name);
    }

    int orderList(const Options& o)
    {
        noPositional(o);
        required(o, QStringLiteral("--customer"), QStringLiteral("CARİNO"));
        const int customerNo = intOption(o, QStringLiteral("--customer"), 0, 1, 2147483647);
        const auto db = openStore(o, false);
        if (!db->customerExists(customerNo))
            throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(customerNo));
        const std::vector<store::OrderEntry> orders = db->customerOrders(customerNo);
        m_out << QStringLiteral("SİPARİŞ TARİH               SİPARİŞ TESLİM  İPTAL  KALAN  DURUM\n");
        for (const store::OrderEntry& e : orders)
            m_out << QStringLiteral("%1 %2 %3 %4 %5 %6  %7 %8\n")
                         .arg(e.header.orderNo, 7)
                         .arg(e.header.date.leftJustified(19))
                         .arg(number(e.ordered), 7)
                         .arg(number(e.delivered), 6)
                         .arg(number(e.cancelled), 6)
                         .arg(number(e.open), 6)
                         .arg(e.header.state)
                         .arg(e.header.stateName);
        if (orders.empty())
            m_out << QStringLiteral("Carinin siparişi yok\n");
        return 0;
    }

    int orderShow(const Options& o)
    {
        noPositional(o);
        const qint64 orderNo = orderNumber(o);
        const auto db = openStore(o, false);
        printOrder(*db, orderNo);
        return 0;
    }

    // Orders move forward only: "Alındı" -> "Onaylandı" -> "Görüldü" -> "Parçalı Hazırlandı" ->
    // "Hazırlandı" -> "Sevk Edildi", steps may be skipped.
    int orderState(const Options& o)
    {
        noPositional(o);
        const qint64 orderNo = orderNumber(o);
        const QString wanted = required(o, QStringLiteral("--state"), QStringLiteral("DURUM")).trimmed();
        const QString by = actor(o);
        const auto db = openStore(o, false);
        const std::vector<store::OrderStateName> states = db->orderStates();
        std::optional<store::OrderStateName> target;
        for (const store::OrderStateName& s : states)
            if (QString::number(s.state) == wanted || s.name.compare(wanted, Qt::CaseInsensitive) == 0)
                target = s;
        if (!target) {
            QStringList names;
            for (const store::OrderStateName& s : states)
                names.append(QStringLiteral("%1 \"%2\"").arg(s.state).arg(s.name));
            throw DatabaseError(QStringLiteral("Bilinmeyen sipariş durumu: %1 (durumlar: %2)")
                                    .arg(wanted, names.join(QStringLiteral(", "))));
        }
        db->transaction([&] {
            const store::OrderHeader h = existingOrder(*db, orderNo);
            if (target->state <= h.state)
                throw DatabaseError(
                    QStringLiteral("Sipariş %1 \"%2\" durumunda; durum yalnız ileri alınabilir")
                        .arg(orderNo)
                        .arg(h.stateName));
            if (!db->changeOrderState(orderNo, h.state, target->state, by, nowText()))
                throw DatabaseError(
                    QStringLiteral("Sipariş %1 bu arada değişti; yeniden deneyiniz").arg(orderNo));
        });
        m_out << QStringLiteral("Sipariş %1 durumu: \"%2\"\n").arg(orderNo).arg(target->name);
        printOrder(*db, orderNo);
        return 0;
    }

    // A delivery of one line (--line, the whole open balance or --quantity of it) or of every open line
    // whole. The order then becomes "Parçalı Hazırlandı" while something is open, "Hazırlandı" when
    // nothing is, unless it is further on already.
    int orderDeliver(const Options& o)
    {
        noPositional(o);
        const qint64 orderNo = orderNumber(o);
        const bool oneLine = o.has(QStringLiteral("--line"));
        const qint64 lineNo = oneLine ? intOption(o, QStringLiteral("--line"), 0, 1, 2147483647) : 0;
        std::optional<double> quantity;
        if (o.has(QStringLiteral("--quantity"))) {
            if (!oneLine)
                throw UsageError{QStringLiteral("--quantity yalnız --line ile verilebilir")};
            quantity = quantityOption(o);
        }
        const QString by = actor(o);
        const auto db = openStore(o, false);
        db->transaction([&] {
            const store::OrderHeader h = existingOrder(*db, orderNo);
            const std::vector<store::OrderLineState> lines = db->orderLineStates(orderNo);
            const QString now = nowText();
            int delivered = 0;
            for (const store::OrderLineState& l : lines) {
                if (oneLine && l.lineNo != lineNo)
                    continue;
                if (l.open <= 0) {
                    if (oneLine)
                        throw DatabaseError(
                            QStringLiteral(
                                "Satır %1 tamamen teslim edilmiş ya da iptal edilmiş; açık bakiyesi yok")
                                .arg(lineNo));
                    continue;
                }
                const double q = quantity.value_or(l.open);
                if (q > l.open)
                    throw DatabaseError(QStringLiteral("Satır %1 için açık bakiye %2; %3 teslim edilemez")
                                            .arg(lineNo)
                                            .arg(number(l.open), number(q)));
                if (!db->deliverOrderLine(orderNo, l.lineNo, q, by, now))
                    throw DatabaseError(
                        QStringLiteral("Sipariş %1 bu arada değişti; yeniden deneyiniz").arg(orderNo));
                ++delivered;
            }
            if (oneLine && delivered == 0)
                throw DatabaseError(
                    QStringLiteral("Satır %1, %2 numaralı siparişin satırı değil").arg(lineNo).arg(orderNo));
            if (delivered == 0)
                throw DatabaseError(QStringLiteral("Siparişin açık bakiyesi yok: %1").arg(orderNo));
            double open = 0;
            for (const store::OrderLineState& l : db->orderLineStates(orderNo))
                open += l.open;
            const int next = open > 0 ? kStatePartlyPrepared : kStatePrepared;
            if (h.state < next && !db->changeOrderState(orderNo, h.state, next, by, now))
                throw DatabaseError(
                    QStringLiteral("Sipariş %1 bu arada değişti; yeniden deneyiniz").arg(orderNo));
        });
        m_out << QStringLiteral("Teslimat kaydedildi\n");
        printOrder(*db, orderNo);
        return 0;
    }

    // ---- notices ----------------------------------------------------------------------------------

    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }

    static QString kindName(int kind)
    {
        return kind == store::Notice::kAnnouncement ? QStringLiteral("Duyuru")
                                                    : QStringLiteral("Açılış reklamı");
    }

    // A file the command takes: read whole, at most `limit` bytes.
    static QByteArray readInputFile(const QString& path, qint64 limit)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw DatabaseError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, f.errorString()));
        if (f.size() > limit)
            throw DatabaseError(QStringLiteral("Dosya çok büyük: %1 (%2 bayt; en çok %3 bayt)")
                                    .arg(path)
                                    .arg(f.size())
                                    .arg(limit));
        const QByteArray bytes = f.read(limit + 1);
        if (bytes.size() > limit)
            throw DatabaseError(QStringLiteral("Dosya çok büyük: %1 (en çok %2 bayt)").arg(path).arg(limit));
        return bytes;
    }

    // A picture file of one of the formats, checked by its content (not by its name).
    static PictureInfo pictureFile(const QString& path, const QByteArray& bytes,
                                   std::initializer_list<PictureFormat> formats)
    {
        const PictureInfo info = inspectPicture(bytes);
        QStringList names;
        for (PictureFormat f : formats)
            names.append(pictureFormatName(f));
        if (info.format == PictureFormat::Unknown ||
            std::find(formats.begin(), formats.end(), info.format) == formats.end())
            throw DatabaseError(QStringLiteral("%1 bir %2 resmi değil (içeriğine göre)")
                                    .arg(path, names.join(QStringLiteral(" ya da "))));
        if (!info.problem.isEmpty())
            throw DatabaseError(QStringLiteral("%1: %2").arg(path, info.problem));
        return info;
    }

    static int noticeKind(const Options& o)
    {
        const QString kind =
            required(o, QStringLiteral("--kind"), QStringLiteral("duyuru|acilis")).trimmed().toLower();
        if (kind == u"duyuru" || kind == u"1")
            return store::Notice::kAnnouncement;
        if (kind == u"acilis" || kind == u"açılış" || kind == u"2")
            return store::Notice::kOpeningAdvertisement;
        throw UsageError{QStringLiteral("--kind duyuru ya da acilis olmalı")};
    }

    // An announcement or opening advertisement: title, search key, picture, its days and its place.
    int noticeAdd(const Options& o)
    {
        noPositional(o);
        const int kind = noticeKind(o);
        const QString title = required(o, QStringLiteral("--title"), QStringLiteral("BAŞLIK")).trimmed();
        const QString search = o.value(QStringLiteral("--search"));
        if (search != search.trimmed())
            throw UsageError{
                QStringLiteral("--search başında ya da sonunda boşluk olamaz (istemci aramayı olduğu "
                               "gibi karşılaştırır)")};
        const QString path = required(o, QStringLiteral("--picture"), QStringLiteral("DOSYA"));
        const QString from = dayOption(o, QStringLiteral("--from"));
        const QString until = dayOption(o, QStringLiteral("--until"));
        if (!from.isEmpty() && !until.isEmpty() && until < from)
            throw UsageError{
                QStringLiteral("--until (%1) --from gününden (%2) önce olamaz").arg(until, from)};
        const std::optional<int> order =
            o.has(QStringLiteral("--order"))
                ? std::optional<int>(intOption(o, QStringLiteral("--order"), 0, 1, 1000000))
                : std::nullopt;
        const QByteArray picture = readInputFile(path, kMaxPictureBytes);
        const PictureInfo info = pictureFile(path, picture, {PictureFormat::Jpeg, PictureFormat::Png});
        const auto db = openStore(o, false);
        store::Notice n;
        n.kind = kind;
        n.title = title;
        n.search = search;
        n.picture = picture;
        n.from = from;
        n.until = until;
        qint64 number = 0;
        db->transaction([&] {
            if (kind == store::Notice::kAnnouncement &&
                db->activeNoticePictureBytes(kind) + picture.size() > kMaxAnnouncementPictureBytes)
                throw DatabaseError(
                    QStringLiteral("Yayındaki duyuruların resimleri birlikte en çok %1 bayt olabilir; "
                                   "önce bir duyuruyu geri çekiniz")
                        .arg(kMaxAnnouncementPictureBytes));
            n.order = order.value_or(db->lastNoticeOrder(kind) + 1);
            number = db->addNotice(n);
        });
        m_out << QStringLiteral("%1 %2 yayımlandı: sıra %3, %4 %5×%6, %7 bayt\n")
                     .arg(kindName(kind))
                     .arg(number)
                     .arg(n.order)
                     .arg(pictureFormatName(info.format))
                     .arg(info.width)
                     .arg(info.height)
                     .arg(picture.size());
        const int width = kind == store::Notice::kAnnouncement ? 605 : 600;
        const int height = kind == store::Notice::kAnnouncement ? 405 : 400;
        if (info.width != width || info.height != height)
            warn(QStringLiteral("Resim %1×%2; %3 için %4×%5 beklenir")
                     .arg(info.width)
                     .arg(info.height)
                     .arg(kindName(kind).toLower())
                     .arg(width)
                     .arg(height));
        if (kind == store::Notice::kOpeningAdvertisement && info.format != PictureFormat::Jpeg)
            warn(QStringLiteral("Açılış reklamı penceresi resmi JPEG olarak gösterir; JPEG dosyası veriniz"));
        if (!until.isEmpty() && until < today())
            warn(QStringLiteral("Bitiş günü (%1) geçmiş; bu kayıt gösterilmeyecek").arg(until));
        return 0;
    }

    static QString noticeState(const store::Notice& n, const QString& day)
    {
        if (!n.active)
            return QStringLiteral("geri çekildi");
        if (!n.from.isEmpty() && n.from > day)
            return QStringLiteral("başlamadı");
        if (!n.until.isEmpty() && n.until < day)
            return QStringLiteral("süresi doldu");
        return QStringLiteral("yayında");
    }

    int noticeList(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        const QString day = today();
        const std::vector<store::Notice> all = db->notices();
        for (const store::Notice& n : all)
            m_out << QStringLiteral("%1  %2  sıra %3  %4  %5 - %6  %7 bayt  \"%8\"  arama: \"%9\"\n")
                         .arg(n.number, 5)
                         .arg(kindName(n.kind), -15)
                         .arg(n.order, 3)
                         .arg(noticeState(n, day), -12)
                         .arg(n.from.isEmpty() ? QStringLiteral("…") : n.from, 10)
                         .arg(n.until.isEmpty() ? QStringLiteral("…") : n.until, -10)
                         .arg(n.pictureSize, 7)
                         .arg(n.title, n.search);
        if (all.empty())
            m_out << QStringLiteral("Duyuru ya da açılış reklamı yok\n");
        return 0;
    }

    store::Notice existingNotice(store::Store& db, qint64 number, bool mustBeActive)
    {
        const std::optional<store::Notice> n = db.notice(number);
        if (!n)
            throw DatabaseError(QStringLiteral("Duyuru ya da açılış reklamı bulunamadı: %1").arg(number));
        if (mustBeActive && !n->active)
            throw DatabaseError(QStringLiteral("%1 %2 geri çekilmiş").arg(kindName(n->kind)).arg(number));
        return *n;
    }

    int noticeOrder(const Options& o)
    {
        noPositional(o);
        const qint64 number = intOption(o, QStringLiteral("--id"), 0, 1, 2147483647);
        if (number == 0)
            throw UsageError{QStringLiteral("--id NO gerekli")};
        const int order = intOption(o, QStringLiteral("--order"), 0, 1, 1000000);
        if (order == 0)
            throw UsageError{QStringLiteral("--order SIRA gerekli")};
        const auto db = openStore(o, false);
        store::Notice n;
        db->transaction([&] {
            n = existingNotice(*db, number, true);
            db->setNoticeOrder(number, order);
        });
        m_out << QStringLiteral("%1 %2 sırası: %3 (önceki %4)\n")
                     .arg(kindName(n.kind))
                     .arg(number)
                     .arg(order)
                     .arg(n.order);
        return 0;
    }

    int noticeWithdraw(const Options& o)
    {
        noPositional(o);
        const qint64 number = intOption(o, QStringLiteral("--id"), 0, 1, 2147483647);
        if (number == 0)
            throw UsageError{QStringLiteral("--id NO gerekli")};
        const auto db = openStore(o, false);
        store::Notice n;
        db->transaction([&] {
            n = existingNotice(*db, number, true);
            db->withdrawNotice(number);
        });
        m_out
            << QStringLiteral("%1 %2 geri çekildi: \"%3\"\n").arg(kindName(n.kind)).arg(number).arg(n.title);
        return 0;
    }

    // Documents of the files tab: the bytes go to the documents folder (named by their SHA-256), name,
    // size, hash and description to the table.
    int documentAdd(const Options& o)
    {
        noPositional(o);
        const QString path = required(o, QStringLiteral("--file"), QStringLiteral("DOSYA"));
        const QString name =
            o.has(QStringLiteral("--name")) ? o.value(QStringLiteral("--name")) : QFileInfo(path).fileName();
        if (const QString problem = documentNameProblem(name); !problem.isEmpty())
            throw UsageError{QStringLiteral("%1: \"%2\" (başka bir ad için --name ADI)").arg(problem, name)};
        const QString title = o.has(QStringLiteral("--title")) ? o.value(QStringLiteral("--title"))
                                                               : QFileInfo(name).completeBaseName();
        if (title.trimmed().isEmpty())
            throw UsageError{QStringLiteral("--title AÇIKLAMA boş olamaz")};
        if (title.size() > 500)
            throw UsageError{QStringLiteral("--title en çok 500 karakter olabilir")};
        const std::optional<int> order =
            o.has(QStringLiteral("--order"))
                ? std::optional<int>(intOption(o, QStringLiteral("--order"), 0, 1, 1000000))
                : std::nullopt;
        const auto db = openStore(o, false);
        QString folder = documentsFolder(*db);
        if (o.has(QStringLiteral("--folder"))) {
            const QString given = QFileInfo(o.value(QStringLiteral("--folder"))).absoluteFilePath();
            if (!folder.isEmpty() && QDir::cleanPath(given) != QDir::cleanPath(folder))
                throw DatabaseError(
                    QStringLiteral("Belge klasörü zaten %1; belgeler orada kalır").arg(folder));
            folder = given;
        }
        if (folder.isEmpty())
            folder = defaultDocumentsFolder(db->location());
        if (folder.isEmpty())
            throw UsageError{QStringLiteral(
                "--folder KLASÖR gerekli: PostgreSQL veritabanının belgeleri bütün sunucuların eriştiği bir "
                "klasörde durur")};
        const StoredDocumentFile file = storeDocumentFile(path, folder);
        store::Document d;
        d.description = title;
        d.fileName = name;
        d.size = file.size;
        d.sha256 = file.sha256;
        d.stored = file.stored;
        d.date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        db->transaction([&] {
            if (documentsFolder(*db).isEmpty())
                db->setSetting(kDocumentsFolderKey, folder);
            d.order = order ? *order : db->lastDocumentOrder() + 1;
            d.number = db->addDocument(d);
        });
        m_out << QStringLiteral("Belge %1 yayımlandı: \"%2\" %3 (%4 bayt, SHA-256 %5)\n")
                     .arg(d.number)
                     .arg(title, name)
                     .arg(d.size)
                     .arg(d.sha256);
        return 0;
    }

    int documentList(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        const std::vector<store::Document> all = db->documents();
        for (const store::Document& d : all)
            m_out << QStringLiteral("%1  sıra %2  %3  %4  %5 bayt  %6  \"%7\"\n")
                         .arg(d.number, 5)
                         .arg(d.order, 3)
                         .arg(d.active ? QStringLiteral("yayında") : QStringLiteral("geri çekildi"), -12)
                         .arg(d.fileName)
                         .arg(d.size)
                         .arg(d.stored.isEmpty() ? QStringLiteral("veritabanında") : d.sha256)
                         .arg(d.description);
        if (all.empty())
            m_out << QStringLiteral("Belge yok\n");
        else if (const QString folder = documentsFolder(*db); !folder.isEmpty())
            m_out << QStringLiteral("Belge klasörü: %1\n").arg(folder);
        return 0;
    }

    int documentWithdraw(const Options& o)
    {
        noPositional(o);
        const qint64 number = intOption(o, QStringLiteral("--id"), 0, 1, 2147483647);
        if (number == 0)
            throw UsageError{QStringLiteral("--id NO gerekli")};
        const auto db = openStore(o, false);
        store::Document d;
        db->transaction([&] {
            const std::optional<store::Document> found = db->document(number);
            if (!found)
                throw DatabaseError(QStringLiteral("Belge bulunamadı: %1").arg(number));
            if (!found->active)
                throw DatabaseError(QStringLiteral("Belge %1 geri çekilmiş").arg(number));
            d = *found;
            db->withdrawDocument(number);
        });
        m_out << QStringLiteral("Belge %1 geri çekildi: \"%2\" %3\n")
                     .arg(d.number)
                     .arg(d.description, d.fileName);
        return 0;
    }

    // The news line: one text, shown as the client's line shows it (a simple HTML subset).
    static constexpr int kMaxNewsLength = 4000;

    int newsSet(const Options& o)
    {
        noPositional(o);
        const QString text = o.value(QStringLiteral("--text"));
        if (text.trimmed().isEmpty())
            throw UsageError{
                QStringLiteral("--text METİN gerekli (haber satırını kaldırmak için: news clear)")};
        if (text.size() > kMaxNewsLength)
            throw UsageError{QStringLiteral("--text en çok %1 karakter olabilir").arg(kMaxNewsLength)};
        const auto db = openStore(o, false);
        db->transaction([&] { db->setNewsText(text); });
        m_out << QStringLiteral("Haber satırı: %1\n").arg(text);
        return 0;
    }

    int newsShowOrClear(const Options& o, bool clear)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        if (clear) {
            db->transaction([&] { db->setNewsText(QString()); });
            m_out << QStringLiteral("Haber satırı kaldırıldı\n");
            return 0;
        }
        const QStringList texts = db->newsTexts();
        for (const QString& t : texts)
            m_out << t << u'\n';
        if (texts.isEmpty())
            m_out << QStringLiteral("Haber satırı yok\n");
        return 0;
    }

    // The banner: an animated GIF.
    int bannerSet(const Options& o)
    {
        if (o.positional.size() != 1)
            throw UsageError{QStringLiteral("banner set bir GIF dosyası bekliyor")};
        const QString path = o.positional.first();
        const QByteArray gif = readInputFile(path, kMaxPictureBytes);
        const PictureInfo info = pictureFile(path, gif, {PictureFormat::Gif});
        const auto db = openStore(o, false);
        db->transaction([&] { db->setBanner(gif); });
        m_out << QStringLiteral("Banner: GIF %1×%2, %3 kare, %4 bayt\n")
                     .arg(info.width)
                     .arg(info.height)
                     .arg(info.frames)
                     .arg(gif.size());
        if (info.frames < 2)
            warn(QStringLiteral("Tek kareli GIF: banner hareket etmez"));
        if (info.width != 409 || info.height != 67)
            warn(QStringLiteral("Banner alanı 409×67; resim %1×%2").arg(info.width).arg(info.height));
        return 0;
    }

    int bannerClear(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        db->transaction([&] { db->setBanner(QByteArray()); });
        m_out << QStringLiteral("Banner kaldırıldı\n");
        return 0;
    }

    // Exchange rates in TL, by hand (one or both) or from the central bank's daily file.
    int ratesSet(const Options& o)
    {
        noPositional(o);
        const bool usd = o.has(QStringLiteral("--usd"));
        const bool eur = o.has(QStringLiteral("--eur"));
        if (!usd && !eur)
            throw UsageError{QStringLiteral("--usd KUR ya da --eur KUR gerekli")};
        std::vector<store::ExchangeRate> rates;
        const QString day =
            o.has(QStringLiteral("--date")) ? dayOption(o, QStringLiteral("--date")) : today();
        if (usd)
            rates.push_back({QStringLiteral("USD"), amountOption(o, QStringLiteral("--usd"), 4), day});
        if (eur)
            rates.push_back({QStringLiteral("EUR"), amountOption(o, QStringLiteral("--eur"), 4), day});
        const auto db = openStore(o, false);
        db->transaction([&] {
            for (const store::ExchangeRate& r : rates)
                db->setExchangeRate(r);
        });
        printRates(*db);
        return 0;
    }

    int ratesImport(const Options& o)
    {
        if (o.positional.size() != 1)
            throw UsageError{QStringLiteral("rates import bir XML dosyası bekliyor (today.xml)")};
        const QString path = o.positional.first();
        const CentralBankRates parsed = parseCentralBankRates(readInputFile(path, kMaxPictureBytes));
        if (!parsed.error.isEmpty())
            throw DatabaseError(QStringLiteral("%1: %2").arg(path, parsed.error));
        const QString day = parsed.date.isEmpty() ? today() : parsed.date;
        const auto db = openStore(o, false);
        db->transaction([&] {
            db->setExchangeRate({QStringLiteral("USD"), parsed.usd, day});
            db->setExchangeRate({QStringLiteral("EUR"), parsed.eur, day});
        });
        m_out << QStringLiteral("Merkez Bankası kurları alındı (%1, döviz satış)\n").arg(day);
        printRates(*db);
        return 0;
    }

    int ratesShow(const Options& o)
    {
        noPositional(o);
        const auto db = openStore(o, false);
        printRates(*db);
        return 0;
    }

    void printRates(store::Store& db)
    {
        for (const QString& currency : {QStringLiteral("USD"), QStringLiteral("EUR")}) {
            const std::optional<store::ExchangeRate> r = db.exchangeRate(currency);
            if (r)
                m_out << QStringLiteral("%1: %2 TL (%3)\n")
                             .arg(currency, QLocale().toString(r->value, 'f', 4), r->date);
            else
                m_out << QStringLiteral("%1: yok\n").arg(currency);
        }
    }

    static constexpr int kStatePartlyPrepared = 4; // "Parçalı Hazırlandı"
    static constexpr int kStatePrepared = 5;       // "Hazırlandı"

    void warnDealerWithoutCustomer(store::Store& db, const QString& name)
    {
        const std::optional<store::UserSummary> user = db.userByName(name);
        if (user && user->type >= 3 && user->customerNo == 0)
            warn(
                QStringLiteral("Bayi kullanıcısının (tip %1) carisi yok; sipariş veremez (--customer CARINO)")
                    .arg(user->type));
    }

    void warn(const QString& text) { m_err << QStringLiteral("Uyarı: ") << text << u'\n'; }

    QTextStream& m_out;
    QTextStream& m_err;
};

} // namespace

QString adminUsage()
{
    // The text is laid out as it is shown.
    // clang-format off
    return QStringLiteral(
        "Kullanım: velun-server ALT-KOMUT [SEÇENEKLER]\n"
        "\n"
        "  serve --db DOSYA [--listen ADRES] [--port 9090] [--threads N] [--io-threads 1]\n"
        "        [--max-connections 10000] [--idle-timeout 60] [--request-timeout 30] [--mail-poll 30]\n"
        "                                           sunucuyu çalıştırır (N işçi: çekirdek sayısının\n"
        "                                           iki katı, en az 4; süreler saniye)\n"
        "  init --db DOSYA                          veritabanını oluşturur ya da şemasını günceller\n"
        "  demo --db DOSYA [--items N] [--machine MAKİNE-NO]\n"
        "                                           boş veritabanına demo verisi yükler (N: 1 - 1.000.000, 500)\n"
        "  user add --db DOSYA --name AD --password ŞİFRE [--type 1-4] [--active 0|1]\n"
        "           [--customer CARİNO] [--rep SATICINO] [--mail E-POSTA]\n"
        "                                           kullanıcı ekler (tip 3, aktif varsayılır)\n"
        "  user set --db DOSYA --name AD [--password ŞİFRE] [--type 1-4] [--active 0|1]\n"
        "           [--customer CARİNO] [--rep SATICINO] [--mail E-POSTA]\n"
        "                                           kullanıcıyı değiştirir (--customer 0: carisiz)\n"
        "  user list --db DOSYA                     kullanıcıları listeler\n"
        "  machine register --db DOSYA --id MAKİNE-NO --user AD\n"
        "                                           makineyi kullanıcıya kaydeder\n"
        "  machine unregister --db DOSYA --id MAKİNE-NO\n"
        "                                           makine kaydını siler\n"
        "  machine list --db DOSYA                  kayıtlı makineleri listeler\n"
        "  version set --db DOSYA SÜRÜM [--installer KURULUM-DOSYASI --key GİZLİ-ANAHTAR --to İNDİRME-KLASÖRÜ]\n"
        "                                           istemcilerin olması gereken sürümü ayarlar; --installer ile\n"
        "                                           önce kurulum dosyasını imzalayıp indirme sunucusunun\n"
        "                                           klasörüne koyar (exe/VelunSetup.exe ve exe/VelunSetup.exe.sig)\n"
        "  keygen --public AÇIK-ANAHTAR --secret GİZLİ-ANAHTAR\n"
        "                                           kurulum dosyalarını imzalamak için Ed25519 anahtar çifti üretir\n"
        "  version show --db DOSYA                  bu sürümü gösterir (varsayılan 13)\n"
        "  import-catalogue --db DOSYA KATALOG.csv  stok kalemlerini CSV dosyasından alır (ya hepsi ya hiçbiri)\n"
        "  mails list --db DOSYA                    kullanıcıların gönderdiği istek ve postaları durumlarıyla\n"
        "                                           (deneme sayısı, sonraki deneme, son hata) gösterir\n"
        "  mail config --db DOSYA [--host SUNUCU] [--port 25] [--starttls on|off] [--user AD]\n"
        "              [--password ŞİFRE] [--from ADRES] [--requests-to ADRES] [--max-attempts 10]\n"
        "              [--retry-cap 60]        postaların gönderileceği SMTP sunucusunu ayarlar; temsilciye\n"
        "                                           postalar temsilcinin adresine, istekler --requests-to\n"
        "                                           adresine gider; seçeneksiz: ayarları gösterir\n"
        "  order list --db DOSYA --customer CARİNO  carinin siparişlerini miktarları ve durumlarıyla listeler\n"
        "  order show --db DOSYA --order SİPARİŞ-NO siparişin satırlarını sipariş, teslim, iptal ve kalan\n"
        "                                           miktarlarıyla gösterir\n"
        "  order state --db DOSYA --order SİPARİŞ-NO --state DURUM [--by AD]\n"
        "                                           siparişi ileri bir duruma alır (DURUM: 1-6 ya da adı:\n"
        "                                           Alındı, Onaylandı, Görüldü, Parçalı Hazırlandı, Hazırlandı,\n"
        "                                           Sevk Edildi)\n"
        "  order deliver --db DOSYA --order SİPARİŞ-NO [--line SATIRNO [--quantity MİKTAR]] [--by AD]\n"
        "                                           teslimat kaydeder: satırın ya da bütün açık satırların\n"
        "                                           kalanı, ya da satırdan MİKTAR kadarı; sipariş \"Parçalı\n"
        "                                           Hazırlandı\" ya da \"Hazırlandı\" olur\n"
        "  account invoice --db DOSYA --order SİPARİŞ-NO [--date YYYY-AA-GG] [--document FATURA-NO]\n"
        "                                           siparişin teslim edilip henüz faturalanmamış kalemlerinden\n"
        "                                           satış faturası keser (cariye borç, vadesi carinin vadesi)\n"
        "  account collect --db DOSYA --customer CARİNO --amount TUTAR [--kind TÜR] [--document EVRAK-NO]\n"
        "                  [--due YYYY-AA-GG] [--date YYYY-AA-GG] [--note AÇIKLAMA] [--currency USD|EUR --rate KUR]\n"
        "                                           tahsilat kaydeder (cariye alacak); TÜR: Nakit (varsayılan), Çek,\n"
        "                                           Senet (ikisi vadeli), Havale, Kredi Kartı; TUTAR TL\n"
        "  account pay ... (aynı seçenekler)        tediye kaydeder: cariye yapılan ödeme (cariye borç)\n"
        "  import-movements --db DOSYA HAREKETLER.csv\n"
        "                                           muhasebeden cari hareketleri CSV dosyasından alır (ya hepsi\n"
        "                                           ya hiçbiri); kayıtlı bir hareket aynıysa atlanır\n"
        "  notice add --db DOSYA --kind duyuru|acilis --title BAŞLIK --picture RESİM [--search ARAMA]\n"
        "             [--from YYYY-AA-GG] [--until YYYY-AA-GG] [--order SIRA]\n"
        "                                           duyuru ya da açılış reklamı yayımlar (RESİM: JPEG ya da PNG,\n"
        "                                           en çok 2 MB; duyuru 605×405, açılış reklamı 600×400 JPEG;\n"
        "                                           ARAMA: #KAMPANYA#, #YENİ# ya da stok araması; günler dahil)\n"
        "  notice list --db DOSYA                   duyuruları ve açılış reklamlarını durumlarıyla listeler\n"
        "  notice order --db DOSYA --id NO --order SIRA\n"
        "                                           kaydın sırasını değiştirir (küçük sıra önce gösterilir)\n"
        "  notice withdraw --db DOSYA --id NO       kaydı yayından geri çeker\n"
        "  news set --db DOSYA --text METİN         kayan haber satırını ayarlar (basit HTML: <b>, <i>, <u>,\n"
        "                                           <font color=...>); news show, news clear\n"
        "  banner set --db DOSYA BANNER.gif         banner resmini ayarlar (hareketli GIF, 409×67, en çok 2 MB);\n"
        "                                           banner clear kaldırır\n"
        "  rates set --db DOSYA [--usd KUR] [--eur KUR] [--date YYYY-AA-GG]\n"
        "                                           döviz kurlarını TL olarak elle girer (en çok dört ondalık)\n"
        "  rates import --db DOSYA today.xml        Merkez Bankası'nın günlük kur dosyasından USD ve EUR döviz\n"
        "                                           satış kurlarını alır; rates show gösterir\n"
        "  document add --db DOSYA --file BELGE [--title AÇIKLAMA] [--name ADI] [--order SIRA] [--folder KLASÖR]\n"
        "                                           belgeyi Dosyalar sekmesinde yayımlar (en çok 50.282.496 bayt);\n"
        "                                           ADI: istemcinin kaydedeceği ad (varsayılan dosyanın adı);\n"
        "                                           dosya belge klasörüne kopyalanır (SQLite: DOSYA.belgeler;\n"
        "                                           PostgreSQL: ilk belgede --folder gerekli)\n"
        "  document list --db DOSYA                 belgeleri durumları, boyları ve SHA-256 özetleriyle listeler\n"
        "  document withdraw --db DOSYA --id NO     belgeyi yayından geri çeker\n"
        "  copy --from DOSYA --to postgresql://KULLANICI@SUNUCU:PORT/VERİTABANI\n"
        "                                           SQLite veritabanını boş bir PostgreSQL veritabanına\n"
        "                                           bütünüyle taşır ve satır sayılarını karşılaştırır\n"
        "\n"
        "--db DOSYA yerine PostgreSQL veritabanı da verilebilir: postgresql://KULLANICI[:ŞİFRE]@SUNUCU:PORT/VERİTABANI\n"
        "Kullanıcı tipleri: 1 satış temsilcisi, 2 satış yöneticisi, 3 bayi, 4 bayi (kampanyasız).\n"
        "CSV sütunları: BARKOD (zorunlu, anahtar), ADI ve FIYAT (yeni kalemde zorunlu), FINISHKOD, PKOD, DPKOD,\n"
        "  URETICIKODU, DIGERADI, MARKA, MODEL, OZELKOD, ANAGRUP, ALTGRUP, DEPARTMAN, RENK, BEDEN, BIRIM,\n"
        "  BARKODNO, KDV, ISK1-ISK4, KAMPANYALI, KAMPFIYAT, YENI, TEDARIKDURUMU (0-2), KRITIKMIKTAR,\n"
        "  OEM1, OEM2, ..., depo adları (ISTANBUL, ANTEP: eldeki miktar) ve DEPO_YOLDA (yoldaki miktar).\n"
        "  Ayraç ';', ',' ya da sekme; tırnaklı alanlar; UTF-8. Boş alan eski değeri korur.\n"
        "Hareket CSV sütunları: CARINO, TARIH (YYYY-AA-GG ya da GG.AA.YYYY [SS:DD]), TURADI (Devir Bakiyesi,\n"
        "  Satış Faturası, İade Faturası, Tahsilat, Tediye), EVRAK, BORC, ALACAK (zorunlu); VADE, ACIKLAMA;\n"
        "  tahsilat ve tediyede CINS (Nakit, Çek, Senet, Havale, Kredi Kartı), DOVIZ (TL, USD, EUR) ve KUR;\n"
        "  faturada KDVTUTAR ve INDIRIM. Tutarlar TL, en çok iki ondalık.\n"
        "\n"
        "Çıkış kodu: 0 tamam, 1 hata, 2 hatalı kullanım.\n");
    // clang-format on
}

int runAdmin(const QStringList& args, QTextStream& out, QTextStream& err)
{
    try {
        Admin admin(out, err);
        const int code = admin.run(args);
        out.flush();
        return code;
    } catch (const UsageError& e) {
        err << e.message << QStringLiteral("\n\n") << adminUsage();
        err.flush();
        return 2;
    } catch (const VelunError& e) {
        err << QStringLiteral("Hata: ") << e.message() << u'\n';
        err.flush();
        return 1;
    } catch (const std::exception& e) {
        err << QStringLiteral("Hata: ") << QString::fromUtf8(e.what()) << u'\n';
        err.flush();
        return 1;
    }
}

int runAdmin(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runAdmin(args, out, err);
}

} // namespace velun::appserver
