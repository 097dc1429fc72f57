#pragma once

#include "xml/cad/CADDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#ifndef PLMXML_TEST_DATA
#error "PLMXML_TEST_DATA must name the folder of the document model's fixtures"
#endif

namespace CADTest {

/// A file in the test's temporary folder holding the given bytes; removed again at the end.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        static int counter = 0;
        path = testing::TempDir() + "cad_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) +
               ".plmxml";
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path;
};

/// Loads a document written inline; a failing load fails the test.
inline std::unique_ptr<Kelo::XML::CAD::CADDocument> load(const std::string& xml) {
    TempFile file(xml);
    auto document = std::make_unique<Kelo::XML::CAD::CADDocument>();
    EXPECT_NO_THROW(document->load(file.path)) << xml;
    return document;
}

/// Loads `<PLMXML><ProductDef id="pd1">body</ProductDef></PLMXML>`.
inline std::unique_ptr<Kelo::XML::CAD::CADDocument> loadProductDef(const std::string& body) {
    return load("<PLMXML><ProductDef id=\"pd1\">" + body + "</ProductDef></PLMXML>");
}

/// True when loading the bytes throws a std::exception and leaves the document empty.
inline bool loadFails(const std::string& bytes) {
    TempFile file(bytes);
    Kelo::XML::CAD::CADDocument document;
    try {
        document.load(file.path);
    } catch (const std::exception&) {
        return document.getNumProductDefs() == 0;
    }
    return false;
}

/// What loading the file answers when it fails (and leaves the document empty); nothing when the
/// load succeeds or fails in another way, which fails the test.
inline std::optional<Kelo::XML::CAD::CADLoadError> fileLoadError(const std::string& path) {
    Kelo::XML::CAD::CADDocument document;
    try {
        document.load(path);
    } catch (const Kelo::XML::CAD::CADLoadError& error) {
        EXPECT_EQ(document.getNumProductDefs(), 0u);
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a load error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << path << " loads";
    return std::nullopt;
}

/// The error that loading the bytes answers, as fileLoadError.
inline std::optional<Kelo::XML::CAD::CADLoadError> loadError(const std::string& bytes) {
    TempFile file(bytes);
    return fileLoadError(file.path);
}

/// The kind of error that loading the bytes answers; OutOfMemory when it answers none.
inline Kelo::XML::CAD::CADLoadError::Kind loadErrorKind(const std::string& bytes) {
    const auto error = loadError(bytes);
    return error ? error->kind : Kelo::XML::CAD::CADLoadError::Kind::OutOfMemory;
}

inline std::string fixture(const std::string& name) {
    return std::string(PLMXML_TEST_DATA) + "/" + name;
}

inline std::string readFixture(const std::string& name) {
    std::ifstream in(fixture(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace CADTest
