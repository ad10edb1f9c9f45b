/*
 * Turns scene files into node trees and writes trees back, for the content manager. load wraps the
 * file in an XML reader and hands it to a CSceneFileReader; save hands the root to a
 * CSceneFileWriter. The processor holds one node-depth counter and one load count, and every
 * reader it makes shares them. A file loaded from inside another (a File child, which comes back
 * here through the content manager) therefore adds to the same depth, node and state limits as the
 * file that included it. The video driver reference is swapped by the two device-event handlers.
 */
#include "engine/scene/CSceneNodeProcessor.h"

#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/IDeviceServiceEvent.h"
#include "engine/core/CEvent.h"
#include "engine/core/CLog.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/io/IReadableFile.h"
#include "engine/io/IWritableFile.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CSceneFileReader.h"
#include "engine/scene/CSceneFileWriter.h"

CSceneNodeProcessor::CSceneNodeProcessor(CVirtualFileSystem* fileSystem, CRefCounted* videoDriver,
                                         CNodeFactory* nodeFactory)
    : m_fileSystem(CRefHandle<CVirtualFileSystem>::share(fileSystem)),
      m_videoDriver(CRefHandle<CRefCounted>::share(videoDriver)),
      m_nodeFactory(CRefHandle<CNodeFactory>::share(nodeFactory)) {
    // Listens for device events, the ones the two video-driver handlers below answer.
    setMask(CEvent::MaskDevice);
}

CSceneNodeProcessor::~CSceneNodeProcessor() = default;

bool CSceneNodeProcessor::registerWith(CContentProcessorsManager* processors, CNodeFactory* nodeFactory) {
    if (!processors)
        return false;
    // The handle drops its reference when this returns, so the processor lives on only through
    // whatever reference registration keeps.
    CRefHandle<CSceneNodeProcessor> processor(
        new CSceneNodeProcessor(processors->getFileSystem(), processors->getVideoDriver(),
                                nodeFactory ? nodeFactory : CNodeFactory::getShared()));
    return processors->registerProcessor(processor.get());
}

uint32_t CSceneNodeProcessor::getContentType() const { return ContentTypeSceneNode; }

IContent* CSceneNodeProcessor::load(IContentManager*, IReadableFile* file, const CObjectName& name) {
    if (!file)
        return nullptr;
    // With a file system the reader comes from openXmlReader; a null result there is logged just
    // below.
    CRefHandle<CXmlStreamReader> xml(m_fileSystem ? m_fileSystem->openXmlReader(file) : new CXmlStreamReader(file));
    if (!xml) {
        CLog::instance()->log(u"Can't read scene file: " + file->fileName(), CLog::Warning);
        return nullptr;
    }
    // Relative names in the file (File, Uses, textures) are resolved by the
    // owner of `name`, the content manager that loads the file.
    CSceneFileReader reader(xml.get(), m_nodeFactory.get(), m_nodeDepth, file->fileName());
    // A load from outside starts the count; files it includes add to it.
    if (m_nodeDepth == 0)
        m_loadCount = CSceneFileReader::LoadCount();
    // Shared before reading, so the nodes and states this file creates count against the load in
    // progress. m_nodeDepth is above zero only while an including file is still being read, which
    // is why the count is restarted only at zero.
    reader.shareLoadCount(m_loadCount);
    // detach hands the root's one reference to the caller; on failure readDocument has already
    // logged and released the partial tree, and null comes back.
    return reader.readDocument(name, file->fileName()).detach();
}

bool CSceneNodeProcessor::save(IContentManager* manager, IContent* content, IWritableFile* file, const void*) {
    auto* root = dynamic_cast<BaseNode*>(content);
    if (!root || !file)
        return false;
    CRefHandle<CXmlStreamWriter> writer(m_fileSystem ? m_fileSystem->openXmlWriter(file) : new CXmlStreamWriter(file));
    if (!writer)
        return false;
    CSceneFileWriter sceneWriter(writer.get());
    // Both must hold: writeDocument can return true while the XML writer has recorded a write
    // error.
    return sceneWriter.writeDocument(root, manager, file->fileName()) && !writer->hasError();
}

bool CSceneNodeProcessor::onVideoDriverReleased(CEvent*) {
    // Returning false leaves the event unclaimed for other handlers.
    m_videoDriver.reset();
    return false;
}

bool CSceneNodeProcessor::onVideoDriverCreated(CEvent* event) {
    const auto* serviceEvent = dynamic_cast<const IDeviceServiceEvent*>(event);
    // An event that is not an IDeviceServiceEvent leaves the processor with no driver, not the old
    // one.
    m_videoDriver = CRefHandle<CRefCounted>::share(serviceEvent ? serviceEvent->getService() : nullptr);
    return false;
}
