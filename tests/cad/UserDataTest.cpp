/*
 * Small product definitions written inline are parsed with loadProductDef, and the objects built
 * from their user data are checked for type, text, id and order. The checks work on raw pointers
 * reached through the document, so each test keeps the document in a local variable until its end.
 * Where the input leaves an id out, its prefix is checked instead: it starts with the parent's id
 * as known when the child was made, which is empty if the parent had none yet.
 */
#include "CADTestSupport.h"

#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADUserData.h"

using namespace Kelo::XML::CAD;
using CADTest::loadProductDef;
using CADTest::startsWith;

namespace {

// The user data of the part with the id "p".
CADUserData* userDataOf(const CADDocument& document) {
    // Null stands both for a missing part and for a part without user data, so the tests assert on
    // the result before they follow it.
    CADPart* part = document.findPart("p");
    return part ? part->getUserData() : nullptr;
}

}  // namespace

TEST(UserValue, TypeTakesOnlyTheExactWords) {
    struct Case {
        const char* attribute;
        CADUserValue::UserValueType type;
    };
    // Each attribute text is pasted into the start tag as it stands, so the empty one gives a
    // value without any type. The last three words differ from a known one just by case or a
    // trailing space.
    const Case cases[] = {
        {"type=\"int\"", CADUserValue::Int},
        {"type=\"ints\"", CADUserValue::Ints},
        {"type=\"real\"", CADUserValue::Real},
        {"type=\"reals\"", CADUserValue::Reals},
        {"type=\"boolean\"", CADUserValue::Boolean},
        {"type=\"booleans\"", CADUserValue::Booleans},
        {"type=\"string\"", CADUserValue::String},
        {"type=\"reference\"", CADUserValue::Reference},
        {"type=\"enum\"", CADUserValue::Enum},
        {"type=\"list\"", CADUserValue::List},
        {"type=\"dateTime\"", CADUserValue::DateTime},
        // anything else stays a string
        {"", CADUserValue::String},
        {"type=\"Int\"", CADUserValue::String},
        {"type=\"datetime\"", CADUserValue::String},
        {"type=\"int \"", CADUserValue::String},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        auto document = loadProductDef(std::string("<Part id=\"p\"><UserData><UserValue ") + c.attribute +
                                       "/></UserData></Part>");
        // A failed assertion here ends the whole test, leaving the remaining words untried, while
        // a wrong type below is reported and the loop goes on.
        ASSERT_NE(userDataOf(*document), nullptr);
        ASSERT_EQ(userDataOf(*document)->getValues().size(), 1u);
        EXPECT_EQ(userDataOf(*document)->getValues()[0]->getType(), c.type);
    }
}

// The first value has its title before its name, so code that let the later attribute win would
// answer "n" instead of "Count". The second has a name alone, which then stands, and the third has
// neither and yields empty strings.
TEST(UserValue, TitleReplacesNameWhateverTheOrder) {
    auto document = loadProductDef("<Part id=\"p\"><UserData>"
                                   "<UserValue title=\"Count\" name=\"n\" value=\"3\" format=\"%d\" type=\"int\"/>"
                                   "<UserValue name=\"Colour\" value=\"a &quot;red&quot; &lt;one&gt; &amp; more\"/>"
                                   "<UserValue/>"
                                   "</UserData></Part>");
    ASSERT_NE(userDataOf(*document), nullptr);
    const std::vector<CADUserValue*> values = userDataOf(*document)->getValues();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0]->getName(), "Count");
    EXPECT_EQ(values[0]->getValue(), "3");
    EXPECT_EQ(values[0]->getFormat(), "%d");
    EXPECT_EQ(values[1]->getName(), "Colour");
    // The entities arrive decoded: &quot; as a quote, &lt; and &gt; as angle brackets, &amp; as an
    // ampersand.
    EXPECT_EQ(values[1]->getValue(), "a \"red\" <one> & more");
    EXPECT_EQ(values[2]->getName(), "");
    EXPECT_EQ(values[2]->getValue(), "");
    EXPECT_TRUE(startsWith(values[2]->getId(), "_uv")) << values[2]->getId();  // the user data had no id yet
}

TEST(UserValue, LastUserListWinsAndBothAreKept) {
    auto document = loadProductDef("<Part id=\"p\"><UserData id=\"u\"><UserValue id=\"v\" type=\"list\">"
                                   "<UserList id=\"l1\"><Item>a</Item></UserList>"
                                   "<UserList><Item>abc</Item><Item/><Item>x<!-- -->y</Item><Junk/></UserList>"
                                   "</UserValue></UserData></Part>");
    ASSERT_NE(userDataOf(*document), nullptr);
    CADUserValue* value = userDataOf(*document)->getValues().at(0);
    ASSERT_EQ(value->getChildren().size(), 2u);
    EXPECT_EQ(value->getChildren()[0]->getId(), "l1");
    // Children are held by their base type, so the cast also proves that the second child is a
    // list.
    auto* second = dynamic_cast<CADUserList*>(value->getChildren()[1]);
    ASSERT_NE(second, nullptr);
    // The value's own id "v" was known when this list was made, so the generated id starts with
    // it, unlike the ids that begin with a bare underscore.
    EXPECT_TRUE(startsWith(second->getId(), "v_ul")) << second->getId();
    // The second list has no id in the text, so the reference has to carry the generated one. A
    // reference to "l1" would mean that the first list had won.
    EXPECT_EQ(value->getListRef(), second->getId());

    const std::vector<CADUserListItem*>& items = second->getItems();
    // Four elements stand in the list but three items come out: the empty Item counts, Junk does
    // not.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->getText(), "abc");
    EXPECT_EQ(items[1]->getText(), "");
    EXPECT_EQ(items[2]->getText(), "y");  // a later text piece replaces an earlier one
    // The items were complete while their list still had no id.
    EXPECT_TRUE(startsWith(items[0]->getId(), "_uli")) << items[0]->getId();
}

TEST(UserData, KeepsOnlyUserValuesAndTheSecondUserDataWins) {
    auto document = loadProductDef(
        "<Part id=\"p\">"
        "<UserData id=\"u1\"><UserValue title=\"first\"/></UserData>"
        "<UserData id=\"u2\"><Item>stray</Item><UserValue title=\"second\"/><UserData id=\"inner\"/></UserData>"
        "</Part><Part id=\"empty\"><UserData/></Part>");
    CADUserData* data = userDataOf(*document);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getId(), "u2");
    // Neither the stray item nor the inner user data counts as a value, and the value of "u1" is
    // not merged in.
    ASSERT_EQ(data->getValues().size(), 1u);
    EXPECT_EQ(data->getValues()[0]->getName(), "second");
    ASSERT_NE(data->getUserData(), nullptr);
    EXPECT_EQ(data->getUserData()->getId(), "inner");
    // The stray item made no object: the inner user data and the value are the only children.
    EXPECT_EQ(data->getChildren().size(), 2u);

    CADUserData* empty = document->findPart("empty")->getUserData();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getValues().empty());
    // The part's id was already known here, so it leads the generated id.
    EXPECT_TRUE(startsWith(empty->getId(), "empty_ud")) << empty->getId();
}

// A product definition and a view meet their user data among their other children; it is
// still created before them, and the last one is the element's.
TEST(UserData, ComesFirstAmongTheChildrenOfDefinitionsAndViews) {
    auto document = loadProductDef("<Part id=\"p\"/>"
                                   "<UserData id=\"d1\"/>"
                                   "<ProductView id=\"v\"><Occurrence id=\"o\"/><UserData id=\"v1\"/>"
                                   "<Occurrence id=\"o2\"/><UserData id=\"v2\"/></ProductView>"
                                   "<Material id=\"m\"/>"
                                   "<UserData id=\"d2\"/>");
    const CADProductDef* productDef = document->getProductDef(0);
    ASSERT_NE(productDef, nullptr);
    // A space follows each id, the last one included, which is why the expected texts end in a
    // space.
    const auto idsOf = [](const CADBase& element) {
        std::string ids;
        for (const CADBase* child : element.getChildren()) ids += child->getId() + " ";
        return ids;
    };
    // In the text the order is p, d1, v, m, d2. Both user data move to the front and keep their
    // order, and the rest follow in theirs.
    EXPECT_EQ(idsOf(*productDef), "d1 d2 p v m ");
    ASSERT_NE(productDef->getUserData(), nullptr);
    EXPECT_EQ(productDef->getUserData()->getId(), "d2");
    // Index 3 is the view in the order just checked, after d1, d2 and p.
    const CADBase* view = productDef->getChildren()[3];
    EXPECT_EQ(idsOf(*view), "v1 v2 o o2 ");
    ASSERT_NE(view->getUserData(), nullptr);
    EXPECT_EQ(view->getUserData()->getId(), "v2");
}
