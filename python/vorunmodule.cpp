// The Python module "vorun": recordings opened with the converter's own
// rules (header checks, whole records, range, stop rule, exact averaging),
// as NumPy arrays. A face of the core like the window and vorun-convert:
// every rule is the core's, this file only turns its answers into Python.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "export/jsonfacts.h"
#include "export/convert.h"
#include "export/outputfacts.h"
#include "export/plan.h"
#include "export/rowtable.h"
#include "export/stats.h"
#include "recording/attributes.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/mappedcopy.h"
#include "recording/recordview.h"
#include "recording/summary.h"
#include "recording/swapfileinfo.h"
#include "system/filename.h"
#include "system/filestamp.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace py = pybind11;

namespace {

// The exception classes, made when the module is imported.
PyObject *g_error = nullptr;       // vorun.Error (OSError)
PyObject *g_formatError = nullptr; // vorun.FormatError (vorun.Error, ValueError)
PyObject *g_optionError = nullptr; // vorun.OptionError (vorun.Error, ValueError)
PyObject *g_canceled = nullptr;    // vorun.Canceled
PyObject *g_warning = nullptr;     // vorun.ConversionWarning (UserWarning)

// The byte count goes along, so a text with a zero character in it is not cut short there.
py::str toPy(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return py::str(utf8.constData(), std::size_t(utf8.size()));
}

// A path as Python gives it (str, bytes or os.PathLike), by its bytes, as
// the core opens it (system/filename.h).
QString pathOf(const py::object &path)
{
    // os.fsencode raises TypeError for anything that is not str, bytes or os.PathLike; that
    // exception passes through to the caller as it is.
    const py::bytes bytes = py::module_::import("os").attr("fsencode")(path);
    const std::string b = bytes;
    return vorun::decodeFileName(QByteArray(b.data(), int(b.size())));
}

// The path back as Python shows it (os.fsdecode of the bytes).
py::object pathToPy(const QString &path)
{
    // os.fsdecode, unlike toPy, copes with file names that are not valid text: on POSIX it turns
    // undecodable bytes into surrogate escapes, which os.fsencode in pathOf turns back into the
    // same bytes.
    const QByteArray b = vorun::encodeFileName(path);
    return py::module_::import("os").attr("fsdecode")(py::bytes(b.constData(), std::size_t(b.size())));
}

// Raises `cls` with the converter's code (None where the core has no code
// for the refusal) and message; str() of it is "path: message".
[[noreturn]] void raise(PyObject *cls, py::object code, const QString &message, const py::object &path)
{
    const py::str text = toPy(message);
    // A message "no records" for path run.vorun shows as "run.vorun: no records"; with path None
    // it stands alone.
    const py::object shown = path.is_none() ? py::object(text) : py::str("{}: {}").format(path, text);
    // The class is called with one argument. An OSError made that way leaves errno unset and has
    // that argument as its str(), which is what the text relies on.
    py::object e = py::reinterpret_borrow<py::object>(cls)(shown);
    e.attr("code") = code;
    e.attr("message") = text;
    e.attr("path") = path;
    // PyErr_SetObject takes its own reference to the instance, so `e` may go. error_already_set
    // then picks the pending exception up and carries it through the C++ frames until pybind11
    // hands it back to the interpreter.
    PyErr_SetObject(cls, e.ptr());
    throw py::error_already_set();
}

// The notes of records read or written (the stop rule's cut, a recording
// that does not end on a whole record, the sheet limit), as warnings.
void warnNotes(const vorun::ConvertResult &r, const py::object &path)
{
    // The locale is fixed so that numbers in the notes read the same whatever locale the user's
    // system has.
    for (const QString &note : vorun::conversionNotes(r, QLocale(QLocale::English, QLocale::UnitedStates))) {
        const std::string text = py::str("{}: {}").format(path, toPy(note));
        // A result other than 0 means a warning filter such as "error" made an exception of the
        // warning. It must be thrown on, since returning normally with an exception pending is an
        // error in CPython. convert() calls this after its output is written, so the file then
        // exists although the call raises.
        if (PyErr_WarnEx(g_warning, text.c_str(), 2) != 0)
            throw py::error_already_set();
    }
}

// The class that fits a failure of the core: a refused header is bad
// content (ValueError), a range the recording does not hold a bad
// argument; the rest are the system's (OSError).
PyObject *classOf(vorun::ErrorCode code, bool rangeRefused)
{
    // This test has to come before the switch: FileMappingError stands for a start past the
    // records as well as for a file too short for its header, and the switch below would make a
    // FormatError of both.
    if (rangeRefused || code == vorun::EmptyRange)
        return g_optionError;
    switch (code) {
    case vorun::WrongFileVersion:
    case vorun::WrongNumberOfChannels:
    case vorun::InternalFileError: // a sample period below 1
    case vorun::FileMappingError:  // a file too short for its header
        return g_formatError;
    default:
        return g_error;
    }
}

// `rangeRefused`: the start lies past the records (a FileMappingError of
// the span, not of the header).
[[noreturn]] void raiseFailure(vorun::ErrorCode code, const QString &detail, const QString &path,
                               bool rangeRefused = false)
{
    // The detail is optional: with one the message is "error text: detail", without it the error
    // text alone.
    QString message = QString::fromLatin1(vorun::errorText(code));
    if (!detail.isEmpty())
        message += QStringLiteral(": ") + detail;
    raise(classOf(code, rangeRefused), py::int_(int(code)), message, pathToPy(path));
}

// A failure of a pass over the range: its detail, and whether the range
// was what the recording refused.
[[noreturn]] void raisePassFailure(vorun::ErrorCode code, const vorun::PassContext &pass,
                                   const Attributes &options, const QString &path)
{
    // A FileMappingError is put down to the range when two things hold: the start offset lies at
    // or past the end of the header, and the span is not valid. With an offset still below
    // kHeaderSize the same code is left to classOf() as a header failure, so the caller gets
    // FormatError instead of OptionError.
    raiseFailure(code, vorun::passFailureDetail(code, pass, options), path,
                 code == vorun::FileMappingError && pass.span.startOffset >= vorun::kHeaderSize
                     && !pass.span.valid());
}

[[noreturn]] void raiseOption(const QString &message)
{
    // No core code and no file belong to a refused argument, so `code` and `path` are None and
    // str() is the bare message.
    raise(g_optionError, py::none(), message, py::none());
}

// Reads one option's value as the command line's does (the plan's rule),
// or raises its refusal.
void readOption(const char *name, const QString &value, Attributes &a, const char *keyword)
{
    // An empty answer means the value was accepted into `a`. Otherwise the text is the refusal
    // itself, and it ends the call before a file is touched with these options.
    const QString problem = vorun::parseOptionValue(QLatin1String(name), value, a, QLatin1String(keyword));
    if (!problem.isEmpty())
        raiseOption(problem);
}

// The range of records(), average() and friends: whole seconds, as the
// command line's --start and --length.
Attributes rangeOptions(qint64 start, qint64 length)
{
    Attributes a;
    // The numbers go through text on purpose, 5 as "5" and -1 as "-1", so that the option parser
    // applies its bounds to them. Writing the fields of `a` directly would pass those checks by.
    readOption("start", QString::number(start), a, "start");
    readOption("length", QString::number(length), a, "length");
    return a;
}

// A structured dtype of little-endian doubles named as the columns.
py::dtype dtypeOf(const QVector<vorun::OutputColumn> &columns)
{
    py::list fields;
    // NumPy packs the fields in list order without padding: time, ch0 and ch2 lie at offsets 0, 8
    // and 16 of a 24-byte item. The arrays below are laid over raw memory, so the column order
    // must be the order of the doubles there.
    for (const vorun::OutputColumn &c : columns)
        fields.append(py::make_tuple(py::str(c.name.constData()), "<f8"));
    return py::dtype::from_args(fields);
}

// Watches a long call that runs without the GIL: a Ctrl-C (the
// interpreter's pending KeyboardInterrupt), an exception of the progress
// callable or a set cancel ends it. The interpreter is asked at most every
// 100 ms, so that the walk does not wait on the GIL.
class PyMonitor : public vorun::ConversionMonitor {
public:
    // The two Python objects are held for the monitor's whole life, so it must be made and
    // destroyed with the GIL held. The callers do so by giving the GIL up just in an inner block
    // around the long call.
    PyMonitor(py::object progress = py::none(), py::object cancel = py::none())
        : progress_(std::move(progress))
        , cancel_(std::move(cancel))
    {
    }

    void progress(qint64 done, qint64 total) override
    {
        // Both figures are stored before poll() gets a chance to return early, so the next report
        // that does go out carries the latest ones.
        done_ = done;
        total_ = total;
        poll(false);
    }
    bool canceled() override
    {
        // Polling first lets a stop be noticed in the very call that asks for it, also when no
        // progress is reported in between. Once set, stop_ stays set.
        poll(false);
        return stop_;
    }
    // A workbook's save, after its rows: reported as the rows done again.
    void savingProgress(double) override { poll(false); }

    // After the call, with the GIL: a final progress report of a
    // successful call, and the exception that ended it raised again.
    void finish(bool ok)
    {
        // A stored exception goes first, even if the call managed to succeed after it was caught.
        // Callers therefore run finish() before they look at the result: a Ctrl-C also comes back
        // as a stopped call and would otherwise be reported as something else.
        if (error_) {
            const py::error_already_set e = *error_;
            error_.reset();
            throw e;
        }
        // This report goes past the 100 ms limit, so a callable sees the end, such as (1000,
        // 1000), even after a call too short for a second poll. An exception it raises here goes
        // straight to the caller.
        if (ok && !progress_.is_none())
            progress_(qint64(total_), qint64(total_));
    }
    bool stoppedByCancel() const { return stop_ && !error_; }
    void setTotal(qint64 total) { total_ = total; }

private:
    void poll(bool force)
    {
        // After a stop nothing more is asked of Python, so a first exception in error_ is not
        // replaced by a later one.
        if (stop_)
            return;
        // One thread polls at a time and the others carry on with their work. The lock is held
        // while waiting for the GIL below, so a blocking lock here would make each of them wait
        // for the interpreter too.
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        const auto now = std::chrono::steady_clock::now();
        // After a check at 0 ms, a poll at 40 ms returns here and one at 100 ms goes on.
        if (!force && now - last_ < std::chrono::milliseconds(100))
            return;
        // The time is noted before the GIL is asked for, so time spent waiting for the GIL counts
        // towards the next 100 ms.
        last_ = now;
        // The long call has released the GIL, so it is taken back for this block. It is declared
        // outside the try because the catch below handles Python objects as well.
        py::gil_scoped_acquire gil;
        try {
            // CPython runs pending signal handlers on the main thread; on another thread this call
            // returns 0 and leaves them pending. A nonzero result means the handler raised,
            // usually KeyboardInterrupt.
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
            if (!progress_.is_none())
                progress_(qint64(done_), qint64(total_));
            if (!cancel_.is_none()) {
                // threading.Event cannot be called, hence the question for is_set first; an object
                // without it is taken as a callable without arguments.
                const py::object set = py::hasattr(cancel_, "is_set") ? cancel_.attr("is_set")() : cancel_();
                if (set.cast<bool>())
                    stop_ = true;
            }
        } catch (py::error_already_set &e) {
            // The exception is kept instead of being thrown through the core's walk. Setting stop_
            // makes canceled() end that walk in its ordinary way, and finish() raises the
            // exception once the call is back.
            error_.reset(new py::error_already_set(std::move(e)));
            stop_ = true;
        }
    }

    py::object progress_;
    py::object cancel_;
    // Guards last_ and the writing of error_. finish() reads error_ without it, as it runs after
    // the long call has returned.
    std::mutex mutex_;
    std::chrono::steady_clock::time_point last_; // long ago: the first check is at once
    // The counts and the stop flag are atomic because progress(), canceled() and the start of
    // poll() use them without the mutex.
    std::atomic<qint64> done_{0};
    std::atomic<qint64> total_{0};
    std::atomic<bool> stop_{false};
    // Null while no exception was caught: stop_ set with this null means that the caller's cancel
    // asked for the end.
    std::unique_ptr<py::error_already_set> error_;
};

// One recording: its summary, read when it was opened; the records are
// mapped anew by each call.
class Recording {
public:
    explicit Recording(const py::object &path)
        : path_(pathOf(path))
        , shownPath_(pathToPy(path_))
    {
        QFile file(path_);
        vorun::RecordingHeader header;
        vorun::ErrorCode code;
        {
            // Opening and reading can block on a slow disk. The block touches C++ objects alone,
            // so other Python threads may run meanwhile.
            py::gil_scoped_release nogil;
            code = vorun::readSummary(file, header, info_);
        }
        // Raising from the constructor means a Recording exists only with a summary that was read
        // successfully; the other methods build on that.
        if (code)
            raiseFailure(code, vorun::headerRefusalReason(code, header, vorun::fileStamp(path_).size), path_);
        facts_ = vorun::summaryFacts(info_);
    }

    const vorun::SummaryFacts &facts() const { return facts_; }
    const py::object &path() const { return shownPath_; }

    py::object startTime() const
    {
        if (!facts_.hasStartTime)
            return py::none();
        const py::module_ dt = py::module_::import("datetime");
        const py::object utc = dt.attr("timezone").attr("utc");
        // Adding a timedelta to an aware epoch also works for moments before 1970 and does not
        // depend on the platform's time functions. 86400000 ms gives 1970-01-02 00:00 UTC.
        const py::object epoch = dt.attr("datetime")(1970, 1, 1, py::arg("tzinfo") = utc);
        try {
            return epoch + dt.attr("timedelta")(py::arg("milliseconds") = facts_.startTimeMs);
        } catch (py::error_already_set &e) {
            // A moment outside the years 1 to 9999 that datetime can hold.
            if (!e.matches(PyExc_OverflowError))
                throw;
            return py::none();
        }
    }

    py::list channels() const
    {
        py::list l;
        for (const int c : facts_.channels)
            l.append(c);
        return l;
    }

    py::list units() const
    {
        py::list l;
        for (const QString &u : facts_.units)
            l.append(toPy(u));
        return l;
    }

    py::array records(qint64 start, qint64 length, bool copy) const
    {
        checkOpen();
        const Attributes options = rangeOptions(start, length);
        // The unique_ptr frees the view on each path that raises below. It gives it up in one
        // place, where the capsule for the mapped array takes over.
        auto view = std::make_unique<vorun::RecordView>();
        vorun::ErrorCode code;
        {
            py::gil_scoped_release nogil;
            // The two ways of opening go with two ways of reading: after openForCopy() the records
            // come through copyOut(), after open() through data().
            code = copy ? view->openForCopy(path_, options) : view->open(path_, options);
        }
        if (code)
            raisePassFailure(code, view->context(), options, path_);
        const py::dtype dtype = dtypeOf(vorun::outputColumns(view->context().channelList, false));
        if (copy) {
            // copyOut() is not told a size, so the array must have room for count() records as
            // known before the copy. Array and pointer are made with the GIL held; just the
            // copying runs without it.
            py::array out(dtype, std::vector<py::ssize_t>{py::ssize_t(view->count())});
            void *dst = out.mutable_data();
            {
                py::gil_scoped_release nogil;
                // The count can drop during this call: with room made for 1000 records and the
                // stop rule ending at 400, count() says 400 afterwards and the array is shortened
                // to match.
                code = view->copyOut(dst);
            }
            if (code)
                raisePassFailure(code, view->context(), options, path_);
            // The stop rule may have kept fewer: the rest of the memory goes.
            if (view->count() < out.size())
                out.resize(std::vector<py::ssize_t>{py::ssize_t(view->count())}, false);
            // The pointer is asked for again because resizing may have moved the memory that dst
            // pointed to.
            warnRecords(*view, static_cast<const uchar *>(out.data()));
            return out;
        }
        // This comes before the view is released: it reads from the map, and if a filter turns the
        // warning into an exception the unique_ptr still closes the mapping.
        warnRecords(*view, view->data());
        // Count, pointer and stride are read out now because the unique_ptr is empty after
        // release().
        const py::ssize_t count = py::ssize_t(view->count());
        const uchar *data = view->data();
        const py::ssize_t stride = py::ssize_t(view->recordBytes());
        // The capsule keeps the mapping for as long as any array or view
        // of it lives.
        py::capsule owner(view.release(), [](void *p) { delete static_cast<vorun::RecordView *>(p); });
        // Passing an owner is what keeps pybind11 from copying: without a base object it would
        // allocate new memory and copy the records into it.
        py::array out(dtype, {count}, {stride}, data, owner);
        // pybind11 marks an array over a capsule as writeable, but this memory is a map of the
        // recording. Views taken later, such as a single field, inherit the read-only flag.
        out.attr("setflags")(py::arg("write") = false);
        return out;
    }

    // The notes a conversion of the same range would have.
    void warnRecords(const vorun::RecordView &view, const uchar *records) const
    {
        // A result is filled in as a finished conversion would leave it, so that conversionNotes()
        // words the notes the same way for arrays and for output files.
        vorun::ConvertResult r;
        r.ok = true;
        r.pass = view.context();
        r.records = view.count();
        // Fewer records kept than the span holds is the sign that the stop rule cut the range.
        // With 1000 in the span and 400 kept, stampStop is 399, the index of the last record kept,
        // and its time stamp is read from 399 record lengths into the data.
        if (view.count() < view.context().span.recordCount) {
            r.stampStop = view.count() - 1;
            const uchar *last = records + r.stampStop * view.recordBytes();
            // `records` may point into the map, so the stamp is fetched with a copy that can
            // report failure, and a failure becomes an ordinary read error.
            if (!vorun::copyFromMapping(&r.stopStamp, last, sizeof r.stopStamp))
                raiseFailure(vorun::FailedToRead, QString(), path_);
        }
        warnNotes(r, shownPath_);
    }

    py::object channel(int number, qint64 start, qint64 length, bool copy) const
    {
        // Checking here gives an OptionError that lists the channels present; otherwise the field
        // lookup below would fail with NumPy's own error about a missing field name.
        if (!facts_.channels.contains(number)) {
            QStringList present;
            for (const int c : facts_.channels)
                present << QString::number(c);
            raiseOption(QStringLiteral("no channel %1 in this recording (its channels: %2)")
                            .arg(number)
                            .arg(present.isEmpty() ? QStringLiteral("none") : present.join(QStringLiteral(", "))));
        }
        // Indexing a structured array by one field gives a view, not a copy. With three columns it
        // steps 24 bytes from value to value, and it keeps the whole array or map behind it alive,
        // also after copy=True.
        return records(start, length, copy)[py::str("ch" + std::to_string(number))];
    }

    py::object time(qint64 start, qint64 length, bool copy) const
    {
        return records(start, length, copy)[py::str("time")];
    }

    py::array average(double seconds, bool minMax, qint64 start, qint64 length) const
    {
        checkOpen();
        Attributes options = rangeOptions(start, length);
        // 0, no averaging, is the records themselves: records() gives them.
        if (!(seconds > 0))
            raiseOption(QStringLiteral("average takes seconds above 0"));
        // 17 significant digits bring a double back unchanged when the text is parsed: 0.1 travels
        // as "0.10000000000000001". Qt's default of 6 digits would alter some values.
        readOption("average", QString::number(seconds, 'g', 17), options, "average");
        options.averageMinMax = minMax;
        auto table = std::make_unique<vorun::RowTable>();
        // Without progress or cancel the monitor still has a use: it notices Ctrl-C while the GIL
        // is released.
        PyMonitor monitor;
        vorun::ConvertResult r;
        {
            py::gil_scoped_release nogil;
            r = vorun::readRows(path_, options, &monitor, *table);
        }
        // An interrupted read also comes back with ok false, so the stored KeyboardInterrupt has
        // to be raised before the test below turns the result into a vorun.Error.
        monitor.finish(r.ok);
        if (!r.ok)
            raisePassFailure(r.code, r.pass, options, path_);
        warnNotes(r, shownPath_);
        const py::dtype dtype = dtypeOf(table->columns);
        const py::ssize_t rows = py::ssize_t(table->rows());
        // Rows lie one after another, one double per column. Two channels with minimum and maximum
        // make 1 + 2 * 3 = 7 columns, a stride of 56 bytes.
        const py::ssize_t stride = py::ssize_t(table->columns.size() * sizeof(double));
        // Taken before release(), which empties the unique_ptr. Handing the table to the capsule
        // leaves its values where they are, so the pointer stays good.
        double *data = table->values.data();
        py::capsule owner(table.release(), [](void *p) { delete static_cast<vorun::RowTable *>(p); });
        return py::array(dtype, {rows}, {stride}, data, owner);
    }

    py::list stats(qint64 start, qint64 length) const
    {
        checkOpen();
        const Attributes options = rangeOptions(start, length);
        PyMonitor monitor;
        vorun::StatsResult r;
        {
            py::gil_scoped_release nogil;
            r = vorun::statsOfRecording(path_, options, &monitor);
        }
        // As in average(), a caught Ctrl-C has to be raised before the result is judged.
        monitor.finish(r.ok);
        if (!r.ok)
            raisePassFailure(r.code, r.pass, options, path_);
        py::list out;
        for (const vorun::ChannelStats &c : qAsConst(r.channels)) {
            py::dict d;
            d[vorun::key::channel] = c.channel;
            d[vorun::key::count] = c.count;
            d[vorun::key::nanCount] = c.nanCount;
            d[vorun::key::posInfCount] = c.posInfCount;
            d[vorun::key::negInfCount] = c.negInfCount;
            d[vorun::key::min] = c.min;
            d[vorun::key::max] = c.max;
            d[vorun::key::mean] = c.mean;
            d[vorun::key::rms] = c.rms;
            d[vorun::key::sd] = c.sd;
            // A channel without a charge has no such key at all, instead of a None; a table made
            // of the dicts must expect rows that lack it.
            if (c.hasCharge)
                d[vorun::key::chargeUc] = c.chargeUc;
            out.append(d);
        }
        return out;
    }

    // No file is open between calls, so closing just sets a flag. Summary attributes stay
    // readable, and arrays given out own their memory or mapping themselves.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

    QString describe() const { return vorun::summaryText(info_).trimmed(); }

private:
    void checkOpen() const
    {
        // Guards the methods that go back to the file: records(), average() and stats() call it
        // directly, time() and channel() through records().
        if (closed_)
            throw py::value_error("the recording is closed");
    }

    // Must stay declared before shownPath_: members are initialised in declaration order, and the
    // constructor makes shownPath_ from this one.
    QString path_;
    py::object shownPath_;
    // Kept besides facts_ because describe() makes its text from it; the properties read facts_.
    SwapFileInfo info_;
    vorun::SummaryFacts facts_;
    bool closed_ = false;
};

// The option check's words as the module names the options: keywords for
// the command line's options ("header applies to format csv").
QString inModuleWords(QString text)
{
    static const QRegularExpression option(QStringLiteral("--([a-z][a-z-]*)"));
    QRegularExpressionMatch m;
    int from = 0;
    while ((m = option.match(text, from)).hasMatch()) {
        // Just the matched option name is changed, so hyphens elsewhere in the sentence stay:
        // "--min-max" becomes "min_max".
        const QString keyword = m.captured(1).replace(QLatin1Char('-'), QLatin1Char('_'));
        text.replace(m.capturedStart(), m.capturedLength(), keyword);
        // The search goes on behind the word just put in, counted by its new length. "--min-max"
        // has 9 characters and "min_max" 7, so the old end of the match would skip two characters.
        from = m.capturedStart() + keyword.size();
    }
    return text;
}

// The flags of the command line, and where each goes.
struct Flag {
    const char *name;
    // A pointer to member lets one loop set whichever bool of Attributes the matching row names.
    bool Attributes::*field;
};
// The names are in the command line's spelling with hyphens; convert() turns underscores into
// hyphens before it looks here. An option listed here takes True or False and does not reach the
// text parser.
const Flag kFlags[] = {
    {"compress", &Attributes::compress},       {"header", &Attributes::addHeader},
    {"decimal-comma", &Attributes::decimalComma}, {"cell-names", &Attributes::addCellNames},
    {"min-max", &Attributes::averageMinMax},
};

py::object convert(const py::object &path, const py::str &format, const py::object &progress,
                   const py::object &cancel, const py::kwargs &options)
{
    Attributes a;
    // Collects the options the caller gave, which the values in `a` alone cannot tell: an option
    // given with its default value looks like one left out.
    vorun::OptionNames named;
    QString outputDir;
    // Takes one option: the output folder, then the flags, then options with a value. `name` is
    // the command line's spelling used for lookup, `keyword` the Python one used in messages.
    auto take = [&](const QString &name, const QString &keyword, const py::handle &value) {
        named.insert(name);
        if (name == QLatin1String("output-dir")) {
            // The folder is not part of Attributes, so it is kept aside for the plan. It is read
            // like the other paths, so bytes and os.PathLike work too.
            outputDir = pathOf(py::reinterpret_borrow<py::object>(value));
            if (!vorun::isFolder(outputDir))
                raiseOption(QStringLiteral("output_dir %1 is not a folder").arg(outputDir));
            return;
        }
        for (const Flag &f : kFlags) {
            if (name != QLatin1String(f.name))
                continue;
            // Just real bools pass: 1 or "yes" is a TypeError, so a text such as "False" cannot
            // count as true.
            if (!py::isinstance<py::bool_>(value))
                throw py::type_error(keyword.toStdString() + " takes True or False");
            a.*f.field = value.cast<bool>();
            return;
        }
        // What is neither a flag nor an option with a value is refused as Python refuses an
        // unknown keyword, with TypeError and not vorun.OptionError.
        if (!vorun::takesValue(name))
            throw py::type_error("convert() got an unexpected keyword argument '" + keyword.toStdString() + "'");
        // Without this test True would be turned into the text "True" below and parsed as if the
        // caller had written that word.
        if (py::isinstance<py::bool_>(value))
            throw py::type_error(keyword.toStdString() + " takes a value, not True or False");
        // The command line's texts for the values Python has: channels=[0, 2]
        // is "0,2"; label={1: "Vcell"} (or ["1=Vcell"]) one --label each.
        QStringList texts;
        // Lists and tuples alone count as sequences. A string such as "0,2" takes the last branch
        // and reaches the parser unchanged.
        const bool sequence = py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value);
        if (name == QLatin1String("channels") && sequence) {
            QStringList numbers;
            for (const py::handle item : value)
                numbers << QString::fromStdString(py::str(item));
            texts << numbers.join(QLatin1Char(','));
        } else if (name == QLatin1String("label") && py::isinstance<py::dict>(value)) {
            for (const auto &item : py::reinterpret_borrow<py::dict>(value))
                texts << QString::fromStdString(py::str(item.first)) + QLatin1Char('=')
                        + QString::fromStdString(py::str(item.second));
        } else if (name == QLatin1String("label") && sequence) {
            for (const py::handle item : value)
                texts << QString::fromStdString(py::str(item));
        } else {
            texts << QString::fromStdString(py::str(value));
        }
        // Each text is a parse of its own into the same `a`, so a label dict with two entries acts
        // like --label given twice. The first refusal ends the call.
        for (const QString &text : qAsConst(texts)) {
            const QString problem = vorun::parseOptionValue(name, text, a, keyword);
            if (!problem.isEmpty())
                raiseOption(problem);
        }
    };
    // The format goes the same way as the keywords, so it is parsed by the same rule and counts as
    // given when the combination is checked.
    take(QStringLiteral("format"), QStringLiteral("format"), format);
    for (const auto &item : options) {
        const QString keyword = QString::fromStdString(py::str(item.first));
        // decimal_comma is looked up as "decimal-comma", while the untouched keyword goes along
        // for the messages.
        take(QString(keyword).replace(QLatin1Char('_'), QLatin1Char('-')), keyword, item.second);
    }
    // This waits until the last option is taken, because whether options go together can be judged
    // just with the full set, whatever order the keywords came in.
    const vorun::OptionProblem problem = vorun::checkOptions(a, named);
    if (!problem.ok())
        raiseOption(inModuleWords(problem.text));

    vorun::PlanRequest request;
    request.paths = QStringList{pathOf(path)};
    request.options = a;
    request.outputDir = outputDir;
    request.listFolders = false;
    vorun::RunPlan plan;
    {
        py::gil_scoped_release nogil;
        plan = vorun::planRun(request);
    }
    // One path was requested with folder listing off, so the first entry is the one for this
    // recording. It also carries the output path and the options that the conversion below uses in
    // place of `a`.
    const vorun::PlannedFile &file = plan.files.at(0);
    // An unreadable recording comes with a core error code and is classed by it. The other
    // refusals have a text but no code, and are raised as OptionError with code None.
    if (file.refusal == vorun::Refusal::Unreadable)
        raiseFailure(file.code, file.detail, file.recording);
    if (file.refusal != vorun::Refusal::None)
        raise(g_optionError, py::none(), vorun::refusalText(file), pathToPy(file.recording));

    PyMonitor monitor(progress, cancel);
    // A poll through canceled() can come before the first progress(). With the total set here the
    // callable then gets (0, records in the file) instead of (0, 0); progress() later puts its own
    // total in place.
    monitor.setTotal(file.summary.recordCount);
    vorun::ConvertResult r;
    {
        py::gil_scoped_release nogil;
        r = vorun::convertRecording(file.recording, file.output, file.options, &monitor);
    }
    // Ctrl-C and an exception of the progress callable stop the walk through canceled() too.
    // Raising them here first leaves vorun.Canceled below for a stop that the caller's cancel
    // asked for.
    monitor.finish(r.ok);
    if (r.canceled)
        raise(g_canceled, py::none(), QStringLiteral("the conversion was canceled; an earlier output is as it was"),
              pathToPy(file.output));
    if (!r.ok) {
        // These four codes concern the file being written, so the error names the output's path.
        // The rest are laid to the recording, with the test whether its range was the cause.
        const bool output = r.code == vorun::CantCreateOutputFile || r.code == vorun::CantSaveFile
            || r.code == vorun::CantRemoveFile || r.code == vorun::FailedToWrite;
        if (output)
            raiseFailure(r.code, r.detail, file.output);
        raisePassFailure(r.code, r.pass, file.options, file.recording);
    }
    warnNotes(r, pathToPy(file.recording));
    return pathToPy(file.output);
}

PyObject *newException(const char *name, const char *doc, PyObject *bases)
{
    // The name must have the form "module.Class", from which CPython sets __module__. `bases` is
    // one class or a tuple of them. The new reference goes into a global that is not released, so
    // the classes last as long as the process.
    PyObject *cls = PyErr_NewExceptionWithDoc(name, doc, bases, nullptr);
    if (!cls)
        throw py::error_already_set();
    return cls;
}

const char *kModuleDoc = R"(VORUN recordings as NumPy arrays.

The module opens recordings with the converter's own rules: the same header
checks, the same whole records, range (start and length in whole seconds)
and stop rule as a conversion, and the same exact averaging, so its arrays
hold the same numbers as every output.

    import vorun, pandas
    rec = vorun.open("run.vorun")
    df = pandas.DataFrame(rec.records())

records() maps the file and gives a read-only array over the map without a
copy. It checks the file's size and reads the whole range before it
returns, so a recording that is cut short by then raises vorun.Error. A
file truncated by another program after that can end the process with
SIGBUS when NumPy reads the map; records(copy=True) reads the range into
memory instead, with that check.

convert() runs a conversion as vorun-convert does, its options as keywords.

Errors are vorun.Error (an OSError) with the converter's code and message:
vorun.FormatError (also a ValueError) for a refused header,
vorun.OptionError (also a ValueError) for an argument or a range the
recording does not hold.)";

} // namespace

PYBIND11_MODULE(vorun, m)
{
    m.doc() = kModuleDoc;
    m.attr("__version__") = VORUN_VERSION;

    // Made first because the two classes with a pair of bases below need g_error to exist.
    g_error = newException("vorun.Error",
                           "A failure of the converter's core: the recording cannot be opened or read, or an\n"
                           "output cannot be written. Attributes: code (the converter's error code, as\n"
                           "vorun-convert prints it, or None), message, path (or None).",
                           PyExc_OSError);
    // With both bases, a handler for vorun.Error, OSError or ValueError catches these two classes.
    // ValueError suits callers who treat a bad argument in the usual Python way.
    py::tuple formatBases = py::make_tuple(py::handle(g_error), py::handle(PyExc_ValueError));
    g_formatError = newException("vorun.FormatError",
                                 "The recording's header is refused (a version other than 0 to 2, a channel\n"
                                 "count that disagrees with the mask, a sample period below 1) or the file is\n"
                                 "too short for it.",
                                 formatBases.ptr());
    g_optionError = newException("vorun.OptionError",
                                 "An argument is refused: a range outside the recording or holding no record,\n"
                                 "a channel it does not have, a value out of bounds.",
                                 formatBases.ptr());
    // Based on Exception and not on vorun.Error, so a handler for failures does not swallow a
    // cancel that the caller asked for.
    g_canceled = newException("vorun.Canceled",
                              "convert() stopped because its cancel said so; an earlier output of that name\n"
                              "is as it was. Attributes: code (None), message, path (the output's).",
                              PyExc_Exception);
    g_warning = newException("vorun.ConversionWarning",
                             "What a user should know of the records read or written, as vorun-convert says it:\n"
                             "the stop rule ended them at a time stamp past the duration, the recording ends\n"
                             "with bytes that are not a whole record, the sheet limit ended a workbook.",
                             PyExc_UserWarning);
    // Setting an attribute adds the module's own reference, so the globals stay valid even if
    // Python code deletes or replaces the names.
    m.attr("ConversionWarning") = py::handle(g_warning);
    m.attr("Error") = py::handle(g_error);
    m.attr("Canceled") = py::handle(g_canceled);
    m.attr("FormatError") = py::handle(g_formatError);
    m.attr("OptionError") = py::handle(g_optionError);

    // No constructor is bound, so Python code gets a Recording from open() and cannot make one by
    // calling the class. Most summary properties take their names from vorun::key, as the dicts of
    // stats() do.
    py::class_<Recording>(m, "Recording",
                          "A recording opened by vorun.open(): its summary as attributes, its records\n"
                          "and averaged rows as NumPy structured arrays with the fields 'time', 'ch0', ...\n"
                          "(the column names of the MAT and HDF5 outputs).")
        .def_property_readonly("path", &Recording::path, "The recording's path, as given.")
        .def_property_readonly(vorun::key::version, [](const Recording &r) { return r.facts().version; },
                               "File format version (0, 1 or 2).")
        .def_property_readonly(vorun::key::startTime, &Recording::startTime,
                               "Start of the recording as a timezone-aware datetime in UTC, or None\n"
                               "(versions 0 and 1, or a version 2 header without one).")
        .def_property_readonly(vorun::key::duration, [](const Recording &r) { return r.facts().duration; },
                               "Duration in seconds: the time stamp of the last whole record.")
        .def_property_readonly(vorun::key::channelCount, [](const Recording &r) { return r.facts().channelCount; },
                               "Number of channel values in each record (0 to 3).")
        .def_property_readonly(vorun::key::channels, &Recording::channels, "The channel numbers, ascending.")
        .def_property_readonly(vorun::key::units, &Recording::units,
                               "One unit per channel: 'µA' for channel 0 (a current), 'V' for the others.")
        .def_property_readonly(vorun::key::samplePeriod, [](const Recording &r) { return r.facts().samplePeriod; },
                               "Time between records, in seconds.")
        .def_property_readonly(vorun::key::sampleRate, [](const Recording &r) { return r.facts().sampleRate; },
                               "Records per second (Hz).")
        .def_property_readonly(vorun::key::recordCount, [](const Recording &r) { return r.facts().recordCount; },
                               "Whole records in the file.")
        .def_property_readonly(vorun::key::trailingBytes, [](const Recording &r) { return r.facts().trailingBytes; },
                               "Bytes after the last whole record: more than 0 when the recording was\n"
                               "cut short and may be incomplete.")
        .def("records", &Recording::records, py::arg("start") = 0, py::arg("length") = -1,
             py::arg("copy") = false,
             "records(start=0, length=-1, copy=False) -> numpy structured array\n\n"
             "The records of the range [start, start + length) seconds (length -1: to the end)\n"
             "as a conversion with --start and --length takes them: whole records only, and\n"
             "none after the first whose time stamp exceeds the duration. Fields 'time' (s)\n"
             "and 'ch0', 'ch1', ... by channel number.\n\n"
             "Without copy the array is read-only and lies over a memory map of the file:\n"
             "nothing is copied, and the map lives as long as the array or any view of it,\n"
             "also after the Recording is closed or gone. The whole range is read once\n"
             "before the call returns, so a file already cut short raises vorun.Error; a file\n"
             "truncated by another program later can end the process (SIGBUS) when NumPy\n"
             "reads the map. copy=True reads the range into memory under that check instead.\n"
             "Raises vorun.OptionError for a start past the end or a range without records.")
        .def("time", &Recording::time, py::arg("start") = 0, py::arg("length") = -1, py::arg("copy") = false,
             "time(start=0, length=-1, copy=False) -> numpy array\n\n"
             "The time stamps of records(start, length, copy): a strided view of its 'time'.")
        .def("channel", &Recording::channel, py::arg("n"), py::arg("start") = 0, py::arg("length") = -1,
             py::arg("copy") = false,
             "channel(n, start=0, length=-1, copy=False) -> numpy array\n\n"
             "The values of channel number n (see channels) of records(start, length, copy):\n"
             "a strided view of its 'ch<n>'. vorun.OptionError for a channel not recorded.")
        .def("average", &Recording::average, py::arg("seconds"), py::arg("min_max") = false,
             py::arg("start") = 0, py::arg("length") = -1,
             "average(seconds, min_max=False, start=0, length=-1) -> numpy structured array\n\n"
             "Rows of means over `seconds` (a whole number of records, at least one) of the\n"
             "range, as --average makes them: each row has its first record's time stamp and\n"
             "each channel's exact mean (correctly rounded); the last row averages the records\n"
             "left. With min_max each channel's minimum and maximum follow its mean. The fields\n"
             "are the HDF5 output's columns ('time', 'ch0', and 'ch0_min', 'ch0_max', ...) and\n"
             "hold the same doubles, bit for bit. Ctrl-C interrupts it (KeyboardInterrupt).")
        .def("stats", &Recording::stats, py::arg("start") = 0, py::arg("length") = -1,
             "stats(start=0, length=-1) -> list of dict\n\n"
             "The figures of each channel over the records of the range, as vorun-convert\n"
             "--stats gives them, one dict per channel in channel order under the names of\n"
             "its JSON: channel, count, nan_count, pos_inf_count, neg_inf_count, min, max,\n"
             "mean (exact, correctly rounded), rms, sd, and charge_uc (µC) for channel 0.\n"
             "NaN values are counted apart and left out; a figure that does not exist is\n"
             "NaN. pandas.DataFrame(rec.stats()) makes a table of them.")
        .def("close", &Recording::close,
             "Closes the recording: its methods raise ValueError afterwards. Arrays it gave\n"
             "stay valid.")
        .def_property_readonly("closed", &Recording::closed, "True after close().")
        .def("__enter__", [](Recording &r) -> Recording & { return r; }, py::return_value_policy::reference)
        .def("__exit__", [](Recording &r, const py::args &) { r.close(); })
        .def("__repr__", [](const Recording &r) {
            // Uses the stored summary and not the file, so repr() also works on a closed
            // recording. {!r} quotes the path as Python would.
            const vorun::SummaryFacts &f = r.facts();
            return py::str("<vorun.Recording {!r}: version {}, {} channels, {} Hz, {} s, {} records>")
                .format(r.path(), f.version, f.channelCount, f.sampleRate, f.duration, f.recordCount);
        })
        .def("__str__", [](const Recording &r) { return toPy(r.describe()); });

    // path and format may be given by position; after kw_only, progress and cancel need their
    // names. Other keywords land in the options, where convert() accepts or refuses them one by
    // one.
    m.def("convert", &convert, py::arg("path"), py::arg("format") = "csv", py::kw_only(),
          py::arg("progress") = py::none(), py::arg("cancel") = py::none(),
          "convert(path, format='csv', *, progress=None, cancel=None, **options) -> str\n\n"
          "Converts the recording at path as vorun-convert does, into an output named as\n"
          "its outputs are, and returns the output's path. format is csv, xlsx, mat or h5;\n"
          "the options are the command line's, as keywords with '_' for '-': output_dir,\n"
          "start, length, separator, header, decimal_comma, time ('relative', 'absolute',\n"
          "'datetime'), time_zone, sheet_size, max_sheets, cell_names, average, min_max,\n"
          "compress, digits (a number or 'exact'), encoding, channels (a list of channel\n"
          "numbers, or '0,2'), label (a dict such as {1: 'Vcell'}, or '1=Vcell'). They\n"
          "are checked as the command line checks them: vorun.OptionError\n"
          "for a value out of bounds or options that do not go together.\n\n"
          "The conversion runs without the GIL. progress, a callable, is called with\n"
          "(records done, records of the range) at most ten times a second and once at\n"
          "the end. cancel, a threading.Event or a callable returning True, stops it: then\n"
          "vorun.Canceled is raised. Ctrl-C raises KeyboardInterrupt, and an exception of\n"
          "progress is raised again. However it ends without success, an earlier output\n"
          "of that name is left as it was, and no partial output remains.\n"
          "Raises vorun.Error when the recording cannot be read or the output written.");

    // For a returned raw pointer pybind11's default policy takes ownership, so the Python object
    // deletes the Recording. If the constructor raises, C++ frees the memory of the `new` itself.
    m.def("open", [](const py::object &path) { return new Recording(path); }, py::arg("path"),
          "open(path) -> Recording\n\n"
          "Reads the summary of the recording at path (str, bytes or os.PathLike) with the\n"
          "converter's header checks. Raises vorun.FormatError for a refused header and\n"
          "vorun.Error when the file cannot be opened or read.");
}
