/*
 * Has the kernel begin writing a growing file's new bytes to disk, range after range. written()
 * makes the request itself or, when threaded, publishes the new end under the mutex and wakes
 * run(), which claims the range in started_ and makes the request with the lock released, so that
 * written() need not wait for it.
 */
#include "system/writeback.h"

#include <fcntl.h>

namespace vorun {

void Writeback::attach(int fd, bool threaded)
{
    stop();
    fd_ = fd;
    threaded_ = threaded;
    started_ = asked_ = 0;
    stopping_ = false;
}

void Writeback::written(std::int64_t end)
{
    if (fd_ < 0)
        return;
    if (!threaded_) {
        if (end > started_)
            ::sync_file_range(fd_, started_, end - started_, SYNC_FILE_RANGE_WRITE);
        started_ = end;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_ = end;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            threaded_ = false; // no thread to be had: the caller asks
            return written(end);
        }
    }
    wake_.notify_one();
}

void Writeback::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Writeback::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || asked_ > started_; });
        if (stopping_)
            return;
        // Ends published during a request merge: with 100 requested, then 200 and 300 published,
        // the next range is 100 to 300.
        const std::int64_t from = started_, to = asked_;
        started_ = to;
        lock.unlock();
        ::sync_file_range(fd_, from, to - from, SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
}

} // namespace vorun
