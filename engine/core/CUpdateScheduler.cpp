#include "engine/core/CUpdateScheduler.h"

#include "engine/core/CEvent.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CScheduledObject.h"

CUpdateScheduler::CUpdateScheduler() {
    setMask(CEvent::MaskSystemFlow);
    // Ordinary scenes never need to grow the list.
    m_entries.reallocate(1024);
}

CUpdateScheduler::~CUpdateScheduler() {
    for (CArray<Entry>* list : {&m_entries, &m_pendingAdds}) {
        for (Entry& entry : *list) {
            CScheduledObject* object = entry.object;
            if (object->m_scheduler == this)
                object->m_scheduler = nullptr;
            // No record may outlive this scheduler.
            CArray<CScheduledObject::Registration>& records = object->m_registrations;
            for (uint32_t i = records.size(); i-- > 0;)
                if (records[i].scheduler == this)
                    records.eraseSwapLast(i);
            object->release();
        }
        list->clear();
    }
}

const CEventHandlerTable& CUpdateScheduler::handlerTable() {
    static const CEventHandlerTable table = [] {
        CEventHandlerTable own(CEventReceiver::handlerTable());
        own.add<&CUpdateScheduler::onUpdateEvent>(CEventUpdate::TypeId);
        return own;
    }();
    return table;
}

bool CUpdateScheduler::handleEvent(CEvent* event) { return handleWithTable(handlerTable(), event); }

bool CUpdateScheduler::onUpdateEvent(CEventUpdate* event) {
    update(event->getElapsed());
    return false;
}

uint32_t CUpdateScheduler::getTime() const { return uint32_t(uint64_t(m_time)); }

int CUpdateScheduler::findRegistration(const CScheduledObject* object, const CUpdateScheduler* scheduler,
                                       bool waiting) {
    const CArray<CScheduledObject::Registration>& records = object->m_registrations;
    for (uint32_t i = 0; i < records.size(); ++i)
        if (records[i].scheduler == scheduler && records[i].waiting == waiting)
            return int(i);
    return -1;
}

int CUpdateScheduler::findAnyRegistration(const CScheduledObject* object, const CUpdateScheduler* scheduler) {
    const CArray<CScheduledObject::Registration>& records = object->m_registrations;
    for (uint32_t i = 0; i < records.size(); ++i)
        if (records[i].scheduler == scheduler)
            return int(i);
    return -1;
}

int CUpdateScheduler::findRecordAt(const CScheduledObject* object, bool waiting, uint32_t index) const {
    const CArray<CScheduledObject::Registration>& records = object->m_registrations;
    for (uint32_t i = 0; i < records.size(); ++i)
        if (records[i].scheduler == this && records[i].waiting == waiting && records[i].index == index)
            return int(i);
    return -1;
}

void CUpdateScheduler::addEntry(CArray<Entry>& list, const Entry& entry, bool waiting) {
    list.push_back(entry);
    entry.object->m_registrations.push_back({this, list.size() - 1, waiting, false});
}

void CUpdateScheduler::removeEntry(uint32_t index) {
    CScheduledObject* object = m_entries[index].object;
    if (const int record = findRecordAt(object, false, index); record >= 0)
        object->m_registrations.eraseSwapLast(uint32_t(record));
    const uint32_t last = m_entries.size() - 1;
    if (index != last) {
        CScheduledObject* moved = m_entries[last].object;
        if (const int record = findRecordAt(moved, false, last); record >= 0)
            moved->m_registrations[uint32_t(record)].index = index;
    }
    m_entries.eraseSwapLast(index);
}

void CUpdateScheduler::registerObject(CScheduledObject* object) {
    if (!object)
        return;
    object->m_scheduler = this;
    for (CScheduledObject::Registration& record : object->m_registrations) {
        if (record.scheduler == this && record.removal) {
            // Unregistered earlier in this update: it keeps its entry.
            record.removal = false;
            return;
        }
    }
    object->addRef();
    addEntry(m_updating ? m_pendingAdds : m_entries, Entry{object, getTime()}, m_updating);
}

void CUpdateScheduler::unregisterObject(CScheduledObject* object) {
    if (!object)
        return;
    // The link may already name another scheduler the object moved to.
    if (object->m_scheduler == this)
        object->m_scheduler = nullptr;
    if (m_updating) {
        // Only an object this scheduler holds has a removal to wait for; a
        // stray one marked here would make a later registerObject in this
        // update keep an entry that does not exist.
        const int held = findAnyRegistration(object, this);
        if (held < 0)
            return;
        for (const CScheduledObject::Registration& record : object->m_registrations)
            if (record.scheduler == this && record.removal)
                return;
        object->m_registrations[uint32_t(held)].removal = true;
        m_pendingRemovals.push_back(object);
        return;
    }
    const int record = findRegistration(object, this, false);
    if (record < 0)
        return;
    removeEntry(object->m_registrations[uint32_t(record)].index);
    object->release();
}

void CUpdateScheduler::update(uint32_t elapsed) {
    // An object's update may drop the last outside reference to this
    // scheduler; it lives until the update is over.
    const CRefHandle<CUpdateScheduler> keepAlive = CRefHandle<CUpdateScheduler>::share(this);
    m_updating = true;
    if (m_enabled) {
        const double step = double(m_timeScale) * double(elapsed);
        if (step > 0.0)
            m_time += step;
        const uint32_t now = getTime();
        // Registrations wait in the pending list, so the entries do not change
        // while they are called.
        const uint32_t count = m_entries.size();
        for (uint32_t i = 0; i < count; ++i) {
            Entry& entry = m_entries[i];
            CScheduledObject* object = entry.object;
            // Unregistered, or moved to another scheduler, earlier in this update.
            if (object->m_scheduler != this)
                continue;
            // Differences stay right when the time wraps.
            if (now - entry.lastTime < object->m_interval)
                continue;
            if (object->update(now - entry.lastTime))
                m_entries[i].lastTime = now;
            else if (object->m_scheduler == this)
                object->m_scheduler = nullptr;
        }
    }
    sweep();
    for (uint32_t i = 0; i < m_pendingAdds.size(); ++i) {
        const Entry& entry = m_pendingAdds[i];
        CScheduledObject* object = entry.object;
        CArray<CScheduledObject::Registration>& records = object->m_registrations;
        const int record = findRecordAt(object, true, i);
        // Registered and unregistered again within this update.
        if (object->m_scheduler != this) {
            if (record >= 0)
                records.eraseSwapLast(uint32_t(record));
            object->release();
            continue;
        }
        m_entries.push_back(entry);
        if (record >= 0) {
            records[uint32_t(record)].waiting = false;
            records[uint32_t(record)].index = m_entries.size() - 1;
        }
    }
    m_pendingAdds.clear();
    m_updating = false;
}

void CUpdateScheduler::sweep() {
    // The removals waiting for this end of the update end with it (every
    // object marked still has its entry, and so its life, here).
    for (CScheduledObject* object : m_pendingRemovals)
        for (CScheduledObject::Registration& record : object->m_registrations)
            if (record.scheduler == this)
                record.removal = false;
    m_pendingRemovals.clear();
    uint32_t i = 0;
    while (i < m_entries.size()) {
        CScheduledObject* object = m_entries[i].object;
        if (object->m_scheduler == this && object->referenceCount() > 1) {
            ++i;
            continue;
        }
        // The moved-in last entry is examined next.
        removeEntry(i);
        if (object->m_scheduler == this)
            object->m_scheduler = nullptr;
        object->release();
    }
}
