/*
 * Loads the plug-in, starts it and finds its module among those registered with the host, then
 * offers the fixtures and scene helpers the module tests share. Each step depends on the one
 * before and reports its own failure, so a missing library ends as a null module and not a crash.
 */
#include "tests/module/ModuleTestSupport.h"

#include "module/znPLMXMLModule.h"
#include "platform/host/HostRecords.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace moduletest {

std::string dataPath(const std::string& name) {
    return std::string(PLMXML_TEST_DATA) + "/" + name;
}

void* pluginLibrary() {
    // A static, so the library is opened once and stays loaded for the whole run. RTLD_NOW makes
    // unresolved symbols fail here, not midway through a test.
    static void* library = dlopen(PLMXML_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) ADD_FAILURE() << "dlopen " << PLMXML_PLUGIN_PATH << ": " << dlerror();
    return library;
}

void* pluginSymbol(const char* name) {
    void* library = pluginLibrary();
    return library ? dlsym(library, name) : nullptr;
}

// The class exists twice, linked into the test and inside the plug-in, under one name. Only the
// address of the meta object tells them apart.
std::vector<znModuleBase*> pluginModules() {
    std::vector<znModuleBase*> found;
    for (znModuleBase* module : znModuleBase::modules())
        if (std::strcmp(module->metaObject()->className(), "znPLMXMLModule") == 0 &&
            module->metaObject() != &znPLMXMLModule::staticMetaObject)
            found.push_back(module);
    return found;
}

znModuleBase* pluginModule() {
    auto initPlugin = reinterpret_cast<void (*)()>(pluginSymbol("initPlugin"));
    if (!initPlugin) {
        ADD_FAILURE() << "the plug-in exports no initPlugin";
        return nullptr;
    }
    // Runs for every PluginTest, so repeated calls must still leave exactly one module.
    initPlugin();
    const std::vector<znModuleBase*> modules = pluginModules();
    if (modules.size() != 1) {
        ADD_FAILURE() << modules.size() << " plug-in modules instead of one";
        return nullptr;
    }
    return modules.front();
}

int sentCount(std::uint64_t id) {
    const auto& ids = znModuleBase::sentMessageIds();
    return int(std::count(ids.begin(), ids.end(), id));
}

std::vector<osg::NodePtr> subtree(const osg::NodePtr& node) {
    std::vector<osg::NodePtr> nodes;
    std::vector<osg::NodePtr> pending{node};
    while (!pending.empty()) {
        osg::NodePtr next = pending.back();
        pending.pop_back();
        if (!next) continue;
        nodes.push_back(next);
        // Pushed last to first, so the first child is popped next: a node A with children B and C
        // gives A, B, C. Counting down to 1 keeps the unsigned index from wrapping.
        for (osg::UInt32 i = next->getNChildren(); i > 0; --i) pending.push_back(next->getChild(i - 1));
    }
    return nodes;
}

osg::NodePtr findNamed(const osg::NodePtr& node, const std::string& name) {
    for (const osg::NodePtr& candidate : subtree(node))
        if (nameOf(candidate) == name) return candidate;
    return osg::NullFC;
}

std::string nameOf(const osg::NodePtr& node) {
    const char* name = osg::getName(node);
    return name ? name : "";
}

void HostTest::SetUp() {
    znHost::resetRecords();
    osg::clearEditFaults();
}

void HostTest::TearDown() {
    // The message is evaluated only on failure, so front() is not reached on an empty list.
    EXPECT_TRUE(osg::editFaults().empty()) << osg::editFaults().front();
}

void PluginTest::SetUp() {
    HostTest::SetUp();
    module = pluginModule();
    // A fatal failure in SetUp skips the test body, so tests may use module unchecked.
    ASSERT_NE(module, nullptr);
}

}  // namespace moduletest
