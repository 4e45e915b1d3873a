#include "export/xlsx/engine.h"

#include "export/xlsx/workbook.h"

#include <cerrno>
#include <unistd.h>

namespace SimpleXlsx::detail {

namespace {
constexpr std::size_t kXmlBuffer = 256 * 1024;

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
} // namespace

Engine::Engine(CWorkbook &book, unsigned threads)
    : book_(book)
{
    try {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { workerLoop(); });
    } catch (...) {
        // Fewer threads (or none) still work.
    }
    maxInFlight_ = threads_.empty() ? 1 : 2 * threads_.size() + 2;
    if (threads_.empty()) {
        inlineDeflater_.reset(new Deflater);
        inlineXml_.resize(kXmlBuffer);
    }
}

Engine::~Engine()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

Chunk *Engine::acquire(CWorksheet *sheet, RenderState start)
{
    Chunk *c;
    if (!free_.empty()) {
        c = free_.back();
        free_.pop_back();
    } else {
        chunks_.emplace_back(new Chunk);
        c = chunks_.back().get();
    }
    c->ops.clear();
    c->ops.reserve(kChunkBytes);
    c->sheet = sheet;
    c->start = start;
    c->done = false;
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
    Chunk *c = acquire(&sheet, start);
    c->ops.reserve(bytes > kChunkBytes ? bytes : kChunkBytes);
    sheet.chunk_ = c;
    sheet.pos_ = c->ops.data();
    sheet.end_ = c->ops.data() + c->ops.capacity();
    book_.active_ = &sheet;
}

void Engine::submit(Chunk *chunk)
{
    if (threads_.empty()) {
        process(*chunk, *inlineDeflater_, inlineXml_);
        writeOut(*chunk);
        free_.push_back(chunk);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(chunk);
    }
    workAvailable_.notify_one();
    inFlight_.push_back(chunk);

    // Write out what is finished; wait for the oldest when too many are
    // under way, so memory stays bounded.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!inFlight_.empty()) {
        Chunk *head = inFlight_.front();
        if (!head->done) {
            if (inFlight_.size() < maxInFlight_)
                break;
            workDone_.wait(lock, [head] { return head->done; });
        }
        inFlight_.pop_front();
        lock.unlock();
        writeOut(*head);
        lock.lock();
        free_.push_back(head);
    }
}

void Engine::drain()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!inFlight_.empty()) {
        Chunk *head = inFlight_.front();
        workDone_.wait(lock, [head] { return head->done; });
        inFlight_.pop_front();
        lock.unlock();
        writeOut(*head);
        lock.lock();
        free_.push_back(head);
    }
}

void Engine::workerLoop()
{
    Deflater deflater;
    std::vector<char> xml(kXmlBuffer);
    for (;;) {
        Chunk *c;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            c = queue_.front();
            queue_.pop_front();
        }
        process(*c, deflater, xml);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            c->done = true;
        }
        workDone_.notify_all();
    }
}

void Engine::process(Chunk &chunk, Deflater &deflater, std::vector<char> &xml)
{
    chunk.deflated.clear();
    try {
        deflater.begin(chunk.deflated, false);
        DrainContext ctx{&deflater, true};
        XmlOut out(xml.data(), xml.size(), drainToDeflater, &ctx);
        renderRows(chunk.ops.data(), chunk.ops.data() + chunk.ops.size(), chunk.start, out);
        out.flush();
        chunk.ok = ctx.ok && deflater.end();
    } catch (...) {
        chunk.ok = false;
    }
    chunk.crc = deflater.crc();
    chunk.xmlBytes = deflater.bytesIn();
}

// Main thread: appends a finished chunk to the workbook's temporary file.
void Engine::writeOut(Chunk &chunk)
{
    CWorksheet &sheet = *chunk.sheet;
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
