/*
 * Checks how representations, transforms and materials are read from XML: which type words they
 * accept, how text becomes numbers, and what remains when an attribute is missing or malformed.
 * The fragments are loaded inside a product definition and the elements fetched back by id. Plain
 * and compound representations share one lookup, so a dynamic_cast tells them apart. Number lists
 * end at the first word that is no number, which explains many of the expected values.
 */
#include "CADTestSupport.h"

#include "xml/cad/CADCompoundRef.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADTransform.h"

using namespace Kelo::XML::CAD;
using CADTest::loadProductDef;
using Floats = std::vector<float>;

TEST(Representation, TypeWordsDependOnTheElement) {
    struct Case {
        const char* word;
        CADRepresentation::RepresentationType plain;
        CADRepresentation::RepresentationType compound;
    };
    // The same word is put on a Representation and on the CompoundRep inside it. Both know the
    // first four words; construction, weld and midsurface count only on a CompoundRep and leave a
    // plain Representation at Default. Case matters, as "Weld" shows.
    const Case cases[] = {
        {"default", CADRepresentation::Default, CADRepresentation::Default},
        {"simplified", CADRepresentation::Simplified, CADRepresentation::Simplified},
        {"flat", CADRepresentation::Flat, CADRepresentation::Flat},
        {"user", CADRepresentation::User, CADRepresentation::User},
        {"construction", CADRepresentation::Default, CADRepresentation::Construction},
        {"weld", CADRepresentation::Default, CADRepresentation::Weld},
        {"midsurface", CADRepresentation::Default, CADRepresentation::Midsurface},
        {"Weld", CADRepresentation::Default, CADRepresentation::Default},
        {"", CADRepresentation::Default, CADRepresentation::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        auto document = loadProductDef(std::string("<Representation id=\"r\" type=\"") + c.word +
                                       "\"><CompoundRep id=\"c\" type=\"" + c.word + "\"/></Representation>");
        ASSERT_NE(document->findRepresentation("r"), nullptr);
        ASSERT_NE(document->findRepresentation("c"), nullptr);
        EXPECT_EQ(document->findRepresentation("r")->getType(), c.plain);
        EXPECT_EQ(document->findRepresentation("c")->getType(), c.compound);
    }
}

TEST(Representation, ReadsLocationFormatAndNestedCompounds) {
    auto document = loadProductDef(
        "<Representation id=\"r\" location=\" parts/a b.wrl\" format=\"WRL\" transformRef=\"#t0\">"
        "<Transform id=\"t1\"/><Material id=\"m1\"/>"
        "<CompoundRep id=\"c1\" location=\"x&amp;y.jt\"><CompoundRep id=\"c2\"/></CompoundRep><CompoundRep/>"
        "</Representation>");
    CADRepresentation* representation = document->findRepresentation("r");
    ASSERT_NE(representation, nullptr);
    EXPECT_EQ(dynamic_cast<CADCompoundRef*>(representation), nullptr);
    // The location is kept exactly as given, including its leading blank and the one inside the
    // name.
    EXPECT_EQ(representation->getLocation(), " parts/a b.wrl");
    EXPECT_EQ(representation->getFormat(), "WRL");
    EXPECT_EQ(representation->getTransformRef(), "t1");  // the child replaces the attribute
    // Only direct children are listed: c1 and the CompoundRep without an id. c2 sits inside c1 and
    // appears in c1's own list, though the document finds it by id all the same.
    ASSERT_EQ(representation->getCompoundRefs().size(), 2u);
    EXPECT_EQ(representation->getCompoundRefs()[0], "c1");
    EXPECT_TRUE(CADTest::startsWith(representation->getCompoundRefs()[1], "r_cor"));

    // The lookup accepts a reference with '#' as well as a bare id.
    CADRepresentation* compound = document->findRepresentation("#c1");
    ASSERT_NE(dynamic_cast<CADCompoundRef*>(compound), nullptr);
    // The XML entity has been decoded by now, so "&amp;" arrives as a plain '&'.
    EXPECT_EQ(compound->getLocation(), "x&y.jt");
    EXPECT_EQ(compound->getCompoundRefs(), std::vector<std::string>{"c2"});
    EXPECT_NE(document->findRepresentation("c2"), nullptr);
    EXPECT_NE(document->findRepresentation(representation->getCompoundRefs()[1]), nullptr);

    // A material inside a representation is registered, but not referred to.
    EXPECT_NE(document->findMaterial("m1"), nullptr);
}

TEST(Transform, TypeAndNumbersOfTheText) {
    struct Case {
        const char* element;
        CADTransform::TransformType type;
        Floats values;
    };
    // The type does not dictate how many numbers are kept: general3 may have none and General may
    // have one, five or sixteen. Each piece of text is read on its own and its numbers appended.
    // "1 x 3", a comment and "4" therefore give 1 and 4, because the x ends only the first piece.
    // The 7 inside Junk belongs to that element and is left out.
    const Case cases[] = {
        {"<Transform id=\"t\">1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1</Transform>",
         CADTransform::General,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"<Transform id=\"t\" type=\"translate\">1 2 3</Transform>", CADTransform::Translate, {1, 2, 3}},
        {"<Transform id=\"t\" type=\"rotate\">1 0 0</Transform>", CADTransform::Rotate, {1, 0, 0}},
        {"<Transform id=\"t\" type=\"scale\">2</Transform>", CADTransform::Scale, {2}},
        {"<Transform id=\"t\" type=\"general3\"/>", CADTransform::General3, {}},
        {"<Transform id=\"t\" type=\"Translate\">1</Transform>", CADTransform::General, {1}},
        // text split by a comment, a CDATA section or a child element still adds up
        {"<Transform id=\"t\">1 0 0 0 1 0<!-- note -->0 0 1</Transform>",
         CADTransform::General,
         {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"<Transform id=\"t\">1 2<![CDATA[ 3 4 ]]>5</Transform>", CADTransform::General, {1, 2, 3, 4, 5}},
        {"<Transform id=\"t\">1<Junk>7</Junk>2</Transform>", CADTransform::General, {1, 2}},
        // a word that is no number ends the numbers of its text piece
        {"<Transform id=\"t\">1 x 3<!-- -->4</Transform>", CADTransform::General, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto document = loadProductDef(std::string("<Occurrence id=\"o\">") + c.element + "</Occurrence>");
        CADTransform* transform = document->findTransform("t");
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->getType(), c.type);
        EXPECT_EQ(transform->getValues(), c.values);
    }
}

TEST(Material, DefaultsAndAttributes) {
    auto document = loadProductDef(
        "<Material id=\"plain\"/>"
        "<Material id=\"set\" name=\"Red\" ambient=\"0.1 0.2 0.3\" diffuse=\"1 0 0 \" specular=\"1 0\""
        " emissive=\"\" shininess=\"0.3 0.7\" alpha=\"0.25\"/>"
        "<Material id=\"junk\" shininess=\"none\" alpha=\"x\" diffuse=\"x 1\"/>");
    CADMaterial* plain = document->findMaterial("plain");
    ASSERT_NE(plain, nullptr);
    // These are the defaults of a material without attributes: black except for a mid-grey diffuse
    // colour, and fully opaque.
    EXPECT_EQ(plain->getAmbient(), (Floats{0, 0, 0}));
    EXPECT_EQ(plain->getDiffuse(), (Floats{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(plain->getSpecular(), (Floats{0, 0, 0}));
    EXPECT_EQ(plain->getEmissive(), (Floats{0, 0, 0}));
    EXPECT_EQ(plain->getShininess(), 0.0f);
    EXPECT_EQ(plain->getAlpha(), 1.0f);
    EXPECT_EQ(plain->getMaterialName(), "");

    CADMaterial* set = document->findMaterial("set");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getAmbient(), (Floats{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(set->getDiffuse(), (Floats{1, 0, 0}));
    // An attribute replaces the whole default list and is not padded, so two numbers leave two
    // entries. An empty attribute likewise leaves an empty list, so code that reads three
    // components must check the size first.
    EXPECT_EQ(set->getSpecular(), (Floats{1, 0}));
    EXPECT_EQ(set->getEmissive(), Floats{});
    // Only the first number of "0.3 0.7" is used.
    EXPECT_EQ(set->getShininess(), 0.3f);
    EXPECT_EQ(set->getAlpha(), 0.25f);
    EXPECT_EQ(set->getMaterialName(), "Red");
    EXPECT_EQ(set->getName(), "Red");

    CADMaterial* junk = document->findMaterial("junk");
    ASSERT_NE(junk, nullptr);
    // Single numbers and lists treat junk differently. Shininess and alpha keep their defaults
    // when no number can be read, but diffuse="x 1" stops at the x and ends up empty, losing its
    // default grey.
    EXPECT_EQ(junk->getShininess(), 0.0f);
    EXPECT_EQ(junk->getAlpha(), 1.0f);
    EXPECT_EQ(junk->getDiffuse(), Floats{});
}

TEST(Material, WithoutIdGetsOneFromItsParent) {
    auto document = loadProductDef("<Part id=\"p\"><Material/></Part>");
    const std::string& ref = document->findPart("p")->getMaterialRef();
    // The made-up id starts with the part's id, and the part refers to the material by that same
    // id, so the reference can be looked up directly.
    EXPECT_TRUE(CADTest::startsWith(ref, "p_mat")) << ref;
    EXPECT_NE(document->findMaterial(ref), nullptr);
}
