#pragma once
// The work behind the worksheets: full chunks of the cell log are rendered
// to XML and deflated on the process's worker threads, and their results
// are appended to each sheet's temporary file in the order they were
// filled. Chunks and the workers' scratch buffers outlive a workbook, so a
// folder of small files pays for them once.

#include "export/xlsx/deflater.h"
#include "export/xlsx/sheetxml.h"
#include "system/workerpool.h"

#include <cstdint>
#include <vector>

namespace SimpleXlsx {
class CWorkbook;
class CWorksheet;
}

namespace SimpleXlsx::detail {

struct Chunk : vorun::PoolJob {
    ByteBuffer ops;           // the cell log
    CWorksheet *sheet = nullptr;
    RenderState start;
    // Result.
    ByteBuffer deflated;
    std::uint32_t crc = 0;
    std::uint64_t xmlBytes = 0;
    bool ok = false;

    void run() override;
};

class Engine {
public:
    static constexpr std::size_t kChunkBytes = 512 * 1024;
    static constexpr std::size_t kMinChunkBytes = 16 * 1024;

    // expectedBytes: about how much cell log the workbook will hold (0:
    // unknown); small workbooks get small chunks, so that their few chunks
    // still spread over the workers.
    Engine(CWorkbook &book, unsigned threads, std::uint64_t expectedBytes);
    ~Engine();

    // Makes sheet the one being filled, with at least `bytes` of room.
    void activate(CWorksheet &sheet, std::size_t bytes);
    // Hands the chunk being filled over to the workers.
    void submitActive();
    // Waits until every submitted chunk is written out.
    void drain();
    // Waits for the oldest chunk under way and writes it out; false when
    // none is.
    bool takeBackOne();

    // Chunk log size for a workbook of expectedBytes over `threads` workers.
    static std::size_t chunkBytesFor(std::uint64_t expectedBytes, unsigned threads);

private:
    Chunk *acquire(CWorksheet *sheet, RenderState start, std::size_t bytes);
    void submit(Chunk *chunk);
    void writeOut(Chunk &chunk);
    void takeBack(bool all);

    CWorkbook &book_;
    vorun::OrderedJobs jobs_;
    std::size_t chunkBytes_;
    std::vector<Chunk *> owned_; // every chunk this engine took from the cache
    std::vector<Chunk *> free_;
};

} // namespace SimpleXlsx::detail
