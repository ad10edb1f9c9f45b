/*
 * Keeps the engine's files in memory as a map from path to a shared virtual file. Opening for read
 * hands out a separate copy of the bytes, while opening for write hands out the stored file itself
 * with an extra reference, so `read()` and later opens see what a writer wrote. Renaming moves the
 * map entry, and folder syncs always succeed.
 */
#include "tests/support/MemoryFileSystem.h"

#include "engine/io/IReadableFile.h"
#include "engine/io/IWritableFile.h"

namespace {

// Reads the whole file from its start, then puts its position back. A failed seek or short read
// gives an empty vector, the same answer as an empty file.
std::vector<uint8_t> bytesOf(CVirtualFile* file) {
    std::vector<uint8_t> bytes(std::size_t(file->size()));
    const int32_t at = file->position();
    if (!file->seek(0, false) || file->read(bytes.data(), file->size()) != file->size() || !file->seek(at, false))
        bytes.clear();
    return bytes;
}

} // namespace

MemoryFileSystem::MemoryFileSystem() {
    setUserFolder(u"/memory/user");
    setCommonFolder(u"/memory/common");
}

bool MemoryFileSystem::exists(const CStringW& path, bool) const {
    return m_files.count(std::u16string(path.view())) > 0;
}

IReadableFile* MemoryFileSystem::openForRead(const CStringW& path) {
    const auto found = m_files.find(std::u16string(path.view()));
    if (found == m_files.end())
        return nullptr;
    // A file of its own, read from its start: the stored one keeps its
    // position for a writer that may still hold it.
    CVirtualFile* file = found->second.get();
    const int32_t size = file->size();
    const int32_t at = file->position();
    auto* copy = new uint8_t[std::size_t(size) + 1];
    if (!file->seek(0, false) || file->read(copy, size) != size || !file->seek(at, false)) {
        delete[] copy;
        return nullptr;
    }
    return wrapBufferForRead(copy, size, path, true);
}

IWritableFile* MemoryFileSystem::openForWrite(const CStringW& path, bool append) {
    // `operator[]` adds an empty handle for a new path. A new file replaces the old one unless
    // appending to an existing file, which is then positioned at its end.
    CRefHandle<CVirtualFile>& file = m_files[std::u16string(path.view())];
    if (!file || !append)
        file = CRefHandle<CVirtualFile>(new CVirtualFile(path, 0));
    else if (!file->seek(file->size(), false))
        return nullptr;
    // The writer gets a reference of its own besides the map's.
    file->addRef();
    return file.get();
}

bool MemoryFileSystem::rename(const CStringW& oldPath, const CStringW& newPath) {
    const auto found = m_files.find(std::u16string(oldPath.view()));
    if (found == m_files.end())
        return false;
    // Moved out before the erase. A file already at `newPath` is replaced.
    CRefHandle<CVirtualFile> moved = std::move(found->second);
    m_files.erase(found);
    m_files[std::u16string(newPath.view())] = std::move(moved);
    return true;
}

bool MemoryFileSystem::remove(const CStringW& path) { return m_files.erase(std::u16string(path.view())) > 0; }

bool MemoryFileSystem::syncFolder(const CStringW&, std::string&) { return true; }

std::vector<uint8_t> MemoryFileSystem::read(const CStringW& path) const {
    const auto found = m_files.find(std::u16string(path.view()));
    return found == m_files.end() ? std::vector<uint8_t>() : bytesOf(found->second.get());
}

// Makes a new file rather than overwriting the stored one, so a writer still holding the old file
// no longer changes this path.
void MemoryFileSystem::write(const CStringW& path, const std::vector<uint8_t>& bytes) {
    CRefHandle<CVirtualFile> file(new CVirtualFile(path, 0));
    if (!bytes.empty())
        static_cast<void>(file->write(bytes.data(), int32_t(bytes.size())));
    m_files[std::u16string(path.view())] = std::move(file);
}
