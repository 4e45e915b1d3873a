// Fuzz target: arbitrary bytes as a recording through the summary, the pass,
// the XLSX writer and the workbook layer, saved, with options from the first
// bytes.

#include "fuzz/fuzzinput.h"

#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in = fuzz::parse(data, size);
    in.options.xlsx = true;
    const QString path = fuzz::writeRecording(in.recording);
    if (!fuzz::summarize(path, in.options))
        return 0;

    const QString output = fuzz::workDir() + QStringLiteral("/output.xlsx");
    QFile::remove(output);
    bool ok = false;
    {
        SimpleXlsx::CWorkbook workbook;
        // Rendering on the calling thread keeps runs reproducible.
        workbook.setThreads(0);
        workbook.setTempFolder(QFile::encodeName(fuzz::workDir()).toStdString());
        if (in.rowLimit)
            workbook.setRowLimit(in.rowLimit);
        vorun::XlsxSink sink(workbook, in.options);
        QFile file(path);
        vorun::PassContext state;
        const vorun::PassResult r = vorun::runPass(file, in.options, sink, nullptr, state);
        fuzz::checkPass(r, state, in.recording.size());
        if (r.ok) {
            if (workbook.sheetCount() < 1 || workbook.sheetCount() > std::size_t(in.options.maxSheets))
                fuzz::fail("sheet count outside 1..maxSheets");
            for (std::size_t i = 0; i < workbook.sheetCount(); ++i)
                if (workbook.sheet(i)->rowCount() > workbook.rowLimit())
                    fuzz::fail("a sheet past the row limit");
            ok = workbook.Save(QFile::encodeName(output).toStdString());
            if (!ok)
                fuzz::fail("a streamed workbook failed to save");
        }
    }
    if (ok != QFileInfo::exists(output))
        fuzz::fail("saved file and result disagree");
    return 0;
}
