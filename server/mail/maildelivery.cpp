/*
 * Sends the queued outgoing mails over SMTP with libcurl. deliverDue() reads the settings, then
 * loops: it leases one due row in a transaction of its own, sends it outside any transaction, and
 * records delivery or failure with the next retry time in a second transaction. MailWorker runs
 * that loop on its own thread and sleeps `poll` between rounds on a condition variable that its
 * destructor signals.
 */
#include "server/mail/maildelivery.h"

#include "server/mail/mailmessage.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <curl/curl.h>
#include <mutex>

namespace velun::appserver {
namespace {

// takeDueMail gets the current time minus this lease as its cutoff; per the header, a row taken
// before it may be taken again.
constexpr int kLeaseMinutes = 10;

QString utc(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODate);
}

// A read cursor into the message; `bytes` must outlive curl_easy_perform.
struct Upload
{
    const QByteArray* bytes;
    qsizetype at = 0;
};

// curl's read callback copies as much as fits from the cursor, and returning 0 at the end finishes
// the upload. A 100-byte message read with room for 64 gives 64, then 36, then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype n = std::min(room, u->bytes->size() - u->at);
    memcpy(buffer, u->bytes->constData() + u->at, static_cast<size_t>(n));
    u->at += n;
    return static_cast<size_t>(n);
}

bool looksLikeAddress(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+\\.[^@\\s<>,;\"]+$"));
    return re.match(s).hasMatch();
}

} // namespace

QString sendSmtp(const SmtpSettings& s, const QString& recipient, const QByteArray& message)
{
    static std::once_flag once;
    // call_once makes curl_global_init run once, even when several threads send at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* c = curl_easy_init();
    if (!c)
        return QStringLiteral("libcurl başlatılamadı");
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray url = "smtp://" + s.host.toUtf8() + ':' + QByteArray::number(s.port);
    const QByteArray from = '<' + s.from.toUtf8() + '>';
    const QByteArray to = '<' + recipient.toUtf8() + '>';
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    // The recipient list is freed after perform, whatever the outcome.
    curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
    Upload upload{&message};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Makes curl's timeouts work without signals, which matters on the worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(s.timeoutSeconds));
    if (s.startTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    const CURLcode rc = curl_easy_perform(c);
    long code = 0;
    // The reply code is read even on failure so the error can name the relay's answer.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    if (rc == CURLE_OK)
        return QString();
    // The error reads as curl's text, then the error buffer's detail, then the reply code, for
    // example "<curl text>: <detail> (SMTP 535)".
    QString why = QString::fromUtf8(curl_easy_strerror(rc));
    if (error[0])
        why += QStringLiteral(": ") + QString::fromUtf8(error);
    if (code > 0)
        why += QStringLiteral(" (SMTP %1)").arg(code);
    return why;
}

MailSettings readMailSettings(store::Store& store)
{
    MailSettings m;
    m.smtp.host = store.setting(mailkeys::kHost);
    m.smtp.startTls = store.setting(mailkeys::kStartTls) == u"on";
    // Without a stored port, the default is 587 when STARTTLS is "on" and 25 otherwise; a stored
    // non-number becomes 0.
    m.smtp.port =
        store.setting(mailkeys::kPort, m.smtp.startTls ? QStringLiteral("587") : QStringLiteral("25"))
            .toInt();
    m.smtp.user = store.setting(mailkeys::kUser);
    m.smtp.password = store.setting(mailkeys::kPassword);
    m.smtp.from = store.setting(mailkeys::kFrom);
    m.requestsTo = store.setting(mailkeys::kRequestsTo);
    m.maxAttempts = store.setting(mailkeys::kMaxAttempts, QStringLiteral("10")).toInt();
    m.retryCapMinutes = store.setting(mailkeys::kRetryCap, QStringLiteral("60")).toInt();
    return m;
}

// With first 1 and cap 60, attempts 1, 2 and 3 wait 1, 2 and 4 minutes; attempt 7 reaches 64 and
// returns 60. Doubling stops at the cap, so large attempts cannot overflow.
int retryDelayMinutes(int attempt, int firstMinutes, int capMinutes)
{
    qint64 delay = firstMinutes;
    for (int i = 1; i < attempt && delay < capMinutes; ++i)
        delay *= 2;
    return static_cast<int>(std::min<qint64>(delay, capMinutes));
}

MailDeliverer::MailDeliverer(store::Store& store, QString name, MailClock clock, SmtpSender sender)
    : m_store(store), m_name(std::move(name)), m_clock(std::move(clock)), m_sender(std::move(sender))
{
}

QDateTime MailDeliverer::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

int MailDeliverer::deliverDue(int limit)
{
    const MailSettings settings = readMailSettings(m_store);
    // Without a host or sender address, the queue is left untouched.
    if (!settings.configured())
        return 0;
    int done = 0;
    while (done < limit) {
        const QDateTime at = now();
        // A base-36 random part plus the milliseconds, at the domain of the sender address; the
        // envelope later uses the id the store returns.
        const QString messageId = QStringLiteral("velun.%1.%2@%3")
                                      .arg(at.toMSecsSinceEpoch())
                                      .arg(QRandomGenerator::system()->generate64(), 0, 36)
                                      .arg(settings.smtp.from.section(u'@', 1));
        std::optional<store::OutgoingMailEntry> mail;
        // The lease commits before the slow send, so other deliverers skip the row meanwhile.
        m_store.transaction([&] {
            mail = m_store.takeDueMail(m_name, utc(at), utc(at.addSecs(-kLeaseMinutes * 60)), messageId);
        });
        if (!mail)
            break;
        // Counts sent and failed tries alike.
        ++done;
        // A mail without a recipient goes to the distributor's request address.
        const QString to = mail->recipient.isEmpty() ? settings.requestsTo : mail->recipient;
        QString error;
        if (!looksLikeAddress(to)) {
            error = QStringLiteral("Alıcı adresi yok ya da geçersiz: \"%1\"").arg(to);
        } else {
            MailEnvelope e;
            e.from = settings.smtp.from;
            e.to = to;
            // Index 13 is the user's mail in mailBody's label order; it becomes Reply-To only when
            // it looks like an address.
            const QString userMail = mail->texts.value(13);
            if (looksLikeAddress(userMail))
                e.replyTo = userMail;
            e.messageId = mail->messageId;
            error = m_sender(settings.smtp, to, composeMail(*mail, e, at.toLocalTime()));
        }
        // Read after the send, so the recorded times are those of its end.
        const QDateTime after = now();
        m_store.transaction([&] {
            if (error.isEmpty()) {
                m_store.mailDelivered(mail->number, m_name, utc(after));
            } else {
                const int attempt = mail->attempts + 1;
                // A row stored with 9 attempts and maxAttempts 10 fails its tenth attempt here and
                // is given up.
                const bool giveUp = attempt >= settings.maxAttempts;
                const QString next = utc(after.addSecs(
                    60LL * retryDelayMinutes(attempt, settings.firstRetryMinutes, settings.retryCapMinutes)));
                m_store.mailFailed(mail->number, m_name, error.left(2000), next, giveUp);
            }
        });
    }
    return done;
}

// m_thread is declared last, so every member run() uses is set before the thread starts.
MailWorker::MailWorker(store::Store& store, QString name, std::chrono::seconds poll)
    : m_store(store), m_name(std::move(name)), m_poll(poll), m_thread([this] { run(); })
{
}

MailWorker::~MailWorker()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex so run() cannot miss it between its check and its wait.
        m_stop = true;
    }
    m_wake.notify_all();
    // Join waits for a delivery in progress to finish.
    m_thread.join();
}

void MailWorker::run()
{
    for (;;) {
        try {
            // A fresh deliverer each round re-reads the settings, so a changed mail configuration
            // applies on the next round.
            MailDeliverer(m_store, m_name).deliverDue();
        } catch (const std::exception& e) {
            qWarning("velun-server: posta gönderimi: %s", e.what());
        }
        std::unique_lock lock(m_mutex);
        // The predicate is checked before waiting, so a stop set during delivery returns at once;
        // a timeout starts the next round.
        if (m_wake.wait_for(lock, m_poll, [this] { return m_stop; }))
            return;
    }
}

QString delivererName()
{
    // Host, process id and a random base-36 part, joined by colons.
    return QStringLiteral("%1:%2:%3")
        .arg(QSysInfo::machineHostName())
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::system()->generate(), 0, 36);
}

} // namespace velun::appserver
