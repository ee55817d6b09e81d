#pragma once
// Builds compressed entry streams bit by bit for decoder tests: fields most
// significant bit first into 32-bit little-endian words, code descriptions
// in the code-length code, and the declared-length word at the end.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace vm::test {

// A prefix code given by its lengths (symbols 0..N-1), with its code words.
struct TestCode {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;

    explicit TestCode(std::vector<uint8_t> symbolLengths);
    // The code with the given symbol alone under a length-0 code: N = symbol + 1, all lengths 0.
    static TestCode Single(uint32_t symbol);
    // N = 0.
    static TestCode Empty() { return TestCode(std::vector<uint8_t> {}); }
};

class BitStreamBuilder {
public:
    // An n-bit field (0..32 bits), most significant bit first.
    BitStreamBuilder& Bits(uint32_t value, unsigned n);
    // The 4 unused bits (zero) and M.
    BitStreamBuilder& Header(unsigned minMatchAddend);
    // One byte value of the code-length code, as its code word.
    BitStreamBuilder& CodeLengthSymbol(uint8_t value);
    // N = lengths.size() and the lengths from symbol N-1 down, one run per
    // group of up to 8 equal lengths.
    BitStreamBuilder& Description(const TestCode& code);
    // A block header: both code descriptions and c.
    BitStreamBuilder& Block(const TestCode& litLen, const TestCode& distance, unsigned sizeCode);
    BitStreamBuilder& Symbol(const TestCode& code, uint32_t symbol);
    // Literal bytes coded with `litLen`.
    BitStreamBuilder& Literals(const TestCode& litLen, std::span<const uint8_t> bytes);
    BitStreamBuilder& Literals(const TestCode& litLen, std::initializer_list<uint8_t> bytes);

    size_t bitCount() const { return bits_.size(); }
    // The bits padded with zeros to whole words, then the declared-length word.
    std::vector<uint8_t> Finish(uint32_t declaredLength) const;

private:
    std::vector<bool> bits_;
};

} // namespace vm::test
