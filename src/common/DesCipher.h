#pragma once

#include <array>
#include <cstdint>

// The Data Encryption Standard block cipher exactly as FIPS 46-3 defines it.
// Bits are numbered as in the standard: bit 1 is the most significant bit of
// the first byte, which is the most significant bit of the 64-bit block.
class DesCipher
{
public:
    using Key = std::array<std::uint8_t, 8>;

    // The parity bit of each key byte is ignored, as the standard prescribes.
    explicit DesCipher(const Key &key);

    std::uint64_t encryptBlock(std::uint64_t block) const;
    std::uint64_t decryptBlock(std::uint64_t block) const;

private:
    std::uint64_t crypt(std::uint64_t block, bool decrypt) const;

    std::array<std::uint64_t, 16> m_roundKeys{};
};
