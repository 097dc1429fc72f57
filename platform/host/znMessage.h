#pragma once
#include "platform/host/HostConfig.h"

#include <boost/any.hpp>
#include <cstdint>
#include <map>
#include <string>

/// A message between host modules: an id and named values of any type.
class ZN_API znMessage {
public:
    explicit znMessage(std::uint64_t id);
    znMessage(std::uint64_t id, const std::string& name, const boost::any& value);

    std::uint64_t id() const { return messageId; }
    /// The attribute's value; an empty value when there is no attribute of that name.
    boost::any get(const std::string& name) const;
    /// Sets (or, with `replace`, replaces) the attribute; without `replace` an existing one stays.
    void set(const std::string& name, const boost::any& value, bool replace);

    /// Prints the host's backtrace to standard error; counted in printBTCalls().
    static void printBT();
    static int printBTCalls();

private:
    std::uint64_t messageId;
    std::map<std::string, boost::any> attributes;
};
