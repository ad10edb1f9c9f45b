#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading what a damaged profile file still holds. The profile writer puts
// every tag on a line of its own (an element holding a text keeps the text
// and its end tag on the line), ends every line with "\r\n", indents a set's
// values by three tabs, and escapes line breaks inside texts and values:
// damage stays within the lines it hits. The bodies here are the plain
// files: UTF-16 little-endian text, its mark first.

// True when every line of `plain` is whole as the writer writes lines (a
// "\n" without its "\r" ends no whole line) and the last one ends the
// "Profiles" root: a body written whole. Names are taken as the writer
// writes them, whatever they hold but a blank, a quote, an equals sign, a
// slash or a bracket (a value kept as written may have an empty one).
[[nodiscard]] bool isWholeProfileBody(const std::vector<uint8_t>& plain);

// What dropDamagedLines found: how many lines it took out (and the end of a
// body cut short), the players whose records were among them (by name, in
// file order, each once), and whether the records of a set whose opening
// line was lost, with the player's name on it, had to be passed over. A
// line of the shared set ("CommonProfile" or "GlobalProfile") is counted
// only.
struct DamagedLines {
    uint32_t count = 0;
    std::vector<std::u16string> players;
    bool unnamedSetLost = false;
};

// Makes `plain` readable by the XML reader for all it still holds. Every line
// that is not whole as the writer writes lines (a tag left open, a quote or
// bracket too many or too few, a 0 character, a character lost to a line
// break or a line break lost) goes, so that the reader takes up the next
// record after one it cannot read rather than running on into the rest of
// the file; the whole tags at its start and at its end stay. Where a damaged
// line took a set's opening with it, the set's records are read for the
// player its line still names, or else passed over (told as a set that
// could not be read); records after a damaged line that repeat the names of
// the set's records before it belong to the next set, whose opening the
// damage took, and are not read into this one. So do records that repeat a
// name of their set, or a set's values opening inside another's, though
// every line reads whole: noise from inside one value to inside another
// reads as one line, which goes with the set's end and the next set's
// opening it ran over.
DamagedLines dropDamagedLines(std::vector<uint8_t>& plain);

// The player whose records hold the byte at `position` of `plain` (by the
// last line before it that opened a set); empty for the shared set, for no
// set, and past the end.
[[nodiscard]] std::u16string playerAt(const std::vector<uint8_t>& plain, std::size_t position);
