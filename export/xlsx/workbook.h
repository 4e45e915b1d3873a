#pragma once
// SimpleXlsx: a streaming writer of SpreadsheetML workbooks (.xlsx).
//
// Rows are appended to worksheets in call order and leave memory at once:
// each worksheet logs its cells compactly into fixed-size chunks, and
// worker threads inside this layer turn full chunks into sheet XML and
// deflate it into a temporary file without a name. SaveTo() assembles the
// package into an open file; Save() does so through the core's atomic
// output. Memory stays flat whatever the number of rows.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SimpleXlsx {

// Unicode text (UTF-32 on this platform's wchar_t, UTF-16 elsewhere).
using UniString = std::wstring;

// The cell styles every workbook holds, for the style argument of AddCell:
// 0 the default, 1 a date and time shown as yyyy-mm-dd hh:mm:ss.000.
constexpr unsigned long kDefaultStyle = 0;
constexpr unsigned long kDateTimeStyle = 1;
constexpr unsigned long kStyleCount = 2;

// What a SpreadsheetML sheet can hold.
constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxColumns = 16384;

class CWorkbook;
namespace detail {
struct Chunk;
class Engine;
}

class CWorksheet {
public:
    ~CWorksheet(); // sheets belong to their workbook
    CWorksheet(const CWorksheet &) = delete;
    CWorksheet &operator=(const CWorksheet &) = delete;

    // Starts the next row (rows are numbered from 1 in call order); an open
    // row is ended first. height 0 means the default height.
    void BeginRow(double height = 0);
    // A text cell (UTF-8, stored literally) in the next column of the row.
    void AddCell(const char *text, unsigned long style = 0);
    // A numeric cell, written in shortest round-trip form. NaN and the
    // infinities, which the format cannot hold, become the error #NUM!.
    // style is one of the styles above (others are taken as the default);
    // text cells are always in the default style.
    void AddCell(double value, unsigned long style = 0);
    // n numeric cells of the default style, as n calls of AddCell(value)
    // with one check of the row and the room for all.
    void AddNumbers(const double *values, std::uint32_t n);
    // A whole row of n numeric cells of the default style, as BeginRow(),
    // AddNumbers(values, n) and EndRow().
    void AddRow(const double *values, std::uint32_t n);
    void EndRow();

    // The width of a column (0-based) in characters, for columns whose
    // content the default width would hide (dates show as ###). Call before
    // Save; the last width given for a column holds.
    void SetColumnWidth(std::uint32_t col, double width);

    // Rows begun so far.
    std::uint32_t rowCount() const { return rows_; }
    const UniString &title() const { return title_; }

private:
    friend class CWorkbook;
    friend class detail::Engine;
    CWorksheet(CWorkbook &book, const UniString &title);

    unsigned char *room(std::size_t bytes);
    void implicitRow();
    bool startCell();

    CWorkbook &book_;
    UniString title_;
    detail::Chunk *chunk_ = nullptr; // the chunk being filled while active
    unsigned char *pos_ = nullptr;
    unsigned char *end_ = nullptr;
    std::uint32_t rows_ = 0;
    std::uint32_t col_ = 0;          // cells in the open row
    std::uint32_t maxCols_ = 0;
    std::uint32_t lastCellRow_ = 0;  // last row holding a cell
    bool inRow_ = false;
    std::vector<std::pair<std::uint32_t, double>> widths_;

    // Sheet data written so far: deflated, in these pieces of the
    // workbook's temporary file (offset, length), in order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents_;
    std::uint64_t xmlBytes_ = 0;
    std::uint64_t zBytes_ = 0;
    std::uint32_t crc_ = 0;
    // Chunks of this sheet handed to the workers and not yet written out,
    // and their bytes of cell log.
    std::uint32_t pendingChunks_ = 0;
    std::uint64_t pendingLog_ = 0;
};

class CWorkbook {
public:
    explicit CWorkbook(const UniString &author = UniString());
    ~CWorkbook();
    CWorkbook(const CWorkbook &) = delete;
    CWorkbook &operator=(const CWorkbook &) = delete;

    // Called during Save after the k-th of N parts was stored with k/N; the
    // last call, 1.0, comes when the package is complete. Always on the
    // thread that called Save. Null: no calls.
    void setCallbackFunc(std::function<void(double)> callback) { callback_ = std::move(callback); }
    // Asked during Save between parts and between blocks of sheet data (a
    // few milliseconds apart); true abandons the save, which then returns
    // false with saveCanceled() set. Null: never asked.
    void setCancelFunc(std::function<bool()> canceled) { cancel_ = std::move(canceled); }
    bool saveCanceled() const { return saveCanceled_; }

    // Appends a worksheet owned by the workbook. The title must already be
    // a valid sheet name (at most 31 code points, none of * / : ? [ \ ],
    // distinct without regard to case).
    CWorksheet *CreateSheet(const UniString &title);
    std::size_t sheetCount() const { return sheets_.size(); }
    CWorksheet *sheet(std::size_t index) const { return sheets_.at(index).get(); }

    // Writes the whole package to path (bytes of the file name) through
    // the atomic output: an existing file is replaced only when everything
    // was written. False on any failure; then nothing is left behind.
    bool Save(const std::string &path);
    // Writes the whole package into fd, a file open for writing, from
    // offset 0. False on any failure or a cancel.
    bool SaveTo(int fd);

    // True once streaming rows to the temporary folder has failed (a full
    // disk, a folder that cannot be written); such a workbook cannot be
    // saved.
    bool streamingFailed() const { return failed_; }
    // The temporary sheet data's descriptor, -1 before the first row: a
    // caller may look at why streaming failed (the file's size).
    int streamHandle() const { return fd_; }

    // Folder for the temporary sheet data; takes effect before the first
    // sheet. Empty (the default): the system's temporary folder.
    void setTempFolder(const std::string &folder) { tempFolder_ = folder; }
    const std::string &tempFolder() const { return tempFolder_; }

    // Rows beyond this count make a sheet invalid; kept below kMaxRows only
    // by tests.
    std::uint32_t rowLimit() const { return rowLimit_; }
    void setRowLimit(std::uint32_t limit) { rowLimit_ = limit < kMaxRows ? limit : kMaxRows; }

    // Worker threads used for rendering and compressing (0: on the calling
    // thread); by default those the process may use. Takes effect before
    // the first row.
    void setThreads(unsigned threads);

    // About how many cells the workbook will hold (0: unknown, the
    // default); the buffers are sized to it. Takes effect before the first
    // row.
    void setExpectedCells(std::uint64_t cells);

private:
    friend class CWorksheet;
    friend class detail::Engine;
    void markFailed() { failed_ = true; }
    detail::Engine &engine();
    bool openTempFile();
    bool writeParts(int fd);
    bool canceledNow();

    UniString author_;
    std::string tempFolder_;
    std::vector<std::unique_ptr<CWorksheet>> sheets_;
    CWorksheet *active_ = nullptr;
    std::unique_ptr<detail::Engine> engine_;
    int fd_ = -1; // the sheets' data, one file without a name
    std::uint64_t fileEnd_ = 0;
    std::function<void(double)> callback_;
    std::function<bool()> cancel_;
    bool saveCanceled_ = false;
    std::uint32_t rowLimit_ = kMaxRows;
    bool failed_ = false;
    unsigned threads_;
    std::uint64_t expectedCells_ = 0;
};

} // namespace SimpleXlsx
