/*
 * Builds the package's root relationships, where a reader starts: they lead to the workbook part
 * and the two property parts.
 */
#include "export/xlsx/parts.h"

namespace SimpleXlsx::detail {

std::string rootRelsXml()
{
    std::string s = kXmlDeclaration;
    // Targets are relative to the package root and must match the names the parts are stored
    // under. The ids need to be unique within this part, but their order carries no meaning.
    s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId3\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
         "Target=\"docProps/app.xml\"/>"
         "<Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
         "Target=\"docProps/core.xml\"/>"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/>"
         "</Relationships>";
    return s;
}

} // namespace SimpleXlsx::detail
