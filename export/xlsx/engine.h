#pragma once
// The workers behind the worksheets: full chunks of the cell log are
// rendered to XML and deflated on worker threads, and their results are
// appended to each sheet's temporary file in the order they were filled.

#include "export/xlsx/deflater.h"
#include "export/xlsx/sheetxml.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace SimpleXlsx {
class CWorkbook;
class CWorksheet;
}

namespace SimpleXlsx::detail {

struct Chunk {
    ByteBuffer ops;           // the cell log
    CWorksheet *sheet = nullptr;
    RenderState start;
    // Result.
    ByteBuffer deflated;
    std::uint32_t crc = 0;
    std::uint64_t xmlBytes = 0;
    bool ok = false;
    bool done = false;
};

class Engine {
public:
    static constexpr std::size_t kChunkBytes = 512 * 1024;

    Engine(CWorkbook &book, unsigned threads);
    ~Engine();

    // A chunk with at least kChunkBytes of room for sheet's log.
    Chunk *acquire(CWorksheet *sheet, RenderState start);
    // Makes sheet the one being filled, with at least `bytes` of room.
    void activate(CWorksheet &sheet, std::size_t bytes);
    // Hands the chunk being filled over to the workers.
    void submitActive();
    // Hands a filled chunk over; may write finished ones out.
    void submit(Chunk *chunk);
    // Waits until every submitted chunk is written out.
    void drain();

private:
    struct Worker;
    void workerLoop();
    void process(Chunk &chunk, Deflater &deflater, std::vector<char> &xml);
    void writeOut(Chunk &chunk);

    CWorkbook &book_;
    std::vector<std::thread> threads_;
    std::deque<Chunk *> inFlight_;          // submission order; main thread only
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<Chunk *> free_;
    std::size_t maxInFlight_ = 1;

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable workDone_;
    std::deque<Chunk *> queue_;
    bool stopping_ = false;

    // Used when there are no worker threads.
    std::unique_ptr<Deflater> inlineDeflater_;
    std::vector<char> inlineXml_;
};

} // namespace SimpleXlsx::detail
