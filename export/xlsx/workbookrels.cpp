/*
 * Links the workbook part to its worksheets and styles, by targets relative to xl/.
 */
#include "export/xlsx/parts.h"

namespace SimpleXlsx::detail {

std::string workbookRelsXml(std::size_t sheets)
{
    std::string s = kXmlDeclaration;
    s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Counts from 1 to match the part names writeParts gives: sheet 1 is rId1, sheet1.xml.
    for (std::size_t i = 1; i <= sheets; ++i) {
        const std::string id = std::to_string(i);
        s += "<Relationship Id=\"rId" + id +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
             "Target=\"worksheets/sheet" + id + ".xml\"/>";
    }
    // Takes the id after the last sheet, rId3 for two, so none repeats.
    s += "<Relationship Id=\"rId" + std::to_string(sheets + 1) +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
         "Target=\"styles.xml\"/></Relationships>";
    return s;
}

} // namespace SimpleXlsx::detail
