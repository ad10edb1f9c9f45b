/*
 * Reads the logos list from an XML stream, appending one entry per Logo or MMLogo element in file
 * order. Reading stops at the Logos end element, or when the reader runs out.
 */
#include "game/app/GLogosConfig.h"

#include "engine/core/CStringW.h"
#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"

namespace {

// Only the exact lowercase text counts, so True, 1 or a missing attribute all give false.
bool isTrue(const CStringW& text) { return text == u"true"; }

} // namespace

void GLogosConfig::readFromXml(CXmlStreamReader& reader) {
    while (reader.readNext()) {
        const CStringW& name = reader.nodeName();
        // End elements other than Logos are passed over, so a closing Logo or any nested end
        // element does not stop the reading.
        if (reader.nodeType() == CXmlStreamReader::ElementEnd) {
            if (name == u"Logos")
                return;
            continue;
        }
        if (reader.nodeType() != CXmlStreamReader::Element)
            continue;
        if (name == u"Logo") {
            GLogoEntry entry;
            entry.Image = CString(reader.attribute("Image"));
            // A missing Time gives 0, which the logos scene passes at its next update with a
            // non-zero elapsed time.
            entry.Time = reader.attributeInt("Time", 0);
            entry.Skippable = isTrue(reader.attribute("Skippable"));
            entry.Stretched = isTrue(reader.attribute("Stretched"));
            entry.BgColor = CColor(parseHex(reader.attribute("BgColor").c_str()));
            entry.Sound = CString(reader.attribute("Sound"));
            m_logos.push_back(entry);
        } else if (name == u"MMLogo") {
            GMenuLogoEntry entry;
            entry.Image = CString(reader.attribute("Image"));
            float x = 0.0f;
            float y = 0.0f;
            parseFloatPair(reader.attribute("Pos").c_str(), x, y);
            entry.Pos = CVector2d(x, y);
            entry.URL = CString(reader.attribute("URL"));
            m_menuLogos.push_back(entry);
        }
    }
}
