#pragma once
// The threads that run requests: a fixed number of worker threads taking jobs from one queue, first in
// first out. A worker thread lives as long as the pool, and with it its connection to the store
// (Database keeps one per thread), so the pool's size is also the number of store connections.

#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velun::appserver {

class WorkerPool
{
public:
    using Job = std::function<void()>;

    explicit WorkerPool(int threads);
    ~WorkerPool(); // stop(), then join
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(Job job);
    // Held: the workers take no new job until released; jobs already running finish. For tests that
    // need requests to wait for a worker.
    void hold(bool held);
    // Drops the jobs not yet taken and joins the threads once the running ones end.
    void stop();

    int size() const { return static_cast<int>(m_threads.size()); }
    int queued() const;  // jobs waiting for a worker
    int running() const; // jobs a worker is on

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_held = false;
    bool m_stopping = false;
    int m_running = 0;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

} // namespace velun::appserver
