#pragma once
// Shared by the scene builder tests: a structure that exposes its entries, an import driven the
// way the import routine drives it, inline documents and tree queries.
#include "platform/host/HostRecords.h"
#include "platform/osg/FieldContainer.h"
#include "platform/osg/Node.h"
#include "platform/osg/Transform.h"
#include "visualization/PLMXMLProductStructure.h"
#include "xml/cad/CADBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace BuilderTests {

using Kelo::Visualization::PLMXMLProductStructure;
using Kelo::Visualization::StructureEntry;

/// A builder whose entries and geometry cache the tests can read.
class Structure : public PLMXMLProductStructure {
public:
    StructureEntry* entry(unsigned int id) const { return entries.at(id); }
    std::size_t cachedFiles() const { return geometryCache.size(); }
};

inline std::string dataPath(const std::string& name) {
    return std::string(PLMXML_TEST_DATA) + "/" + name;
}

/// Loads, builds and loads every entry in ascending id order, as an import does.
inline osg::NodePtr import(Structure& structure, const std::string& path, bool referencedFiles = true) {
    structure.setImportReferencedFiles(referencedFiles);
    if (!structure.load(path)) {
        ADD_FAILURE() << "cannot load " << path;
        return osg::NodePtr();
    }
    osg::NodePtr root = structure.build();
    const unsigned int count = structure.getEntryCount();
    for (unsigned int id = 0; id < count; ++id) structure.loadEntry(id);
    return root;
}

inline std::string nameOf(const osg::NodePtr& node) {
    const char* name = node ? osg::getName(node) : nullptr;
    return name ? name : "<none>";
}

/// The node reached from `node` through the child indexes in `path`; null when one is missing.
inline osg::NodePtr at(osg::NodePtr node, std::initializer_list<unsigned int> path) {
    for (unsigned int index : path) {
        if (!node) return node;
        node = node->getChild(index);
    }
    return node;
}

inline const osg::Matrix& matrixOf(const osg::NodePtr& node) {
    static const osg::Matrix none;
    const osg::TransformPtr core = node ? osg::TransformPtr::dcast(node->getCore()) : osg::TransformPtr();
    EXPECT_TRUE(core) << "no transform core on " << nameOf(node);
    return core ? core->getMatrix() : none;
}

template <class Core>
bool hasCore(const osg::NodePtr& node) {
    return node && node->getCore() && &node->getCore()->getType() == &Core::getClassType();
}

/// Resets the host's records and checks that the test left no edit-bracket faults behind.
class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        znHost::resetRecords();
        osg::clearEditFaults();
        // Named after the test and the process: the same test of another build tree, or of the same
        // one run twice at once, must not empty this one's folder.
        directory = std::filesystem::temp_directory_path() /
                    ("plmxml-builder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        for (const std::string& fault : osg::editFaults()) ADD_FAILURE() << "edit fault: " << fault;
        std::filesystem::remove_all(directory);
    }

    /// Writes `text` into the test's own directory and answers the file's path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::filesystem::path path = directory / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    /// A document holding `body` inside its product definition.
    std::string writeDocument(const std::string& body, const std::string& name = "doc.plmxml") const {
        return write(name, "<PLMXML><ProductDef id=\"pd\">" + body + "</ProductDef></PLMXML>");
    }

    std::filesystem::path directory;
};

/// One top-level assembly part per location, each with one representation of `format` naming it.
inline std::string partsNaming(const std::vector<std::string>& locations, const std::string& format = "WRL") {
    std::string roots, parts, representations;
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const std::string n = std::to_string(i);
        roots += "#i" + n + " ";
        parts += "<Instance id=\"i" + n + "\" partRef=\"#p" + n + "\"/><Part id=\"p" + n + "\" name=\"P" + n +
                 "\" representationRefs=\"#r" + n + "\"/>";
        representations += "<Representation id=\"r" + n + "\" format=\"" + format + "\" location=\"" + locations[i] +
                           "\"/>";
    }
    return "<InstanceGraph id=\"g\" rootRefs=\"" + roots + "\">" + parts + "</InstanceGraph>" + representations;
}

}  // namespace BuilderTests
