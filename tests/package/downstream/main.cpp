// Counts the instances and parts of a PLM XML document with plmxml::cad, and reads the version
// of a JT file header made here with plmxml::jt.
#include "platform/jt/JtReader.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace CAD = Kelo::XML::CAD;

namespace {

struct Counts {
    std::size_t instances = 0;
    std::size_t parts = 0;
};

void count(const CAD::CADBase& element, Counts& counts) {
    if (dynamic_cast<const CAD::CADInstance*>(&element)) ++counts.instances;
    if (dynamic_cast<const CAD::CADPart*>(&element)) ++counts.parts;
    for (const CAD::CADBase* child : element.getChildren()) count(*child, counts);
}

void appendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(value >> (8 * i)));
}

/// A JT 8.1 file of a header and an empty table of contents, little-endian.
std::vector<std::uint8_t> jtHeader() {
    const char version[] = "Version 8.1 JT";
    std::vector<std::uint8_t> bytes(80, ' ');
    std::memcpy(bytes.data(), version, sizeof version - 1);
    bytes.push_back(0);                     // byte order
    appendU32(bytes, 0);                    // reserved
    appendU32(bytes, 80 + 1 + 4 + 4 + 16);  // the table of contents follows the header
    bytes.resize(bytes.size() + 16, 0);     // the scene graph segment's id
    appendU32(bytes, 0);                    // no segments
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plmxml-count DOCUMENT.plmxml\n");
        return 2;
    }
    CAD::CADDocument document;
    try {
        document.load(argv[1]);
    } catch (const std::exception&) {
        std::fprintf(stderr, "plmxml-count: cannot load %s\n", argv[1]);
        return 1;
    }
    Counts counts;
    for (unsigned int i = 0; i < document.getNumProductDefs(); ++i) count(*document.getProductDef(i), counts);
    std::printf("product definitions %u\ninstances %zu\nparts %zu\n", document.getNumProductDefs(), counts.instances,
                counts.parts);

    const std::vector<std::uint8_t> jt = jtHeader();
    const jt::ReadResult result = jt::readBytes(jt.data(), jt.size());
    // Read as far as its header: without a scene graph segment the file itself is refused.
    std::printf("JT header version %s\n", result.version.c_str());
    return result.ok || result.version.empty() ? 1 : 0;
}
