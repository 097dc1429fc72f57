// The id check, the entry tree queries, the flags and the load and unload requests.
#include "tests/visualization/HandBuiltStructure.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace Kelo::Visualization;
using Kelo::Visualization::Testing::HandBuiltStructure;
using Kelo::Visualization::Testing::makeNode;

namespace {

/// Runs `call` and answers the message of the std::runtime_error it throws ("" when none).
std::string runtimeErrorOf(const std::function<void()>& call) {
    // Only std::runtime_error and its subclasses are caught here. Any other exception passes
    // through and fails the calling test, and an error with an empty message reads the same as no
    // error.
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

/// Every operation that takes an entry id, with the id as its only varying argument.
const std::vector<std::pair<const char*, std::function<void(CADProductStructure&, unsigned int)>>>& idOperations() {
    // The table is a function-local static, built on the first call and handed out by reference,
    // so the loops over it can keep references to its rows. The setters pass values that differ
    // from a new entry's state (marked true, active false, spare true), so a write that slipped
    // through would show in the flag checks afterwards.
    static const std::vector<std::pair<const char*, std::function<void(CADProductStructure&, unsigned int)>>> ops = {
        {"checkId", [](CADProductStructure& s, unsigned int id) { s.checkId(id); }},
        {"loadEntry", [](CADProductStructure& s, unsigned int id) { s.loadEntry(id); }},
        {"getChildCount", [](CADProductStructure& s, unsigned int id) { s.getChildCount(id); }},
        {"getChildId", [](CADProductStructure& s, unsigned int id) { s.getChildId(id, 0); }},
        {"getName", [](CADProductStructure& s, unsigned int id) { s.getName(id); }},
        {"requestLoad", [](CADProductStructure& s, unsigned int id) { s.requestLoad(id); }},
        {"requestUnload", [](CADProductStructure& s, unsigned int id) { s.requestUnload(id); }},
        {"setMarked", [](CADProductStructure& s, unsigned int id) { s.setMarked(id, true); }},
        {"isMarked", [](CADProductStructure& s, unsigned int id) { s.isMarked(id); }},
        {"setActive", [](CADProductStructure& s, unsigned int id) { s.setActive(id, false); }},
        {"isActive", [](CADProductStructure& s, unsigned int id) { s.isActive(id); }},
        {"setSpareFlag", [](CADProductStructure& s, unsigned int id) { s.setSpareFlag(id, true); }},
        {"getSpareFlag", [](CADProductStructure& s, unsigned int id) { s.getSpareFlag(id); }},
        {"getUserDataText", [](CADProductStructure& s, unsigned int id) { s.getUserDataText(id); }},
        {"setTranslation", [](CADProductStructure& s, unsigned int id) { s.setTranslation(id, 1, 2, 3); }},
        {"getTranslation", [](CADProductStructure& s, unsigned int id) { s.getTranslation(id); }},
        {"setRotation", [](CADProductStructure& s, unsigned int id) { s.setRotation(id, 0, 0, 1, 1); }},
        {"getRotation", [](CADProductStructure& s, unsigned int id) { s.getRotation(id); }},
        {"setScale", [](CADProductStructure& s, unsigned int id) { s.setScale(id, 2, 2, 2); }},
        {"getScale", [](CADProductStructure& s, unsigned int id) { s.getScale(id); }},
    };
    return ops;
}

}  // namespace

TEST(EntryIds, EmptyStructureHasNoValidId) {
    // With no entries even id 0 is past the end. The empty `loaded` list at the end shows that
    // loadEntry throws before any loading is recorded.
    HandBuiltStructure structure;
    EXPECT_EQ(structure.getEntryCount(), 0u);
    EXPECT_FALSE(structure.isValidId(0));
    EXPECT_EQ(runtimeErrorOf([&] { structure.getName(0); }), "No node with Id: 0");
    EXPECT_EQ(runtimeErrorOf([&] { structure.loadEntry(0); }), "No node with Id: 0");
    EXPECT_TRUE(structure.loaded.empty());
}

TEST(EntryIds, EveryOperationRejectsAnIdPastTheLastEntry) {
    // The three entries have the ids 0 to 2, so 3 is the first bad one. 4294967295 is the largest
    // 32-bit value: a check written as id + 1 <= count would wrap to 0 and accept it.
    for (unsigned int badId : {3u, 10u, 4294967295u}) {
        HandBuiltStructure structure;
        const unsigned int root = structure.addEntry(HandBuiltStructure::noParent, makeNode("root"));
        structure.addEntry(root, makeNode("a"));
        structure.addEntry(root, makeNode("b"));
        for (const auto& op : idOperations()) {
            // The trace puts the operation and the id into the failure message, since all
            // operations share the one expectation below.
            SCOPED_TRACE(std::string(op.first) + " " + std::to_string(badId));
            EXPECT_EQ(runtimeErrorOf([&] { op.second(structure, badId); }),
                      "No node with Id: " + std::to_string(badId));
        }
        // Nothing was changed by the rejected calls.
        EXPECT_TRUE(structure.loaded.empty());
        for (unsigned int id = 0; id < 3; ++id) {
            EXPECT_EQ(structure.entry(id).getLoadState(), NotLoaded);
            EXPECT_FALSE(structure.entry(id).isMarked());
            EXPECT_TRUE(structure.entry(id).isActive());
            EXPECT_FALSE(structure.entry(id).getSpareFlag());
        }
    }
}

TEST(EntryIds, LastIdIsValidAndTheCountIsNot) {
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    // The argument is the parent's id and the new entry takes the next free id, here 1. The count
    // is then 2, which is itself not a valid id.
    structure.addEntry(0);
    EXPECT_NO_THROW(structure.checkId(structure.getEntryCount() - 1));
    EXPECT_THROW(structure.checkId(structure.getEntryCount()), std::runtime_error);
    EXPECT_TRUE(structure.isValidId(1));
    EXPECT_FALSE(structure.isValidId(2));
    EXPECT_FALSE(structure.isValidId(4294967295u));
}

TEST(EntryIds, SlotWithoutRecordIsRejectedLikeAMissingEntry) {
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    // The empty slot takes id 1 and counts as an entry, so the range check alone accepts it. The
    // operations that need the record must test for it as well and answer with the same message.
    structure.addEmptySlot();
    for (const auto& op : idOperations()) {
        // The names are C strings, so one side is turned into a std::string; a plain == would
        // compare addresses.
        if (std::string(op.first) == "checkId" || std::string(op.first) == "loadEntry")
            continue;  // these two only check the id; the loader is handed the empty slot
        SCOPED_TRACE(op.first);
        EXPECT_EQ(runtimeErrorOf([&] { op.second(structure, 1); }), "No node with Id: 1");
    }
}

TEST(EntryTree, ChildIdsInBuildOrder) {
    HandBuiltStructure structure;
    // Ids follow the order of the addEntry calls: root 0, a 1, a1 2, b 3. The children of the root
    // are therefore 1 and 3, which shows that a child's id is looked up in the list and not
    // computed from the parent's id and the position.
    const unsigned int root = structure.addEntry(HandBuiltStructure::noParent);
    const unsigned int a = structure.addEntry(root);
    const unsigned int a1 = structure.addEntry(a);
    const unsigned int b = structure.addEntry(root);

    EXPECT_EQ(structure.getChildCount(root), 2u);
    EXPECT_EQ(structure.getChildId(root, 0), a);
    EXPECT_EQ(structure.getChildId(root, 1), b);
    EXPECT_EQ(structure.getChildCount(a), 1u);
    EXPECT_EQ(structure.getChildId(a, 0), a1);
    EXPECT_EQ(structure.getChildCount(b), 0u);

    // An entry without children has no valid position, so even 0 is refused.
    EXPECT_EQ(runtimeErrorOf([&] { structure.getChildId(b, 0); }), "childNum is out of range");
    EXPECT_EQ(runtimeErrorOf([&] { structure.getChildId(root, 2); }), "childNum is out of range");
    // Read as a signed number this position would be -1 and pass a bare "less than the count"
    // test, so the comparison has to stay unsigned.
    EXPECT_EQ(runtimeErrorOf([&] { structure.getChildId(root, 4294967295u); }), "childNum is out of range");
    // The id is checked before the position.
    EXPECT_EQ(runtimeErrorOf([&] { structure.getChildId(9, 0); }), "No node with Id: 9");
}

TEST(EntryTree, NameOfTheNode) {
    // Ids 1, 2 and 3 lack a name in three different ways, and getName answers the empty string for
    // each instead of throwing.
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent, makeNode("car.plmxml"));
    structure.addEntry(0, makeNode(nullptr));  // never named
    structure.addEntry(0, makeNode(""));       // named empty
    structure.addEntry(0);                     // no node at all
    // The literal is split after \xa4 because a hex escape takes in every hex digit that follows,
    // and the "de" of the next letters would become part of it. The ampersand and the quotes must
    // come back unescaped.
    structure.addEntry(0, makeNode("R\xc3\xa4"
                                   "der & \"Achse\""));

    EXPECT_EQ(structure.getName(0), "car.plmxml");
    EXPECT_EQ(structure.getName(1), "");
    EXPECT_EQ(structure.getName(2), "");
    EXPECT_EQ(structure.getName(3), "");
    EXPECT_EQ(structure.getName(4), "R\xc3\xa4"
                                    "der & \"Achse\"");
}

TEST(EntryFlags, MarkedActiveAndSpareAnswerWhatWasSet) {
    struct Flag {
        const char* name;
        bool initial;
        // Member pointers let one loop run the same steps on all three flags. A new flag needs one
        // more row, with `initial` set to the value a fresh entry holds.
        void (CADProductStructure::*set)(unsigned int, bool);
        bool (CADProductStructure::*get)(unsigned int);
    };
    const Flag flags[] = {
        {"marked", false, &CADProductStructure::setMarked, &CADProductStructure::isMarked},
        {"active", true, &CADProductStructure::setActive, &CADProductStructure::isActive},
        {"spare", false, &CADProductStructure::setSpareFlag, &CADProductStructure::getSpareFlag},
    };
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.name);
        HandBuiltStructure structure;
        structure.addEntry(HandBuiltStructure::noParent);
        structure.addEntry(0);
        // The parentheses around structure.*flag.get are required, because a call binds tighter
        // than the .* operator.
        EXPECT_EQ((structure.*flag.get)(1), flag.initial);
        (structure.*flag.set)(1, !flag.initial);
        EXPECT_EQ((structure.*flag.get)(1), !flag.initial);
        EXPECT_EQ((structure.*flag.get)(0), flag.initial);  // flags are per entry
        // The other flags of the entry stay as they were.
        for (const Flag& other : flags) {
            // Rows are told apart by their address in the array, so the loop has to take them by
            // reference; a copy would never equal `flag`.
            if (&other != &flag) {
                EXPECT_EQ((structure.*other.get)(1), other.initial) << other.name;
            }
        }
        (structure.*flag.set)(1, flag.initial);
        // Setting the flag back catches a setter that ignores its argument and writes a fixed
        // value.
        EXPECT_EQ((structure.*flag.get)(1), flag.initial);
    }
}

TEST(LoadRequests, RemapEveryState) {
    struct Case {
        EntryLoadState state, afterLoad, afterUnload;
    };
    // A request that is already met or pending changes nothing, and the opposite request cancels a
    // pending one: loading turns UnloadRequested back into Loaded, and unloading turns
    // LoadRequested back into NotLoaded. The geometry states follow the same pattern and never
    // cross over into the plain ones.
    const Case cases[] = {
        {NotLoaded, LoadRequested, NotLoaded},
        {LoadRequested, LoadRequested, NotLoaded},
        {Loaded, Loaded, UnloadRequested},
        {UnloadRequested, Loaded, UnloadRequested},
        {GeometryNotLoaded, GeometryLoadRequested, GeometryNotLoaded},
        {GeometryLoadRequested, GeometryLoadRequested, GeometryNotLoaded},
        {GeometryLoaded, GeometryLoaded, GeometryUnloadRequested},
        {GeometryUnloadRequested, GeometryLoaded, GeometryUnloadRequested},
        // a value outside the enumeration is left alone
        {EntryLoadState(8), EntryLoadState(8), EntryLoadState(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.state)));
        HandBuiltStructure structure;
        structure.addEntry(HandBuiltStructure::noParent);
        structure.entry(0).setLoadState(c.state);
        structure.requestLoad(0);
        EXPECT_EQ(structure.entry(0).getLoadState(), c.afterLoad);
        // The state is set again because requestLoad may have moved it. Without this, the
        // NotLoaded row would test unloading from LoadRequested and not from its own state.
        structure.entry(0).setLoadState(c.state);
        structure.requestUnload(0);
        EXPECT_EQ(structure.entry(0).getLoadState(), c.afterUnload);
    }
}

TEST(LoadRequests, ReachTheWholeSubtreeAndNothingElse) {
    // 0 has children 1 and 2; 1 has 3 and 4; 2 has 5.
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    structure.addEntry(0);
    structure.addEntry(0);
    structure.addEntry(1);
    structure.addEntry(1);
    structure.addEntry(2);
    // Entry 5 is the one that reveals a walk leaving the subtree of 1: Loaded would end as
    // UnloadRequested. Entries 0 and 2 would return to their starting states after a load and an
    // unload, so keep 5 Loaded.
    const EntryLoadState initial[] = {NotLoaded, Loaded, GeometryNotLoaded, GeometryLoaded, NotLoaded, Loaded};
    for (unsigned int id = 0; id < 6; ++id) structure.entry(id).setLoadState(initial[id]);

    structure.requestLoad(1);
    structure.requestUnload(1);
    // Load then unload: 0 and 4 come back, 2 becomes 3 and 6 becomes 7; outside the subtree nothing moves.
    const EntryLoadState expected[] = {NotLoaded, UnloadRequested, GeometryNotLoaded, GeometryUnloadRequested,
                                       NotLoaded, Loaded};
    for (unsigned int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(structure.entry(id).getLoadState(), expected[id]);
    }

    // This request starts from the states left above. Entries 1 and 3 have a pending unload that
    // is cancelled, 0 and 4 go from NotLoaded to LoadRequested, and 5 is already Loaded and stays
    // so.
    structure.requestLoad(0);
    const EntryLoadState afterRootLoad[] = {LoadRequested,  Loaded,        GeometryLoadRequested,
                                            GeometryLoaded, LoadRequested, Loaded};
    for (unsigned int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(structure.entry(id).getLoadState(), afterRootLoad[id]);
    }
}

TEST(LoadRequests, BadChildIdStopsTheWalkWhereItIsMet) {
    // Root children in order: 1 (with child 2), 99 (no such entry), 3. Parents come before
    // children and children in list order, so 0, 1 and 2 are remapped before the throw and 3 is not.
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    structure.addEntry(0);
    structure.addEntry(1);
    // The bad id has to be added before the last addEntry, which appends 3 to the same list. That
    // order puts 99 between 1 and 3.
    structure.entry(0).addChildId(99);
    structure.addEntry(0);

    EXPECT_EQ(runtimeErrorOf([&] { structure.requestLoad(0); }), "No node with Id: 99");
    // The throw does not roll back the remaps already made, so a failed request leaves the tree
    // partly changed.
    EXPECT_EQ(structure.entry(0).getLoadState(), LoadRequested);
    EXPECT_EQ(structure.entry(1).getLoadState(), LoadRequested);
    EXPECT_EQ(structure.entry(2).getLoadState(), LoadRequested);
    EXPECT_EQ(structure.entry(3).getLoadState(), NotLoaded);
}

TEST(LoadRequests, DeepChainDoesNotExhaustTheStack) {
    const unsigned int depth = 300000;
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    // Each entry is the only child of the one before it, so the tree is 300000 levels deep. A walk
    // that called itself once per level would need as many stack frames.
    for (unsigned int id = 1; id < depth; ++id) structure.addEntry(id - 1);

    structure.requestLoad(0);
    // The last entry is reached only through all the others, so its state shows that the walk got
    // to the bottom.
    EXPECT_EQ(structure.entry(depth - 1).getLoadState(), LoadRequested);
    structure.requestUnload(0);
    EXPECT_EQ(structure.entry(depth - 1).getLoadState(), NotLoaded);
    EXPECT_EQ(structure.entry(depth / 2).getLoadState(), NotLoaded);
}

TEST(LoadRequests, SharedOrLoopingChildListsStillEnd) {
    // Child lists that break the tree shape (an entry listed twice, a loop back to the root)
    // cannot come from the builder; the walk still ends and gives each entry its remap once.
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    structure.addEntry(0);
    structure.addEntry(0);
    // Entry 1 is now listed by both 0 and 2, and the next line closes the loop 0, 1, 0. The walk
    // must not follow an entry it has already met, or it would not end.
    structure.entry(2).addChildId(1);
    structure.entry(1).addChildId(0);
    // Starting from Loaded makes entry 1 differ from the others: the load leaves it alone and the
    // later unload gives UnloadRequested, not NotLoaded.
    structure.entry(1).setLoadState(Loaded);

    structure.requestLoad(0);
    EXPECT_EQ(structure.entry(0).getLoadState(), LoadRequested);
    EXPECT_EQ(structure.entry(1).getLoadState(), Loaded);
    EXPECT_EQ(structure.entry(2).getLoadState(), LoadRequested);
    // Although 2 is a child of the root, its lists lead from 2 to 1 and on to 0, so this request
    // changes the root as well.
    structure.requestUnload(2);
    EXPECT_EQ(structure.entry(0).getLoadState(), NotLoaded);
    EXPECT_EQ(structure.entry(1).getLoadState(), UnloadRequested);
    EXPECT_EQ(structure.entry(2).getLoadState(), NotLoaded);
}
