#pragma once
// The fixed parts of a workbook package, as Excel itself lays them out.
// Sheet titles and the author arrive as UTF-8.

#include <string>
#include <vector>

namespace SimpleXlsx::detail {

std::string contentTypesXml(std::size_t sheets);                 // [Content_Types].xml
std::string rootRelsXml();                                        // _rels/.rels
std::string appXml(const std::vector<std::string> &titles);      // docProps/app.xml
// docProps/core.xml; an empty author is written "Unknown". created is a
// W3CDTF UTC time such as 2026-01-31T12:00:00Z.
std::string coreXml(const std::string &author, const std::string &created);
std::string workbookXml(const std::vector<std::string> &titles); // xl/workbook.xml
std::string workbookRelsXml(std::size_t sheets);                  // xl/_rels/workbook.xml.rels
std::string stylesXml();                                          // xl/styles.xml

extern const char kXmlDeclaration[];

} // namespace SimpleXlsx::detail
