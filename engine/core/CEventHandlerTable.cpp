/*
 * Keeps a sorted id-to-handler list and a 64-bit presence mask in step: set writes both, and find
 * checks the mask before binary-searching.
 */
#include "engine/core/CEventHandlerTable.h"

#include <algorithm>

namespace {

bool idBefore(const std::pair<int32_t, CEventHandlerTable::Handler>& entry, int32_t typeId) {
    return entry.first < typeId;
}

// Ids that share their low six bits share a bit: 5 and 69 both map to bit 5, so a set bit only
// means maybe present.
uint64_t presenceBit(int32_t typeId) { return uint64_t(1) << (uint32_t(typeId) & 63u); }

} // namespace

void CEventHandlerTable::set(int32_t typeId, Handler handler) {
    m_present |= presenceBit(typeId);
    const auto at = std::lower_bound(m_handlers.begin(), m_handlers.end(), typeId, idBefore);
    if (at != m_handlers.end() && at->first == typeId)
        at->second = handler;
    else
        m_handlers.insert(at, {typeId, handler});
}

CEventHandlerTable::Handler CEventHandlerTable::find(int32_t typeId) const {
    if (!(m_present & presenceBit(typeId)))
        return nullptr;
    const auto at = std::lower_bound(m_handlers.begin(), m_handlers.end(), typeId, idBefore);
    return at != m_handlers.end() && at->first == typeId ? at->second : nullptr;
}
