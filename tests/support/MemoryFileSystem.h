#pragma once

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/io/CVirtualFile.h"
#include "engine/io/CVirtualFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The engine's file system with its files kept in memory, for work that reads
// and saves thousands of times (fuzz targets, benchmarks, tests that damage
// every bit of a file): no disk, no syncs, nothing but these files. The user
// folder is "/memory/user", the common folder "/memory/common".
class MemoryFileSystem : public CVirtualFileSystem {
public:
    MemoryFileSystem();

    [[nodiscard]] bool exists(const CStringW& path, bool alsoArchives) const override;
    [[nodiscard]] IReadableFile* openForRead(const CStringW& path) override;
    [[nodiscard]] IWritableFile* openForWrite(const CStringW& path, bool append) override;
    [[nodiscard]] bool rename(const CStringW& oldPath, const CStringW& newPath) override;
    [[nodiscard]] bool remove(const CStringW& path) override;
    [[nodiscard]] bool syncFolder(const CStringW& folder, std::string& reason) override;

    // The bytes of the file at `path`; empty when there is none.
    [[nodiscard]] std::vector<uint8_t> read(const CStringW& path) const;
    // Makes the file at `path` hold `bytes`.
    void write(const CStringW& path, const std::vector<uint8_t>& bytes);
    [[nodiscard]] std::size_t fileCount() const { return m_files.size(); }

protected:
    ~MemoryFileSystem() override = default;

private:
    std::map<std::u16string, CRefHandle<CVirtualFile>> m_files;
};
