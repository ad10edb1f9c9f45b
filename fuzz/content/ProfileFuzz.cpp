// Reads arbitrary bytes as both profile files, with and without a key (the
// first byte chooses), and beside them a save before: none, one the store
// saved (two players, whole), or the same bytes (a damaged save before).
// Whatever was read must keep to the nesting bound, save and read back with
// every player, in files that grow no faster than the input allows (the
// indentation inside values is bounded), and a second save and load must
// change nothing.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CVirtualFileSystem.h"
#include "tests/support/MemoryFileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

CRefHandle<CProfileManager> newManager(CVirtualFileSystem* files, bool keyed) {
    CRefHandle<CProfileManager> manager(new CProfileManager(files));
    if (keyed)
        manager->setKey("Fz!0123456789abc");
    manager->getCommonDefaults()->setBool("FullScreen", true);
    manager->getNewProfileDefaults()->setInt("MaxUnlockedLevelIndex", -1);
    return manager;
}

// The values a save keeps: every entry with a value. Floats pass through a
// six-decimal text, so only their kind is compared.
void requireSameValues(const CProfileParameters& a, const CProfileParameters& b) {
    std::vector<std::string> left;
    std::vector<std::string> right;
    for (auto [set, out] : {std::pair{&a, &left}, std::pair{&b, &right}}) {
        for (uint32_t i = 0; i < set->getCount(); ++i) {
            const CProfileParameters::Kind kind = set->getKindAt(i);
            if (kind == CProfileParameters::Kind::None)
                continue;
            const CString& name = set->getNameAt(i);
            std::string entry(name.c_str());
            entry += char('0' + int(kind));
            if (kind != CProfileParameters::Kind::Float) {
                const CStringW text = set->getStringW(name);
                entry.append(reinterpret_cast<const char*>(text.c_str()), text.length() * 2);
            }
            // Values kept as written: every node, in order.
            if (const CProfileParameters::KeptXml* nodes = set->getXmlAt(i)) {
                auto append = [&entry](std::u16string_view text) {
                    entry.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
                    entry += '\0';
                };
                for (uint32_t node = 0; node < nodes->size(); ++node) {
                    entry += char('0' + int(nodes->type(node)));
                    entry += nodes->isSelfClosing(node) ? '/' : '>';
                    append(nodes->text(node));
                    for (uint32_t a = 0; a < nodes->attributeCount(node); ++a) {
                        append(nodes->attributeName(node, a));
                        append(nodes->attributeValue(node, a));
                    }
                }
            }
            out->push_back(entry);
        }
    }
    if (left != right || a.getName() != b.getName())
        __builtin_trap();
}

// No value kept as written holds more levels of elements than the bound,
// its own element the first.
void requireNestingBound(const CProfileParameters& set) {
    for (uint32_t i = 0; i < set.getCount(); ++i) {
        const CProfileParameters::KeptXml* nodes = set.getXmlAt(i);
        if (!nodes)
            continue;
        uint32_t open = 0;
        for (uint32_t node = 0; node < nodes->size(); ++node) {
            if (nodes->type(node) == CProfileParameters::KeptXml::Type::Close) {
                --open;
            } else if (nodes->type(node) == CProfileParameters::KeptXml::Type::Open) {
                if (open + 1 > CProfileParameters::MaxNesting)
                    __builtin_trap();
                if (!nodes->isSelfClosing(node))
                    ++open;
            }
        }
    }
}

void requireSameSets(const CProfileManager& a, const CProfileManager& b) {
    if (b.hasUntoldDamage() || a.getProfileCount() != b.getProfileCount())
        __builtin_trap();
    for (int i = 0; i < int(a.getProfileCount()); ++i) {
        requireSameValues(*a.getProfile(i), *b.getProfile(i));
        if ((a.getProfile(i) == a.getActiveProfile()) != (b.getProfile(i) == b.getActiveProfile()))
            __builtin_trap();
    }
    requireSameValues(*a.getCommonProfile(), *b.getCommonProfile());
    requireSameValues(*a.getGlobalProfile(), *b.getGlobalProfile());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Damaged input logs; printing it would only slow the run.
    CLog::instance()->setThreshold(CLog::User + 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    const bool keyed = (data[0] & 1) != 0;
    const int before = (data[0] >> 1) % 3;
    CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
    const Bytes input(data + 1, data + size);
    const CStringW userPath = files->getUserFolder() + u"/profile.dat";
    const CStringW commonPath = files->getCommonFolder() + u"/profile.dat";
    if (before == 1) {
        // Saved twice by the store: the file is then the save before.
        CRefHandle<CProfileManager> saver = newManager(files.get(), keyed);
        for (const char16_t* name : {u"Ann", u"Bob"})
            if (saver->addProfile(CStringW(name)))
                saver->findProfile(CStringW(name))->setInt("LevelIndex", 3);
        saver->getGlobalProfile()->setInt("Installed", 1);
        if (!saver->saveUserProfiles() || !saver->saveCommonProfile())
            __builtin_trap();
        files->write(CProfileManager::saveBeforePath(userPath), files->read(userPath));
        files->write(CProfileManager::saveBeforePath(commonPath), files->read(commonPath));
    } else if (before == 2) {
        files->write(CProfileManager::saveBeforePath(userPath), input);
        files->write(CProfileManager::saveBeforePath(commonPath), input);
    }
    files->write(userPath, input);
    files->write(commonPath, input);

    CRefHandle<CProfileManager> first = newManager(files.get(), keyed);
    static_cast<void>(first->loadProfiles());
    if (first->getActiveProfile() && !first->findProfile(first->getActiveProfile()->getName()))
        __builtin_trap();
    requireNestingBound(*first->getCommonProfile());
    requireNestingBound(*first->getGlobalProfile());
    for (int i = 0; i < int(first->getProfileCount()); ++i)
        requireNestingBound(*first->getProfile(i));
    if (!first->saveUserProfiles() || !first->saveCommonProfile())
        __builtin_trap();
    // The most a save writes for what it read: an element of three bytes
    // ("<b>") comes back as two lines (its end supplied when the input lacks
    // it) as deeply indented as any, the three levels around the values and
    // the value's own, in two bytes a character. Less comes of every other
    // input (a character of an attribute as an escape of six: 12 bytes). An
    // indentation growing with the nesting would overrun it.
    const size_t indent = 3 + CProfileParameters::KeptIndentLevels;
    const size_t lines = (indent + 3 + 2) + (indent + 4 + 2); // "<b>" and "</b>" with their breaks
    const size_t bound = (2 * lines / 3 + 1) * size + 65536;
    if (files->read(userPath).size() > bound || files->read(commonPath).size() > bound)
        __builtin_trap();

    // The first save may normalise what a foreign file held (number texts,
    // characters an 8-bit text cannot keep); from then on a save and a load
    // change nothing.
    CRefHandle<CProfileManager> second = newManager(files.get(), keyed);
    static_cast<void>(second->loadProfiles());
    if (second->hasUntoldDamage() || second->getProfileCount() != first->getProfileCount())
        __builtin_trap();
    if (!second->saveUserProfiles() || !second->saveCommonProfile())
        __builtin_trap();
    CRefHandle<CProfileManager> third = newManager(files.get(), keyed);
    static_cast<void>(third->loadProfiles());
    requireSameSets(*second, *third);
    return 0;
}
