/*
 * Builds the application properties part, which lists the sheet titles and their number.
 */
#include "export/xlsx/parts.h"
#include "export/xlsx/xmltext.h"

namespace SimpleXlsx::detail {

std::string appXml(const std::vector<std::string> &titles)
{
    // The count is used twice: as the number paired with the Worksheets heading and as the size of
    // the title vector. Both must match the entries the loop adds; three titles give 3 in both
    // places.
    const std::string n = std::to_string(titles.size());
    std::string s = kXmlDeclaration;
    s += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<Application>VORUN converter</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
         "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
         "<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
         "<vt:variant><vt:i4>" + n + "</vt:i4></vt:variant></vt:vector></HeadingPairs>"
         "<TitlesOfParts><vt:vector size=\"" + n + "\" baseType=\"lpstr\">";
    // Titles are free text, so they are escaped; a raw ampersand would make the part invalid XML.
    for (const std::string &t : titles)
        s += "<vt:lpstr>" + escaped(t) + "</vt:lpstr>";
    s += "</vt:vector></TitlesOfParts><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
         "<HyperlinksChanged>false</HyperlinksChanged></Properties>";
    return s;
}

} // namespace SimpleXlsx::detail
