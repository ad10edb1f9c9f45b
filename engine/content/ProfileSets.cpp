/*
 * Reads and writes the plain XML body of a profile file as a list of sets. readProfileSets walks
 * the stream reader one node at a time and turns each shared-holder element into a ProfileSet. In
 * the players' file it does the same for each "Profile" element, and each set's values then read
 * their own content from the reader. writeProfileSets goes the other way, through a writer that
 * appends to a byte vector, and can record where each part's lines end. Both directions choose the
 * shared element's name from userFile, so a body must be read with the flag it was written with.
 */
#include "engine/content/ProfileSets.h"

#include "engine/content/CProfileParameters.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/io/IWritableFile.h"

#include <string_view>

namespace {

// A memory file that appends what is written to a byte vector: the body is
// built where it is then used, in one piece.
class CByteVectorFile : public IWritableFile {
public:
    explicit CByteVectorFile(std::vector<uint8_t>& bytes) : m_bytes(bytes), m_name(u"profile.dat") {}

    // A null buffer or a count of zero or less writes nothing and answers 0. Any other call
    // appends every byte and answers the full count, so the writer never sees a short write.
    int32_t write(const void* buffer, int32_t count) override {
        if (!buffer || count <= 0)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return count;
    }
    // Only a seek that lands where the vector already ends succeeds: a relative move of 0, or an
    // absolute move to the current size. Any other position answers false, because bytes are only
    // ever appended.
    [[nodiscard]] bool seek(int32_t position, bool relative) override {
        return relative ? position == 0 : std::size_t(position) == m_bytes.size();
    }
    [[nodiscard]] int32_t position() const override { return int32_t(m_bytes.size()); }
    [[nodiscard]] const CStringW& fileName() const override { return m_name; }

protected:
    ~CByteVectorFile() override = default;

private:
    std::vector<uint8_t>& m_bytes;
    CStringW m_name;
};

// The shared set's element name depends on which of the two files is being read or written.
const char16_t* sharedHolder(bool userFile) { return userFile ? u"CommonProfile" : u"GlobalProfile"; }

} // namespace

ProfileSets readProfileSets(const void* bytes, std::size_t count, bool userFile) {
    ProfileSets sets;
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes, count));
    const std::u16string_view shared = sharedHolder(userFile);
    while (reader->readNext()) {
        const int type = reader->nodeType();
        // Reading stops at the root's closing tag, so anything after it is never looked at.
        if (type == CXmlStreamReader::ElementEnd && reader->nodeName() == u"Profiles")
            break;
        if (type != CXmlStreamReader::Element)
            continue;
        const CStringW& element = reader->nodeName();
        ProfileSet set;
        if (element.view() == shared) {
            set.shared = true;
        } else if (userFile && element == u"Profile") {
            set.name = reader->attribute("Name");
            set.active = reader->attribute("Active") == u"true";
        } else {
            // Elements that are neither the shared holder nor a player are skipped, and readNext
            // moves on past them.
            continue;
        }
        // The values are given the player's name, which is empty for the shared set. Their read
        // result is discarded, so a set is pushed whether or not its values read cleanly.
        set.values.reset(new CProfileParameters(nullptr, set.name));
        static_cast<void>(set.values->readFrom(reader.get()));
        sets.push_back(std::move(set));
    }
    return sets;
}

bool writeProfileSets(const ProfileSets& sets, bool userFile, std::vector<uint8_t>& out) {
    return writeProfileSets(sets, userFile, out, nullptr);
}

bool writeProfileSets(const ProfileSets& sets, bool userFile, std::vector<uint8_t>& out,
                      std::vector<std::size_t>* ends) {
    out.clear();
    if (ends)
        ends->clear();
    // Each operation of the writer hands the file what it wrote: the size
    // of `out` after one is where its lines end.
    const auto ended = [&out, ends] {
        if (ends)
            ends->push_back(out.size());
    };
    CRefHandle<CByteVectorFile> memory(new CByteVectorFile(out));
    CRefHandle<CXmlStreamWriter> writer(new CXmlStreamWriter(memory.get()));
    const char16_t* shared = sharedHolder(userFile);
    writer->startDocument();
    writer->openElement(u"Profiles", false);
    writer->newLine();
    // The first recorded end covers the mark, the declaration and the root's opening. For example,
    // with a shared set and two players, ends holds four sizes: the start, the shared set, the
    // first player and the second player. The root's closing is never recorded.
    ended();
    const ProfileSet* sharedSet = findSharedSet(sets);
    writer->openElement(shared, false);
    writer->newLine();
    // A missing shared set, or one without values, is written as an empty parameter set, so the
    // body always holds the shared element.
    if (sharedSet && sharedSet->values) {
        static_cast<void>(sharedSet->values->writeTo(writer.get()));
    } else {
        const CRefHandle<CProfileParameters> empty(new CProfileParameters(nullptr, CStringW()));
        static_cast<void>(empty->writeTo(writer.get()));
    }
    writer->closeElement(shared);
    writer->newLine();
    ended();
    if (userFile) {
        for (const ProfileSet& set : sets) {
            // Shared sets are skipped here because the first one was already written above; any
            // later shared set is never written. A player without values is left out and gets no
            // entry in ends.
            if (set.shared || !set.values)
                continue;
            // Only an active player is given the attribute name "Active". An inactive one passes a
            // null name for that attribute.
            writer->openElement(u"Profile", false, u"Name", set.name.c_str(), set.active ? u"Active" : nullptr,
                                u"true");
            writer->newLine();
            static_cast<void>(set.values->writeTo(writer.get()));
            writer->closeElement(u"Profile");
            writer->newLine();
            ended();
        }
    }
    writer->closeElement(u"Profiles");
    writer->newLine();
    // Success is judged only from the writer's error flag. The results of the values' own writeTo
    // calls are ignored.
    return !writer->hasError();
}

bool sameProfileSet(const ProfileSet& a, const ProfileSet& b) {
    // A set without values never compares equal, not even to itself.
    return a.shared == b.shared && a.name == b.name && a.active == b.active && a.values && b.values &&
           a.values->equals(*b.values);
}

const ProfileSet* findSharedSet(const ProfileSets& sets) {
    for (const ProfileSet& set : sets)
        if (set.shared)
            return &set;
    return nullptr;
}
