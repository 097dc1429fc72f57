// libFuzzer target: the JT reader alone on arbitrary bytes. Partitions are served the same bytes
// again, so that the reading of named files is exercised too, under a small bound of files.
#include "platform/jt/JtReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jt::ReadOptions options;
    options.maxFiles = 4;
    options.maxFileDepth = 3;
    options.maxNodes = std::size_t(1) << 16;
    const jt::FileSource source = [data, size](const std::string&, std::vector<std::uint8_t>& bytes, std::string&) {
        bytes.assign(data, data + size);
        return true;
    };
    const jt::ReadResult result = jt::readBytes(data, size, options, source, "fuzz/");
    if (!result.ok && !result.model.nodes.empty()) std::abort();  // a refused file leaves nothing behind
    for (const jt::Node& node : result.model.nodes) {
        for (std::uint32_t child : node.children)
            if (child >= result.model.nodes.size()) std::abort();
        if (node.mesh >= int(result.model.meshes.size())) std::abort();
        if (node.material >= int(result.model.materials.size())) std::abort();
    }
    for (const jt::Mesh& mesh : result.model.meshes) {
        for (std::uint32_t index : mesh.indices)
            if (index >= mesh.vertexCount()) std::abort();
        for (std::uint32_t index : mesh.lines)
            if (index >= mesh.vertexCount()) std::abort();
    }
    return 0;
}
