/*
 * Turns an element's user values into one line of XML-shaped text. A structure entry gathers its
 * element's own user data and, for an occurrence, also that of the revision it refers to. The
 * two-pointer overload does the writing for both callers: it measures the two lists, then appends
 * their values with a type word for each.
 */
#include "visualization/UserDataText.h"

#include "visualization/StructureEntry.h"
#include "xml/cad/CADBase.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADRevision.h"

#include <vector>

namespace Kelo {
namespace Visualization {

const char* userValueTypeWord(XML::CAD::UserValueType type) {
    using Value = XML::CAD::CADUserValue;
    switch (type) {
    case Value::Int:
        return "int";
    case Value::Ints:
        return "intlist";
    case Value::Real:
        return "real";
    case Value::Reals:
        return "reallist";
    case Value::Boolean:
        return "boolean";
    case Value::Booleans:
        return "booleanlist";
    case Value::String:
        return "string";
    case Value::Reference:
        return "reference";
    case Value::Enum:
        return "enum";
    case Value::List:
        return "list";
    case Value::DateTime:
        return "datetime";
    }
    return "";
}

std::string userDataText(const XML::CAD::CADUserData& userData) {
    return userDataText(&userData, nullptr);
}

std::string userDataText(const XML::CAD::CADUserData* first, const XML::CAD::CADUserData* second) {
    // Stands in for a null side, so both loops can run over two lists without testing for null.
    static const std::vector<XML::CAD::CADUserValue*> none;
    const auto& firstValues = first ? first->getValues() : none;
    const auto& secondValues = second ? second->getValues() : none;
    // An upper bound, so the appends below stay within the reserved memory: the outer tags take 21
    // characters, and a value's fixed text takes 49 plus at most 11 for "booleanlist", 60 in all.
    // One int "Count" with value "3" reserves 22 + 64 + 5 + 1 = 92 and writes 79.
    std::size_t size = 22;
    for (const auto* values : {&firstValues, &secondValues})
        for (const XML::CAD::CADUserValue* value : *values)
            if (value) size += 64 + value->getName().size() + value->getValue().size();

    std::string text;
    text.reserve(size);
    text += "<UserData>";
    for (const auto* values : {&firstValues, &secondValues}) {
        for (const XML::CAD::CADUserValue* value : *values) {
            if (!value) continue;
            text += "<UserValue type=\"";
            text += userValueTypeWord(value->getType());
            text += "\" title=\"";
            text += value->getName();
            text += "\" value=\"";
            text += value->getValue();
            text += "\"></UserValue>";
        }
    }
    text += "</UserData>";
    return text;
}

std::string StructureEntry::getUserDataText() const {
    if (!element) return std::string();
    const XML::CAD::CADUserData* userData = element->getUserData();
    // An occurrence's entry also tells what the revision it shows says.
    if (const auto* occurrence = dynamic_cast<const XML::CAD::CADOccurrence*>(element)) {
        const XML::CAD::CADDocument* document = occurrence->getDocument();
        // Without a document the reference can't be resolved, and only the occurrence's own values
        // remain.
        const XML::CAD::CADRevision* revision = document ? document->findRevision(occurrence->getInstancedRef())
                                                         : nullptr;
        const XML::CAD::CADUserData* revisionData = revision ? revision->getUserData() : nullptr;
        // Empty only when neither side has user data; user data without values still gives the
        // bare outer tags.
        if (!userData && !revisionData) return std::string();
        return userDataText(userData, revisionData);
    }
    if (!userData) return std::string();
    return userDataText(*userData);
}

}  // namespace Visualization
}  // namespace Kelo
