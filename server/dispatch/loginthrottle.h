#pragma once
// Holds back guessing: after `failures` failed logins of one key (a user name, a source address) within
// `window`, that key may try again only `wait` after its last failure. A held-back try is refused
// without its password being checked and is not counted. The counts live in this server's memory:
// behind haproxy each instance keeps its own.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>

namespace velun::appserver {

struct LoginLimits
{
    int failures = 5;
    std::chrono::seconds window{15 * 60};
    std::chrono::seconds wait{60};
    std::function<std::chrono::steady_clock::time_point()> clock; // empty: the steady clock
    // Proxies in front of the server (haproxy): every client seems to come from them, so their address
    // is not counted (the user name still is).
    QStringList proxies;
};

class LoginThrottle
{
public:
    explicit LoginThrottle(LoginLimits limits = {}) : m_limits(std::move(limits)) {}
    void setLimits(LoginLimits limits);
    // Whether a try may be checked now: none of the keys is held back.
    bool mayTry(std::initializer_list<QString> keys);
    void failed(std::initializer_list<QString> keys);
    // A successful login clears the failures of the key (the user name, not the address).
    void succeeded(const QString& key);
    // The keys of a try: its user name, and its source address unless that is a proxy's (empty: not counted).
    static QString userKey(const QString& name) { return name.isEmpty() ? QString() : u"user:" + name; }
    QString addressKey(const QString& peer);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    TimePoint now() const;
    // The failures of the key still within the window; forgets the key when none is.
    std::deque<TimePoint>* recent(const QString& key, TimePoint at);

    LoginLimits m_limits;
    QMutex m_mutex;
    QHash<QString, std::deque<TimePoint>> m_failures;
};

} // namespace velun::appserver
