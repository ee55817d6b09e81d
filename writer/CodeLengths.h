#pragma once
// Code lengths of a length-limited prefix code for given symbol frequencies.

#include <cstdint>
#include <span>
#include <vector>

namespace vm {

// Lengths for symbols 0..freqs.size()-1: 0 for symbols of frequency 0, and
// lengths of at most maxLength for the others whose code space sum does not
// exceed one. A Huffman code where it fits in maxLength; otherwise the
// longest codes are cut to maxLength and other codes lengthened until the
// code fits, rarer symbols first. One used symbol gets length 1. maxLength
// is raised when the used symbols would not fit in it.
std::vector<uint8_t> BuildCodeLengths(std::span<const uint32_t> freqs, unsigned maxLength);

} // namespace vm
