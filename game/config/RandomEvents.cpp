/*
 * Holds a level's random-event requests. The reader replaces them from the file, and the level
 * starts, pauses and stops them all together on one receiver and scheduler.
 */
#include "game/config/RandomEvents.h"

#include "engine/core/CLog.h"
#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"

#include <cstdint>

RandomEvents::~RandomEvents() = default;

void RandomEvents::readFromXml(CXmlStreamReader& reader) {
    // The requests are stopped before the list drops them, so none stays on a scheduler after it
    // leaves the list.
    stopAll();
    m_requests.clear();
    uint32_t events = 0;
    readChildElements(reader, u"RandomEvents", [this, &events](CXmlStreamReader& r) {
        // Every "Event" counts toward the cap, even one whose Type later yields no request.
        // Counting goes on past the cap so the log can give the total: with 1005 events, the first
        // 1000 are read and the line reports 5 of 1005.
        if (!(r.nodeName() == u"Event") || ++events > MaxRequestsFromFile)
            return;
        CRefHandle<GRandomEventRequest> request(GRandomEventRequest::create(r.attribute("Type")));
        if (!request)
            return;
        request->readFromXml(r);
        m_requests.push_back(request);
    });
    if (events > MaxRequestsFromFile)
        CLog::instance()->log(CStringW(u"Random events past the first ") + MaxRequestsFromFile +
                                  u" of a level passed over (" + (events - MaxRequestsFromFile) + u" of " + events +
                                  u")",
                              CLog::Warning);
}

void RandomEvents::startAll(CEventReceiver* receiver, CUpdateScheduler* scheduler) {
    for (const CRefHandle<GRandomEventRequest>& request : m_requests) {
        request->start(receiver, scheduler);
        // A false answer from update is taken as finished. The pause comes after it, so this first
        // update runs unpaused.
        if (!request->update(StartUpdateMs))
            request->setScheduler(nullptr);
        request->setPaused(true);
    }
}

void RandomEvents::stopAll() {
    for (const CRefHandle<GRandomEventRequest>& request : m_requests)
        request->stop();
}

void RandomEvents::setAllPaused(bool paused) {
    for (const CRefHandle<GRandomEventRequest>& request : m_requests)
        request->setPaused(paused);
}

void RandomEvents::add(GRandomEventRequest* request) {
    if (request)
        m_requests.push_back(CRefHandle<GRandomEventRequest>::share(request));
}
