/*
 * User and machine administration commands. userName and userFields turn options into a validated
 * name and a set of optional changes. checkUserFields then verifies the referenced customer and
 * rep against the store. Each write runs inside db->transaction, and user writes are followed by
 * warnDealerWithoutCustomer, which reads the user back from the store. Options are fully parsed
 * and checked before the store is opened, and the password prompt comes last of all.
 */
#include "server/admin/admincommands.h"
#include "server/dispatch/access.h"

#include <optional>

namespace velun::appserver::admin {

// Each field is set only when its option is present, so an empty optional means "not given" and
// userSet leaves that column alone. The ranges are type 1..4, active 0..1, and customer and rep
// 0..2147483647.
store::UserChanges Admin::userFields(const Options& o)
{
    store::UserChanges fields;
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
    // Read last: a wrong value among the others is found before anything is asked of the terminal.
    if (o.has(QStringLiteral("--password")))
        fields.password = readPassword(o, QStringLiteral("--password"));
    return fields;
}

// True when no option produced a value; userSet treats this as a usage error.
bool Admin::isEmpty(const store::UserChanges& f)
{
    return !f.password && !f.type && !f.active && !f.customerNo && !f.repNo && !f.mail;
}

void Admin::checkUserFields(const store::UserChanges& fields, store::Store& db)
{
    // A number of 0 skips the lookup and is accepted as "none", which is also how
    // warnDealerWithoutCustomer reads customerNo 0.
    if (fields.customerNo && *fields.customerNo > 0 && !db.customerExists(*fields.customerNo))
        throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(*fields.customerNo));
    if (fields.repNo && *fields.repNo > 0 && !db.repExists(*fields.repNo))
        throw DatabaseError(QStringLiteral("Satış temsilcisi bulunamadı: %1").arg(*fields.repNo));
    // A lowercase password is only warned about; it is still stored.
    if (fields.password && hasLowerCase(*fields.password))
        warn(QStringLiteral(
            "Şifrede küçük harf var; giriş ekranı yazılanı büyük harfe çevirdiği için bu şifre "
            "hiçbir zaman eşleşmez"));
}

QString Admin::userName(const Options& o)
{
    const QString name = required(o, QStringLiteral("--name"), QStringLiteral("AD"));
    // Names with surrounding whitespace, such as " ALI", are refused rather than silently trimmed.
    if (name != name.trimmed())
        throw UsageError{QStringLiteral("--name başında ya da sonunda boşluk olamaz")};
    if (hasLowerCase(name))
        warn(QStringLiteral(
            "Kullanıcı adında küçük harf var; giriş ekranı yazılanı büyük harfe çevirdiği için bu ad "
            "hiçbir zaman eşleşmez"));
    return name;
}

// The option's value must be exactly "-", so the password itself never arrives through argv. The
// line is then read from m_in with the prompt on m_err, and m_terminal is passed along.
QString Admin::readPassword(const Options& o, const QString& option)
{
    if (o.value(option) != u"-")
        throw UsageError{QStringLiteral("Şifre komut satırında verilmez: makinenin her kullanıcısı onu süreç "
                                        "listesinde görür. %1 - yazınız; şifre uçbirimden sorulur ya da "
                                        "standart girdiden okunur")
                             .arg(option)};
    QString password = readSecretLine(m_in, m_err, QStringLiteral("Şifre: "), m_terminal);
    // Strips one trailing carriage return, so CRLF input "abc\r" yields "abc".
    if (password.endsWith(u'\r'))
        password.chop(1);
    if (password.isEmpty())
        throw UsageError{QStringLiteral("%1: şifre boş olamaz").arg(option)};
    return password;
}

int Admin::userAdd(const Options& o)
{
    noPositional(o);
    const QString name = userName(o);
    // Only checks that --password is present; readPassword inside userFields enforces the "-"
    // value.
    required(o, QStringLiteral("--password"), QStringLiteral("ŞİFRE"));
    const store::UserChanges fields = userFields(o);
    const auto db = openStore(o, false);
    checkUserFields(fields, *db);
    // The duplicate-name check runs before the transaction, and addUser is reached only for a name
    // not found here.
    if (db->userByName(name))
        throw DatabaseError(
            QStringLiteral("Kullanıcı zaten var: %1 (değiştirmek için 'user set')").arg(name));
    int id = 0;
    // The new row's id is captured from addUser inside the transaction and reported afterwards.
    db->transaction([&] { id = db->addUser(name, fields); });
    warnDealerWithoutCustomer(*db, name);
    m_out << QStringLiteral("Kullanıcı eklendi: %1 (sıra no %2)\n").arg(name).arg(id);
    return 0;
}

int Admin::userSet(const Options& o)
{
    noPositional(o);
    const QString name = userName(o);
    const store::UserChanges fields = userFields(o);
    if (isEmpty(fields))
        throw UsageError{
            QStringLiteral("Değiştirilecek bir alan verilmedi (--password, --type, --active, --customer, "
                           "--rep, --mail)")};
    const auto db = openStore(o, false);
    checkUserFields(fields, *db);
    bool changed = false;
    // changeUser returns false when no user has this name, and that becomes the error below.
    db->transaction([&] { changed = db->changeUser(name, fields); });
    if (!changed)
        throw DatabaseError(QStringLiteral("Kullanıcı bulunamadı: %1").arg(name));
    warnDealerWithoutCustomer(*db, name);
    m_out << QStringLiteral("Kullanıcı güncellendi: %1\n").arg(name);
    return 0;
}

int Admin::userList(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    // In the rows below, a positive field width right-aligns and a negative one left-aligns. The
    // final arg(customerName, mail) fills %8 and %9 together.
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

int Admin::machineRegister(const Options& o)
{
    noPositional(o);
    const QString id = required(o, QStringLiteral("--id"), QStringLiteral("MAKİNE-NO"));
    const QString user = required(o, QStringLiteral("--user"), QStringLiteral("AD"));
    const auto db = openStore(o, false);
    QString previous;
    // The user lookup, the previous-owner read and the registration all run within one transaction
    // call. A missing user throws before registerMachine is reached.
    db->transaction([&] {
        const std::optional<store::UserSummary> who = db->userByName(user);
        if (!who)
            throw DatabaseError(QStringLiteral("Kullanıcı bulunamadı: %1").arg(user));
        // An unregistered machine yields an empty string, which suppresses the note below.
        previous = db->machineOwner(id).value_or(QString());
        db->registerMachine(id, who->userId, nowText());
    });
    m_out << QStringLiteral("Makine kaydedildi: %1 -> %2").arg(id, user);
    // The note appears only when the machine had a different owner; re-registering to the same
    // user prints nothing extra.
    if (!previous.isEmpty() && previous != user)
        m_out << QStringLiteral(" (önceden %1 kullanıcısına kayıtlıydı)").arg(previous);
    m_out << u'\n';
    return 0;
}

int Admin::machineUnregister(const Options& o)
{
    noPositional(o);
    const QString id = required(o, QStringLiteral("--id"), QStringLiteral("MAKİNE-NO"));
    const auto db = openStore(o, false);
    bool removed = false;
    // unregisterMachine returns false when the id had no registration.
    db->transaction([&] { removed = db->unregisterMachine(id); });
    if (!removed)
        throw DatabaseError(QStringLiteral("Kayıtlı makine yok: %1").arg(id));
    m_out << QStringLiteral("Makine kaydı silindi: %1\n").arg(id);
    return 0;
}

int Admin::machineList(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    for (const store::MachineEntry& m : db->machines())
        m_out << QStringLiteral("%1  %2  %3\n").arg(m.machineId, -32).arg(m.userName, -16).arg(m.registered);
    return 0;
}

// Types 3 and 4 with customerNo 0 get the warning; types 1 and 2, or any nonzero customer, do not.
void Admin::warnDealerWithoutCustomer(store::Store& db, const QString& name)
{
    const std::optional<store::UserSummary> user = db.userByName(name);
    if (user && user->type >= 3 && user->customerNo == 0)
        warn(QStringLiteral("Bayi kullanıcısının (tip %1) carisi yok; sipariş veremez (--customer CARINO)")
                 .arg(user->type));
}

} // namespace velun::appserver::admin
