// SwapFile's workbook writer: the XLSX sink run by the shared pass.
#include "recording/swapfile.h"

#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"

bool SwapFile::toExel(QString &fileName, Attributes &attributes, SimpleXlsx::CWorkbook &workbook)
{
    canceled = false;
    vorun::XlsxSink sink(workbook, attributes);
    return runPass(fileName, attributes, sink);
}

void SwapFile::addCellNames(SimpleXlsx::CWorksheet *sheet)
{
    vorun::XlsxSink::writeNames(sheet, channelList.toVector());
}
