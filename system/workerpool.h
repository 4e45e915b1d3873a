#pragma once
// The process's worker threads, started on first use and kept until the
// process ends, so that converting many small files one after another does
// not start and stop threads for each. Clients hand jobs over through an
// OrderedJobs and take them back finished in the order they handed them
// over: the workbook's sheet chunks and the CSV writer's blocks of lines.

#include <condition_variable>
#include <cstddef>
#include <deque>

namespace vorun {

class OrderedJobs;

class PoolJob {
public:
    virtual ~PoolJob() = default;
    // Runs on a worker thread, or on the submitting thread (when the
    // OrderedJobs has no workers, or helps while it waits for an earlier
    // job). Must not throw.
    virtual void run() = 0;

private:
    friend class OrderedJobs;
    friend class WorkerPool;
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
    //
    // helps: the thread that waits for the oldest job runs the client's
    // jobs still queued meanwhile, for clients whose jobs are short (a
    // long one taken up just before the oldest is done holds its result
    // back).
    explicit OrderedJobs(unsigned workers, bool helps = false);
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
    // A client that helps runs its jobs that no worker has started yet
    // while it waits.
    PoolJob *takeOldest(bool wait);

private:
    friend class WorkerPool;
    unsigned workers_;
    bool helps_;
    std::deque<PoolJob *> pending_;
    std::condition_variable finished_;
};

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
