#pragma once
#include <string>

/// True for a file the message handler imports: extension "plmxml", or extension "xml" (any
/// letter case) when the file opens the root element "PLMXML", plain or with a namespace prefix
/// ("plm:PLMXML"), after an optional byte order mark, XML declaration, processing instructions,
/// comments and DOCTYPE, however long (up to 16 MiB before the root). A document in UTF-16 or
/// UTF-32 is known by its byte order mark and looked at as the import reads it, converted.
bool isPLMXMLFile(const std::string& path);

/// True when the text starts, in the same way, with the start tag of a root element "PLMXML".
bool startsWithPLMXMLRoot(const std::string& text);
