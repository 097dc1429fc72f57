#include "xml/cad/CADRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using Kelo::XML::CAD::CADRegistry;

namespace {

struct Element {
    std::string id;
    const std::string& getId() const { return id; }
};

} // namespace

TEST(Registry, DeferredElementsAreFiledAsIfAddedOneByOne)
{
    Element a1{"a"}, b{"b"}, c{"c"}, a2{"a"}, d{"d"}, a3{"a"};
    CADRegistry<Element> registry;
    registry.add(&a1);
    registry.add(&b);
    registry.deferPlacement();
    for (Element* element : {&c, &a2, &d, &a3})
        registry.add(element);
    EXPECT_EQ(registry.find("a"), &a1); // not yet filed
    EXPECT_EQ(registry.find("c"), nullptr);
    registry.placeDeferred();
    EXPECT_EQ(registry.find("a"), &a3);
    EXPECT_EQ(registry.find("b"), &b);
    EXPECT_EQ(registry.find("c"), &c);
    EXPECT_EQ(registry.find("d"), &d);
    EXPECT_EQ(registry.size(), 6u);
}

TEST(Registry, TruncatingADeferralUndoesItAndLaterElementsAreFiledAtOnce)
{
    Element a1{"a"}, a2{"a"}, c{"c"}, e{"e"};
    CADRegistry<Element> registry;
    registry.add(&a1);
    registry.deferPlacement();
    registry.add(&a2);
    registry.add(&c);
    registry.truncate(1);
    EXPECT_EQ(registry.find("a"), &a1);
    EXPECT_EQ(registry.find("c"), nullptr);
    registry.add(&e);
    EXPECT_EQ(registry.find("e"), &e);

    // Kept elements of a deferral still wait for their filing; the dropped ones are gone.
    Element f{"f"}, g{"g"};
    registry.deferPlacement();
    registry.add(&f);
    registry.add(&g);
    registry.truncate(3);
    registry.placeDeferred();
    EXPECT_EQ(registry.find("f"), &f);
    EXPECT_EQ(registry.find("g"), nullptr);
    EXPECT_EQ(registry.find("a"), &a1);
}

// Many elements, many of them sharing ids, some filed at once and the rest deferred: every id
// finds the element added last under it.
TEST(Registry, LargeDeferredBatchFindsTheLastElementOfEachId)
{
    std::mt19937 random(7);
    std::vector<std::unique_ptr<Element>> elements;
    std::map<std::string, const Element*> last;
    CADRegistry<Element> registry;
    for (int i = 0; i < 50000; ++i) {
        if (i == 3000)
            registry.deferPlacement();
        elements.push_back(std::make_unique<Element>(Element{"id" + std::to_string(random() % 20000)}));
        registry.add(elements.back().get());
        last[elements.back()->id] = elements.back().get();
    }
    registry.placeDeferred();
    for (const auto& [id, element] : last)
        ASSERT_EQ(registry.find(id), element) << id;
    EXPECT_EQ(registry.find("id20000"), nullptr);
}
