/*
 * Builds the workbook part as one string, listing the sheets in the order of titles.
 */
#include "export/xlsx/parts.h"
#include "export/xlsx/xmltext.h"

namespace SimpleXlsx::detail {

std::string workbookXml(const std::vector<std::string> &titles)
{
    std::string s = kXmlDeclaration;
    s += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<workbookPr/><bookViews><workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"16384\" "
         "windowHeight=\"8192\"/></bookViews><sheets>";
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Counted from 1 and used twice: titles[0] gets sheetId 1 and rId1. The workbook's
        // relationships must number the sheets alike, or a name opens another sheet.
        const std::string id = std::to_string(i + 1);
        s += "<sheet name=\"" + escaped(titles[i], true) + "\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>";
    }
    s += "</sheets></workbook>";
    return s;
}

} // namespace SimpleXlsx::detail
