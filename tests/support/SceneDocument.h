#pragma once

// A scene file as bytes in memory, read into a tree and written back, the way
// the scene fuzzers and the scene-load benchmark do it. Header only, so that
// the fuzz and benchmark programs take it without the test libraries.

#include "engine/content/IContentManager.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/io/CVirtualFile.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CSceneFileReader.h"
#include "engine/scene/CSceneFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scenedocument {

// The scene document in `size` bytes at `data` as a tree named `name`, owned
// by `manager` (may be null), its classes made by the shared node factory;
// null when the reader refuses it.
[[nodiscard]] inline CRefHandle<BaseNode> read(const void* data, size_t size, IContentManager* manager,
                                               const CStringW& name) {
    CRefHandle<CXmlStreamReader> xml(new CXmlStreamReader(data, size));
    uint32_t depth = 0;
    CSceneFileReader reader(xml.get(), CNodeFactory::getShared(), depth, name);
    return reader.readDocument(CObjectName(manager, name), name);
}

// What the scene writer makes of `root`: a whole document, so that the reader
// knows its encoding. Empty when the writer fails (a document never is).
[[nodiscard]] inline std::vector<uint8_t> write(const BaseNode* root) {
    CRefHandle<CVirtualFile> file(new CVirtualFile(CStringW(u"out.mscn"), 4096));
    {
        CRefHandle<CXmlStreamWriter> writer(new CXmlStreamWriter(file.get()));
        writer->startDocument();
        if (!CSceneFileWriter(writer.get()).writeNode(root))
            return {};
    }
    std::vector<uint8_t> bytes(size_t(file->size()));
    if (!file->seek(0, false) || file->read(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
        return {};
    return bytes;
}

// Whether the document `first` (written from a tree) reads back and writes
// the same twice over: read, written, read and written again, the two
// writings alike. False when any step fails.
[[nodiscard]] inline bool rewritesUnchanged(const std::vector<uint8_t>& first, IContentManager* manager) {
    if (first.empty())
        return false;
    const CStringW name(u"again.mscn");
    CRefHandle<BaseNode> once = read(first.data(), first.size(), manager, name);
    const std::vector<uint8_t> second = once ? write(once.get()) : std::vector<uint8_t>();
    if (second.empty())
        return false;
    CRefHandle<BaseNode> twice = read(second.data(), second.size(), manager, name);
    return twice && write(twice.get()) == second;
}

} // namespace scenedocument
