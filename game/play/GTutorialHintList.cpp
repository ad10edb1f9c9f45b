/*
 * Rebuilds the list from an XML stream. Each "Hint" element becomes a new ref-counted hint that
 * reads its own element. Reading stops with true when "Tutorial" closes or self-closes, and with
 * false when the stream runs out.
 */
#include "game/play/GTutorialHintList.h"

#include "engine/io/CXmlStreamReader.h"

GTutorialHintList::~GTutorialHintList() = default;

bool GTutorialHintList::read(CXmlStreamReader& reader) {
    m_hints.clear();
    while (reader.readNext()) {
        const int type = reader.nodeType();
        if (type == CXmlStreamReader::ElementEnd && reader.nodeName() == u"Tutorial")
            return true;
        // "<Tutorial/>": a whole tutorial without hints.
        if (type == CXmlStreamReader::Element && reader.nodeName() == u"Tutorial" && reader.isSelfClosing())
            return true;
        if (type == CXmlStreamReader::Element && reader.nodeName() == u"Hint") {
            CRefHandle<GTutorialHint> hint(new GTutorialHint);
            hint->read(reader);
            m_hints.push_back(hint);
        }
    }
    return false;
}
