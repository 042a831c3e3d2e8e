#include "common/DesCipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Known-answer tests of NIST Special Publication 800-17 (1998), Appendix B:
// the variable plaintext (Table B.1), variable key (B.2), permutation
// operation (B.3) and substitution table (B.4) tests. Key 0101010101010101
// is the all-zero key with odd parity bits; parity is ignored, so the
// all-zero key gives the same results. Bits are numbered 1 to 64 from the
// left, as FIPS 46-3 numbers them; rows count from 1 in each table.
namespace {

struct KnownAnswer
{
    const char *name;
    std::uint64_t key;
    std::uint64_t plain;
    std::uint64_t cipher;
};

// The case's name, for the test list, rather than the struct's bytes.
void PrintTo(const KnownAnswer &vector, std::ostream *out)
{
    *out << vector.name;
}

std::string knownAnswerName(const ::testing::TestParamInfo<KnownAnswer> &info)
{
    return info.param.name;
}

DesCipher::Key keyBytes(std::uint64_t key)
{
    DesCipher::Key bytes{};
    // The most significant byte comes first: i = 0 shifts by 56 and i = 7 by 0, so
    // 0x8001010101010101 becomes 80 followed by seven times 01.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(key >> (56 - 8 * i));
    return bytes;
}

class DesKnownAnswer : public ::testing::TestWithParam<KnownAnswer>
{
};

TEST_P(DesKnownAnswer, EnciphersAndDeciphersAsTheStandard)
{
    const KnownAnswer &vector = GetParam();
    // One object serves both directions, so enciphering must leave its key state fit for
    // deciphering.
    const DesCipher cipher(keyBytes(vector.key));
    EXPECT_EQ(cipher.encryptBlock(vector.plain), vector.cipher);
    EXPECT_EQ(cipher.decryptBlock(vector.cipher), vector.plain);
}

INSTANTIATE_TEST_SUITE_P(
    VariablePlaintext, DesKnownAnswer,
    ::testing::Values(KnownAnswer{"plaintext_bit_1", 0x0101010101010101, 0x8000000000000000, 0x95F8A5E5DD31D900},
                      KnownAnswer{"plaintext_bit_2", 0x0101010101010101, 0x4000000000000000, 0xDD7F121CA5015619},
                      KnownAnswer{"plaintext_bit_3", 0x0101010101010101, 0x2000000000000000, 0x2E8653104F3834EA},
                      KnownAnswer{"plaintext_bit_4", 0x0101010101010101, 0x1000000000000000, 0x4BD388FF6CD81D4F},
                      KnownAnswer{"plaintext_bit_5", 0x0101010101010101, 0x0800000000000000, 0x20B9E767B2FB1456},
                      KnownAnswer{"plaintext_bit_64", 0x0101010101010101, 0x0000000000000001, 0x166B40B44ABA4BD6}),
    knownAnswerName);

INSTANTIATE_TEST_SUITE_P(VariableKey, DesKnownAnswer,
                         ::testing::Values(KnownAnswer{"key_bit_1", 0x8001010101010101, 0, 0x95A8D72813DAA94D},
                                           KnownAnswer{"key_bit_2", 0x4001010101010101, 0, 0x0EEC1487DD8C26D5},
                                           KnownAnswer{"key_bit_3", 0x2001010101010101, 0, 0x7AD16FFB79C45926},
                                           KnownAnswer{"key_bit_63", 0x0101010101010102, 0, 0x869EFD7F9F265A09}),
                         knownAnswerName);

INSTANTIATE_TEST_SUITE_P(PermutationOperation, DesKnownAnswer,
                         ::testing::Values(KnownAnswer{"row_1", 0x1046913489980131, 0, 0x88D55E54F54C97B4},
                                           KnownAnswer{"row_2", 0x1007103489988020, 0, 0x0C0CC00C83EA48FD},
                                           KnownAnswer{"row_3", 0x10071034C8980120, 0, 0x83BC8EF3A6570183}),
                         knownAnswerName);

INSTANTIATE_TEST_SUITE_P(
    SubstitutionTable, DesKnownAnswer,
    ::testing::Values(KnownAnswer{"row_1", 0x7CA110454A1A6E57, 0x01A1D6D039776742, 0x690F5B0D9A26939B},
                      KnownAnswer{"row_2", 0x0131D9619DC1376E, 0x5CD54CA83DEF57DA, 0x7A389D10354BD271},
                      KnownAnswer{"row_3", 0x07A1133E4A0B2686, 0x0248D43806F67172, 0x868EBB51CAB4599A},
                      KnownAnswer{"row_4", 0x3849674C2602319E, 0x51454B582DDF440A, 0x7178876E01F19B2A},
                      KnownAnswer{"row_5", 0x04B915BA43FEB5B6, 0x42FD443059577FA2, 0xAF37FB421F8C4095}),
    knownAnswerName);

// The all-zero key, which some DES libraries refuse as weak.
INSTANTIATE_TEST_SUITE_P(AllZeroKey, DesKnownAnswer,
                         ::testing::Values(KnownAnswer{"zero_plaintext", 0, 0, 0x8CA64DE9C1B123A7},
                                           KnownAnswer{"plaintext_bit_1", 0, 0x8000000000000000, 0x95F8A5E5DD31D900}),
                         knownAnswerName);

} // namespace
