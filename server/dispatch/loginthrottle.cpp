/*
 * Keeps, for each key, the times of its recent failed logins, all behind one mutex. failed()
 * appends the current time and keeps only the newest `failures` entries. mayTry() refuses while
 * any key has that many failures inside the window and the newest is younger than `wait`.
 * succeeded() drops a key. recent() prunes expired times lazily and erases keys left empty, and
 * failed() sweeps the whole hash only once it holds more than 100000 keys.
 */
#include "server/dispatch/loginthrottle.h"

#include <QMutexLocker>
#include <algorithm>

namespace velun::appserver {

void LoginThrottle::setLimits(LoginLimits limits)
{
    QMutexLocker lock(&m_mutex);
    m_limits = std::move(limits);
}

LoginThrottle::TimePoint LoginThrottle::now() const
{
    // Callers hold m_mutex, so a clock set through setLimits is never read while being replaced.
    return m_limits.clock ? m_limits.clock() : std::chrono::steady_clock::now();
}

std::deque<LoginThrottle::TimePoint>* LoginThrottle::recent(const QString& key, TimePoint at)
{
    const auto it = m_failures.find(key);
    if (it == m_failures.end())
        return nullptr;
    // The comparison is >=, so a failure exactly `window` old already counts as expired.
    while (!it->empty() && at - it->front() >= m_limits.window)
        it->pop_front();
    if (it->empty()) {
        m_failures.erase(it);
        return nullptr;
    }
    return &*it;
}

bool LoginThrottle::mayTry(std::initializer_list<QString> keys)
{
    QMutexLocker lock(&m_mutex);
    const TimePoint at = now();
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        const std::deque<TimePoint>* failures = recent(key, at);
        // With failures 5 and wait 60s, the fifth failure at t refuses a try at t+59s and allows
        // one at t+60s.
        if (failures && static_cast<int>(failures->size()) >= m_limits.failures &&
            at - failures->back() < m_limits.wait)
            return false;
    }
    return true;
}

void LoginThrottle::failed(std::initializer_list<QString> keys)
{
    // Beyond this many keys the ones whose failures have all left the window go.
    constexpr qsizetype kSweepAt = 100000;
    QMutexLocker lock(&m_mutex);
    const TimePoint at = now();
    if (m_failures.size() > kSweepAt)
        m_failures.removeIf([&](const auto& entry) { return at - entry.value().back() >= m_limits.window; });
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        std::deque<TimePoint>& failures = m_failures[key];
        failures.push_back(at);
        // Only the last `failures` count: the memory of one key stays bounded whatever is sent.
        while (static_cast<int>(failures.size()) > std::max(1, m_limits.failures))
            failures.pop_front();
    }
}

QString LoginThrottle::addressKey(const QString& peer)
{
    QMutexLocker lock(&m_mutex);
    return peer.isEmpty() || m_limits.proxies.contains(peer) ? QString() : u"address:" + peer;
}

void LoginThrottle::succeeded(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_failures.remove(key);
}

} // namespace velun::appserver
