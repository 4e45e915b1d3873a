#pragma once
// The process's worker threads, started on first use and kept until the
// process ends, so that converting many small files one after another does
// not start and stop threads for each. Clients hand jobs over through an
// OrderedJobs and take them back finished in the order they handed them
// over (the workbook's sheet chunks, the deflater's chunks), or let the
// workers take up numbered jobs themselves through a JobWindow (the walk in
// blocks).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vorun {

class OrderedJobs;

class PoolJob {
public:
    virtual ~PoolJob() = default;
    // Runs on a worker thread, or on the submitting thread when the
    // OrderedJobs has no workers. Must not throw.
    virtual void run() = 0;

private:
    friend class OrderedJobs;
    friend class WorkerPool;
    // Null for a job that says itself when it is done (a JobWindow's): the
    // pool no longer touches it once run() returns.
    OrderedJobs *owner_ = nullptr;
    bool done_ = false;
};

// One client's jobs under way. Used from one thread (the one converting);
// the jobs themselves run on the pool's threads.
class OrderedJobs {
public:
    // workers: how many of the pool's threads this client may keep busy
    // (the pool grows to at least that many); 0 runs each job inline in
    // submit().
    explicit OrderedJobs(unsigned workers);
    // Waits for the jobs still under way; they are not taken back.
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs &) = delete;
    OrderedJobs &operator=(const OrderedJobs &) = delete;

    unsigned workers() const { return workers_; }
    std::size_t pending() const { return pending_.size(); }
    // Jobs beyond this many under way only add memory, not speed.
    std::size_t limit() const { return workers_ ? 2 * std::size_t(workers_) + 2 : 1; }
    bool full() const { return pending_.size() >= limit(); }

    void submit(PoolJob *job);
    // The oldest job once it has run, then no longer pending; null when
    // nothing is pending, or when wait is false and the oldest still runs.
    PoolJob *takeOldest(bool wait);

private:
    friend class WorkerPool;
    unsigned workers_;
    std::deque<PoolJob *> pending_;
    std::condition_variable finished_;
};

// Jobs 0, 1, 2 … of one client that the workers take up themselves, in
// order, as soon as they are done with one: a worker waits for the client
// only when the window is full, that is when `slotCount` jobs are taken up and
// not yet released by the client. Job k works in slot k % slotCount (its
// buffers are the client's, and no two jobs under way share one). The
// client takes the jobs back in order as they are done, and releases each
// when it no longer needs its slot.
//
// With jobs handed over one at a time instead (OrderedJobs), a worker that
// is done waits for the client's thread to hand it the next, and where the
// client's thread shares the CPUs with the workers it may sit queued behind
// one of them while another CPU idles.
class JobWindow {
public:
    class Work {
    public:
        virtual ~Work() = default;
        // Runs job `index` on a worker or on the client's thread (below);
        // several at once, each in a slot of its own. `runner` tells who
        // runs it: 0 .. workers() - 1 a worker, workers() the client's
        // thread; one runner runs one job at a time, so what it needs only
        // while it runs (the records it reads) may be the runner's rather
        // than the slot's. False: no job after this one is needed (the
        // count ends after it). Must not throw.
        virtual bool run(std::int64_t index, unsigned runner) = 0;
    };

    // count: the jobs there are; workers: the pool's threads that may run
    // them at once (the pool grows to at least that many; with none, the
    // client's thread runs each when it waits for it). helps: the client's
    // thread runs jobs no worker has taken up yet while it waits for the
    // oldest, for clients whose jobs are short (a long one taken up just
    // before the oldest is done holds it back). The workers start at once.
    JobWindow(Work &work, std::int64_t count, std::size_t slotCount, unsigned workers, bool helps = false);
    // Stops taking up jobs and waits for those under way; they are not
    // taken back.
    ~JobWindow();
    JobWindow(const JobWindow &) = delete;
    JobWindow &operator=(const JobWindow &) = delete;

    // At most the workers asked for, fewer when the pool has no threads or
    // there are fewer slots.
    unsigned workers() const { return workers_; }
    // Waits until the oldest job not yet taken back has run, and sets index
    // to it. False when there is none left: all were taken back, one before
    // it ended the count, or stop() was called. The client keeps fewer than
    // slotCount jobs taken back and not released: the next needs a slot.
    bool takeOldest(std::int64_t &index);
    // The oldest job taken back and not yet released frees its slot.
    void release();
    // No job is taken up from now on; those under way run to their end.
    void stop();

private:
    class Runner;
    bool mayTakeUp() const;
    // Runs the next job (lock held on entry and on return).
    void runNext(std::unique_lock<std::mutex> &lock, unsigned runner);
    // Hands the jobs that may be taken up to idle workers (lock held).
    void wakeWorkers();

    Work &work_;
    const std::size_t slotCount_;
    unsigned workers_;
    const bool helps_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t count_;
    std::int64_t next_ = 0;      // the next job to take up
    std::int64_t taken_ = 0;     // the next job the client takes back
    std::int64_t released_ = 0;  // jobs whose slots are free again
    bool stopped_ = false;
    bool clientWaits_ = false;
    unsigned busy_ = 0;          // runners posted to the pool and not yet out
    unsigned posted_ = 0;        // of them, those not yet started
    std::vector<std::int64_t> ran_; // by slot: the last job that ran in it
    std::vector<std::unique_ptr<Runner>> runners_;
    std::vector<Runner *> idle_;
};

// Runs `job` on one of the pool's threads and deletes it then, for work
// nobody waits for (a walk's memory handed back while the pass's thread
// closes the output); here and now when the pool has no threads.
void runDetached(std::unique_ptr<PoolJob> job);

// Threads a conversion may keep busy: the CPUs this process may use,
// divided among the conversions that run at the same time (see
// setConcurrentConversions). 0 when a conversion should not use the pool at
// all (one CPU).
unsigned workersPerConversion();

// How many conversions the process runs at once (default 1); the command
// line's parallel folder conversion sets it, so that N files at a time do
// not each start work for every CPU.
void setConcurrentConversions(unsigned n);

// The pool and the division of the CPUs are the process's, once. A module
// that carries a copy of the core of its own (the MAT and HDF5 writers,
// export/columnwriters.h) is handed the program's share when it is loaded
// and joins it: its jobs then run on the program's threads, and it divides
// the CPUs among as many conversions as the program was told. Both sides
// are built from these sources in one build, so the pool is laid out alike.
struct WorkerPoolShare;
WorkerPoolShare *workerPoolShare();
// From now on this copy of the core uses `share` (of another copy) instead
// of a pool of its own; before it has used its own.
void joinWorkerPool(WorkerPoolShare *share);

} // namespace vorun
