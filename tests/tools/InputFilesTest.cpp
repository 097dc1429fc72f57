// What the runner makes of its inputs before it imports them: the kind a name says, folders
// expanded, one output name per input, and the versions named in the first bytes of a file.
#include "RunnerProcess.h"
#include "tools/InputFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace PlmxmlHost;

namespace {
const std::string scratch = std::string(PLMXML_ACTUAL_DIR) + "/InputFilesTest";
}

TEST(InputFiles, KindFollowsTheExtensionInAnyCase) {
    struct Case {
        const char* path;
        InputKind kind;
    };
    const Case cases[] = {
        {"car.plmxml", InputKind::PlmXml}, {"export/TRAILER.XML", InputKind::PlmXml},
        {"a.b/part.JT", InputKind::Jt},    {"wheel.wrl", InputKind::Vrml},
        {"wheel.Vrml", InputKind::Vrml},   {"notes.txt", InputKind::Other},
        {"jt", InputKind::Other},          {"folder.jt/readme", InputKind::Other},  // a dot in a folder's name only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(inputKindOf(c.path), c.kind);
    }
}

TEST(InputFiles, OutputsAreNamedAfterTheirInputs) {
    EXPECT_EQ(outputPathsFor({"a/car.plmxml", "b/trailer.xml", "wheel"}, "out", ".glb"),
              (std::vector<std::string>{"out/car.glb", "out/trailer.glb", "out/wheel.glb"}));
    // Two inputs that would give one name keep their extensions.
    EXPECT_EQ(outputPathsFor({"car.plmxml", "parts/car.jt", "bolt.jt"}, "out/", ".png"),
              (std::vector<std::string>{"out/car.plmxml.png", "out/car.jt.png", "out/bolt.png"}));
}

TEST(InputFiles, AFolderStandsForTheInputsDirectlyInIt) {
    const std::string folder = scratch + "/folder";
    ::mkdir(scratch.c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/sub.jt").c_str(), 0755);  // a folder, whatever its name
    for (const char* name : {"b.plmxml", "a.JT", "c.wrl", "notes.txt", ".hidden.plmxml"}) writeFile(folder + "/" + name, "x");
    const std::string empty = scratch + "/empty";
    ::mkdir(empty.c_str(), 0755);
    EXPECT_EQ(expandInputs({"x.plmxml", folder, empty, "missing"}),
              (std::vector<std::string>{"x.plmxml", folder + "/a.JT", folder + "/b.plmxml", folder + "/c.wrl", empty,
                                        "missing"}));
}

TEST(InputFiles, VersionsAreReadFromTheFirstBytes) {
    ::mkdir(scratch.c_str(), 0755);
    struct Case {
        const char* text;
        const char* jt;
        const char* schema;
    };
    const Case cases[] = {
        {"Version 9.5 JT  DM 8.0.5.0     ", "9.5", ""},
        {"Version 8.0                    ", "8.0", ""},
        {"Version 10.3 JT", "10.3", ""},
        {"version 9.5 JT", "", ""},  // not a JT header
        {"", "", ""},
        {"<?xml version=\"1.0\"?>\n<PLMXML xmlns=\"http://www.plmxml.org/Schemas/PLMXMLSchema\"\n schemaVersion=\"6\">",
         "", "6"},
        {"<plm:PLMXML schemaVersion = '4.1' time=\"x\"/>", "", "4.1"},
        {"<!-- PLMXML schemaVersion=\"9\" --><PLMXML>", "", ""},  // a comment's text is no root
        {"<PLMXML author=\"x\">", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = scratch + "/head" + std::to_string(++n);
        writeFile(path, c.text);
        EXPECT_EQ(jtVersionOf(path), c.jt);
        EXPECT_EQ(schemaVersionOf(path), c.schema);
    }
    EXPECT_EQ(jtVersionOf(scratch + "/no-such-file"), "");
}
