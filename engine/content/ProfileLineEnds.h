#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Giving back a stored profile file whose line ends a tool that took it for
// text rewrote. The file is stored scrambled (its bytes XORed with a key), so
// such a tool changes whichever stored bytes happen to be 0x0A, about one in
// 256 wherever they lie, not the line ends of the plain text. The tools
// that look take the file for binary and leave it alone; forced on it, a
// version control system's or unix2dos' conversion writes 0x0D before each
// lone 0x0A, dos2unix takes the 0x0D out of each 0x0D 0x0A, and a text-mode
// copy writes 0x0D before every 0x0A. Every byte after the first one
// inserted or taken out then lies under another byte of the key, and reads
// as noise.

// The file as it was stored when its check value (the last four bytes, the
// CRC-32 of the plain body) shows it to be `stored` with 0x0D bytes put in
// or taken out before some 0x0A bytes in one of those ways; empty when none
// of the bounded number of such changes tried explains it. `key` is the
// scrambling key (empty: the file has no check value, and nothing is tried).
[[nodiscard]] std::vector<uint8_t> restoreStoredLineEnds(const std::vector<uint8_t>& stored, std::string_view key);

// The forms of `stored` with 0x0D bytes taken out before its 0x0A bytes (all
// of them, or all but one), then with 0x0D bytes put back before one to
// three of them, whose check value one damaged byte besides would explain: a
// file a tool wrote 0x0D bytes into, or took them out of, that also holds a
// damaged byte. Most likely first, at most `most` of them; the caller mends
// the byte and sees which reads whole.
[[nodiscard]] std::vector<std::vector<uint8_t>> lineEndFormsWithOneDamagedByte(const std::vector<uint8_t>& stored,
                                                                               std::string_view key, std::size_t most);

// `stored` with the 0x0D taken out before each 0x0A that has one: the
// likeliest form of a file a tool wrote 0x0D bytes into, for reading what it
// holds when its check value confirms no form. Empty when there is no such
// pair.
[[nodiscard]] std::vector<uint8_t> withoutReturnsBeforeFeeds(const std::vector<uint8_t>& stored);
