#pragma once
// Delivery of the outgoing mails (giden_mailler) to the distributor's relay over SMTP (libcurl).
//
// A deliverer takes one due mail at a time in a write transaction of its own: it writes its name and the
// time into the row (ALAN, ALINMA), so that another deliverer — another server behind the load balancer —
// passes it by. It then sends outside any transaction and writes the outcome: DURUM 1 and the time sent,
// or the error (HATA), one attempt more (DENEME) and the earliest next attempt (SONRAKI): 1, 2, 4 ...
// minutes after this one, at most the cap; after the last allowed attempt DURUM 2 (given up). A row whose
// taker died is taken again once its lease has run out (10 minutes, longer than one send may take).

#include "server/store/store.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velun::appserver {

struct SmtpSettings
{
    QString host;
    int port = 25;
    bool startTls = false; // STARTTLS required (the relay's certificate is checked)
    QString user;          // empty: no authentication
    QString password;
    QString from; // the sender address
    int connectTimeoutSeconds = 20;
    int timeoutSeconds = 120;
};

// Empty when the relay took the message; else why not (libcurl's text and the relay's answer code).
using SmtpSender =
    std::function<QString(const SmtpSettings&, const QString& recipient, const QByteArray& message)>;
QString sendSmtp(const SmtpSettings& settings, const QString& recipient, const QByteArray& message);

struct MailSettings
{
    SmtpSettings smtp;
    QString requestsTo; // where requests go (and mails of users without a representative address)
    int maxAttempts = 10;
    int firstRetryMinutes = 1;
    int retryCapMinutes = 60;
    bool configured() const { return !smtp.host.isEmpty() && !smtp.from.isEmpty(); }
};

// Setting keys (the store's settings table; `mail config` writes them).
namespace mailkeys {
inline const QString kHost = QStringLiteral("mail_host");
inline const QString kPort = QStringLiteral("mail_port");
inline const QString kStartTls = QStringLiteral("mail_starttls");
inline const QString kUser = QStringLiteral("mail_user");
inline const QString kPassword = QStringLiteral("mail_password");
inline const QString kFrom = QStringLiteral("mail_from");
inline const QString kRequestsTo = QStringLiteral("distributor_mail");
inline const QString kMaxAttempts = QStringLiteral("mail_max_attempts");
inline const QString kRetryCap = QStringLiteral("mail_retry_cap_minutes");
} // namespace mailkeys

MailSettings readMailSettings(store::Store& store);

// Minutes to wait after the failed attempt number `attempt` (1 the first): first × 2^(attempt−1), at most
// cap.
int retryDelayMinutes(int attempt, int firstMinutes, int capMinutes);

using MailClock = std::function<QDateTime()>; // UTC; empty: the system clock

class MailDeliverer
{
public:
    MailDeliverer(store::Store& store, QString name, MailClock clock = {}, SmtpSender sender = sendSmtp);
    // Takes and sends the due mails one by one, at most `limit`; how many it sent or tried.
    int deliverDue(int limit = 100);

private:
    QDateTime now() const;
    store::Store& m_store;
    QString m_name;
    MailClock m_clock;
    SmtpSender m_sender;
};

// velun-server serve's deliverer: a thread of its own that delivers the due mails, then waits `poll`
// (or until woken); stops and joins when destroyed. Errors of the store go to the error output and the
// next round tries again.
class MailWorker
{
public:
    MailWorker(store::Store& store, QString name, std::chrono::seconds poll);
    ~MailWorker();
    MailWorker(const MailWorker&) = delete;
    MailWorker& operator=(const MailWorker&) = delete;

private:
    void run();
    store::Store& m_store;
    QString m_name;
    std::chrono::seconds m_poll;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// A name for this process's deliverer that no other server shares: host, process id, a random part.
QString delivererName();

} // namespace velun::appserver
