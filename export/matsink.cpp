/*
 * Writes rows of double columns to a MATLAB 7.3 file that is held open twice: by matio as mat_ and
 * by HDF5 as file_. begin() opens both, reserves space, writes the struct "info" and sets up one
 * variable per column over the sink's own blocks. append() writes these variables block by block,
 * and close() adds the labels, flushes and closes. When begin() or append() fails it only returns
 * a code; the handles stay open until abandon() discards the writes, at the latest from the
 * destructor.
 */
#include "export/matsink.h"

#include "export/h5file.h"
#include "export/outputfacts.h"
#include "recording/attributes.h"

#include <hdf5.h>
#include <matio.h>
#include <vector>

namespace vorun {

namespace {

// MATLAB's text is UTF-16 in a char array; rows x columns, column-major.
matvar_t *charArray(const QStringList &rows)
{
    int width = 0;
    for (const QString &r : rows)
        width = qMax(width, r.size());
    std::vector<ushort> cells(std::size_t(rows.size()) * std::size_t(width), ushort(' '));
    // Cells run down the columns first: the rows "µA" and "V" give µ, V, A, space. V is at 0 * 2 +
    // 1 = 1, and the last cell keeps the space it was filled with, since the array must be
    // rectangular.
    for (int i = 0; i < rows.size(); ++i)
        for (int j = 0; j < rows[i].size(); ++j)
            cells[std::size_t(j) * std::size_t(rows.size()) + std::size_t(i)] = rows[i].at(j).unicode();
    size_t dims[2] = {size_t(rows.size()), size_t(width)};
    // Without MAT_F_DONT_COPY_DATA matio copies the cells, so the local vector may go when this
    // returns.
    return Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UINT16, 2, dims, cells.data(), 0);
}

matvar_t *charRow(const QString &text)
{
    return charArray({text});
}

matvar_t *doubleRow(const QVector<double> &values)
{
    size_t dims[2] = {1, size_t(values.size())};
    return Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims,
                         const_cast<double *>(values.constData()), 0);
}

matvar_t *scalar(double value)
{
    return doubleRow({value});
}

// The facts as a 1x1 struct "info"; startTime only when there is one.
matvar_t *infoStruct(const OutputFacts &f)
{
    QVector<double> channels;
    for (const int c : f.channels)
        channels << c;
    std::vector<std::pair<const char *, matvar_t *>> fields;
    fields.reserve(10);
    fields.emplace_back(fact::channels, doubleRow(channels));
    fields.emplace_back(fact::units, charArray(f.units));
    fields.emplace_back(fact::samplePeriod, scalar(f.samplePeriod));
    if (!f.startTime.isEmpty())
        fields.emplace_back(fact::startTime, charRow(f.startTime));
    fields.emplace_back(fact::source, charRow(f.source));
    fields.emplace_back(fact::rangeStart, scalar(f.rangeStart));
    fields.emplace_back(fact::rangeLength, scalar(f.rangeLength));
    if (f.averageSeconds > 0)
        fields.emplace_back(fact::averageSeconds, scalar(f.averageSeconds));
    fields.emplace_back(fact::program, charRow(f.program));
    fields.emplace_back(fact::programVersion, charRow(f.programVersion));
    // The struct is created with its whole list of names, so the names are gathered first, and one
    // field that could not be made rules out the struct.
    bool complete = true;
    std::vector<const char *> names;
    for (const auto &field : fields) {
        names.push_back(field.first);
        complete = complete && field.second;
    }
    names.push_back(nullptr); // the list's end
    const size_t dims[2] = {1, 1};
    matvar_t *info = complete ? Mat_VarCreateStruct2("info", 2, dims, names.data()) : nullptr;
    // A struct takes its fields over and frees them with itself. Without a struct they still
    // belong to this function and are freed here.
    for (const auto &field : fields) {
        if (info)
            Mat_VarSetStructFieldByName(info, field.first, 0, field.second);
        else
            Mat_VarFree(field.second);
    }
    return info;
}

} // namespace

MatSink::MatSink(const QByteArray &fileName, const Attributes &options, const QString &recording)
    : ColumnSink(fileName, options, recording)
{
}

MatSink::~MatSink()
{
    // In a destructor this call reaches MatSink's own abandon(). After a finished close() both
    // handles are already reset, so no file is discarded.
    abandon();
    releaseH5Memory();
}

void MatSink::freeVars()
{
    for (matvar_t *&var : vars_) {
        Mat_VarFree(var); // the data is the sink's blocks, not the variable's
        var = nullptr;
    }
}

void MatSink::abandon()
{
    freeVars();
    // Pending writes are discarded while the file is still open, hence before Mat_Close(). The
    // resets below let abandon() run again without harm.
    if (file_ >= 0)
        discardH5Writes(file_);
    if (mat_)
        Mat_Close(mat_);
    mat_ = nullptr;
    file_ = -1;
}

ErrorCode MatSink::begin(const PassContext &ctx)
{
    quietH5Errors();
    mat_ = Mat_CreateVer(fileName_.constData(), nullptr, MAT_FT_MAT73);
    if (!mat_)
        return CantCreateOutputFile;
    file_ = openH5File(fileName_);
    if (file_ < 0 || !holdH5MetadataCache(file_))
        return CantCreateOutputFile;
    const OutputFacts facts = outputFacts(ctx, options_, recording_);
    const qint64 rows = outputRows(ctx, options_);
    if (!reserveH5Space(file_, reserveFor(rows, facts.columns.size(), matChunkRows(rows))))
        return FailedToWrite;
    matvar_t *info = infoStruct(facts);
    // A struct that could not be made counts as a failed write, so one test covers both.
    const int written = info ? Mat_VarWrite(mat_, info, MAT_COMPRESSION_NONE) : -1;
    Mat_VarFree(info);
    if (written != 0)
        return FailedToWrite;

    columns_ = facts.columns;
    startColumns(facts.columns.size());
    for (int k = 0; k < facts.columns.size(); ++k) {
        // The variables point straight into the sink's blocks, so startColumns() comes first and
        // the blocks must stay in place until freeVars(). The row count here is a full block;
        // append() sets the real one.
        size_t dims[2] = {size_t(kBlockRecords), 1};
        vars_[k] = Mat_VarCreate(facts.columns[k].name.constData(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims,
                                 const_cast<double *>(column(k)), MAT_F_DONT_COPY_DATA);
        if (!vars_[k])
            return FailedToWrite;
    }
    return NoError;
}

ErrorCode MatSink::append(qint64 /*at: the library appends*/, int n)
{
    for (int k = 0; k < columnCount(); ++k) {
        // Only the first n cells of the block hold rows of this call, so a shorter last block
        // writes no stale values. The final argument 1 is the dimension that grows, the rows.
        vars_[k]->dims[0] = size_t(n);
        if (Mat_VarWriteAppend(mat_, vars_[k], MAT_COMPRESSION_NONE, 1) != 0)
            return FailedToWrite;
    }
    return NoError;
}

// A labelled channel's columns carry the label as an attribute of their
// dataset, as in the HDF5 output; the library wrote the datasets.
bool MatSink::putLabels(std::int64_t file) const
{
    for (const OutputColumn &c : columns_) {
        // The time column has no label either, so it is skipped here too.
        if (c.label.isEmpty())
            continue;
        const hid_t set = H5Dopen2(file, c.name.constData(), H5P_DEFAULT);
        if (set < 0)
            return false;
        const bool ok = putH5Strings(set, "label", {c.label}, true);
        H5Dclose(set);
        if (!ok)
            return false;
    }
    return true;
}

ErrorCode MatSink::close()
{
    // The walk gives at least one row: a range without records is refused
    // before it.
    freeVars();
    // The labels need the datasets that append() made. Labels and flush both come before
    // Mat_Close(), so that when one fails the file is still open for abandon() to discard.
    if (file_ < 0 || !putLabels(file_) || !flushH5File(file_)) {
        abandon();
        return FailedToWrite;
    }
    const int closed = Mat_Close(mat_);
    // Both handles are cleared even when closing failed, so the destructor does not use them
    // again.
    mat_ = nullptr;
    file_ = -1;
    releaseReserve(fileName_);
    return closed != 0 ? FailedToWrite : NoError;
}

} // namespace vorun
