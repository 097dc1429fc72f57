/*
 * Answers an import request that arrives as a message: the file name is taken from it, checked and
 * imported, and the resulting node is put back into the message and hung under the scene root. The
 * scene is updated before the change is announced, so listeners find the new node in place. The
 * return value is false on every path, so the "node" attribute is what tells a requester that a
 * node was made.
 */
#include "module/znPLMXMLModule.h"

#include "module/PLMXMLFileCheck.h"

#include "platform/host/znFile.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znLog.h"
#include "platform/host/znMessage.h"
#include "platform/host/znScenegraph.h"

#include <boost/any.hpp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

bool znPLMXMLModule::receivedMessage(znMessage& message) {
    std::string path;  // named in the log line of an error, once known
    try {
        if (message.id() != importRequestId) return false;

        QString fileName;
        getFromMessage(message, "filename", fileName);
        path = znFileIO::toUtf8std(fileName);
        // Any other file is left to the other modules without a word.
        if (!isPLMXMLFile(path)) return false;

        osg::NodePtr node = importFile(path.c_str());
        if (!node) return false;
        // Answered before the scene is touched, so the requester holds the node even if attaching
        // it or updating the scene throws afterwards.
        message.set("node", boost::any(node), true);

        const osg::NodePtr root = znScenegraph::getRoot();
        beginEditCP(root);
        root->addChild(node);
        root->invalidateVolume();
        endEditCP(root);

        znScenegraph::update(true);
        znMessage notification(sceneChangedId);
        sendMessage(notification, false);
    } catch (const std::exception& error) {
        znLog::error("znPLMXMLModule::receivedMessage : Import of '%s' failed: %s", path.c_str(), error.what());
    } catch (...) {
        znLog::error("znPLMXMLModule::receivedMessage : Import of '%s' failed: An unknown exception occurred!",
                     path.c_str());
    }
    return false;
}

template <class T>
bool znPLMXMLModule::getFromMessage(const znMessage& message, const std::string& name, T& out) {
    const boost::any value = message.get(name);
    if (value.empty()) return false;

    // Compared by name: a value made in another library carries its own copy of the type identity.
    const char* held = value.type().name();
    const char* wanted = typeid(T).name();
    if (std::strcmp(held, wanted) != 0) {
        std::fprintf(stderr, "getFromMessage : Attribute '%s' has wrong type (is:'%s' != req:'%s')!\n", name.c_str(),
                     held, wanted);
        znMessage::printBT();
        return false;
    }
    out = boost::any_cast<T>(value);
    return true;
}

// The template's body is visible in this file alone, so other files can link only against the
// types instantiated here; reading another type needs another line.
template bool znPLMXMLModule::getFromMessage<QString>(const znMessage&, const std::string&, QString&);
template bool znPLMXMLModule::getFromMessage<osg::NodePtr>(const znMessage&, const std::string&, osg::NodePtr&);
