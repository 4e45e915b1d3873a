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
    bool queued() const { return !queue_.empty(); }

    void post(PoolJob *job)
    {
        queue_.push_back(job);
        available_.notify_one();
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
            OrderedJobs *owner = job->owner_;
            job->run();
            lock.lock();
            if (owner) {
                job->done_ = true;
                owner->finished_.notify_all();
            }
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

OrderedJobs::OrderedJobs(unsigned workers)
    : workers_(workers)
{
    if (!workers_)
        return;
    WorkerPool &pool = WorkerPool::instance();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.grow(workers_);
    // If no thread could be started, the jobs run inline in submit.
    if (!pool.hasThreads())
        workers_ = 0;
}

OrderedJobs::~OrderedJobs()
{
    // Workers still write to the jobs and notify finished_, so neither may go before the list is
    // empty.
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
        finished_.wait(lock, [job] { return job->done_; });
    }
    pending_.pop_front();
    return job;
}

// A worker's turn at a JobWindow: it takes up jobs one after another until
// none may be taken up, then gives itself back.
class JobWindow::Runner : public PoolJob {
public:
    Runner(JobWindow &window, unsigned id) : window_(window), id_(id) {}
    void run() override
    {
        JobWindow &w = window_;
        std::unique_lock<std::mutex> lock(w.mutex_);
        --w.posted_;
        while (w.mayTakeUp()) {
            w.runNext(lock, id_);
            // Other clients' jobs waiting for a thread (conversions side by
            // side) go first: this turn goes to the back of the queue.
            if (w.mayTakeUp()) {
                WorkerPool &pool = WorkerPool::instance();
                std::lock_guard<std::mutex> poolLock(pool.mutex);
                if (pool.queued()) {
                    ++w.posted_;
                    pool.post(this);
                    return;
                }
            }
        }
        w.idle_.push_back(this);
        --w.busy_;
        // Under the lock: once it is let go, the window may be gone.
        if (w.busy_ == 0)
            w.changed_.notify_all();
    }

private:
    JobWindow &window_;
    const unsigned id_;
};

JobWindow::JobWindow(Work &work, std::int64_t count, std::size_t slotCount, unsigned workers, bool helps)
    : work_(work)
    , slotCount_(std::max<std::size_t>(1, slotCount))
    , workers_(workers)
    , helps_(helps)
    , count_(std::max<std::int64_t>(0, count))
    , ran_(slotCount_, -1)
{
    if (workers_) {
        WorkerPool &pool = WorkerPool::instance();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.grow(workers_);
        if (!pool.hasThreads())
            workers_ = 0;
    }
    // No more runners than jobs that can be under way at once.
    workers_ = unsigned(std::min<std::size_t>(workers_, slotCount_));
    for (unsigned k = 0; k < workers_; ++k) {
        runners_.emplace_back(new Runner(*this, k));
        idle_.push_back(runners_.back().get());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    wakeWorkers();
}

JobWindow::~JobWindow()
{
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.wait(lock, [this] { return busy_ == 0; });
}

bool JobWindow::mayTakeUp() const
{
    return !stopped_ && next_ < count_ && next_ < released_ + std::int64_t(slotCount_);
}

void JobWindow::runNext(std::unique_lock<std::mutex> &lock, unsigned runner)
{
    const std::int64_t index = next_++;
    lock.unlock();
    const bool more = work_.run(index, runner);
    lock.lock();
    ran_[std::size_t(index % std::int64_t(slotCount_))] = index;
    if (!more && count_ > index + 1)
        count_ = index + 1;
    if (clientWaits_ && (index == taken_ || !more))
        changed_.notify_all();
}

void JobWindow::wakeWorkers()
{
    // Jobs that may be taken up now, less those the runners posted and not
    // yet started will take; runners in a job take one when they are done.
    std::int64_t ready = std::min(count_, released_ + std::int64_t(slotCount_)) - next_ - std::int64_t(posted_);
    if (stopped_ || ready <= 0 || idle_.empty())
        return;
    WorkerPool &pool = WorkerPool::instance();
    std::lock_guard<std::mutex> poolLock(pool.mutex);
    for (; ready > 0 && !idle_.empty(); --ready) {
        Runner *runner = idle_.back();
        idle_.pop_back();
        ++busy_;
        ++posted_;
        pool.post(runner);
    }
}

bool JobWindow::takeOldest(std::int64_t &index)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const std::int64_t k = taken_;
    const std::size_t slot = std::size_t(k % std::int64_t(slotCount_));
    for (;;) {
        // A job taken up before an earlier one ended the count is not
        // taken back, even when it ran.
        if (stopped_ || k >= count_)
            return false;
        if (ran_[slot] == k)
            break;
        // Without workers the oldest is the next, and this thread runs it;
        // a client that helps runs the next while a worker runs the oldest.
        if ((!workers_ || helps_) && mayTakeUp()) {
            runNext(lock, workers_);
        } else {
            clientWaits_ = true;
            changed_.wait(lock);
            clientWaits_ = false;
        }
    }
    ++taken_;
    index = k;
    return true;
}

void JobWindow::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (released_ < taken_)
        ++released_;
    wakeWorkers();
}

void JobWindow::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
}

void runDetached(std::unique_ptr<PoolJob> job)
{
    // Deletes itself once the job ran: the pool does not touch a job
    // without an owner after run().
    struct Detached : PoolJob {
        std::unique_ptr<PoolJob> job;
        void run() override
        {
            job->run();
            delete this;
        }
    };
    WorkerPool &pool = WorkerPool::instance();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.hasThreads()) {
            Detached *detached = new (std::nothrow) Detached;
            if (detached) {
                detached->job = std::move(job);
                pool.post(detached);
                return;
            }
        }
    }
    job->run();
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
