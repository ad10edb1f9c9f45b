/*
 * Keeps named property values in insertion order in m_entries, with m_index mapping each name to a
 * position in it. Lookups by name go through indexOf, and the positional accessors bound-check
 * against m_entries. The typed setters wrap a value in a property-data object and pass it to set,
 * which replaces the entry in place or appends through add. readXml empties the bag and refills it
 * from a reader's element: the shared factory builds each value from its element name, nested bags
 * recurse with a growing depth, and each value is checked against its source text. writeXml writes
 * the entries back in order, leaving out null values.
 */
#include "engine/scene/CPropertyBag.h"

#include "engine/content/IContentManager.h"
#include "engine/core/CLog.h"
#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/scene/CPropertyDataAtlasTexture.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataColor.h"
#include "engine/scene/CPropertyDataFactory.h"
#include "engine/scene/CPropertyDataFloat.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataProperties.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyDataStringW.h"
#include "engine/scene/CPropertyDataVector2d.h"
#include "engine/scene/CPropertyDataVector3d.h"
#include "engine/scene/PropertyValues.h"

#include <cstdint>

namespace {

// A function-local static is built once on first use, so the reference returned here stays valid
// for every caller.
const CStringW& defaultElementName() {
    static const CStringW name(u"Properties");
    return name;
}

// True for a space or for codes 9 to 13 (tab, line feed, vertical tab, form feed and carriage
// return).
bool isBlankCharacter(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Whether `text` is a colour as written: eight hex digits, alpha first.
bool isColorText(const CStringW& text) {
    // Only the length and the digits are checked; for example "FF00FF00" passes, while "FF00FF0"
    // and "FF00FF0G" fail.
    if (text.length() != 8)
        return false;
    for (uint32_t i = 0; i < 8; ++i) {
        const char16_t c = text[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// Reads past the end of the current element, whatever it holds.
void skipElement(CXmlStreamReader* reader) {
    if (reader->isSelfClosing())
        return;
    // Counts open elements, starting with the current one. A self-closing child neither opens nor
    // closes a level, so the loop stops at the end tag matching the start, or earlier if the input
    // runs out.
    int open = 1;
    while (open > 0 && reader->readNext()) {
        if (reader->nodeType() == CXmlStreamReader::Element && !reader->isSelfClosing())
            ++open;
        else if (reader->nodeType() == CXmlStreamReader::ElementEnd)
            --open;
    }
}

} // namespace

// The pointer is only stored; nothing is loaded until values are read.
CPropertyBag::CPropertyBag(IContentManager* contentManager) : m_contentManager(contentManager) {}

CPropertyBag::~CPropertyBag() = default;

CRefHandle<CPropertyBag> CPropertyBag::create(IContentManager* contentManager) {
    return CRefHandle<CPropertyBag>(new CPropertyBag(contentManager));
}

const CString& CPropertyBag::getNameAt(int index) const {
    // Negative and past-the-end indices both end up here, so the -1 from indexOf yields the shared
    // empty string.
    if (index < 0 || uint32_t(index) >= m_entries.size())
        return CString::emptyString();
    return m_entries[uint32_t(index)].name;
}

CRefHandle<IPropertyData> CPropertyBag::getValueAt(int index) const {
    if (index < 0 || uint32_t(index) >= m_entries.size())
        return nullptr;
    return m_entries[uint32_t(index)].value;
}

void CPropertyBag::setValueAt(int index, const CRefHandle<IPropertyData>& value) {
    if (index < 0 || uint32_t(index) >= m_entries.size())
        return;
    m_entries[uint32_t(index)].value = value;
}

int CPropertyBag::indexOf(const CString& name) const {
    auto found = m_index.find(name);
    // -1 for an absent name; get and removeAt pass it on, and their bound checks turn it into no
    // value or no change.
    return found == m_index.end() ? -1 : found->value;
}

CRefHandle<IPropertyData> CPropertyBag::get(const CString& name) const { return getValueAt(indexOf(name)); }

void CPropertyBag::set(const CString& name, const CRefHandle<IPropertyData>& value) {
    const int index = indexOf(name);
    // With a repeated name, the entry replaced is the later one, since the index maps the name
    // there.
    if (index >= 0)
        m_entries[uint32_t(index)].value = value;
    else
        add(name, value);
}

void CPropertyBag::add(const CString& name, const CRefHandle<IPropertyData>& value) {
    m_entries.push_back(Entry{name, value});
    // Overwrites any earlier mapping, so after two adds of one name both entries remain but the
    // name finds the second.
    m_index[name] = int(m_entries.size() - 1);
}

void CPropertyBag::remove(const CString& name) { removeAt(indexOf(name)); }

void CPropertyBag::removeAt(int index) {
    if (index < 0 || uint32_t(index) >= m_entries.size())
        return;
    // Erasing moves every later entry down by one, which makes the stored positions stale; this is
    // why the whole index is rebuilt.
    m_entries.erase(uint32_t(index));
    rebuildIndex();
}

void CPropertyBag::clear() {
    m_entries.clear();
    m_index.clear();
}

void CPropertyBag::rebuildIndex() {
    m_index.clear();
    // Later entries overwrite earlier ones of the same name.
    for (uint32_t i = 0; i < m_entries.size(); ++i)
        m_index[m_entries[i].name] = int(i);
}

CRefHandle<CPropertyBag> CPropertyBag::clone() const {
    // The copy shares the content manager pointer, and null values stay null.
    CRefHandle<CPropertyBag> copy = create(m_contentManager);
    for (const Entry& entry : m_entries)
        copy->m_entries.push_back(Entry{entry.name, entry.value ? entry.value->clone() : nullptr});
    // Entry positions are the same in the copy, so the index can be copied instead of rebuilt.
    copy->m_index = m_index;
    return copy;
}

int CPropertyBag::getInt(const CString& name) const { return getPropertyInt(get(name)); }

bool CPropertyBag::getBool(const CString& name) const { return getPropertyBool(get(name)); }

float CPropertyBag::getFloat(const CString& name) const { return getPropertyFloat(get(name)); }

CString CPropertyBag::getString(const CString& name) const { return getPropertyString(get(name)); }

void CPropertyBag::setInt(const CString& name, int value) { set(name, CPropertyDataInt::create(value)); }

void CPropertyBag::setBool(const CString& name, bool value) { set(name, CPropertyDataBool::create(value)); }

void CPropertyBag::setFloat(const CString& name, float value) { set(name, CPropertyDataFloat::create(value)); }

void CPropertyBag::setColor(const CString& name, const CColor& value) { set(name, CPropertyDataColor::create(value)); }

void CPropertyBag::setString(const CString& name, const CString& value) {
    set(name, CPropertyDataString::create(value));
}

void CPropertyBag::setStringW(const CString& name, const CStringW& value) {
    set(name, CPropertyDataStringW::create(value));
}

void CPropertyBag::setVector2d(const CString& name, const CVector2d& value) {
    set(name, CPropertyDataVector2d::create(value));
}

void CPropertyBag::setVector3d(const CString& name, const CVector3d& value) {
    set(name, CPropertyDataVector3d::create(value));
}

void CPropertyBag::setAtlasTexture(const CString& name, IContent* texture) {
    set(name, CPropertyDataAtlasTexture::create(texture));
}

void CPropertyBag::setProperties(const CString& name, CPropertyBag* bag) {
    set(name, CPropertyDataProperties::create(bag));
}

bool CPropertyBag::readXml(CXmlStreamReader* reader, bool checkName, const CStringW& elementName) {
    return readXmlAtDepth(reader, checkName, elementName, 0);
}

bool CPropertyBag::readXmlAtDepth(CXmlStreamReader* reader, bool checkName, const CStringW& elementName, int depth) {
    if (!reader)
        return false;
    // Emptied before the name check, so a name mismatch or a bag nested too deeply still leaves
    // the bag empty.
    clear();
    const CStringW& name = elementName.empty() ? defaultElementName() : elementName;
    if (checkName && !(reader->nodeName() == name))
        return false;
    // depth is 0 for the outermost bag, so with MaxNesting at 64 there can be 65 levels. A deeper
    // element is skipped whole, which leaves the reader past its end so the parent can carry on.
    if (depth > MaxNesting) {
        CLog::instance()->log(CStringW(u"Property bags nested too deeply, skipped: ") + name, CLog::Error);
        skipElement(reader);
        return false;
    }
    if (reader->isSelfClosing())
        return true;

    CPropertyDataFactory* factory = CPropertyDataFactory::getShared();
    while (reader->readNext()) {
        const int type = reader->nodeType();
        // The end tag of a child value is passed over; only an end tag with this bag's name
        // finishes the read.
        if (type == CXmlStreamReader::ElementEnd) {
            if (reader->nodeName() == name)
                return true;
            continue;
        }
        if (type != CXmlStreamReader::Element)
            continue;
        // The element name is the type name, "Name" the property name.
        const CString propertyName(reader->attribute("Name"));
        // An unregistered element name gives null, and the entry is still added with that null
        // value if it has a name.
        CRefHandle<IPropertyData> value = factory->create(reader->nodeName(), m_contentManager);
        if (value) {
            // Nested bags are read at depth + 1 so that MaxNesting bounds the whole tree; every
            // other value reads its own element.
            if (auto* nested = dynamic_cast<CPropertyDataProperties*>(value.get()))
                nested->readXmlAtDepth(reader, depth + 1);
            else
                value->readXml(reader);
            // Compares the parsed value with the raw "Value" attribute text.
            warnOfNumberOutOfRange(*value, propertyName, reader->attribute("Value"));
        }
        // An element without a Name attribute is dropped even when its value was read.
        if (!propertyName.empty())
            add(propertyName, value);
    }
    // The input ended before the element did: keep what was read.
    return true;
}

void CPropertyBag::warnOfNumberOutOfRange(const IPropertyData& value, const CString& name, const CStringW& text) const {
    // An int past its range reads as the largest, a float past it as an
    // infinity, an int written "1e30" as 1 and a colour of other than its
    // eight digits as what its first digits make (a tint of "1e39" is a
    // clear one): each leaves what the file meant (a level's goal, a place's
    // position, a building seen) out of reach, so it is said.
    const int kind = value.getTypeId();
    const bool integer = kind == IPropertyData::TypeInt;
    const bool floats = kind == IPropertyData::TypeFloat || kind == IPropertyData::TypeColorf ||
                        kind == IPropertyData::TypeVector2d || kind == IPropertyData::TypeVector3d ||
                        kind == IPropertyData::TypeRect;
    // An int with a blank before or after it is read for its digits, but
    // no tool writes one so: the file was edited or damaged.
    const bool blankAround =
        integer && !text.empty() && (isBlankCharacter(text[0]) || isBlankCharacter(text[uint32_t(text.length() - 1)]));
    const char16_t* fault = nullptr;
    // At most one fault is reported per value, and the range check comes first: an int that is out
    // of range and has blanks around it is reported as out of range.
    if ((integer || floats) && !numbersFit(text.c_str(), integer))
        fault = u"out of range";
    else if (blankAround)
        fault = u"not written as a whole number";
    else if (kind == IPropertyData::TypeColor && !isColorText(text))
        fault = u"not a colour of eight hex digits";
    if (!fault)
        return;
    // The file read is the folder on top of the content manager's stack.
    CStringW file;
    // Popping the folder and pushing it back reads the top of the stack and leaves the stack as it
    // was. Without a content manager, the message leaves out the file.
    if (m_contentManager) {
        file = m_contentManager->popFolder();
        m_contentManager->pushFolder(file);
    }
    CStringW read;
    value.toStringW(read);
    CLog::instance()->log(CStringW(u"Property value ") + fault + u": " + name + u" = \"" + text + u"\"" +
                              (file.empty() ? CStringW() : u" in " + file) + u", read as \"" + read + u"\"",
                          CLog::Warning);
}

bool CPropertyBag::writeXml(CXmlStreamWriter* writer, bool startDocument, const CStringW& elementName,
                            bool withTags) const {
    if (!writer)
        return false;
    // The document start is written before the opening tag.
    if (startDocument)
        writer->startDocument();
    const CStringW& name = elementName.empty() ? defaultElementName() : elementName;
    if (withTags) {
        writer->openElement(name.c_str(), false);
        writer->newLine();
    }
    for (const Entry& entry : m_entries) {
        // Null values, such as those read from unregistered types, are left out, so reading a file
        // and writing it back drops them.
        if (!entry.value)
            continue;
        entry.value->writeXml(writer, entry.name);
        writer->newLine();
    }
    if (withTags) {
        writer->closeElement(name.c_str());
        writer->newLine();
    }
    // The result is the writer's error state after the last write, not a check of each entry.
    return !writer->hasError();
}
