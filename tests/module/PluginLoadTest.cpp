/*
 * Tests the built plug-in library from outside, through its two entry points and the module that
 * initPlugin makes. The first test looks the entry points up by name, calls them and checks what
 * the plug-in left in the host's records. The second reads the library's symbol table with nm and
 * needs no started plug-in, and the third inspects the module through Qt's meta-object. The module
 * outlives the test that made it, so the first test has to run before anything else in the process
 * calls initPlugin.
 */
#include "tests/module/ModuleTestSupport.h"

#include "platform/host/HostRecords.h"
#include "platform/host/znFileExtension.h"
#include "platform/host/znFileIO.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <cstdio>
#include <set>
#include <sstream>

using namespace moduletest;

namespace {

using VersionFunction = const char* (*)();
using InitFunction = void (*)();

/// The names of the dynamic symbols the library defines, as `nm -D --defined-only` lists them.
std::set<std::string> definedDynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
    // Without a pipe the set stays empty, which differs from the two expected names, so the export
    // test fails instead of passing unnoticed.
    if (!pipe) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // A line "0000000000001139 T initPlugin" gives the name "initPlugin"; a line with fewer
        // than three fields adds nothing.
        if (fields >> address >> kind >> name) names.insert(name);
    }
    pclose(pipe);
    return names;
}

}  // namespace

// Comes first in this program, since the plug-in's module lives until the process ends.
TEST(PluginLoad, VersionAnswersAlwaysAndTwoInitCallsMakeOneModule) {
    auto getPluginVersion = reinterpret_cast<VersionFunction>(pluginSymbol("getPluginVersion"));
    auto initPlugin = reinterpret_cast<InitFunction>(pluginSymbol("initPlugin"));
    ASSERT_NE(getPluginVersion, nullptr);
    ASSERT_NE(initPlugin, nullptr);
    ASSERT_TRUE(pluginModules().empty()) << "another test of this process already started the plug-in";
    // Emptied first, so that the file type and format counted below come from the calls in this
    // test.
    znHost::resetRecords();

    EXPECT_STREQ(getPluginVersion(), "11.1");
    initPlugin();
    initPlugin();
    EXPECT_STREQ(getPluginVersion(), "11.1");

    ASSERT_EQ(pluginModules().size(), 1u);
    const znModuleBase* module = pluginModules().front();
    EXPECT_EQ(module->moduleName(), "PLMXML");
    EXPECT_EQ(module->moduleText(), "IGNORE");
    EXPECT_EQ(module->moduleMessageId(), 0x20000u);

    using FileType = std::pair<std::string, std::string>;
    EXPECT_EQ(znFileIO::importFileTypes(), std::vector<FileType>{FileType("plmxml", "PLM XML")});
    ASSERT_EQ(znFileExtension::formats().size(), 1u);
    EXPECT_EQ(znFileExtension::formats().front().first, "PLM XML");
    EXPECT_EQ(znFileExtension::formats().front().second, std::set<std::string>{".plmxml"});
}

TEST(PluginLoad, ExportsExactlyTheTwoEntryPoints) {
    EXPECT_EQ(definedDynamicSymbols(PLMXML_PLUGIN_PATH), (std::set<std::string>{"getPluginVersion", "initPlugin"}));
}

TEST(PluginLoad, MetaObjectNamesTheClassAndHasOnlyTheImportSlot) {
    znModuleBase* module = pluginModule();
    ASSERT_NE(module, nullptr);
    const QMetaObject* meta = module->metaObject();

    EXPECT_STREQ(meta->className(), "znPLMXMLModule");
    // Compares addresses, not names: the plug-in and this program must resolve znModuleBase to one
    // and the same meta-object.
    EXPECT_EQ(meta->superClass(), &znModuleBase::staticMetaObject);
    EXPECT_TRUE(module->inherits("znPLMXMLModule"));
    EXPECT_TRUE(module->inherits("znModuleBase"));
    EXPECT_EQ(module->qt_metacast("znPLMXMLModule"), static_cast<void*>(module));
    EXPECT_EQ(module->qt_metacast("znModuleBase"), static_cast<void*>(module));

    // methodCount includes inherited methods and methodOffset is the number of those, so the
    // difference counts what the class itself declares.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 1);
    const QMetaMethod slot = meta->method(meta->methodOffset());
    EXPECT_EQ(slot.methodSignature(), "importPLMXML()");
    EXPECT_EQ(slot.methodType(), QMetaMethod::Slot);
    EXPECT_EQ(slot.access(), QMetaMethod::Private);
    EXPECT_EQ(slot.returnType(), int(QMetaType::Void));
    EXPECT_EQ(meta->propertyCount(), meta->propertyOffset());
    EXPECT_EQ(meta->classInfoCount(), meta->classInfoOffset());
    EXPECT_EQ(meta->constructorCount(), 0);
}
