#include "module/znPLMXMLModule.h"

#include "platform/host/znFileExtension.h"
#include "platform/host/znFileIO.h"

znPLMXMLModule::znPLMXMLModule() : znModuleBase("PLMXML", "IGNORE", importRequestId, QIcon()) {
    znFileIO::addImportFileType("plmxml", "PLM XML");
    fileExtension = std::make_unique<exFileExtensionQt>();
    fileExtension->addFormat("PLM XML", {".plmxml"});
}

// The registry object goes first; registrations stay with the host.
znPLMXMLModule::~znPLMXMLModule() = default;
