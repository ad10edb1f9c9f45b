/*
 * Wraps one pooled OpenAL buffer that holds a whole decoded sample, along with its length in
 * milliseconds. Data goes in either through the device's static-data function, which reads the
 * sample's bytes in place and so keeps the sample referenced, or through alBufferData, which
 * copies them.
 */
#include "engine/sound/COpenALBuffer.h"

#include "engine/core/CLog.h"
#include "engine/sound/COpenALAudioDevice.h"
#include "engine/sound/CSoundSample.h"
#include "engine/sound/ISoundInstance.h"
#include "engine/sound/OpenALFormat.h"

#include <AL/al.h>

COpenALBuffer::COpenALBuffer(COpenALAudioDevice* device, CSoundSample* sample)
    : m_device(CRefHandle<COpenALAudioDevice>::share(device)) {
    // A null sample gives format 0 and is handled as an unsupported one.
    const int32_t format = sample ? openALFormatOf(sample->getFormat()) : 0;
    if (format == 0) {
        CLog::instance()->log("Unsupported OpenAL buffer format", CLog::Error);
        return;
    }
    if (!device->acquireBuffers(1, &m_name))
        m_name = 0;
    // A sample with no data keeps its pooled name but stays empty with length 0; the destructor
    // still returns the name.
    if (m_name == 0 || !sample->hasData())
        return;
    m_lengthMs = ISoundInstance::lengthMsOf(sample->getFrames(), sample->getSampleRate());
    if (COpenALAudioDevice::BufferDataStatic bufferDataStatic = device->getBufferDataStatic()) {
        bufferDataStatic(int32_t(m_name), format, sample->getData(), int32_t(sample->getSize()),
                         sample->getSampleRate());
        m_sample = CRefHandle<CSoundSample>::share(sample);
    } else {
        alBufferData(m_name, format, sample->getData(), ALsizei(sample->getSize()), sample->getSampleRate());
    }
}

COpenALBuffer::~COpenALBuffer() {
    // Only while the device runs: after that, the data is neither dropped nor the name returned.
    if (m_name != 0 && m_device->isRunning()) {
        // Drop the data so the pooled name holds nothing.
        alBufferData(m_name, AL_FORMAT_MONO8, nullptr, 0, 8000);
        m_device->releaseBuffers(1, &m_name);
    }
    // The sample is let go only after the buffer no longer points at its bytes.
    m_sample.reset();
}
