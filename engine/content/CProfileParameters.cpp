#include "engine/content/CProfileParameters.h"

#include "engine/content/CProfileManager.h"
#include "engine/core/CLog.h"
#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using KeptXml = CProfileParameters::KeptXml;

// The decimal reading of an "int" text: leading white space, a sign, digits.
int32_t parseIntText(const CStringW& text) {
    const char16_t* at = text.c_str();
    while (*at == u' ' || (*at >= u'\t' && *at <= u'\r'))
        ++at;
    return parseInt(at);
}

CProfileParameters::Kind keptKindOf(const CStringW& typeName) {
    if (typeName == u"stringwArray")
        return CProfileParameters::Kind::StringWArray;
    if (typeName == u"properties")
        return CProfileParameters::Kind::Properties;
    return CProfileParameters::Kind::Other;
}

bool isLayoutCharacter(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool isLayoutText(const CStringW& text) {
    for (char16_t c : text)
        if (!isLayoutCharacter(c))
            return false;
    return true;
}

// A text followed by an element start loses its trailing white space, which
// is where the writer puts that element's indentation: otherwise every save
// would add another indentation to it. A text left empty goes.
void trimTextBeforeElement(KeptXml& nodes) {
    if (nodes.size() == 0 || nodes.type(nodes.size() - 1) != KeptXml::Type::Text)
        return;
    const std::u16string_view text = nodes.text(nodes.size() - 1);
    std::size_t length = text.size();
    while (length > 0 && isLayoutCharacter(text[length - 1]))
        --length;
    if (length < text.size())
        nodes.shortenLastText(uint32_t(length));
}

// The name of the reader's current element as it is kept. A '/' at the end
// of a name would not read back: the reader takes one there for the end of
// an empty element ("<b/ />" reads as "<b />"), so every save would lose one.
std::u16string_view keptName(const CXmlStreamReader& reader) {
    std::u16string_view name = reader.nodeName().view();
    while (name.size() > 1 && name.back() == u'/')
        name.remove_suffix(1);
    return name;
}

// The reader's current element as an Open node of `out`.
void addOpenNode(KeptXml& out, const CXmlStreamReader& reader) {
    out.addOpen(keptName(reader), reader.isSelfClosing());
    for (int i = 0; i < reader.attributeCount(); ++i)
        out.addAttribute(reader.attributeName(i).view(), reader.attribute(i).view());
}

// Keeps the reader's current element and everything inside it in `out`, up
// to the element's end. Not kept: the line breaks and tabs between tags (the
// writer's layout) and comments (the writer would escape their text anew on
// every save); a CDATA section is kept as text. Elements nested deeper than
// MaxNesting levels (the value's own element the first) are read past with
// all inside them, and `cut` set. An end tag of the set ("Parameters" or the
// holding element) that does not close the innermost open element ends the
// kept value there, and the set with it, so that a damaged value does not
// swallow the rest of the file; so does the end of the input. Answers
// whether the set ended.
bool keepAsWritten(CXmlStreamReader* reader, const CStringW& holder, KeptXml& out, bool& cut) {
    addOpenNode(out, *reader);
    if (reader->isSelfClosing())
        return false;
    // Open elements, so that ends are written with the names they close.
    // Kept on the heap rather than the stack.
    CArray<CStringW> open;
    open.push_back(CStringW(keptName(*reader)));
    // Elements open beyond the bound, read past.
    uint32_t beyond = 0;
    auto closeAll = [&] {
        while (open.size() > 0) {
            out.addClose(open.back().view());
            open.pop_back();
        }
    };
    while (reader->readNext()) {
        switch (reader->nodeType()) {
        case CXmlStreamReader::Element:
            if (open.size() + beyond >= CProfileParameters::MaxNesting) {
                cut = true;
                if (!reader->isSelfClosing())
                    ++beyond;
                break;
            }
            trimTextBeforeElement(out);
            addOpenNode(out, *reader);
            if (!reader->isSelfClosing())
                open.push_back(CStringW(keptName(*reader)));
            break;
        case CXmlStreamReader::ElementEnd: {
            const CStringW& name = reader->nodeName();
            const bool setEnd = name == u"Parameters" || (!holder.empty() && name == holder);
            if (setEnd && (beyond > 0 || name != open.back())) {
                closeAll();
                return true;
            }
            if (beyond > 0) {
                --beyond;
                break;
            }
            out.addClose(open.back().view());
            open.pop_back();
            if (open.size() == 0)
                return false;
            break;
        }
        case CXmlStreamReader::Text:
            if (beyond == 0 && !isLayoutText(reader->nodeText()))
                out.addText(reader->nodeText().view());
            break;
        case CXmlStreamReader::CData:
            if (beyond == 0)
                out.addText(reader->nodeText().view());
            break;
        default:
            break;
        }
    }
    closeAll();
    return true;
}

// Writes a value kept by keepAsWritten in the writer's layout: each element
// on its own line, except around texts, whose own white space stays as read.
// Lines inside the value are indented at most KeptIndentLevels deeper than
// its own element.
void writeAsWritten(CXmlStreamWriter* writer, const KeptXml& nodes) {
    const int indentLimit = writer->getIndentLimit();
    writer->setIndentLimit(writer->depth() + int(CProfileParameters::KeptIndentLevels));
    // The attributes of one element at a time, as the writer takes them.
    std::vector<const char16_t*> names;
    std::vector<const char16_t*> values;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        switch (nodes.type(i)) {
        case KeptXml::Type::Open:
            names.clear();
            values.clear();
            for (uint32_t a = 0; a < nodes.attributeCount(i); ++a) {
                names.push_back(nodes.attributeNamePointer(i, a));
                values.push_back(nodes.attributeValuePointer(i, a));
            }
            writer->openElement(nodes.textPointer(i), nodes.isSelfClosing(i), names.data(), values.data(),
                                uint32_t(names.size()));
            break;
        case KeptXml::Type::Close:
            writer->closeElement(nodes.textPointer(i));
            break;
        case KeptXml::Type::Text:
            writer->addText(nodes.textPointer(i));
            break;
        }
        if (i + 1 < nodes.size() && nodes.type(i) != KeptXml::Type::Text && nodes.type(i + 1) != KeptXml::Type::Text)
            writer->newLine();
    }
    writer->setIndentLimit(indentLimit);
}

// The value of the attribute `name` of a kept value's own element.
CStringW keptAttribute(const KeptXml& nodes, std::u16string_view name) {
    if (nodes.size() == 0)
        return CStringW();
    for (uint32_t a = 0; a < nodes.attributeCount(0); ++a)
        if (nodes.attributeName(0, a) == name)
            return CStringW(nodes.attributeValue(0, a));
    return CStringW();
}

} // namespace

std::u16string_view CProfileParameters::KeptXml::attributeName(uint32_t node, uint32_t attribute) const {
    const Attribute& at = m_attributes[m_nodes[node].firstAttribute + attribute];
    return textAt(at.name, at.nameLength);
}

std::u16string_view CProfileParameters::KeptXml::attributeValue(uint32_t node, uint32_t attribute) const {
    const Attribute& at = m_attributes[m_nodes[node].firstAttribute + attribute];
    return textAt(at.value, at.valueLength);
}

const char16_t* CProfileParameters::KeptXml::attributeNamePointer(uint32_t node, uint32_t attribute) const {
    return m_texts.c_str() + m_attributes[m_nodes[node].firstAttribute + attribute].name;
}

const char16_t* CProfileParameters::KeptXml::attributeValuePointer(uint32_t node, uint32_t attribute) const {
    return m_texts.c_str() + m_attributes[m_nodes[node].firstAttribute + attribute].value;
}

uint32_t CProfileParameters::KeptXml::store(std::u16string_view text) {
    const auto at = uint32_t(m_texts.size());
    m_texts.append(text);
    m_texts.push_back(u'\0');
    return at;
}

void CProfileParameters::KeptXml::addNode(Type type, std::u16string_view text, bool selfClosing) {
    Node node;
    node.type = type;
    node.selfClosing = selfClosing;
    node.text = store(text);
    node.textLength = uint32_t(text.size());
    node.firstAttribute = uint32_t(m_attributes.size());
    m_nodes.push_back(node);
}

void CProfileParameters::KeptXml::addOpen(std::u16string_view name, bool selfClosing) {
    addNode(Type::Open, name, selfClosing);
}

void CProfileParameters::KeptXml::addAttribute(std::u16string_view name, std::u16string_view value) {
    Attribute attribute;
    attribute.name = store(name);
    attribute.nameLength = uint32_t(name.size());
    attribute.value = store(value);
    attribute.valueLength = uint32_t(value.size());
    m_attributes.push_back(attribute);
    ++m_nodes.back().attributeCount;
}

void CProfileParameters::KeptXml::addClose(std::u16string_view name) { addNode(Type::Close, name, false); }

void CProfileParameters::KeptXml::addText(std::u16string_view text) { addNode(Type::Text, text, false); }

void CProfileParameters::KeptXml::shortenLastText(uint32_t length) {
    // The last node's text is the last one stored.
    Node& node = m_nodes.back();
    if (length == 0) {
        m_texts.resize(node.text);
        m_nodes.pop_back();
        return;
    }
    node.textLength = length;
    m_texts.resize(std::size_t(node.text) + length);
    m_texts.push_back(u'\0');
}

bool CProfileParameters::KeptXml::operator==(const KeptXml& other) const {
    if (size() != other.size())
        return false;
    for (uint32_t i = 0; i < size(); ++i) {
        if (type(i) != other.type(i) || isSelfClosing(i) != other.isSelfClosing(i) || text(i) != other.text(i) ||
            attributeCount(i) != other.attributeCount(i))
            return false;
        for (uint32_t a = 0; a < attributeCount(i); ++a)
            if (attributeName(i, a) != other.attributeName(i, a) || attributeValue(i, a) != other.attributeValue(i, a))
                return false;
    }
    return true;
}

CProfileParameters::CProfileParameters(CProfileManager* owner, const CStringW& name) : m_owner(owner), m_name(name) {}

bool CProfileParameters::save() { return m_owner && m_owner->saveParameters(this); }

void CProfileParameters::applyDefaults(const CProfileParameters& defaults) {
    for (const Entry& entry : defaults.m_entries)
        if (indexOf(entry.name) < 0)
            m_entries.push_back(entry);
}

bool CProfileParameters::readFrom(CXmlStreamReader* reader) {
    if (!reader)
        return false;
    m_entries.clear();
    if (reader->isSelfClosing())
        return true;
    // The set also ends with the element that holds it, so that a damaged or
    // missing "</Parameters>" does not take in the elements after it.
    const CStringW holder = reader->nodeType() == CXmlStreamReader::Element ? reader->nodeName() : CStringW();
    // One line for the set, however many of its values were cut.
    bool cut = false;
    const auto tellCut = [&] {
        if (cut)
            CLog::instance()->log(CStringW(u"Profile values nested deeper than ") + int(MaxNesting) +
                                      u" levels, the deeper part left out: " + (m_name.empty() ? holder : m_name),
                                  CLog::Warning);
        return true;
    };
    while (reader->readNext()) {
        if (reader->nodeType() == CXmlStreamReader::ElementEnd &&
            (reader->nodeName() == u"Parameters" || (!holder.empty() && reader->nodeName() == holder)))
            return tellCut();
        if (reader->nodeType() != CXmlStreamReader::Element)
            continue;
        if (reader->nodeName() == u"Parameters") {
            if (reader->isSelfClosing())
                return true;
            continue;
        }
        Entry entry;
        entry.name = CString(reader->attribute("Name"));
        const CStringW& typeName = reader->nodeName();
        const CStringW& value = reader->attribute("Value");
        if (typeName == u"int") {
            entry.kind = Kind::Int;
            entry.number = parseIntText(value);
        } else if (typeName == u"bool") {
            entry.kind = Kind::Bool;
            entry.number = value == u"true" ? 1 : 0;
        } else if (typeName == u"float") {
            entry.kind = Kind::Float;
            entry.real = parseFloat(value.c_str());
        } else if (typeName == u"string") {
            entry.kind = Kind::String;
            entry.narrow = CString(value);
        } else if (typeName == u"stringw") {
            entry.kind = Kind::StringW;
            entry.wide = value;
        } else {
            // Kept as written, with everything inside it. A nameless one is
            // dropped whole: nothing could reach it.
            entry.kind = keptKindOf(typeName);
            const bool setEnded = keepAsWritten(reader, holder, entry.xml, cut);
            if (!entry.name.empty()) {
                // Moved in rather than copied: a kept value may be large.
                m_entries.push_back(Entry());
                m_entries.back() = std::move(entry);
            }
            if (setEnded)
                return tellCut();
            continue;
        }
        if (!entry.name.empty())
            m_entries.push_back(entry);
    }
    return tellCut();
}

bool CProfileParameters::writeTo(CXmlStreamWriter* writer) const {
    if (!writer)
        return false;
    writer->openElement(u"Parameters", false);
    writer->newLine();
    for (const Entry& entry : m_entries) {
        const char16_t* typeName = nullptr;
        switch (entry.kind) {
        case Kind::None:
            continue;
        case Kind::Other:
        case Kind::StringWArray:
        case Kind::Properties:
            writeAsWritten(writer, entry.xml);
            writer->newLine();
            continue;
        case Kind::Int:
            typeName = u"int";
            break;
        case Kind::Bool:
            typeName = u"bool";
            break;
        case Kind::Float:
            typeName = u"float";
            break;
        case Kind::String:
            typeName = u"string";
            break;
        case Kind::StringW:
            typeName = u"stringw";
            break;
        }
        writer->openElement(typeName, true, u"Name", CStringW(entry.name).c_str(), u"Value", textOf(entry).c_str());
        writer->newLine();
    }
    writer->closeElement(u"Parameters");
    writer->newLine();
    return !writer->hasError();
}

const CString& CProfileParameters::getNameAt(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index].name : CString::emptyString();
}

CProfileParameters::Kind CProfileParameters::getKindAt(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index].kind : Kind::None;
}

const CProfileParameters::KeptXml* CProfileParameters::getXmlAt(uint32_t index) const {
    if (index >= m_entries.size())
        return nullptr;
    const Entry& entry = m_entries[index];
    const bool kept = entry.kind == Kind::Other || entry.kind == Kind::StringWArray || entry.kind == Kind::Properties;
    return kept ? &entry.xml : nullptr;
}

int CProfileParameters::indexOf(const CString& name) const {
    for (uint32_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].name == name)
            return int(i);
    return -1;
}

void CProfileParameters::remove(const CString& name) {
    const int index = indexOf(name);
    if (index >= 0)
        m_entries.erase(uint32_t(index));
}

void CProfileParameters::removeAt(uint32_t index) {
    if (index < m_entries.size())
        m_entries.erase(index);
}

const CProfileParameters::Entry* CProfileParameters::find(const CString& name) const {
    const int index = indexOf(name);
    return index < 0 ? nullptr : &m_entries[uint32_t(index)];
}

int32_t CProfileParameters::getInt(const CString& name) const {
    const Entry* entry = find(name);
    return entry && entry->kind == Kind::Int ? entry->number : 0;
}

bool CProfileParameters::getBool(const CString& name) const {
    const Entry* entry = find(name);
    return entry && entry->kind == Kind::Bool && entry->number != 0;
}

float CProfileParameters::getFloat(const CString& name) const {
    const Entry* entry = find(name);
    return entry && entry->kind == Kind::Float ? entry->real : 0.0f;
}

CString CProfileParameters::getString(const CString& name) const {
    const Entry* entry = find(name);
    if (!entry)
        return CString();
    return entry->kind == Kind::String ? entry->narrow : CString(textOf(*entry));
}

CStringW CProfileParameters::getStringW(const CString& name) const {
    const Entry* entry = find(name);
    return entry ? textOf(*entry) : CStringW();
}

CArray<CStringW> CProfileParameters::getStringWArray(const CString& name) const {
    CArray<CStringW> values;
    const Entry* entry = find(name);
    if (!entry || entry->kind != Kind::StringWArray)
        return values;
    const KeptXml& nodes = entry->xml;
    for (uint32_t i = 1; i < nodes.size(); ++i)
        if (nodes.type(i) == KeptXml::Type::Open && nodes.text(i) == u"stringw")
            values.push_back(nodes.attributeCount(i) > 0 ? CStringW(nodes.attributeValue(i, 0)) : CStringW());
    return values;
}

CProfileParameters::Entry& CProfileParameters::slotFor(const CString& name) {
    Entry fresh;
    fresh.name = name;
    const int index = indexOf(name);
    if (index >= 0) {
        m_entries[uint32_t(index)] = fresh;
        return m_entries[uint32_t(index)];
    }
    m_entries.push_back(fresh);
    return m_entries.back();
}

void CProfileParameters::takeValuesFrom(CProfileParameters& other) {
    if (&other == this)
        return;
    m_entries = std::move(other.m_entries);
    other.m_entries.clear();
}

void CProfileParameters::copyEntry(const CProfileParameters& source, uint32_t index) {
    if (index >= source.m_entries.size())
        return;
    // A copy first: `source` may be this set.
    const Entry entry = source.m_entries[index];
    slotFor(entry.name) = entry;
}

void CProfileParameters::setInt(const CString& name, int32_t value) {
    Entry& entry = slotFor(name);
    entry.kind = Kind::Int;
    entry.number = value;
}

void CProfileParameters::setBool(const CString& name, bool value) {
    Entry& entry = slotFor(name);
    entry.kind = Kind::Bool;
    entry.number = value ? 1 : 0;
}

void CProfileParameters::setFloat(const CString& name, float value) {
    Entry& entry = slotFor(name);
    entry.kind = Kind::Float;
    entry.real = value;
}

void CProfileParameters::setString(const CString& name, const CString& value) {
    Entry& entry = slotFor(name);
    entry.kind = Kind::String;
    entry.narrow = value;
}

void CProfileParameters::setStringW(const CString& name, const CStringW& value) {
    Entry& entry = slotFor(name);
    entry.kind = Kind::StringW;
    entry.wide = value;
}

void CProfileParameters::setStringWArray(const CString& name, const CArray<CStringW>& values) {
    Entry& entry = slotFor(name);
    entry.kind = Kind::StringWArray;
    // The layout of a property bag's list of texts.
    entry.xml.addOpen(u"stringwArray", false);
    entry.xml.addAttribute(u"Name", CStringW(name).view());
    for (const CStringW& value : values) {
        entry.xml.addOpen(u"stringw", true);
        entry.xml.addAttribute(u"Value", value.view());
    }
    entry.xml.addClose(u"stringwArray");
}

CStringW CProfileParameters::textOf(const Entry& entry) {
    switch (entry.kind) {
    case Kind::Int:
        return CStringW(formatDecimal(entry.number).text);
    case Kind::Bool:
        return CStringW(entry.number ? u"true" : u"false");
    case Kind::Float:
        return CStringW(formatFloat(entry.real).text);
    case Kind::String:
        return CStringW(entry.narrow);
    case Kind::StringW:
        return entry.wide;
    case Kind::Other:
    case Kind::StringWArray:
    case Kind::Properties:
        return keptAttribute(entry.xml, u"Value");
    case Kind::None:
        break;
    }
    return CStringW();
}

bool CProfileParameters::sameValue(const Entry& a, const Entry& b) {
    if (a.name != b.name || a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::Int:
    case Kind::Bool:
        return a.number == b.number;
    case Kind::Float:
        return a.real == b.real;
    case Kind::String:
        return a.narrow == b.narrow;
    case Kind::StringW:
        return a.wide == b.wide;
    case Kind::Other:
    case Kind::StringWArray:
    case Kind::Properties:
        return a.xml == b.xml;
    case Kind::None:
        break;
    }
    return true;
}

bool CProfileParameters::equals(const CProfileParameters& other) const {
    if (m_name != other.m_name || m_entries.size() != other.m_entries.size())
        return false;
    for (uint32_t i = 0; i < m_entries.size(); ++i)
        if (!sameValue(m_entries[i], other.m_entries[i]))
            return false;
    return true;
}
