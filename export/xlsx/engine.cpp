#include "export/xlsx/engine.h"

#include "export/xlsx/rowdeflate.h"
#include "export/xlsx/workbook.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace SimpleXlsx::detail {

namespace {
constexpr std::size_t kXmlBuffer = 256 * 1024;
// Chunks kept for the next workbook: enough for a full pipeline of the
// most workers; one grown far beyond the usual size (a huge text cell) is
// not kept.
constexpr std::size_t kCachedChunks = 2 * 64 + 2;
constexpr std::size_t kCachedBytes = 4 * Engine::kChunkBytes;

struct DrainContext {
    Deflater *deflater;
    bool ok;
};

void drainToDeflater(void *ctx, const char *data, std::size_t n)
{
    auto *c = static_cast<DrainContext *>(ctx);
    if (c->ok)
        c->ok = c->deflater->feed(data, n);
}

// Chunks with their buffers, shared by every workbook of the process.
std::mutex g_cacheMutex;
std::vector<std::unique_ptr<Chunk>> &cache()
{
    static std::vector<std::unique_ptr<Chunk>> chunks;
    return chunks;
}

Chunk *chunkFromCache()
{
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto &c = cache();
        if (!c.empty()) {
            Chunk *chunk = c.back().release();
            c.pop_back();
            return chunk;
        }
    }
    return new Chunk;
}

void chunkToCache(Chunk *chunk)
{
    std::unique_ptr<Chunk> owned(chunk);
    if (chunk->ops.capacity() > kCachedBytes || chunk->deflated.capacity() > kCachedBytes)
        return;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto &c = cache();
    if (c.size() < kCachedChunks)
        c.push_back(std::move(owned));
}

// A worker's scratch: lives as long as its thread.
struct Scratch {
    Deflater deflater;
    RowDeflater rows;
    std::vector<char> xml = std::vector<char>(kXmlBuffer);
};
} // namespace

void Chunk::run()
{
    static thread_local Scratch scratch;
    deflated.clear();
    const unsigned char *begin = ops.data(), *end = begin + ops.size();
    if (deflatesAsRendered(begin, end)) {
        try {
            ok = scratch.rows.deflate(begin, end, start, deflated, crc, xmlBytes);
        } catch (...) {
            ok = false;
        }
        return;
    }
    try {
        scratch.deflater.begin(deflated, false);
        DrainContext ctx{&scratch.deflater, true};
        XmlOut out(scratch.xml.data(), scratch.xml.size(), drainToDeflater, &ctx);
        renderRows(ops.data(), ops.data() + ops.size(), start, out);
        out.flush();
        ok = ctx.ok && scratch.deflater.end();
    } catch (...) {
        ok = false;
    }
    crc = scratch.deflater.crc();
    xmlBytes = scratch.deflater.bytesIn();
}

std::size_t Engine::chunkBytesFor(std::uint64_t expectedBytes, unsigned threads)
{
    if (!expectedBytes || !threads)
        return kChunkBytes;
    // Two chunks per worker, in whole pages.
    const std::uint64_t share = (expectedBytes / (2 * std::uint64_t(threads)) + 4095) & ~std::uint64_t(4095);
    return std::size_t(std::clamp<std::uint64_t>(share, kMinChunkBytes, kChunkBytes));
}

Engine::Engine(CWorkbook &book, unsigned threads, std::uint64_t expectedBytes)
    : book_(book)
    , jobs_(threads)
    , chunkBytes_(chunkBytesFor(expectedBytes, jobs_.workers()))
{
}

Engine::~Engine()
{
    // The workers first: they may still render chunks of the sheets.
    while (jobs_.takeOldest(true)) {
    }
    for (Chunk *c : owned_)
        chunkToCache(c);
}

Chunk *Engine::acquire(CWorksheet *sheet, RenderState start, std::size_t bytes)
{
    Chunk *c;
    if (!free_.empty()) {
        c = free_.back();
        free_.pop_back();
    } else {
        owned_.reserve(owned_.size() + 1);
        c = chunkFromCache();
        owned_.push_back(c);
    }
    c->ops.clear();
    c->ops.reserve(bytes);
    c->sheet = sheet;
    c->start = start;
    c->ok = false;
    return c;
}

void Engine::submitActive()
{
    CWorksheet *s = book_.active_;
    if (!s)
        return;
    Chunk *c = s->chunk_;
    c->ops.resize(std::size_t(s->pos_ - c->ops.data()));
    s->chunk_ = nullptr;
    s->pos_ = s->end_ = nullptr;
    book_.active_ = nullptr;
    if (c->ops.size())
        submit(c);
    else
        free_.push_back(c);
}

void Engine::activate(CWorksheet &sheet, std::size_t bytes)
{
    submitActive();
    RenderState start;
    start.row = sheet.rows_;
    start.col = sheet.col_;
    const std::size_t room = std::max(bytes, chunkBytes_);
    Chunk *c = acquire(&sheet, start, room);
    sheet.chunk_ = c;
    sheet.pos_ = c->ops.data();
    // A cached chunk may be larger: this workbook fills only its own size.
    sheet.end_ = c->ops.data() + room;
    book_.active_ = &sheet;
}

// Writes out what is finished; waits for the oldest when too many are under
// way, so memory stays bounded.
void Engine::submit(Chunk *chunk)
{
    ++chunk->sheet->pendingChunks_;
    chunk->sheet->pendingLog_ += chunk->ops.size();
    jobs_.submit(chunk);
    takeBack(false);
}

void Engine::drain()
{
    takeBack(true);
}

bool Engine::takeBackOne()
{
    Chunk *done = static_cast<Chunk *>(jobs_.takeOldest(true));
    if (!done)
        return false;
    writeOut(*done);
    free_.push_back(done);
    return true;
}

// Writes out finished chunks in submission order and frees them: every
// one (waiting for each) when `all`, else those done, waiting only while
// too many are under way.
void Engine::takeBack(bool all)
{
    while (Chunk *done = static_cast<Chunk *>(jobs_.takeOldest(all || jobs_.full()))) {
        writeOut(*done);
        free_.push_back(done);
    }
}

// Appends a finished chunk to the workbook's temporary file (on the thread
// that fills the sheets).
void Engine::writeOut(Chunk &chunk)
{
    CWorksheet &sheet = *chunk.sheet;
    --sheet.pendingChunks_;
    sheet.pendingLog_ -= chunk.ops.size();
    if (!chunk.ok || book_.fd_ < 0 || book_.streamingFailed()) {
        book_.markFailed();
        return;
    }
    const std::uint64_t at = book_.fileEnd_;
    const unsigned char *p = chunk.deflated.data();
    std::size_t n = chunk.deflated.size();
    while (n) {
        const ssize_t w = ::write(book_.fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            book_.markFailed();
            return;
        }
        p += w;
        n -= std::size_t(w);
    }
    const std::uint64_t length = chunk.deflated.size();
    book_.fileEnd_ += length;
    // Consecutive chunks of one sheet make one piece.
    if (!sheet.extents_.empty() && sheet.extents_.back().first + sheet.extents_.back().second == at)
        sheet.extents_.back().second += length;
    else
        sheet.extents_.emplace_back(at, length);
    sheet.crc_ = crcCombine(sheet.crc_, chunk.crc, chunk.xmlBytes);
    sheet.xmlBytes_ += chunk.xmlBytes;
    sheet.zBytes_ += chunk.deflated.size();
}

} // namespace SimpleXlsx::detail
