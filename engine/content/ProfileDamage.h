#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reading what a damaged profile file still holds. The profile writer puts
// every tag on a line of its own (an element holding a text keeps the text
// and its end tag on the line), ends every line with "\r\n", and escapes line
// breaks inside texts and values: damage stays within the lines it hits. The
// bodies here are the plain files: UTF-16 little-endian text, its mark first.

// True when every line of `plain` is whole as the writer writes lines (a
// "\n" without its "\r" ends no whole line) and the last one ends the
// "Profiles" root: a body written whole.
[[nodiscard]] bool isWholeProfileBody(const std::vector<uint8_t>& plain);

// Gives every line break of `plain` back the form the writer wrote ("\r\n")
// when none of them has it: a body whose line ends were all rewritten, as a
// lone "\n" or as "\r\r\n", by a tool that took it for text. False, with
// `plain` unchanged, when some line break is as written, or there is none.
bool restoreWrittenLineEnds(std::vector<uint8_t>& plain);

// The lines dropDamagedLines removed (and the end of a body cut short): how
// many, and the players whose records they were among (by name, in file
// order, each once), by the last whole line that opened a set before them. A
// line of the shared set ("CommonProfile" or "GlobalProfile") or outside
// every set is counted only.
struct DamagedLines {
    uint32_t count = 0;
    std::vector<std::u16string> players;
};

// Removes from `plain` every line that is not whole as the writer writes
// lines (a tag left open, a quote or bracket too many or too few, a 0
// character, a character lost to a line break or a line break lost), so that
// the XML reader takes up the next record after one it cannot read rather
// than running on into the rest of the file.
DamagedLines dropDamagedLines(std::vector<uint8_t>& plain);
