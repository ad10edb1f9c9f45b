/*
 * Loads a sound pack document into cue definitions and then registers them with a cue manager.
 * readFromXml walks the document, builds a SoundCue for each "SoundCue" element and lets that cue
 * read its own attributes and sounds. It also adds up how many sound files failed to load and how
 * many cues were left with no sound. registerCues must come after reading: it hands each stored
 * cue to the manager.
 */
#include "engine/sound/SoundPack.h"

#include "engine/content/ContentType.h"
#include "engine/core/CName.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"

SoundPack::SoundPack(const CObjectName& name) : IContent(name, FlagShared) {}

SoundPack::~SoundPack() = default;

uint32_t SoundPack::getContentType() const { return ContentTypeSoundPack; }

bool SoundPack::readFromXml(CXmlStreamReader* reader, IContentManager* manager, IAudioDevice* device) {
    if (!reader)
        return false;
    static const CStringW cueElement(u"SoundCue");
    static const CStringW packElement(u"SoundPack");
    while (reader->readNext()) {
        const int type = reader->nodeType();
        if (type == CXmlStreamReader::Element && reader->nodeName() == cueElement) {
            CRefHandle<SoundCue> cue(new SoundCue(CName(CString(reader->attribute("Name")))));
            const uint32_t missing = cue->readFromXml(reader, manager, device, &m_firstMissingSound);
            m_missingSounds += missing;
            // A cue counts as silent only if some of its sounds failed and none loaded; a cue that
            // names no sounds is not counted.
            if (missing > 0 && cue->getVariantCount() == 0)
                ++m_silentCues;
            m_cues.push_back(cue);
        } else if ((type == CXmlStreamReader::ElementEnd ||
                    (type == CXmlStreamReader::Element && reader->isSelfClosing())) &&
                   reader->nodeName() == packElement) {
            return true;
        }
    }
    return false;
}

void SoundPack::registerCues(CSoundCueManager* manager) {
    if (!manager)
        return;
    for (const CRefHandle<SoundCue>& cue : m_cues)
        (void)manager->addCue(cue.get());
}
