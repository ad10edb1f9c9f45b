/*
 * Gives sound instances their content type and turns frame counts into milliseconds, rounding up.
 */
#include "engine/sound/ISoundInstance.h"

#include "engine/content/ContentType.h"

ISoundInstance::~ISoundInstance() = default;

uint32_t ISoundInstance::getContentType() const { return ContentTypeSound; }

uint32_t ISoundInstance::lengthMsOf(int64_t frames, int32_t rate) {
    if (frames <= 0 || rate <= 0)
        return 0;
    // Adding rate − 1 rounds up: 44100 frames at 44100 give 1000 ms, and 1 frame gives 1 ms.
    const int64_t ms = (frames * 1000 + rate - 1) / rate;
    return ms > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(ms);
}
