/*
 * Reads the town hall's flashing groups from XML into a list of items, and switches their entries'
 * flashing on and off. readFromXml appends each item when it closes. clearFlashing and
 * setAllFlashing then change the stored entries in place, and the screen sets each entry's part.
 */
#include "game/screens/HQConfiguration.h"

#include "engine/core/CString.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"

#include <algorithm>

void HQConfiguration::readFromXml(CXmlStreamReader& reader) {
    HQConfigItem item;
    bool inItem = false;
    // Carried from one item to the next.
    int32_t delay = 0;
    // Stops at the end of the document too, keeping whatever was read by then.
    while (reader.readNext()) {
        if (isEndElement(reader, u"HQConfiguration"))
            return;
        if (isStartElement(reader, u"Item")) {
            item = HQConfigItem();
            // A self-closing Item has no children, so it is stored at once with the carried delay.
            inItem = !reader.isSelfClosing();
            if (!inItem) {
                item.timeDelay = delay;
                m_items.push_back(item);
            }
        } else if (isEndElement(reader, u"Item") && inItem) {
            // Takes the delay in force at the end element, which may have been set inside this
            // item: delay -5 becomes 0, and that 0 then carries to later items.
            item.timeDelay = delay;
            m_items.push_back(item);
            inItem = false;
        } else if (inItem && isStartElement(reader, u"Name")) {
            HQConfigEntry entry;
            // Name and TimeDelay elements outside an Item are ignored.
            entry.name = CName(CString(reader.attribute(u"Value")));
            item.entries.push_back(entry);
        } else if (inItem && isStartElement(reader, u"TimeDelay")) {
            // Below 0 is none: the screen adds the delays up as it counts.
            delay = std::max(0, reader.attributeInt(u"Value", 0));
        }
    }
}

// Returns at the first match, so a name listed in two items stops flashing only in the earlier
// one.
void HQConfiguration::clearFlashing(CName name) {
    for (HQConfigItem& item : m_items)
        for (HQConfigEntry& entry : item.entries)
            if (entry.name == name) {
                entry.flashing = false;
                return;
            }
}

void HQConfiguration::setAllFlashing() {
    for (HQConfigItem& item : m_items)
        for (HQConfigEntry& entry : item.entries)
            entry.flashing = true;
}
