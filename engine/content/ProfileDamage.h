#pragma once

#include <cstdint>
#include <vector>

// Reading what a damaged profile file still holds. The profile writer puts
// every tag on a line of its own (an element holding a text keeps the text
// and its end tag on the line), and escapes line breaks inside texts and
// values: damage stays within the lines it hits. The bodies here are the
// plain files: UTF-16 little-endian text, its mark first.

// True when every line of `plain` is whole as the writer writes lines and the
// last one ends the "Profiles" root: a body written whole.
[[nodiscard]] bool isWholeProfileBody(const std::vector<uint8_t>& plain);

// Removes from `plain` every line that is not whole as the writer writes
// lines (a tag left open, a quote or bracket too many or too few, a 0
// character, a character lost to a line break), so that the XML reader takes
// up the next record after one it cannot read rather than running on into
// the rest of the file. Answers the number of lines removed.
uint32_t dropDamagedLines(std::vector<uint8_t>& plain);
