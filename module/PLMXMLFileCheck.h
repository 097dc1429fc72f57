#pragma once
#include <string>

/// True for a file the message handler imports: extension "plmxml", or extension "xml" (any
/// letter case) when the file's first few kilobytes open the root element "PLMXML" (after an
/// optional byte order mark, XML declaration, processing instructions, comments and DOCTYPE).
bool isPLMXMLFile(const std::string& path);

/// True when the text starts, in the same way, with the start tag of a root element "PLMXML".
bool startsWithPLMXMLRoot(const std::string& text);
