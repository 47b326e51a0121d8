/*
 * Two admin commands over outgoing mail. One prints every queued mail with its delivery state and
 * form fields. The other validates SMTP and retry options, stores the given ones in a single
 * transaction and prints the resulting mail settings. Both refuse positional arguments and open
 * the store through openStore.
 */
#include "server/admin/admincommands.h"
#include "server/mail/maildelivery.h"

#include <QRegularExpression>

namespace velun::appserver::admin {

int Admin::mailsList(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    // Captions for the 15 form fields of a mail, in the same order as the entries of m.texts.
    static const char16_t* kLabels[] = {u"Başlık",        u"Firma Adı", u"Adres",      u"Adres2",
                                        u"İlçe",          u"Şehir",     u"Telefon",    u"Fax",
                                        u"Vergi Dairesi", u"Vergi No",  u"Yetkili",    u"Kullanıcı Adı",
                                        u"Şifre",         u"Mail",      u"Kargo Ambar"};
    int count = 0;
    for (const store::OutgoingMailEntry& m : db->outgoingMails()) {
        ++count;
        // State 1 shows the time the mail was sent and state 2 the attempts and last error. Any
        // other state is pending, with attempts, next try and error shown once it has been tried.
        const QString stateText =
            m.state == 1     ? QStringLiteral("gönderildi %1").arg(m.sentAt)
            : m.state == 2   ? QStringLiteral("gönderilemedi (%1 deneme): %2").arg(m.attempts).arg(m.error)
            : m.attempts > 0 ? QStringLiteral("bekliyor (%1 deneme, sonraki %2): %3")
                                   .arg(m.attempts)
                                   .arg(m.nextAttempt, m.error)
                             : QStringLiteral("bekliyor");
        m_out << QStringLiteral("#%1  %2  %3  %4\n").arg(m.number).arg(m.date, m.method, stateText);
        m_out << QStringLiteral("  Makine: %1  Kullanıcı: %2  Alıcı: %3\n")
                     .arg(m.machineId, m.userName, m.recipient);
        // QList::value returns an empty string for an index past the end, so a mail with fewer
        // texts still prints all 15 lines.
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

int Admin::mailConfig(const Options& o)
{
    noPositional(o);
    // All options are validated and gathered here before the store is opened, so one bad option
    // stops the command before any setting is written.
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
        // The value is trimmed first, so surrounding spaces alone do not make it fail; only inner
        // slashes or spaces, or an empty value, do.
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
        changes.append({mailkeys::kPassword, readPassword(o, QStringLiteral("--password"))});
    address(QStringLiteral("--from"), mailkeys::kFrom);
    address(QStringLiteral("--requests-to"), mailkeys::kRequestsTo);
    if (o.has(QStringLiteral("--max-attempts")))
        changes.append({mailkeys::kMaxAttempts,
                        QString::number(intOption(o, QStringLiteral("--max-attempts"), 10, 1, 100))});
    if (o.has(QStringLiteral("--retry-cap")))
        changes.append(
            {mailkeys::kRetryCap, QString::number(intOption(o, QStringLiteral("--retry-cap"), 60, 1, 1440))});
    const auto db = openStore(o, false);
    // All changes go into one transaction, so either every given option is stored or none is; with
    // no options, the command only prints.
    if (!changes.isEmpty())
        db->transaction([&] {
            for (const auto& [key, value] : changes)
                db->setSetting(key, value);
        });
    // Settings are read back after the write, so the output shows what is stored, including values
    // not given this time.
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

} // namespace velun::appserver::admin
