/*
 * Collects a test stream one bit at a time and packs it into bytes only when finished. TestCode
 * derives code words from symbol lengths, and the builder's calls append those words, plain fields
 * and run-coded length lists in call order, each returning the builder so that calls chain. Finish
 * works from the collected bits without changing them.
 */
#include "tests/support/BitStreamBuilder.h"

#include "archive/HuffmanTable.h"
#include "common/ByteReader.h"

#include <algorithm>

namespace vm::test {

// The code table takes its size from the member lengths, not the moved-from parameter, so lengths
// must stay declared before codes.
TestCode::TestCode(std::vector<uint8_t> symbolLengths)
    : lengths(std::move(symbolLengths))
    , codes(lengths.size())
{
    AssignPrefixCodes(lengths, codes);
}

TestCode TestCode::Single(uint32_t symbol) { return TestCode(std::vector<uint8_t>(symbol + 1, 0)); }

BitStreamBuilder& BitStreamBuilder::Bits(uint32_t value, unsigned n)
{
    // With n = 0 nothing is appended, so a symbol of a length-0 code costs no bits.
    for (unsigned i = n; i-- > 0;)
        bits_.push_back((value >> i) & 1);
    return *this;
}

BitStreamBuilder& BitStreamBuilder::Header(unsigned minMatchAddend) { return Bits(0, 4).Bits(minMatchAddend, 4); }

BitStreamBuilder& BitStreamBuilder::CodeLengthSymbol(uint8_t value)
{
    static const std::vector<uint32_t> codes = [] {
        std::vector<uint32_t> c(256);
        AssignPrefixCodes(CodeLengthCodeLengths(), c);
        return c;
    }();
    return Bits(codes[value], CodeLengthCodeLengths()[value]);
}

BitStreamBuilder& BitStreamBuilder::Description(const TestCode& code)
{
    const auto& lengths = code.lengths;
    Bits(uint32_t(lengths.size()), 16);
    size_t i = lengths.size();
    while (i > 0) {
        size_t run = 1;
        // The test run < i stops the look-back at symbol 0.
        while (run < 8 && run < i && lengths[i - 1 - run] == lengths[i - 1])
            ++run;
        // The run goes above the low five bits: three lengths of 7 give 2 * 32 + 7 = 71.
        CodeLengthSymbol(uint8_t((run - 1) * 32 + lengths[i - 1]));
        i -= run;
    }
    return *this;
}

BitStreamBuilder& BitStreamBuilder::Block(const TestCode& litLen, const TestCode& distance, unsigned sizeCode)
{
    return Description(litLen).Description(distance).Bits(sizeCode, 4);
}

BitStreamBuilder& BitStreamBuilder::Symbol(const TestCode& code, uint32_t symbol)
{
    return Bits(code.codes.at(symbol), code.lengths.at(symbol));
}

BitStreamBuilder& BitStreamBuilder::Literals(const TestCode& litLen, std::span<const uint8_t> bytes)
{
    for (uint8_t b : bytes)
        Symbol(litLen, b);
    return *this;
}

BitStreamBuilder& BitStreamBuilder::Literals(const TestCode& litLen, std::initializer_list<uint8_t> bytes)
{
    return Literals(litLen, std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

std::vector<uint8_t> BitStreamBuilder::Finish(uint32_t declaredLength) const
{
    // 33 bits round up to two words, so 8 bytes plus 4 for the length.
    std::vector<uint8_t> out((bits_.size() + 31) / 32 * 4 + 4, 0);
    for (size_t i = 0; i < bits_.size(); ++i)
        if (bits_[i]) {
            // Bit i is bit (31 - i % 32) of word i / 32, stored little-endian.
            size_t word = i / 32;
            // Bit 0 of the stream becomes bit 31, which lands in byte 3 under mask 0x80.
            unsigned bit = 31 - unsigned(i % 32);
            out[word * 4 + bit / 8] |= uint8_t(1u << (bit % 8));
        }
    StoreLE32(out.data() + out.size() - 4, declaredLength);
    return out;
}

} // namespace vm::test
