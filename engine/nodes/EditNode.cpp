/*
 * Implements the text input control. The text lives in m_text and, once applyTemplate has found
 * them, in a TextNode part that lays it out in lines and a cursor node moved over it. Keys and
 * presses act through the text child, which edits its own text by displayed line and column.
 * edited then copies that text back, places the cursor and posts CEventValueChanged to the parent.
 * The cursor is a line and a column, where column -1 means before the line's first character.
 * setText restarts a key delay during which onKeyDown swallows keys, and the input mask becomes
 * flag bits that isAllowed tests per character.
 */
#include "engine/nodes/EditNode.h"

#include "engine/core/CClock.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CMat4.h"
#include "engine/nodes/CEventTextFull.h"
#include "engine/nodes/CEventValueChanged.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyDataStringW.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>

namespace {

constexpr char16_t kTab = 0x09;
constexpr char16_t kEditLF = 0x0A;
constexpr char16_t kEditCR = 0x0D;

// Letters of the scripts players type, by UTF-16 unit ranges (inclusive).
// Surrogates never count: one half of a pair is not a letter.
constexpr struct {
    char16_t first;
    char16_t last;
} kLetterRanges[] = {
    {u'A', u'Z'},     {u'a', u'z'},     {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6},
    {0x00D8, 0x00F6}, {0x00F8, 0x02C1}, {0x02C6, 0x02D1}, {0x0370, 0x0374}, {0x0376, 0x037D}, {0x0386, 0x0386},
    {0x0388, 0x03FF}, {0x0400, 0x0481}, {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA},
    {0x0620, 0x064A}, {0x066E, 0x06D3}, {0x0904, 0x0939}, {0x0E01, 0x0E30}, {0x10A0, 0x10FF}, {0x1E00, 0x1FBC},
    {0x1FC2, 0x1FFC}, {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3105, 0x312F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

// A linear scan over the ranges, returning at the first one that holds c.
bool isLetter(char16_t c) {
    for (const auto& range : kLetterRanges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

bool isEditDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Tab counts as a blank here, so a mask with only the blank class also admits tabs; the other
// units are tested as the single codes and spans listed.
bool isEditBlank(char16_t c) {
    return c == u' ' || c == kTab || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) ||
           c == 0x205F || c == 0x3000;
}

// An empty mask gives MaskAll, every bit set since it is -1. Letters outside the five classes are
// skipped, so "0a" gives MaskDigits | MaskLetters = 0x03. A mask made only of unknown letters
// gives 0, under which isAllowed turns every character away.
int32_t maskFlagsOf(const CString& mask) {
    if (mask.empty())
        return EditNode::MaskAll;
    int32_t flags = 0;
    for (char letter : mask) {
        switch (letter) {
        case '0':
            flags |= EditNode::MaskDigits;
            break;
        case 'A':
        case 'a':
            flags |= EditNode::MaskLetters;
            break;
        case 'S':
        case 's':
            flags |= EditNode::MaskBlanks;
            break;
        case 'R':
        case 'r':
            flags |= EditNode::MaskLineBreaks;
            break;
        case 'T':
        case 't':
            flags |= EditNode::MaskTab;
            break;
        default:
            break;
        }
    }
    return flags;
}

} // namespace

EditNode::EditNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : ControlNode(contentName, parent, sceneManager) {}

EditNode::~EditNode() = default;

const CStringW& EditNode::getTypeName() const {
    static const CStringW name(u"EditNode");
    return name;
}

// The qualified call skips virtual dispatch, so the class name stays "EditNode" even where a
// subclass overrides getTypeName.
const CStringW& EditNode::getClassName() const { return EditNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Text, mask and the template parts

void EditNode::setText(const CStringW& text) {
    // Stored first, so a field without a text part still keeps the text and applyTemplate can show
    // it later.
    m_text = text;
    if (!m_textChild)
        return;
    m_textChild->setText(m_text);
    // The cursor goes before the first character of the first line, the one place that exists in
    // any text.
    m_cursorLine = 0;
    m_cursorColumn = -1;
    updateCursor();
    // The delay runs only when the clock could be read; m_textSetTime then holds the moment the
    // text was set.
    m_keyDelayRunning = now(m_textSetTime);
}

void EditNode::setInputMask(const CString& mask) {
    m_inputMask = mask;
    // The flags are recomputed with the mask, so isAllowed always tests the current mask.
    m_maskFlags = maskFlagsOf(mask);
}

bool EditNode::isAllowed(char16_t c) const {
    // MaskAll has every bit set, so an empty mask admits any character, line breaks included.
    if (m_maskFlags == MaskAll)
        return true;
    // Line breaks are decided by their own class alone, before the tab, digit, letter and blank
    // tests.
    if (c == kEditCR || c == kEditLF)
        return (m_maskFlags & MaskLineBreaks) != 0;
    // A tab not admitted here can still pass as a blank below, since isEditBlank counts it.
    if (c == kTab && (m_maskFlags & MaskTab))
        return true;
    return ((m_maskFlags & MaskDigits) && isEditDigit(c)) || ((m_maskFlags & MaskLetters) && isLetter(c)) ||
           ((m_maskFlags & MaskBlanks) && isEditBlank(c));
}

void EditNode::setFocused(bool focused) {
    // The cursor follows isFocused() as the base control left it, not the argument.
    ControlNode::setFocused(focused);
    if (m_cursorChild)
        m_cursorChild->setVisible(isFocused());
}

void EditNode::applyTemplate() {
    // Without a scene manager the template and both part handles stay as they are.
    if (!getSceneManager<BaseNode>())
        return;
    ControlNode::applyTemplate();
    // Both handles are dropped before the search, so parts of an old template are not kept when
    // the new one lacks them; the cursor is looked for only under a found text part.
    m_textChild.reset();
    m_cursorChild.reset();
    if (ControlNode* root = getTemplateRoot()) {
        static const CName textName("Text");
        static const CName cursorName("Cursor");
        m_textChild = CRefHandle<TextNode>::share(nodeCast<TextNode>(root->findChild(textName, 1)));
        if (m_textChild)
            m_cursorChild = CRefHandle<BaseNode>::share(m_textChild->findChild(cursorName, 1));
    }
    if (m_cursorChild)
        m_cursorChild->setVisible(isFocused());
    // Pushes the kept text into the new text part, puts the cursor at the start and restarts the
    // key delay.
    setText(m_text);
}

bool EditNode::now(uint32_t& ms) {
    SceneManager* manager = getSceneManager<SceneManager>();
    // Falls back to findEngineInstance when the node has no SceneManager.
    CEngine* engine = manager ? manager->getEngine() : findEngineInstance();
    const CClock* clock = engine ? engine->getClock() : nullptr;
    if (!clock)
        return false;
    ms = clock->now();
    return true;
}

// ---------------------------------------------------------------------------
// Lines and the cursor

int32_t EditNode::lineCount() const {
    // Never below 1: an empty text still has one line for the cursor to stand on.
    return m_textChild ? std::max<int32_t>(1, int32_t(m_textChild->getLines().size())) : 1;
}

int32_t EditNode::lineLength(int32_t line) const {
    // Negative lines, lines past the text part's last and any line without a text part count as
    // empty.
    if (!m_textChild || line < 0 || uint32_t(line) >= m_textChild->getLines().size())
        return 0;
    return int32_t(m_textChild->getLines()[uint32_t(line)].length());
}

void EditNode::updateCursor() {
    if (!m_cursorChild || !m_textChild)
        return;
    // For column -1 the first character's rect is read and its left edge used; otherwise the right
    // edge of the character at the column, so column 2 puts the cursor after the third character.
    const CRect rect = m_textChild->getCharRect(m_cursorLine, std::max(m_cursorColumn, 0));
    const float x = m_cursorColumn < 0 ? rect.left : rect.right;
    m_cursorChild->setPosition(CVector3d(x, m_textChild->getLineTop(m_cursorLine), 0.0f));
}

void EditNode::edited(int32_t line, int32_t column) {
    // m_textChild is used unchecked: onKeyDown, the only caller, returns early without it. The
    // text is taken back from the child rather than kept in step by hand.
    m_text = m_textChild->getText();
    // An edit that removed a break, or re-wrapped the text, may leave fewer
    // lines than the cursor stood on: it goes to the end of the last one.
    const int32_t last = lineCount() - 1;
    if (line > last) {
        line = last;
        column = lineLength(last) - 1;
    }
    // The clamps also catch columns below -1: a wrapped join onto an empty line asks for -2 and
    // gets -1.
    m_cursorLine = std::max(line, 0);
    m_cursorColumn = std::max(column, -1);
    updateCursor();
    const CRefHandle<CEventValueChanged> changed(new CEventValueChanged(this));
    postDeferredToParent(changed.get(), HandleThenParent);
}

void EditNode::turnedAway() {
    const CRefHandle<CEventTextFull> full(new CEventTextFull(this));
    postDeferredToParent(full.get(), HandleThenParent);
}

// ---------------------------------------------------------------------------
// Input

bool EditNode::onMouseDown(CEventMouseLeftDown* event) {
    // A press the base control does not accept leaves the cursor where it is.
    if (!ControlNode::onMouseDown(event))
        return false;
    if (!m_textChild)
        return true;
    // The transform is brought up to date first, so the inverse matches where the text part is
    // drawn now.
    if (m_textChild->isTransformDirty())
        m_textChild->updateAbsoluteTransformation();
    CMat4 inverse;
    // A transform without an inverse cannot map the pointer; the press still counts as handled.
    if (!m_textChild->getAbsoluteTransformation().computeInverse(inverse))
        return true;
    CVector3d local(float(event->getX()), float(event->getY()), 0.0f);
    inverse.transformPoint(local);
    int32_t line = 0;
    int32_t column = -1;
    // Whatever charAtPoint reports, the clamps below put the cursor on an existing line and
    // column: column 9 on a line of length 4 becomes 3.
    static_cast<void>(m_textChild->charAtPoint(CVector2d(local.x, local.y), line, column));
    m_cursorLine = std::clamp(line, 0, lineCount() - 1);
    m_cursorColumn = std::clamp(column, -1, lineLength(m_cursorLine) - 1);
    updateCursor();
    return true;
}

bool EditNode::onKeyDown(CEventKeyDown* event) {
    if (!m_textChild)
        return true;
    uint32_t time = 0;
    // The unsigned subtraction gives the elapsed time even across a clock wrap. With the text set
    // at 5000 ms and a delay of 100, a key at 5080 is swallowed. A key at 5150, or any key when
    // the clock cannot be read, clears the flag and is handled.
    if (m_keyDelayRunning && now(time) && time - m_textSetTime <= m_keyDelay)
        return true;
    m_keyDelayRunning = false;
    // Holds a reference on this node until the handler returns, through the edits and the events
    // they post.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    const int32_t length = int32_t(m_text.length());
    // Decided on the length before this key. Backspace and Delete ignore it, so a full field can
    // still shrink. With a maximum of 10 and 10 characters, Enter and typed characters post
    // CEventTextFull.
    const bool full = m_maxTextLength >= 0 && length >= m_maxTextLength;
    const int32_t line = m_cursorLine;
    const int32_t column = m_cursorColumn;
    // The text child maps the displayed line and column to its source text,
    // so a blank typed into a centred or justified line, which the line does
    // not show at its end, still lands where it was typed.
    switch (event->getKeyCode()) {
    case CEventKey::KeyBackspace: {
        // Before the first character of the text there is nothing to delete.
        if (line == 0 && column < 0)
            return true;
        if (column >= 0) {
            // Deletes the character before the cursor and moves the cursor one column left, to -1
            // after the line's first character.
            m_textChild->deleteCharAt(line, column);
            edited(line, column - 1);
            return true;
        }
        // At the start of a later line: the break before it goes, CR LF as
        // one, and the cursor stands where the lines now join.
        const int32_t joined = lineLength(line - 1) - 1;
        // Whether the previous line ended in a break; a line without an entry counts as wrapped.
        const bool hard = uint32_t(line - 1) < m_textChild->getLineEndsHard().size() &&
                          m_textChild->getLineEndsHard()[uint32_t(line - 1)] != 0;
        const int32_t at = m_textChild->sourcePosition(line, -1);
        // The bounds tests keep both reads of m_text inside the text before the pair is
        // recognised.
        const bool pair =
            at >= 1 && at < length && m_text[uint32_t(at)] == kEditLF && m_text[uint32_t(at - 1)] == kEditCR;
        // With a previous line "abc", joined is 2. After a hard break the cursor stands after 'c'
        // at column 2; after a wrap 'c' itself goes and the cursor stands at column 1.
        m_textChild->deleteCharAt(line, pair ? -2 : -1);
        // A wrapped line ends without a break: its last character goes.
        edited(line - 1, hard ? joined : joined - 1);
        return true;
    }
    case CEventKey::KeyReturn:
        // Enter under a mask without line breaks is swallowed, not passed on.
        if (!isAllowed(kEditLF))
            return true;
        if (full) {
            turnedAway();
            return true;
        }
        // The break goes after the cursor's column, and the cursor moves to the start of the new
        // line.
        m_textChild->insertCharAt(kEditLF, line, column + 1);
        edited(line + 1, -1);
        return true;
    case CEventKey::KeyEnd:
        // After the line's last character, or -1 on an empty line.
        m_cursorColumn = lineLength(m_cursorLine) - 1;
        updateCursor();
        return true;
    case CEventKey::KeyHome:
        m_cursorColumn = -1;
        updateCursor();
        return true;
    case CEventKey::KeyLeft:
        // From the first column of a later line straight to the previous
        // line's end; Home reaches the place before the first character.
        if (m_cursorColumn >= 1) {
            --m_cursorColumn;
        } else if (m_cursorLine > 0) {
            --m_cursorLine;
            m_cursorColumn = lineLength(m_cursorLine) - 1;
        } else {
            m_cursorColumn = -1;
        }
        updateCursor();
        return true;
    case CEventKey::KeyRight:
        // Right at the end of the last line moves nothing but still counts as handled.
        if (m_cursorColumn + 1 < lineLength(m_cursorLine)) {
            ++m_cursorColumn;
        } else if (m_cursorLine + 1 < lineCount()) {
            ++m_cursorLine;
            m_cursorColumn = -1;
        }
        updateCursor();
        return true;
    case CEventKey::KeyUp:
        // At the top edge the base control gets the key.
        if (m_cursorLine == 0)
            return ControlNode::onKeyDown(event);
        --m_cursorLine;
        // Keeps the column where the shorter line allows it: column 7 onto a line of length 3
        // becomes 2, and -1 stays -1.
        m_cursorColumn = std::min(m_cursorColumn, lineLength(m_cursorLine) - 1);
        updateCursor();
        return true;
    case CEventKey::KeyDown:
        if (m_cursorLine + 1 >= lineCount())
            return ControlNode::onKeyDown(event);
        ++m_cursorLine;
        m_cursorColumn = std::min(m_cursorColumn, lineLength(m_cursorLine) - 1);
        updateCursor();
        return true;
    case CEventKey::KeyDelete: {
        // Delete removes the character after the cursor; at the end of the text the source
        // position is out of range and nothing happens.
        const int32_t at = m_textChild->sourcePosition(line, column + 1);
        if (at < 0 || at >= length)
            return true;
        m_textChild->deleteCharAt(line, column + 1);
        edited(line, column);
        return true;
    }
    default:
        break;
    }
    // Characters beyond the first plane, like control characters, type nothing.
    const int32_t character = event->getCharacter();
    // Keys that type nothing, or that the mask refuses, go on to the base control.
    if (character <= 0 || character > 0xFFFF || (character < 0x20 && character != kTab) ||
        !isAllowed(char16_t(character)))
        return ControlNode::onKeyDown(event);
    if (full) {
        turnedAway();
        return true;
    }
    // The character goes after the cursor's column, and the cursor moves past it.
    m_textChild->insertCharAt(char16_t(character), line, column + 1);
    edited(line, column + 1);
    return true;
}

// Key releases are never handled here.
bool EditNode::onKeyUp(CEventKeyUp*) { return false; }

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& EditNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& EditNode::propertyTable() {
    // Built once on first use, from a copy of the control's table so the inherited properties
    // stay.
    static const CPropertyTable table = [] {
        CPropertyTable t(ControlNode::propertyTable());
        t.add<&EditNode::setTextProperty, &EditNode::getTextProperty>("Text");
        t.add<&EditNode::setMaxTextLengthProperty, &EditNode::getMaxTextLengthProperty>("MaxTextLength");
        t.add<&EditNode::setInputMaskProperty, &EditNode::getInputMaskProperty>("InputMask");
        return t;
    }();
    return table;
}

void EditNode::setTextProperty(const CRefHandle<IPropertyData>& value) { setText(getPropertyStringW(value)); }
CRefHandle<IPropertyData> EditNode::getTextProperty() const { return CPropertyDataStringW::create(m_text); }
void EditNode::setMaxTextLengthProperty(const CRefHandle<IPropertyData>& value) {
    m_maxTextLength = getPropertyInt(value);
}
CRefHandle<IPropertyData> EditNode::getMaxTextLengthProperty() const {
    return CPropertyDataInt::create(m_maxTextLength);
}
void EditNode::setInputMaskProperty(const CRefHandle<IPropertyData>& value) { setInputMask(getPropertyString(value)); }
CRefHandle<IPropertyData> EditNode::getInputMaskProperty() const { return CPropertyDataString::create(m_inputMask); }

void EditNode::writeProperties(CPropertyBag& bag) const {
    ControlNode::writeProperties(bag);
    // Only values that differ from the defaults are written; readProperties leaves absent keys as
    // they are.
    if (!m_text.empty())
        bag.setStringW("Text", m_text);
    if (m_maxTextLength != -1)
        bag.setInt("MaxTextLength", m_maxTextLength);
    if (!m_inputMask.empty())
        bag.setString("InputMask", m_inputMask);
}

void EditNode::readProperties(const CPropertyBag& bag) {
    ControlNode::readProperties(bag);
    // setText rather than a plain store, so the text part, the cursor and the key delay follow.
    if (bag.indexOf("Text") >= 0)
        setText(getPropertyStringW(bag.get("Text")));
    if (bag.indexOf("MaxTextLength") >= 0)
        m_maxTextLength = getPropertyInt(bag.get("MaxTextLength"));
    if (bag.indexOf("InputMask") >= 0)
        setInputMask(getPropertyString(bag.get("InputMask")));
}

// ---------------------------------------------------------------------------
// Cloning and copying

BaseNode* EditNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<EditNode>(parent, sceneManager);
}

void EditNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    ControlNode::copyFrom(source, sceneManager);
    // A source that is not an EditNode gives only the control's copy; setText and setInputMask
    // refresh the display and the mask flags.
    if (const EditNode* edit = nodeCast<EditNode>(source)) {
        setText(edit->m_text);
        m_maxTextLength = edit->m_maxTextLength;
        setInputMask(edit->m_inputMask);
        m_keyDelay = edit->m_keyDelay;
    }
}
