#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reading what a damaged profile file still holds. The profile writer puts
// every tag on a line of its own (an element holding a text keeps the text
// and its end tag on the line), ends every line with "\r\n", indents a set's
// values by three tabs, and escapes line breaks inside texts and values:
// damage stays within the lines it hits. The bodies here are the plain
// files: UTF-16 little-endian text, its mark first.

// The text of a body after its mark (an odd last byte is no character).
[[nodiscard]] std::u16string profileBodyText(const std::vector<uint8_t>& plain);

// `text` as a body: the mark, then each character little-endian.
[[nodiscard]] std::vector<uint8_t> profileBodyOf(std::u16string_view text);

// True when every line of `plain` is whole as the writer writes lines (a
// "\n" without its "\r" ends no whole line) and the last one ends the
// "Profiles" root: a body written whole. Names are taken as the writer
// writes them, whatever they hold but a blank, a quote, an equals sign, a
// slash or a bracket (a value kept as written may have an empty one).
[[nodiscard]] bool isWholeProfileBody(const std::vector<uint8_t>& plain);

// Whether one byte changed could have left `plain`, a body written whole,
// as it is: the lines that do not read whole are at most two, one after the
// other (a byte breaks the line it lies in, joins two or splits one in two),
// or none but the mark. Cheaper than asking the check value where one
// damaged byte lies, and true wherever one could.
[[nodiscard]] bool withinOneByteOfAWholeBody(const std::vector<uint8_t>& plain);

// True when `line` (without its line end) reads whole as the writer writes
// a line: its tabs, then whole tags and the texts between them, from a tag
// at its start to a tag at its end.
[[nodiscard]] bool isWholeProfileLine(std::u16string_view line);

// True when `line` reads whole and looks as the writer writes a line: its
// tags from its indent to its end, their names ASCII, and few characters
// past ASCII. Bytes read under the wrong key bytes make characters of any
// value, and a long run of them without a bracket, a quote or an ampersand
// reads whole; it seldom looks written.
[[nodiscard]] bool looksLikeAWrittenLine(std::u16string_view line);

// How many characters of the start of `line` read whole: its tabs, then
// whole tags (and the texts between them) up to the end of the last whole
// tag.
[[nodiscard]] std::size_t wholeProfileLineStart(std::u16string_view line);

// A set as a damaged body still shows it.
struct BodySet {
    // Whose the set is: the shared set, a player's, or one whose opening
    // line the damage took with the name on it.
    enum class Holder : uint8_t { Shared, Player, Unknown };
    Holder holder = Holder::Unknown;
    // The player's name as the XML reader reads it.
    std::u16string name;
    bool active = false;
    // Its opening line read whole: the name and the active flag are the
    // file's (otherwise the name is one a damaged line still holds whole).
    bool openingWhole = false;
    // The lines of its values that read whole, each with its line end.
    std::u16string values;
    // Damage lay on it: a line of it did not read whole, its opening, its
    // end or the end of its values went, or a line ran over its end.
    bool touched = false;
    // Damage lay between the end of the set before (or the body's start)
    // and this set's opening: a whole set may have been lost there.
    bool damageBefore = false;
    // The end line that closed it, which tells whose it was where its
    // opening went: the shared set's, a player's, or none read.
    Holder closedAs = Holder::Unknown;
};

// What readBodySets found: the sets in body order, how many lines did not
// read whole, whether the body stops before the line that ends its root
// (cut short: it ends inside a line, or after a whole line other than the
// root's end; a damaged last line with its line break is damage, not a
// cut), and whether damage lay after the last set's end.
struct BodyReading {
    std::vector<BodySet> sets;
    uint32_t damagedLines = 0;
    bool cutShort = false;
    bool damageAfterLast = false;
};

// The sets of `plain` as far as its lines read whole. Every line that is not
// whole as the writer writes lines (a tag left open, a quote or bracket too
// many or too few, a 0 character, a character lost to a line break or a line
// break lost) is passed over; the whole tags at its start and at its end
// stay. A set's values are never read into another set: where damage may
// have taken a set's end and the next set's opening (a damaged line that
// begins with an end tag, values that open inside values, a value name
// again in its set, values after damage that repeat the names of the
// values before it), what follows is a set of its own, whose opening was
// lost: the player a damaged line still names whole, the shared set before
// any other, or a set nothing tells whose it is.
[[nodiscard]] BodyReading readBodySets(const std::vector<uint8_t>& plain);

// How many characters of `plain` lie in lines that do not look as the
// writer writes lines (looksLikeAWrittenLine); at most `most`.
[[nodiscard]] std::size_t damagedCharacters(const std::vector<uint8_t>& plain, std::size_t most);
