/*
 * Builds the core properties part, giving one name as both creator and last modifier and one time
 * as both creation and change.
 */
#include "export/xlsx/parts.h"
#include "export/xlsx/xmltext.h"

namespace SimpleXlsx::detail {

std::string coreXml(const std::string &author, const std::string &created)
{
    // Escaped once here because the name is inserted twice below. created goes in as it stands, so
    // the caller must pass a well-formed time.
    const std::string who = author.empty() ? std::string("Unknown") : escaped(author);
    std::string s = kXmlDeclaration;
    s += "<cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:creator>" + who + "</dc:creator><cp:lastModifiedBy>" + who + "</cp:lastModifiedBy>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + created + "</dcterms:created>"
         "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + created + "</dcterms:modified>"
         "</cp:coreProperties>";
    return s;
}

} // namespace SimpleXlsx::detail
