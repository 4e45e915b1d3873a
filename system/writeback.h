#pragma once
// The writeback of a growing output file started while it is still being
// written, so that the final sync before it replaces its target waits for
// little. Where the process has more than one CPU, a thread of its own asks
// for it: the request submits the disk writes in the caller's time, which
// the thread that writes the file would otherwise spend.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vorun {

class Writeback {
public:
    Writeback() = default;
    ~Writeback() { stop(); }
    Writeback(const Writeback &) = delete;
    Writeback &operator=(const Writeback &) = delete;

    // The descriptor of the file (-1: none; every call does nothing), and
    // whether a thread asks for the writeback (started at the first
    // request) or the caller itself.
    void attach(int fd, bool threaded);
    // The file's bytes up to `end` are written: their writeback may start.
    void written(std::int64_t end);
    // Ends the thread once its request under way is done; requests still
    // waiting are dropped (the sync that follows writes them). Must come
    // before the descriptor is closed; attach() may follow.
    void stop();

private:
    void run();

    int fd_ = -1;
    bool threaded_ = false;
    std::int64_t started_ = 0; // writeback asked for up to here
    std::int64_t asked_ = 0;   // written up to here
    bool stopping_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
};

} // namespace vorun
