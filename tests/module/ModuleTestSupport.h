#pragma once
#include "platform/host/znModuleBase.h"
#include "platform/osg/Node.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace moduletest {

/// A fixture file's path.
std::string dataPath(const std::string& name);

/// The plug-in library opened by path, as the host opens it; it stays open for the process.
void* pluginLibrary();
/// Looks an exported entry point of the plug-in up; null when it is not exported.
void* pluginSymbol(const char* name);
/// The modules of class "znPLMXMLModule" that the plug-in made (found by class name: the plug-in
/// carries its own meta-object, so this program's copy of the class does not recognise them).
std::vector<znModuleBase*> pluginModules();
/// Calls the plug-in's initPlugin and answers its one module.
znModuleBase* pluginModule();

/// How many messages with `id` were sent since the records were reset.
int sentCount(std::uint64_t id);
/// The nodes of the subtree below `node`, itself first, depth first.
std::vector<osg::NodePtr> subtree(const osg::NodePtr& node);
/// The first node of the subtree named `name`; null when none is.
osg::NodePtr findNamed(const osg::NodePtr& node, const std::string& name);
std::string nameOf(const osg::NodePtr& node);

/// Fresh host records and scene for every test; no scene change outside an edit bracket.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

/// A host test with the plug-in started: `module` is the one module it made.
class PluginTest : public HostTest {
protected:
    void SetUp() override;
    znModuleBase* module = nullptr;
};

}  // namespace moduletest
