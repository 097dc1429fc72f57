// What the walk over each fixture places where, without a scene: a recording sink writes the
// placements as a readable list, kept beside each <case>.plmxml of the fixture folder as
// <case>.placements.txt. With UPDATE_GOLDEN=1 the files are written anew instead (review the diff
// before committing it).
#include "tests/FolderListing.h"

#include "platform/host/HostRecords.h"
#include "visualization/PlacementWalk.h"
#include "xml/cad/CADCompoundRef.h"
#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADRootElement.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace Kelo::Visualization;
using namespace Kelo::XML::CAD;

// Turns the walk's callbacks into indented text and compares that text byte for byte with a stored
// list. Each fixture is loaded into a document, and the walk over it drives a recorder that writes
// one line per event. The recorder's depth counter follows the enter and leave calls, so
// indentation shows the nesting. The helpers before it fix the wording of kinds, names and
// matrices, so changing their output changes the stored lists too.
const std::string dataDir = PLMXML_TEST_DATA;

// The first cast that matches decides, so a class has to be tested before any base class of it.
std::string kindOf(const CADBase* element) {
    if (!element) return "nothing";
    if (dynamic_cast<const CADProductDef*>(element)) return "ProductDef";
    if (dynamic_cast<const CADPart*>(element)) return "Part";
    if (dynamic_cast<const CADOccurrence*>(element)) return "Occurrence";
    if (dynamic_cast<const CADCompoundRef*>(element)) return "CompoundRep";
    if (dynamic_cast<const CADRepresentation*>(element)) return "Representation";
    if (dynamic_cast<const CADExternalFile*>(element)) return "ExternalFile";
    if (dynamic_cast<const CADRootElement*>(element)) return "PLMXML";
    return "element";
}

// Null gives the bare word unnamed, while an empty name gives a pair of quotes, so the two stay
// distinct in the list.
std::string quoted(const std::string* text) {
    return text ? "\"" + *text + "\"" : "unnamed";
}

/// The three upper rows of a matrix, "identity" for the identity.
std::string rowsOf(const osg::Matrix& matrix) {
    // The comparison is with a default-constructed matrix; one that differs only slightly is
    // written out as rows.
    if (matrix == osg::Matrix()) return "identity";
    std::string text = "[";
    char number[32];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const float value = matrix.get(r, c);
            // Negative zero compares equal to 0.f and is replaced by it. With %g, differences
            // beyond six significant digits don't show.
            std::snprintf(number, sizeof number, "%g", value == 0.f ? 0.f : value);  // no "-0"
            // No separator before the first value, "; " before each later row and a space
            // elsewhere: a move by 5 along x gives [1 0 0 5; 0 1 0 0; 0 0 1 0].
            text += std::string(r || c ? (c ? " " : "; ") : "") + number;
        }
    return text + "]";
}

/// The matrix that a transform element gives, or `none` without one.
std::string elementMatrix(const CADTransform* transform, const char* none = "no element") {
    if (!transform) return none;
    osg::Matrix matrix;
    // Uses the walk's own conversion, so the list can't disagree with it about how a transform
    // element is read.
    PlacementWalk::fillMatrix(transform, matrix);
    return rowsOf(matrix);
}

/// Writes each event as a line, indented by the placements it lies in.
class PlacementRecorder : public PlacementSink {
public:
    std::string text() const { return out.str(); }

    void rootEntry(CADBase* element) override { line() << "root entry: " << kindOf(element) << " " << idOf(element); }
    void enterGroup() override {
        line() << "group";
        // Raised after the line is written, so the group stands at its parent's level and its
        // content two spaces further in.
        ++depth;
    }
    // Must pair with an earlier enterGroup: a negative depth would become a huge length in line().
    void leaveGroup() override { --depth; }
    void enterPlacement(const Placement& placement) override {
        std::ostream& o = line();
        if (placement.entryElement)
            o << quoted(placement.label) << ": " << kindOf(placement.entryElement) << " "
              << idOf(placement.entryElement);
        else
            o << "(no part)";
        switch (placement.transform) {
        case PlacementTransform::None:
            break;
        // The reference must be set here, but its element may be missing, which is then written as
        // identity.
        case PlacementTransform::Shared:
            o << "; transform " << *placement.transformRef << " shared, "
              << elementMatrix(placement.transformElement, "no element, identity") << ", " << quoted(placement.transformName);
            break;
        case PlacementTransform::Own:
            o << "; transform " << rowsOf(*placement.matrix) << ", " << quoted(placement.transformName);
            break;
        }
        // The reference is written even when no material element was found for it.
        if (placement.materialRef)
            o << "; material " << *placement.materialRef << " "
              << (placement.material ? quoted(&placement.material->getMaterialName()) : "(no element)");
        ++depth;
    }
    void leavePlacement() override { --depth; }
    void placeGeometry(const GeometryPlacement& geometry) override {
        std::ostream& o = line();
        o << kindOf(geometry.element) << " " << idOf(geometry.element);
        if (const auto* representation = dynamic_cast<const CADRepresentation*>(geometry.element))
            o << " (" << representation->getFormat() << " " << representation->getLocation() << ")";
        else if (const auto* file = dynamic_cast<const CADExternalFile*>(geometry.element))
            o << " (" << file->getFormat() << " " << file->getLocationRef() << ")";
        switch (geometry.entry) {
        case GeometryEntry::None:
            o << ": no entry";
            break;
        case GeometryEntry::Own:
            o << ": own entry " << quoted(geometry.name);
            break;
        case GeometryEntry::PlacementEntry:
            o << ": the placement's entry, " << quoted(geometry.name);
            break;
        }
        // Written whichever entry case applied, and only if the geometry names a transform.
        if (geometry.transformRef)
            o << "; transform " << *geometry.transformRef << ", " << elementMatrix(geometry.transformElement);
    }

private:
    static std::string idOf(const CADBase* element) { return element ? element->getId() : ""; }
    // Call once per event: each call after the first ends the previous line, so the text has no
    // trailing newline.
    std::ostream& line() {
        if (started) out << "\n";
        started = true;
        return out << std::string(2 * depth, ' ');
    }

    std::ostringstream out;
    int depth = 0;
    bool started = false;
};

// A file that can't be opened gives an empty string; binary mode keeps line endings as stored.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class Placements : public testing::TestWithParam<std::string> {};

TEST_P(Placements, MatchTheFixturesPlacementFile) {
    // Host records outlast a single test, so those of earlier cases are cleared first.
    znHost::resetRecords();
    const std::string path = dataDir + "/" + GetParam() + ".plmxml";
    CADDocument document;
    ASSERT_NO_THROW(document.load(path));
    PlacementRecorder recorder;
    const PlacementWalkSettings settings{path, 1000000};
    PlacementWalk(document, settings, recorder).run();
    const std::string recorded = recorder.text() + "\n";

    const std::string expectedPath = dataDir + "/" + GetParam() + ".placements.txt";
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the file, and the case then passes without comparing.
    if (update && std::string(update) == "1") {
        std::ofstream(expectedPath, std::ios::binary) << recorded;
        return;
    }
    const std::string expected = readText(expectedPath);
    // A recorded list has at least its final newline, so empty text means the file is missing or
    // was never filled.
    ASSERT_FALSE(expected.empty()) << "no placement file " << expectedPath;
    if (recorded == expected) return;
    // The differing list goes to a separate folder, leaving the expected file untouched for a
    // diff.
    const std::string actualPath = std::string(PLMXML_ACTUAL_DIR) + "/" + GetParam() + ".placements.txt.actual";
    std::ofstream(actualPath, std::ios::binary) << recorded;
    ADD_FAILURE() << "the placements differ from their file\n  expected: " << expectedPath
                  << "\n  actual:   " << actualPath;
}

// Cases come from the folder listing, so a new fixture needs no code here. The names must be
// unique and valid for gtest, hence the conversion.
INSTANTIATE_TEST_SUITE_P(Fixtures, Placements, testing::ValuesIn(caseNamesIn(dataDir, ".plmxml")),
                         [](const testing::TestParamInfo<std::string>& info) { return alphanumeric(info.param); });
