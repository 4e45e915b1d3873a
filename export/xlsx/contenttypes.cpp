/*
 * Builds the package's content-type list, which tells a reader what kind of data a part holds, and
 * defines the XML declaration that the other part builders start from too.
 */
#include "export/xlsx/parts.h"

namespace SimpleXlsx::detail {

// A const at namespace scope is local to its file by default; the extern declaration in parts.h is
// what lets other files link to it.
const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string contentTypesXml(std::size_t sheets)
{
    std::string s = kXmlDeclaration;
    s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    // Part names count from 1: two sheets give sheet1.xml and sheet2.xml. Without its override a
    // sheet would fall under the plain application/xml default.
    for (std::size_t i = 1; i <= sheets; ++i) {
        s += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    s += "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
         "<Override PartName=\"/docProps/app.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
         "</Types>";
    return s;
}

} // namespace SimpleXlsx::detail
