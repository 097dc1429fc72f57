// The lines an import logs about what it cannot place as written: references that name nothing
// in the document, transforms whose numbers do not fit their kind, representations of a format
// that no loader reads. Each is named once, and the import goes on as it did without them.
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znLog.h"

#include <filesystem>

namespace BuilderTests {
namespace {

using Kelo::Visualization::GeometryLoaded;
using Kelo::Visualization::Loaded;

using ImportWarnings = BuilderTest;

// Each case imports one small document and compares the whole log with the expected lines, so an
// extra, repeated, lost or reordered line fails just as a wrong text does. The import must still
// give a root in each case. It runs with the referenced files off, so locations such as m.wrl or
// a.jt need not exist on disk.
TEST_F(ImportWarnings, EachDanglingReferenceMalformedTransformAndUnreadFormatIsNamedOnce) {
    struct Case {
        const char* what;
        const char* body;                 // inside the product definition
        // Each line needs an '@', because the loop below replaces the first one it finds and
        // std::string::replace throws when there is none.
        std::vector<std::string> lines;   // with '@' standing for the document's path
    };
    // The order of lines is part of each expectation. 'gone' comes before 'lost' although instance
    // a, whose part names 'lost', stands first among the roots: the root list is resolved before
    // any part is entered. An id without '#', such as "lost", counts as a reference into this
    // document too. Among the transforms, t1 has 16 words but "abc" is no number, t2 has 15
    // numbers, and t3 has 4 where a translation takes 3. The range cases turn on the factor 1000:
    // 1e36 becomes 1e39, past the largest float of about 3.4e38, while 3e35 becomes 3e38 and still
    // fits.
    const Case cases[] = {
        {"a part, named by two instances: one line",
         R"(<InstanceGraph rootRefs="#a #b"><Instance id="a" partRef="#p9"/><Instance id="b" partRef="#p9"/>
            </InstanceGraph>)",
         {"The part 'p9' named in '@' is not in the document; its instance places nothing."}},
        {"an instance among the roots and among a part's instances",
         R"(<InstanceGraph rootRefs="#a #gone"><Instance id="a" partRef="#p"/><Part id="p" instanceRefs="lost"/>
            </InstanceGraph>)",
         {"The instance 'gone' named in '@' is not in the document; it is left out.",
          "The instance 'lost' named in '@' is not in the document; it is left out."}},
        {"a representation",
         R"(<InstanceGraph rootRefs="#a"><Instance id="a" partRef="#p"/><Part id="p" representationRefs="#r #c"/>
            </InstanceGraph><Representation id="c"><CompoundRep id="m" format="WRL" location="m.wrl"/></Representation>)",
         {"The representation 'r' named in '@' is not in the document; it is left out."}},
        {"a transform and a material",
         R"(<InstanceGraph rootRefs="#a"><Instance id="a" partRef="#p" transformRef="#t" materialRef="#m"/>
            <Part id="p"/></InstanceGraph>)",
         {"The transform 't' named in '@' is not in the document; the identity is used.",
          "The material 'm' named in '@' is not in the document; its defaults are used."}},
        {"references into another file name nothing here by design",
         R"(<InstanceGraph rootRefs="other.plmxml#a #b"><Instance id="b" partRef="other.plmxml#p"
            transformRef="other.plmxml#t"/></InstanceGraph>)",
         {}},
        {"transforms whose numbers do not fit their kind, each named once",
         R"(<InstanceGraph rootRefs="#a #b #c #d"><Instance id="a" partRef="#p" transformRef="#t1"/>
            <Instance id="b" partRef="#p" transformRef="#t2"/><Instance id="c" partRef="#p" transformRef="#t3"/>
            <Instance id="d" partRef="#p" transformRef="#t1"/><Part id="p"/>
            <Transform id="t1">1 0 0 0 0 1 0 0 0 0 1 0 abc 0 0 1</Transform>
            <Transform id="t2">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0</Transform>
            <Transform id="t3" type="translate">1 2 3 4</Transform></InstanceGraph>)",
         {"Transform 't1' in '@' is not 16 numbers; the identity is used.",
          "Transform 't2' in '@' is not 16 numbers; the identity is used.",
          "Transform 't3' in '@' is not 3 numbers; the identity is used."}},
        {"transforms that move further than millimetres hold, and one just below",
         R"(<InstanceGraph rootRefs="#a #b #c"><Instance id="a" partRef="#p" transformRef="#t1"/>
            <Instance id="b" partRef="#p" transformRef="#t2"/><Instance id="c" partRef="#p" transformRef="#t3"/>
            <Part id="p"/><Transform id="t1" type="translate">0 1e36 0</Transform>
            <Transform id="t2">1 0 0 0 0 1 0 0 0 0 1 0 0 0 -1e36 1</Transform>
            <Transform id="t3" type="translate">3e35 0 -3e35</Transform></InstanceGraph>)",
         {"Transform 't1' in '@' moves further than millimetres hold; the identity is used.",
          "Transform 't2' in '@' moves further than millimetres hold; the identity is used."}},
        {"formats no loader reads, each representation once; a wire part's are never loaded",
         R"(<InstanceGraph rootRefs="#a #b #w"><Instance id="a" partRef="#p"/><Instance id="b" partRef="#p"/>
            <Instance id="w" partRef="#wire"/><Part id="p" representationRefs="#r1 #r2 #r3"/>
            <Part id="wire" type="wire" representationRefs="#r4"/></InstanceGraph>
            <Representation id="r1" format="jt" location="a.jt"/>
            <Representation id="r4" format="XYZ" location="w.xyz"/>
            <Representation id="r2" format="CATPart" location="b.CATPart"/>
            <Representation id="r3" format="STEP"/>)",
         {"Representation 'r1' in '@' is of the format 'jt', which no loader reads; it is not loaded.",
          "Representation 'r2' in '@' is of the format 'CATPart', which no loader reads; it is not loaded."}},
    };
    // An ASSERT that fails in here leaves the whole test, so the cases after it do not run; a
    // failing EXPECT lets them go on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is kept between imports, so without this reset the lines of earlier cases would
        // count against the present one.
        znHost::resetRecords();
        const std::string path = writeDocument(c.body);
        std::vector<std::string> expected;
        // The line is taken by value because the table is const and replace changes the string in
        // place. With '@' replaced, "Transform 't1' in '@' is not 16 numbers" names the very path
        // the import was given.
        for (std::string line : c.lines) expected.push_back(line.replace(line.find('@'), 1, path));
        Structure structure;
        ASSERT_TRUE(import(structure, path, false));
        // An empty list in the table demands silence, as for references into another file.
        EXPECT_EQ(znLog::lines(), expected);
    }
}

// An occurrence reaches its part through the instance it names, so the missing part shows up one
// step later than in the table above and gets a line of its own wording. The instance and the
// product view stand directly below the root element here, which is why the document is written
// whole.
TEST_F(ImportWarnings, DanglingPartOfAnOccurrencesInstanceIsNamed) {
    const std::string path = write("view.xml", R"(<PLMXML><Instance id="i" partRef="#nowhere"/>
      <ProductView rootRefs="o"><Occurrence id="o" instanceRefs="#i"/></ProductView></PLMXML>)");
    Structure structure;
    ASSERT_TRUE(import(structure, path, false));
    EXPECT_EQ(znLog::lines(), std::vector<std::string>{"The part 'nowhere' named in '" + path +
                                                       "' is not in the document; its occurrence shows nothing of "
                                                       "its own."});
    EXPECT_EQ(structure.getEntryCount(), 2u);  // the occurrence keeps its entry
}

// The document calls the format VRML while the file is an ordinary .wrl. Silence in the log alone
// would not prove that a loader took it, so the test also follows the entry down to the content
// that was read.
TEST_F(ImportWarnings, VrmlIsReadAsWrlInRepresentations) {
    // The document names the file without a directory, so a copy has to lie beside it before the
    // import starts.
    std::filesystem::copy_file(dataPath("geometry/wheel.wrl"), directory / "wheel.wrl");
    const std::string path = writeDocument(partsNaming({"wheel.wrl"}, "VRML"));
    Structure structure;
    const osg::NodePtr root = import(structure, path);
    ASSERT_TRUE(root);
    // front() is evaluated only when the expectation fails, that is when there is at least one
    // line, so an empty log does no harm here.
    EXPECT_TRUE(znLog::lines().empty()) << znLog::lines().front();
    // Stops the test before entry(2) is used as an index into a shorter list.
    ASSERT_EQ(structure.getEntryCount(), 3u);
    EXPECT_EQ(structure.entry(2)->getLoadState(), GeometryLoaded);
    const osg::NodePtr reference = structure.entry(2)->getNode()->getChild(0);
    ASSERT_TRUE(hasCore<osg::ExtReference>(reference));
    // A reference that was not read would have no children; the one child is the content of the
    // file.
    EXPECT_EQ(reference->getNChildren(), 1u);  // the file was read
}

}  // namespace
}  // namespace BuilderTests
