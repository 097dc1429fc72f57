/*
 * Checks that a registry finds the latest element added under a shared id, and uncovers the
 * earlier one again when the later is truncated away.
 */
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

}  // namespace

TEST(Registry, TruncatingForgetsLaterElementsAndFindsTheEarlierOfAnIdAgain) {
    Element a1{"a"}, b{"b"}, a2{"a"}, c{"c"}, e{"e"};
    CADRegistry<Element> registry;
    for (Element* element : {&a1, &b, &a2, &c}) registry.add(element);
    EXPECT_EQ(registry.find("a"), &a2);
    // Keeps the first two added, a1 and b, so "a" falls back from a2 to a1 and "c" is gone.
    registry.truncate(2);
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry.find("a"), &a1);
    EXPECT_EQ(registry.find("b"), &b);
    EXPECT_EQ(registry.find("c"), nullptr);
    registry.add(&e);
    EXPECT_EQ(registry.find("e"), &e);
}

// Many elements, many of them sharing ids: every id finds the element added last under it.
TEST(Registry, ManyElementsFindTheLastElementOfEachId) {
    std::mt19937 random(7);
    // Held by pointer, so that growing the vector leaves the registered addresses valid.
    std::vector<std::unique_ptr<Element>> elements;
    std::map<std::string, const Element*> last;
    CADRegistry<Element> registry;
    for (int i = 0; i < 50000; ++i) {
        elements.push_back(std::make_unique<Element>(Element{"id" + std::to_string(random() % 20000)}));
        registry.add(elements.back().get());
        last[elements.back()->id] = elements.back().get();
    }
    for (const auto& [id, element] : last) ASSERT_EQ(registry.find(id), element) << id;
    // The remainder above stays below 20000, so this id was never added.
    EXPECT_EQ(registry.find("id20000"), nullptr);
}
