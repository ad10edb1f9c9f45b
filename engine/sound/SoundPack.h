#pragma once

#include "engine/content/IContent.h"
#include "engine/core/CArray.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"

#include <cstdint>

class CSoundCueManager;
class CXmlStreamReader;
class IAudioDevice;
class IContentManager;
class SoundCue;

// The cue definitions of one sound pack file ('sndp', shared content): a
// "SoundPack" element with one "SoundCue" element per cue.
class SoundPack : public IContent {
public:
    explicit SoundPack(const CObjectName& name);

    [[nodiscard]] uint32_t getContentType() const override;

    // Reads every "SoundCue" element up to the end of the "SoundPack"
    // element (or of the document), loading the cues' sounds through
    // `manager`; `device` (may be null) serves the cues' streaming types.
    // False when the document ended before the "SoundPack" element did (a
    // file cut short or no pack at all); the cues read are kept.
    bool readFromXml(CXmlStreamReader* reader, IContentManager* manager, IAudioDevice* device);
    // Adds the cues to `manager` in file order; names it already has are skipped.
    void registerCues(CSoundCueManager* manager);

    [[nodiscard]] uint32_t getCueCount() const { return m_cues.size(); }
    [[nodiscard]] SoundCue* getCue(uint32_t index) const { return m_cues[index].get(); }
    // The sounds the cues named whose files did not load, and the first of
    // their names, as read.
    [[nodiscard]] uint32_t getMissingSoundCount() const { return m_missingSounds; }
    [[nodiscard]] const CStringW& getFirstMissingSound() const { return m_firstMissingSound; }
    // The cues read that named sounds and have none that loaded.
    [[nodiscard]] uint32_t getSilentCueCount() const { return m_silentCues; }

protected:
    ~SoundPack() override;

private:
    CArray<CRefHandle<SoundCue>> m_cues;
    uint32_t m_missingSounds = 0;
    uint32_t m_silentCues = 0;
    CStringW m_firstMissingSound;
};
