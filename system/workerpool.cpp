#include "system/workerpool.h"

#include "system/cpus.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vorun {

namespace {
// More would only add memory: no conversion feeds that many.
constexpr unsigned kMaxThreads = 64;
std::atomic<unsigned> g_concurrent{1};
} // namespace

class WorkerPool {
public:
    // instance(): the pool the process's jobs run on, this copy of the
    // core's own or the one it joined (workerpool.h); own(): its own.
    static WorkerPool &instance();
    static WorkerPool &own()
    {
        static WorkerPool pool;
        return pool;
    }

    std::mutex mutex;

    // Starts threads until there are at least n (bounded); mutex held.
    void grow(unsigned n)
    {
        n = std::min(n, kMaxThreads);
        while (threads_.size() < n) {
            try {
                threads_.emplace_back([this] { loop(); });
            } catch (...) {
                break; // fewer threads still do the work
            }
        }
    }
    bool hasThreads() const { return !threads_.empty(); }

    void post(PoolJob *job)
    {
        queue_.push_back(job);
        available_.notify_one();
    }

    // Takes back the first job of `owner` that no thread has started; null
    // when there is none. mutex held.
    PoolJob *withdraw(const OrderedJobs *owner)
    {
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if ((*it)->owner_ == owner) {
                PoolJob *job = *it;
                queue_.erase(it);
                return job;
            }
        }
        return nullptr;
    }

    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping_ = true;
        }
        available_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }

private:
    WorkerPool() = default;

    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            available_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            PoolJob *job = queue_.front();
            queue_.pop_front();
            lock.unlock();
            job->run();
            lock.lock();
            job->done_ = true;
            job->owner_->finished_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::deque<PoolJob *> queue_;
    std::condition_variable available_;
    bool stopping_ = false;
};

struct WorkerPoolShare {
    WorkerPool &(*pool)();
    std::atomic<unsigned> &concurrent;
};

namespace {
WorkerPoolShare g_ownShare{WorkerPool::own, g_concurrent};
std::atomic<WorkerPoolShare *> g_share{&g_ownShare};
} // namespace

WorkerPoolShare *workerPoolShare()
{
    return g_share.load(std::memory_order_acquire);
}

void joinWorkerPool(WorkerPoolShare *share)
{
    if (share)
        g_share.store(share, std::memory_order_release);
}

WorkerPool &WorkerPool::instance()
{
    return workerPoolShare()->pool();
}

OrderedJobs::OrderedJobs(unsigned workers, bool helps)
    : workers_(workers)
    , helps_(helps)
{
    if (!workers_)
        return;
    WorkerPool &pool = WorkerPool::instance();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.grow(workers_);
    if (!pool.hasThreads())
        workers_ = 0;
}

OrderedJobs::~OrderedJobs()
{
    while (takeOldest(true)) {
    }
}

void OrderedJobs::submit(PoolJob *job)
{
    job->owner_ = this;
    job->done_ = false;
    pending_.push_back(job);
    if (!workers_) {
        job->run();
        job->done_ = true;
        return;
    }
    WorkerPool &pool = WorkerPool::instance();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.post(job);
}

PoolJob *OrderedJobs::takeOldest(bool wait)
{
    if (pending_.empty())
        return nullptr;
    PoolJob *job = pending_.front();
    if (workers_) {
        WorkerPool &pool = WorkerPool::instance();
        std::unique_lock<std::mutex> lock(pool.mutex);
        if (!job->done_ && !wait)
            return nullptr;
        // While the oldest runs, a client that helps runs its jobs that no
        // worker has started yet rather than wait: with as many threads as
        // CPUs, the one that hands out the jobs would otherwise leave its
        // CPU idle.
        while (!job->done_) {
            if (PoolJob *waiting = helps_ ? pool.withdraw(this) : nullptr) {
                lock.unlock();
                waiting->run();
                lock.lock();
                waiting->done_ = true;
            } else {
                finished_.wait(lock, [job] { return job->done_; });
            }
        }
    }
    pending_.pop_front();
    return job;
}

unsigned workersPerConversion()
{
    const unsigned cpus = usableCpus();
    const unsigned share = cpus / std::max(1u, workerPoolShare()->concurrent.load(std::memory_order_relaxed));
    // One CPU each: the conversions themselves keep the CPUs busy, and
    // handing work to another thread would only add switches.
    if (share <= 1)
        return 0;
    return std::min(share, kMaxThreads);
}

void setConcurrentConversions(unsigned n)
{
    workerPoolShare()->concurrent.store(std::max(1u, n), std::memory_order_relaxed);
}

} // namespace vorun
