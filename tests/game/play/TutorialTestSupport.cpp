/*
 * Test helpers for tutorial tests. One is a level that logs every event it receives as a text
 * line. The other builds a single tutorial action from an XML snippet. handleEvent appends to ids
 * and lines together, so takeLines clears both at once.
 */
#include "tests/game/play/TutorialTestSupport.h"

#include "engine/io/CXmlStreamReader.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"

namespace {

// Joins the names with commas and no trailing comma: {A, B} gives "A,B", and an empty list gives
// "".
std::string names(const CArray<CName>& list) {
    std::string out;
    for (CName name : list)
        out += std::string(out.empty() ? "" : ",") + name.str().c_str();
    return out;
}

} // namespace

// Only the first cast that matches adds detail; any other event logs just its type id.
bool RecordingLevel::handleEvent(CEvent* event) {
    ids.push_back(event->getType());
    std::string line = std::to_string(event->getType());
    if (auto* pause = dynamic_cast<GPauseRequestMessage*>(event)) {
        line += pause->getPause() ? " pause" : " resume";
    } else if (auto* modifier = dynamic_cast<GLevelModifierRequestMessage*>(event)) {
        line += " " + std::string(modifier->getModifier().str().c_str()) + "=" +
                std::to_string(modifier->getModifierValue()).substr(0, 4);
    } else if (auto* query = dynamic_cast<GBuildingExistsQueryMessage*>(event)) {
        line += " types " + names(query->getBuildingTypes()) + " places " + names(query->getPlaceNames());
        // Counts once for each matching pair, so a type listed twice in standing is found twice.
        for (const std::string& name : standing)
            for (CName type : query->getBuildingTypes())
                if (name == type.str().c_str())
                    query->countFound();
    } else if (auto* request = dynamic_cast<GRandomEvent*>(event)) {
        line += " types " + names(request->getBuildingTypes()) + " places " + names(request->getPlaceNames());
        if (request->isOneTime())
            line += " one-time";
        if (auto* letter = dynamic_cast<GLetterEvent*>(event))
            line += " money " + std::to_string(letter->getMoneyRange().min).substr(0, 3) + "-" +
                    std::to_string(letter->getMoneyRange().max).substr(0, 3) + " wait " +
                    std::to_string(int64_t(letter->getWaitTimeRange().min)) + "-" +
                    std::to_string(int64_t(letter->getWaitTimeRange().max));
    }
    lines.push_back(line);
    return true;
}

CRefHandle<GTutorialAction> loadAction(const std::string& element) {
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(element.data(), element.size()));
    // Stops at the first element and ignores any later ones; text with no element gives an empty
    // handle.
    while (reader->readNext())
        if (reader->nodeType() == CXmlStreamReader::Element) {
            CRefHandle<GTutorialAction> action(createTutorialAction(reader->attribute("Type")));
            if (action)
                action->load(*reader);
            return action;
        }
    return {};
}
