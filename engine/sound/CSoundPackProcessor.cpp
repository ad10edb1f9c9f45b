/*
 * Turns an XML sound-pack file into a SoundPack, reading it with the audio device it currently
 * holds and logging how complete the result is. Device events keep that device current: a released
 * device is dropped and a newly created one is taken, so packs loaded in between get none. Saving
 * writes nothing.
 */
#include "engine/sound/CSoundPackProcessor.h"

#include "engine/content/ContentType.h"
#include "engine/content/IContentManager.h"
#include "engine/content/IDeviceServiceEvent.h"
#include "engine/core/CEvent.h"
#include "engine/core/CLog.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/IReadableFile.h"
#include "engine/sound/IAudioDevice.h"
#include "engine/sound/SoundPack.h"

CSoundPackProcessor::CSoundPackProcessor(CVirtualFileSystem* fileSystem, IAudioDevice* device)
    : m_fileSystem(CRefHandle<CVirtualFileSystem>::share(fileSystem)),
      m_device(CRefHandle<IAudioDevice>::share(device)) {
    // Limits the events this processor receives to device events, which the two handlers at the
    // end of this file take.
    setMask(CEvent::MaskDevice);
}

CSoundPackProcessor::~CSoundPackProcessor() = default;

uint32_t CSoundPackProcessor::getContentType() const { return ContentTypeSoundPack; }

IContent* CSoundPackProcessor::load(IContentManager* manager, IReadableFile* file, const CObjectName& name) {
    if (!file)
        return nullptr;
    // Reads through the file system's XML reader when there is a file system, and otherwise wraps
    // the file directly; a null reader ends the load with no pack.
    CRefHandle<CXmlStreamReader> reader(m_fileSystem ? m_fileSystem->openXmlReader(file) : new CXmlStreamReader(file));
    if (!reader)
        return nullptr;
    // The pack is returned whatever the read gives, even with no cues, so callers get a silent
    // pack rather than null.
    auto* pack = new SoundPack(name);
    // The pack's file name is pushed as the manager's folder for the read and popped right after,
    // whatever the read returns.
    if (manager)
        manager->pushFolder(file->fileName());
    const bool whole = pack->readFromXml(reader.get(), manager, m_device.get());
    if (manager)
        (void)manager->popFolder();
    // Used as read: what the pack lacks stays silent.
    if (pack->getCueCount() == 0)
        CLog::instance()->log(u"Sound pack empty or damaged, its sounds stay silent: " + file->fileName(),
                              CLog::Warning);
    else if (!whole)
        CLog::instance()->log(u"Sound pack cut short, kept the cues read: " + file->fileName(), CLog::Warning);
    // Missing files are reported by nobody else: a pack whose files are all
    // gone would be silence without a word.
    if (const uint32_t missing = pack->getMissingSoundCount(); missing > 0)
        CLog::instance()->log(CStringW(u"Sound pack names sounds that do not load (") + int(missing) + u"; " +
                                  int(pack->getSilentCueCount()) + u" of its " + int(pack->getCueCount()) +
                                  u" cues silent; the first: " + pack->getFirstMissingSound() + u"): " +
                                  file->fileName(),
                              CLog::Warning);
    return pack;
}

// Writes nothing and reports success for any input.
bool CSoundPackProcessor::save(IContentManager*, IContent*, IWritableFile*, const void*) { return true; }

// Drops only this reference; packs loaded from now on get a null device.
bool CSoundPackProcessor::onAudioDeviceReleased(CEvent*) {
    m_device.reset();
    return false;
}

// An event that is not a device-service event, or whose service is not an audio device, leaves the
// processor with no device.
bool CSoundPackProcessor::onAudioDeviceCreated(CEvent* event) {
    const auto* serviceEvent = dynamic_cast<const IDeviceServiceEvent*>(event);
    m_device = CRefHandle<IAudioDevice>::share(serviceEvent ? dynamic_cast<IAudioDevice*>(serviceEvent->getService())
                                                            : nullptr);
    return false;
}
