#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Giving back a stored profile file whose bytes a tool moved. The file is
// stored scrambled (its bytes XORed with a key, the key index running on
// from the first byte), so a tool that took it for text changes whichever
// stored bytes happen to be 0x0A or 0x0D, about one in 256 wherever they
// lie, not the line ends of the plain text. The tools that look take the
// file for binary and leave it alone; forced on it, a version control
// system's or unix2dos' conversion writes 0x0D before each lone 0x0A,
// dos2unix takes the 0x0D out of each 0x0D 0x0A, mac2unix turns each lone
// 0x0D into 0x0A, a program's text-mode copy writes 0x0D before every 0x0A
// (or, where it also read the file as text, writes 0x0D 0x0A for every
// 0x0D, 0x0A and 0x0D 0x0A), and a C runtime's text-mode copy stops at the
// first 0x1A. Every byte after one put in or taken out then lies under
// another byte of the key, and reads as noise.

// The file as it was stored when its check value (the last four bytes, the
// CRC-32 of the plain body) shows it to be `stored` with 0x0D bytes put in
// or taken out before some 0x0A bytes in one of those ways; empty when none
// of the bounded number of such changes tried explains it. `key` is the
// scrambling key (empty: the file has no check value, and nothing is tried).
// Only the first places of a file are kept for the search, so that a hostile
// file costs what reading it does.
[[nodiscard]] std::vector<uint8_t> restoreStoredLineEnds(const std::vector<uint8_t>& stored, std::string_view key);

// The same with one damaged byte besides. With every 0x0D put in before a
// 0x0A taken out again, the line ends have one form, and a byte the check
// value locates anywhere in it is taken, sure where the body showed the
// damage (a line that did not read whole, and does once mended). In the
// other forms (the file's own 0x0D 0x0A kept, or 0x0D bytes put back where
// a tool took them out) only a byte the tool's change touched is taken: a
// 0x0D it took out or a 0x0A it wrote one before, that was another byte
// before the damage made it one of these; a byte the check value locates
// elsewhere may be the mistake of a wrong form (a file of many lines holds
// many forms one damaged byte would explain). The file as it was stored, or
// empty.
struct LineEndsAroundAByte {
    std::vector<uint8_t> file;
    bool sure = false;
    // The byte mended in the body, and the bits it took.
    std::size_t position = 0;
    uint8_t flip = 0;
};
[[nodiscard]] LineEndsAroundAByte restoreLineEndsAroundADamagedByte(const std::vector<uint8_t>& stored,
                                                                    std::string_view key);

// A copy in which every 0x0D 0x0A stands for one byte of the stored file
// that was 0x0D or 0x0A (a text-mode copy that also read the file as text),
// or every lone 0x0A for one that was 0x0D or 0x0A (mac2unix): the byte
// each stood for is chosen back where only one choice leaves its line whole,
// where only one leaves a line `known` holds (a line of the save before),
// and, for the rest, by the check value, which is linear in them: a few
// dozen choices left are one system of equations over its 32 bits.
struct LineEndChoices {
    // The file as it was stored, when every choice is made; else empty.
    std::vector<uint8_t> restored;
    // Else the plain body with every sure choice made, the lines of the
    // others unreadable; empty when `stored` is no such copy.
    std::vector<uint8_t> plain;
    // The check values the file's last bytes may have been.
    std::vector<uint32_t> checkValues;
};
[[nodiscard]] LineEndChoices chooseLineEnds(const std::vector<uint8_t>& stored, std::string_view key,
                                            const std::function<bool(std::u16string_view line)>& known);

// The plain body of `stored` (its bytes before the last four, descrambled),
// where bytes taken out of it or put into it moved the rest under other key
// bytes: at each line that does not read whole, where the lines after it
// would not read whole either, a 0x0D taken out before a 0x0A or put in
// before one is tried first, then one to three bytes taken out or put in;
// the first that makes the line and the next ones read whole is taken (a
// line that lost bytes does not read whole, and goes). `moved` tells
// whether any was taken. The work is bounded by a few passes over the file.
struct RealignedBody {
    std::vector<uint8_t> plain;
    bool moved = false;
    // Where a 0x0D put back before a 0x0A made a character that only a
    // tool's change vouches for (where bytes were lost instead, it is made
    // up): the places of those characters in the plain body.
    std::vector<std::size_t> guessed;
};
[[nodiscard]] RealignedBody realignBody(const std::vector<uint8_t>& stored, std::string_view key);

// `stored` with the 0x0D taken out before each 0x0A that has one: the
// likeliest form of a file a tool wrote 0x0D bytes into, for reading what it
// holds when its check value confirms no form. Empty when there is no such
// pair.
[[nodiscard]] std::vector<uint8_t> withoutReturnsBeforeFeeds(const std::vector<uint8_t>& stored);

// Whether `stored` is a C runtime's text-mode copy that stopped at a byte
// 0x1A: with the 0x0D taken out before every 0x0A, the byte the file held
// just past its end, as `expectedPlain(plain)` tells it from the plain
// bytes the copy kept (-1: unknown), was stored as 0x1A.
[[nodiscard]] bool stopsWhereATextCopyStops(const std::vector<uint8_t>& stored, std::string_view key,
                                            const std::function<int(const std::vector<uint8_t>& plain)>& expectedPlain);
