#include "export/xlsx/workbook.h"

#include "export/atomicoutput.h"
#include "export/xlsx/engine.h"
#include "export/xlsx/parts.h"
#include "export/xlsx/sheetxml.h"
#include "export/xlsx/xmltext.h"
#include "system/filename.h"
#include "system/workerpool.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SimpleXlsx {

using namespace detail;

// ---------------------------------------------------------------- worksheet

CWorksheet::CWorksheet(CWorkbook &book, const UniString &title)
    : book_(book), title_(title)
{
}

CWorksheet::~CWorksheet() = default;

// Room for `bytes` more of this sheet's log: when another sheet is being
// filled, or this chunk is full, the chunk goes to the workers and a fresh
// one starts.
inline unsigned char *CWorksheet::room(std::size_t bytes)
{
    if (book_.active_ != this || std::size_t(end_ - pos_) < bytes)
        book_.engine().activate(*this, bytes);
    return pos_;
}

void CWorksheet::implicitRow()
{
    BeginRow(0);
}

// Before a cell: inside a row (a cell outside one starts it) and within the
// column limit. False when the cell cannot be written.
bool CWorksheet::startCell()
{
    if (!inRow_) {
        implicitRow();
        if (!inRow_)
            return false;
    }
    if (col_ >= kMaxColumns) {
        book_.markFailed();
        return false;
    }
    return true;
}

void CWorksheet::BeginRow(double height)
{
    if (inRow_)
        EndRow();
    if (book_.failed_)
        return;
    if (rows_ >= book_.rowLimit_) {
        book_.markFailed(); // a sheet cannot hold more rows
        return;
    }
    if (height == 0) {
        unsigned char *p = room(1);
        *p = OpRow;
        pos_ = p + 1;
    } else {
        unsigned char *p = room(9);
        *p = OpRowHeight;
        std::memcpy(p + 1, &height, 8);
        pos_ = p + 9;
    }
    ++rows_;
    col_ = 0;
    inRow_ = true;
}

void CWorksheet::AddCell(double value, unsigned long style)
{
    if (!startCell())
        return;
    if (style == kDefaultStyle || style >= kStyleCount) {
        unsigned char *p = room(9);
        *p = OpNumber;
        std::memcpy(p + 1, &value, 8);
        pos_ = p + 9;
    } else {
        unsigned char *p = room(10);
        p[0] = OpStyledNumber;
        p[1] = static_cast<unsigned char>(style);
        std::memcpy(p + 2, &value, 8);
        pos_ = p + 10;
    }
    if (++col_ > maxCols_)
        maxCols_ = col_;
    lastCellRow_ = rows_;
}

namespace {

// An OpNumbers of k values (1 to 255) at p; returns its end. The values
// are copied in fixed sizes for the usual rows: GCC expands a copy of a
// size known only at run time into a string move, whose start costs more
// than the copy.
inline unsigned char *putNumbers(unsigned char *p, const double *values, std::uint32_t k)
{
    p[0] = OpNumbers;
    p[1] = static_cast<unsigned char>(k);
    switch (k) {
    case 1: std::memcpy(p + 2, values, 8); break;
    case 2: std::memcpy(p + 2, values, 16); break;
    case 3: std::memcpy(p + 2, values, 24); break;
    case 4: std::memcpy(p + 2, values, 32); break;
    default: std::memcpy(p + 2, values, 8 * std::size_t(k)); break;
    }
    return p + 2 + 8 * std::size_t(k);
}

} // namespace

void CWorksheet::AddNumbers(const double *values, std::uint32_t n)
{
    if (!n || !startCell())
        return;
    if (n > kMaxColumns - col_) {
        book_.markFailed();
        return;
    }
    while (n) {
        const std::uint32_t k = n < 255 ? n : 255;
        pos_ = putNumbers(room(2 + 8 * std::size_t(k)), values, k);
        values += k;
        n -= k;
        col_ += k;
    }
    if (col_ > maxCols_)
        maxCols_ = col_;
    lastCellRow_ = rows_;
}

void CWorksheet::AddRow(const double *values, std::uint32_t n)
{
    // The usual row in one piece of the log: the sheet being filled with
    // room for it, no row open, a row and a few cells within the limits.
    const std::size_t bytes = 4 + 8 * std::size_t(n);
    if (book_.active_ != this || inRow_ || book_.failed_ || rows_ >= book_.rowLimit_ || n == 0 || n > 4 ||
        std::size_t(end_ - pos_) < bytes) {
        BeginRow(0);
        AddNumbers(values, n);
        EndRow();
        return;
    }
    *pos_ = OpRow;
    unsigned char *p = putNumbers(pos_ + 1, values, n);
    *p = OpRowEnd;
    pos_ = p + 1;
    ++rows_;
    if (n > maxCols_)
        maxCols_ = n;
    lastCellRow_ = rows_;
}

void CWorksheet::AddCell(const char *text, unsigned long /*style*/)
{
    if (!startCell())
        return;
    const std::size_t n = text ? std::strlen(text) : 0;
    if (n > 0xFFFFFFF0u) {
        book_.markFailed();
        return;
    }
    const std::uint32_t len = std::uint32_t(n);
    unsigned char *p = room(5 + n);
    *p = OpText;
    std::memcpy(p + 1, &len, 4);
    if (n)
        std::memcpy(p + 5, text, n);
    pos_ = p + 5 + n;
    if (++col_ > maxCols_)
        maxCols_ = col_;
    lastCellRow_ = rows_;
}

void CWorksheet::SetColumnWidth(std::uint32_t col, double width)
{
    if (col >= kMaxColumns)
        return;
    for (auto &w : widths_) {
        if (w.first == col) {
            w.second = width;
            return;
        }
    }
    widths_.emplace_back(col, width);
}

void CWorksheet::EndRow()
{
    if (!inRow_)
        return;
    inRow_ = false;
    col_ = 0;
    if (book_.failed_)
        return;
    unsigned char *p = room(1);
    *p = OpRowEnd;
    pos_ = p + 1;
}

// ----------------------------------------------------------------- workbook

namespace {

std::string nowW3c()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The archive's file: writes gathered in a buffer and put at explicit
// offsets, so that the many small header fields cost no system call each.
class FdStream {
public:
    explicit FdStream(int fd) : fd_(fd), buf_(1 << 18) {}

    static voidpf open(voidpf opaque, const void *, int) { return opaque; }
    static uLong write(voidpf, voidpf stream, const void *data, uLong size)
    {
        return static_cast<FdStream *>(stream)->put(static_cast<const char *>(data), size) ? size : 0;
    }
    static uLong read(voidpf, voidpf, void *, uLong) { return 0; } // written only
    static ZPOS64_T tell(voidpf, voidpf stream)
    {
        const FdStream &s = *static_cast<FdStream *>(stream);
        return s.pos_ + s.used_;
    }
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        FdStream &s = *static_cast<FdStream *>(stream);
        if (!s.flush())
            return -1;
        if (origin == ZLIB_FILEFUNC_SEEK_SET) {
            s.pos_ = offset;
        } else if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
            s.pos_ += offset;
        } else {
            struct stat st;
            if (::fstat(s.fd_, &st) != 0)
                return -1;
            s.pos_ = std::uint64_t(st.st_size) + offset;
        }
        return 0;
    }
    static int close(voidpf, voidpf stream) { return static_cast<FdStream *>(stream)->flush() ? 0 : -1; }
    static int error(voidpf, voidpf stream) { return static_cast<FdStream *>(stream)->failed_ ? 1 : 0; }

    std::uint64_t position() const { return pos_ + used_; }
    bool append(const void *p, std::size_t n) { return put(static_cast<const char *>(p), n); }
    // Appends n bytes of the file `from` at `offset`, copied by the kernel
    // where it can (no copy through this process), else read into block
    // and written. cancel is asked after each stretch of 1 MiB.
    template <typename Cancel>
    bool appendFile(int from, std::uint64_t offset, std::uint64_t n, std::vector<unsigned char> &block,
                    Cancel &&cancel)
    {
        if (!flush())
            return false;
        constexpr std::uint64_t kStretch = std::uint64_t(1) << 20;
        bool kernel = true;
        while (n) {
            const std::size_t want = std::size_t(std::min(n, kStretch));
            ssize_t k;
            if (kernel) {
                loff_t in = loff_t(offset), out = loff_t(pos_);
                k = ::copy_file_range(from, &in, fd_, &out, want, 0);
                if (k < 0 && errno != EINTR) {
                    kernel = false; // another file system, an old kernel: copy here
                    continue;
                }
            } else {
                k = ::pread(from, block.data(), std::min(want, block.size()), off_t(offset));
                if (k > 0 && !writeAt(reinterpret_cast<const char *>(block.data()), std::size_t(k)))
                    return false;
            }
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0 || cancel())
                return failed_ = true, false;
            if (kernel) {
                pos_ += std::uint64_t(k);
                startWriteback();
            }
            offset += std::uint64_t(k);
            n -= std::uint64_t(k);
        }
        return true;
    }
    // Rewrites 4 bytes (little-endian) at an offset already written.
    bool patch32(std::uint64_t at, std::uint32_t value)
    {
        if (!flush())
            return false;
        const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        return ::pwrite(fd_, b, 4, off_t(at)) == 4;
    }
    bool read(std::uint64_t at, void *p, std::size_t n)
    {
        return flush() && ::pread(fd_, p, n, off_t(at)) == ssize_t(n);
    }

private:
    bool put(const char *p, std::size_t n)
    {
        if (used_ + n > buf_.size() && !flush())
            return false;
        if (n >= buf_.size())
            return writeAt(p, n);
        std::memcpy(buf_.data() + used_, p, n);
        used_ += n;
        return true;
    }
    bool flush()
    {
        const bool ok = writeAt(buf_.data(), used_);
        used_ = 0;
        return ok;
    }
    bool writeAt(const char *p, std::size_t n)
    {
        while (n && !failed_) {
            const ssize_t k = ::pwrite(fd_, p, n, off_t(pos_));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0) {
                failed_ = true;
                break;
            }
            p += k;
            n -= std::size_t(k);
            pos_ += std::uint64_t(k);
        }
        startWriteback();
        return !failed_;
    }
    // The package is synced to disk before it takes its name: the disk
    // writes each finished stretch while the next is copied in, so that the
    // final sync waits for little. The archive is written front to back,
    // but for a few header fields minizip seeks back to.
    void startWriteback()
    {
        constexpr std::uint64_t kStretch = std::uint64_t(8) << 20;
        if (pos_ >= writebackFrom_ + kStretch) {
            ::sync_file_range(fd_, off_t(writebackFrom_), off_t(pos_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
            writebackFrom_ = pos_;
        }
    }

    int fd_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    std::uint64_t pos_ = 0; // file offset of the buffer's first byte
    std::uint64_t writebackFrom_ = 0; // the writeback is started below this
    bool failed_ = false;
};

// Stores parts in the archive: already deflated bytes, their CRC and size.
class ZipOut {
public:
    explicit ZipOut(int fd) : stream_(fd)
    {
        zlib_filefunc64_def io{};
        io.zopen64_file = FdStream::open;
        io.zread_file = FdStream::read;
        io.zwrite_file = FdStream::write;
        io.ztell64_file = FdStream::tell;
        io.zseek64_file = FdStream::seek;
        io.zclose_file = FdStream::close;
        io.zerror_file = FdStream::error;
        io.opaque = &stream_;
        zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
    }
    ~ZipOut()
    {
        if (zip_)
            zipClose(zip_, nullptr);
    }
    bool isOpen() const { return zip_ != nullptr; }

    bool open(const char *name, bool zip64)
    {
        zip_fileinfo info{};
        info.dosDate = 0x00210000; // 1980-01-01 00:00, as spreadsheets store parts
        return zipOpenNewFileInZip4_64(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                       Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, zip64 ? 1 : 0) == ZIP_OK;
    }
    bool write(const void *data, std::size_t n)
    {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        while (n) {
            const unsigned k = unsigned(std::min<std::size_t>(n, 1u << 30));
            if (zipWriteInFileInZip(zip_, p, k) != ZIP_OK)
                return false;
            p += k;
            n -= k;
        }
        return true;
    }
    bool close(std::uint64_t uncompressed, std::uint32_t crc)
    {
        ++entries_;
        return zipCloseFileInZipRaw64(zip_, uncompressed, crc) == ZIP_OK;
    }
    // A part of less than 4 GiB whose bytes go straight to the file: minizip
    // writes its local header and its directory entry (with the CRC and
    // size given), sizes it 0 bytes compressed, as it did not see them,
    // and fixSizes() sets the true size in both once the archive is
    // closed. Minizip would copy them a byte at a time and sum a CRC it
    // is given anyway.
    bool openDirect(const char *name)
    {
        direct_.push_back({entries_, stream_.position(), 0});
        return open(name, false);
    }
    FdStream &stream() { return stream_; }
    bool closeDirect(std::uint64_t uncompressed, std::uint32_t crc, std::uint64_t compressed)
    {
        direct_.back().compressed = std::uint32_t(compressed);
        return close(uncompressed, crc);
    }
    bool finish()
    {
        const std::uint64_t directory = stream_.position();
        const int r = zipClose(zip_, nullptr);
        zip_ = nullptr;
        return r == ZIP_OK && fixSizes(directory);
    }
    bool addWhole(const char *name, const std::string &xml)
    {
        ByteBuffer z;
        std::uint32_t crc = 0;
        return Deflater::compress(xml.data(), xml.size(), true, z, crc) && open(name, false) &&
               write(z.data(), z.size()) && close(xml.size(), crc);
    }

private:
    // The compressed size of the direct parts: at offset 18 of the local
    // header, 20 of the directory entry (found by walking the directory,
    // which starts at `directory`).
    bool fixSizes(std::uint64_t directory)
    {
        if (direct_.empty())
            return true;
        std::vector<unsigned char> cd(std::size_t(stream_.position() - directory));
        if (!stream_.read(directory, cd.data(), cd.size()))
            return false;
        auto u16 = [&](std::size_t at) { return unsigned(cd[at]) | unsigned(cd[at + 1]) << 8; };
        std::size_t at = 0;
        std::size_t entry = 0;
        for (const Direct &d : direct_) {
            for (; entry < d.entry; ++entry) {
                if (at + 46 > cd.size())
                    return false;
                at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
            }
            if (at + 46 > cd.size() || cd[at] != 'P' || cd[at + 1] != 'K' || cd[at + 2] != 1 || cd[at + 3] != 2)
                return false;
            if (!stream_.patch32(d.localHeader + 18, d.compressed) || !stream_.patch32(directory + at + 20, d.compressed))
                return false;
        }
        return true;
    }

    struct Direct {
        std::size_t entry;
        std::uint64_t localHeader;
        std::uint32_t compressed;
    };
    FdStream stream_;
    zipFile zip_;
    std::size_t entries_ = 0;
    std::vector<Direct> direct_;
};

} // namespace

CWorkbook::CWorkbook(const UniString &author)
    : author_(author)
    , threads_(vorun::workersPerConversion())
{
}

Engine &CWorkbook::engine()
{
    if (!engine_)
        engine_.reset(new Engine(*this, threads_, expectedCells_ * 9));
    return *engine_;
}

CWorkbook::~CWorkbook()
{
    // Workers first: they may still render chunks of the sheets.
    engine_.reset();
    sheets_.clear();
    if (fd_ >= 0)
        ::close(fd_);
}

void CWorkbook::setThreads(unsigned threads)
{
    if (!engine_)
        threads_ = threads;
}

void CWorkbook::setExpectedCells(std::uint64_t cells)
{
    if (!engine_)
        expectedCells_ = cells;
}

bool CWorkbook::openTempFile()
{
    if (fd_ >= 0)
        return true;
    std::string folder = tempFolder_;
    if (folder.empty()) {
        const char *env = std::getenv("TMPDIR");
        folder = env && *env ? env : "/tmp";
    }
    // A file without a name leaves nothing behind, whatever ends this
    // process; where the file system cannot make one, a name unlinked at
    // once comes closest.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        return true;
    std::string name = folder + "/.vorun-sheet-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return false;
    ::unlink(name.c_str());
    return true;
}

CWorksheet *CWorkbook::CreateSheet(const UniString &title)
{
    sheets_.emplace_back(new CWorksheet(*this, title));
    CWorksheet *sheet = sheets_.back().get();
    if (!openTempFile())
        markFailed();
    return sheet;
}

bool CWorkbook::Save(const std::string &path)
{
    if (path.empty())
        return false;
    vorun::AtomicOutput out(vorun::decodeFileName(QByteArray::fromStdString(path)));
    return out.open() == vorun::NoError && SaveTo(out.handle()) && out.commit() == vorun::NoError;
}

bool CWorkbook::canceledNow()
{
    if (cancel_ && cancel_())
        saveCanceled_ = true;
    return saveCanceled_;
}

bool CWorkbook::SaveTo(int fd)
{
    saveCanceled_ = false;
    if (failed_ || fd < 0)
        return false;
    if (sheets_.empty())
        CreateSheet(L"Sheet1");
    for (auto &s : sheets_)
        s->EndRow();
    // The chunks still under way are taken back while the sheet data
    // before them is stored (writeParts).
    if (engine_)
        engine_->submitActive();
    if (failed_ || !writeParts(fd))
        return false;
    if (callback_)
        callback_(1.0);
    return true;
}

bool CWorkbook::writeParts(int fd)
{
    ZipOut zip(fd);
    if (!zip.isOpen())
        return false;
    std::vector<std::string> titles;
    titles.reserve(sheets_.size());
    for (const auto &s : sheets_)
        titles.push_back(utf8Of(s->title()));

    const std::size_t total = 7 + sheets_.size();
    std::size_t stored = 0;
    auto progress = [&] {
        ++stored;
        if (callback_ && stored < total)
            callback_(double(stored) / double(total));
        return !canceledNow();
    };
    auto whole = [&](const char *name, const std::string &xml) { return zip.addWhole(name, xml) && progress(); };

    if (!whole("[Content_Types].xml", contentTypesXml(sheets_.size())) || !whole("_rels/.rels", rootRelsXml()) ||
        !whole("xl/workbook.xml", workbookXml(titles)) ||
        !whole("xl/_rels/workbook.xml.rels", workbookRelsXml(sheets_.size())))
        return false;

    // The copy buffer of the sheet data stays for the thread's next save.
    static thread_local std::vector<unsigned char> block(1 << 20);
    auto canceled = [this] { return canceledNow(); };
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const CWorksheet &s = *sheets_[i];
        const std::string head = sheetHead(i == 0, s.maxCols_, s.lastCellRow_, s.widths_);
        const std::string foot = sheetFoot();
        ByteBuffer zHead, zFoot;
        std::uint32_t crcHead = 0, crcFoot = 0;
        if (!Deflater::compress(head.data(), head.size(), false, zHead, crcHead) ||
            !Deflater::compress(foot.data(), foot.size(), true, zFoot, crcFoot))
            return false;
        // A part of less than 4 GiB goes straight into the file, while the
        // workers still deflate its last chunks: its size is bounded by
        // the XML its log under way can render to (compressed, stored
        // blocks at worst: an eighth more and a block's room a chunk).
        // Beyond the bound, the chunks are waited for and the sizes known.
        auto fitsDirect = [&] {
            const std::uint64_t pending = s.pendingLog_ * kMaxXmlPerLogByte;
            const std::uint64_t xml = head.size() + s.xmlBytes_ + pending + foot.size();
            const std::uint64_t z = zHead.size() + s.zBytes_ + pending + pending / 8 +
                                    65536 * std::uint64_t(s.pendingChunks_) + zFoot.size();
            return xml < 0xFFFFFFFFu && z < 0xFFFFFFFFu;
        };
        if (!fitsDirect() && engine_)
            engine_->drain();
        if (failed_)
            return false;
        const std::string name = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        if (fitsDirect()) {
            FdStream &out = zip.stream();
            if (!zip.openDirect(name.c_str()) || !out.append(zHead.data(), zHead.size()))
                return false;
            // The pieces as they come: `piece` is the first not wholly
            // copied (the last may still grow), `copied` its bytes copied.
            std::size_t piece = 0;
            std::uint64_t copied = 0;
            for (;;) {
                while (piece < s.extents_.size()) {
                    const std::pair<std::uint64_t, std::uint64_t> extent = s.extents_[piece];
                    if (copied < extent.second &&
                        !out.appendFile(fd_, extent.first + copied, extent.second - copied, block, canceled))
                        return false;
                    copied = extent.second;
                    if (piece + 1 == s.extents_.size())
                        break;
                    ++piece;
                    copied = 0;
                }
                // The oldest chunk under way may be another sheet's (sheets
                // filled in turns): the chunks are written out in order.
                if (!s.pendingChunks_)
                    break;
                engine_->takeBackOne();
                if (failed_)
                    return false;
            }
            const std::uint64_t xml = head.size() + s.xmlBytes_ + foot.size();
            const std::uint64_t z = zHead.size() + s.zBytes_ + zFoot.size();
            const std::uint32_t crc = crcCombine(crcCombine(crcHead, s.crc_, s.xmlBytes_), crcFoot, foot.size());
            if (!out.append(zFoot.data(), zFoot.size()) || !zip.closeDirect(xml, crc, z) || !progress())
                return false;
            continue;
        }
        const std::uint64_t xml = head.size() + s.xmlBytes_ + foot.size();
        const std::uint32_t crc = crcCombine(crcCombine(crcHead, s.crc_, s.xmlBytes_), crcFoot, foot.size());
        if (!zip.open(name.c_str(), true) || !zip.write(zHead.data(), zHead.size()))
            return false;
        for (const auto &extent : s.extents_) {
            std::uint64_t offset = extent.first;
            const std::uint64_t end = extent.first + extent.second;
            while (offset < end) {
                const std::size_t want = std::size_t(std::min<std::uint64_t>(block.size(), end - offset));
                const ssize_t got = ::pread(fd_, block.data(), want, off_t(offset));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0 || !zip.write(block.data(), std::size_t(got)) || canceledNow())
                    return false;
                offset += std::uint64_t(got);
            }
        }
        if (!zip.write(zFoot.data(), zFoot.size()) || !zip.close(xml, crc) || !progress())
            return false;
    }

    if (!whole("xl/styles.xml", stylesXml()) || !whole("docProps/core.xml", coreXml(utf8Of(author_), nowW3c())) ||
        !whole("docProps/app.xml", appXml(titles)))
        return false;
    return zip.finish();
}

} // namespace SimpleXlsx
