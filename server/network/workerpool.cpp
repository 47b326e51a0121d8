/*
 * A fixed set of QThreads each loop in run(), taking jobs from one deque in arrival order; every
 * change to the queue, the hold flag or the stop flag is made under m_mutex and followed by a
 * signal on m_wake.
 */
#include "server/network/workerpool.h"

namespace velun::appserver {

WorkerPool::WorkerPool(int threads)
{
    // Zero or a negative count still gives one worker.
    const int n = std::max(1, threads);
    m_threads.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A QThread, not a bare std::thread: the store closes a thread's connection when its QThread ends.
        std::unique_ptr<QThread> t(QThread::create([this] { run(); }));
        t->setObjectName(QStringLiteral("velun-worker-%1").arg(i));
        t->start();
        m_threads.push_back(std::move(t));
    }
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::submit(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // After stop() a submitted job is dropped without running.
        if (m_stopping)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::hold(bool held)
{
    {
        std::lock_guard lock(m_mutex);
        m_held = held;
    }
    m_wake.notify_all();
}

void WorkerPool::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // A repeated stop(), as from the destructor after WireServer's own call, returns here.
        if (m_stopping && m_threads.empty())
            return;
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (const std::unique_ptr<QThread>& t : m_threads)
        t->wait();
    m_threads.clear();
}

int WorkerPool::queued() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_jobs.size());
}

int WorkerPool::running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void WorkerPool::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The predicate also covers spurious wake-ups; while held, workers sleep even with jobs
        // queued, but stopping still wakes them.
        m_wake.wait(lock, [this] { return m_stopping || (!m_held && !m_jobs.empty()); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        // The lock is dropped for the job so others can submit and take jobs meanwhile.
        lock.unlock();
        job();
        job = nullptr; // whatever the job holds goes before the count says it is done
        lock.lock();
        --m_running;
    }
}

} // namespace velun::appserver
