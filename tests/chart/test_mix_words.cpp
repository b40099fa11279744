/*
 * Pins down the mixing-item encoding. A gain list index maps to a single gain byte and back, and
 * the gain and source lists supply the dialog texts. MixWord and DecodeMixWord turn a source
 * number and gain index into a channel word and back. gainOf shifts a signed gain onto the index
 * scale, so gainOf(0) is the OFF entry. The round-trip suite sends every gain of every source
 * through MixWord and DecodeMixWord, and also checks that each word classifies as a mixing item.
 */
#include "chart/MixWords.h"

#include "chart/ChannelWords.h"
#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

// Maps a signed gain onto the gain list index by offsetting from MixGainOff, so gainOf(0) is the
// OFF entry and negative gains fall below it.
constexpr int gainOf(int signedGain) { return MixGainOff + signedGain; }

// ---- gain bytes --------------------------------------------------------------

struct GainCase {
    const char* what;
    // Index into MixGainList, 0..MixGainCount-1.
    int index;
    uint8_t byte;
};

class MixGainBytes : public ::testing::TestWithParam<GainCase> {};

TEST_P(MixGainBytes, EncodeAndReadBack)
{
    const GainCase& c = GetParam();
    // Both directions are checked, so every listed pair must read back to the index it was encoded
    // from.
    EXPECT_EQ(MixGain(c.index), c.byte);
    EXPECT_EQ(MixGainByteIndex(c.byte), c.index);
}

// From the pairs, 0x80 marks a gain as on, 0x40 marks it negative and the low six bits hold the
// magnitude. For example, plus 10 at index 73 is 0x80 + 10 = 0x8A, and minus 1 at index 62 is 0x80
// + 0x40 + 1 = 0xC1. OFF is the lone 0x00.
INSTANTIATE_TEST_SUITE_P(Gains, MixGainBytes,
                         ::testing::Values(GainCase{"off", 63, 0x00}, GainCase{"plus 1", 64, 0x81},
                                           GainCase{"plus 63", 126, 0xBF}, GainCase{"minus 1", 62, 0xC1},
                                           GainCase{"minus 63", 0, 0xFF}, GainCase{"plus 10", 73, 0x8A}),
                         [](const auto& info) { return caseName(info.param.what); });

struct StandaloneCase {
    const char* what;
    uint8_t byte;
    int index;
};

class MixGainStandalone : public ::testing::TestWithParam<StandaloneCase> {};

// A row byte of the analog input dialog: bit 7 clear is "OFF" whatever else
// it holds; a magnitude of 0 is "OFF" whatever the sign.
TEST_P(MixGainStandalone, ReadsAsIndex) { EXPECT_EQ(MixGainByteIndex(GetParam().byte), GetParam().index); }

// MixGain gives 0x00 for index 63, not any of these bytes, so these cases test only the reader;
// each of them must land on index 63.
INSTANTIATE_TEST_SUITE_P(Bytes, MixGainStandalone,
                         ::testing::Values(StandaloneCase{"bit 7 clear positive", 0x05, 63},
                                           StandaloneCase{"bit 7 clear negative", 0x45, 63},
                                           StandaloneCase{"bit 7 clear all else set", 0x7F, 63},
                                           StandaloneCase{"on with magnitude 0", 0x80, 63},
                                           StandaloneCase{"negative with magnitude 0", 0xC0, 63}),
                         [](const auto& info) { return caseName(info.param.what); });

TEST(MixGainBytes, OutOfListIndexIsOff)
{
    // An index outside 0..MixGainCount-1 encodes as the OFF byte 0 rather than failing.
    EXPECT_EQ(MixGain(-1), 0);
    EXPECT_EQ(MixGain(MixGainCount), 0);
}

TEST(MixLists, GainAndSourceTexts)
{
    const QStringList gains = MixGainList();
    ASSERT_EQ(gains.size(), MixGainCount);
    // Index 63 sits between the negative entries below it and the positive entries above it,
    // matching the gain-byte indices.
    EXPECT_EQ(gains[0], QStringLiteral("x -63"));
    EXPECT_EQ(gains[62], QStringLiteral("x -1"));
    EXPECT_EQ(gains[63], QStringLiteral("OFF"));
    EXPECT_EQ(gains[64], QStringLiteral("x 1"));
    EXPECT_EQ(gains[126], QStringLiteral("x 63"));

    const QStringList sources = MixSources();
    ASSERT_EQ(sources.size(), MixSourceCount);
    // MixWord's source numbers are positions in this list, so 0 is OFF and 1 is AD1-P, as the word
    // cases name them.
    EXPECT_EQ(sources.join(QLatin1Char(',')),
              QStringLiteral("OFF,AD1-P,AD2-P,AD3-P,PA1-P,PA2-P,PA3-P,PA4-P,AD1-R,AD2-R,AD3-R"));
}

// ---- words --------------------------------------------------------------------

struct WordCase {
    const char* what;
    int source;
    int gain;
    TChannelWord word;
};

class MixWordEncode : public ::testing::TestWithParam<WordCase> {};

TEST_P(MixWordEncode, GivesWord)
{
    const WordCase& c = GetParam();
    // On failure, the streamed hex value shows the word actually produced.
    EXPECT_EQ(MixWord(c.source, c.gain), c.word) << std::hex << MixWord(c.source, c.gain);
}

// Source 11 is past the last of the MixSourceCount sources and gives the same word as source 0
// with the same gain (0x8F0D in both cases).
INSTANTIATE_TEST_SUITE_P(
    Words, MixWordEncode,
    ::testing::Values(WordCase{"AD1-P plus 10", 1, gainOf(10), 0x8F90}, WordCase{"PA4-P off", 7, gainOf(0), 0x9986},
                      WordCase{"AD1-R minus 63", 8, gainOf(-63), 0xFCF3},
                      WordCase{"AD2-P off", 2, gainOf(0), 0x9086},
                      WordCase{"AD3-R plus 63", 10, gainOf(63), 0xFEB3},
                      WordCase{"source off minus 5", 0, gainOf(-5), 0x8F4B},
                      WordCase{"source off plus 7", 0, gainOf(7), 0x8F0D},
                      WordCase{"source off gain off", 0, gainOf(0), 0x8F06},
                      WordCase{"unknown source counts as off", 11, gainOf(7), 0x8F0D}),
    [](const auto& info) { return caseName(info.param.what); });

class MixWordDecode : public ::testing::TestWithParam<WordCase> {};

TEST_P(MixWordDecode, ShowsSourceAndGain)
{
    const WordCase& c = GetParam();
    EXPECT_EQ(DecodeMixWord(c.word), (TMixChoice{c.source, c.gain}));
}

// Words not made by MixWord still decode to a choice. The pose word, the word of no range and both
// bases read as source 0, and cwMixAd1R on its own reads as source 0 with the OFF gain.
INSTANTIATE_TEST_SUITE_P(
    Words, MixWordDecode,
    ::testing::Values(WordCase{"new mixing item AD1-R offset 0", 0, gainOf(0), cwMixAd1R},
                      WordCase{"AD2-P off", 2, gainOf(0), 0x9086},
                      WordCase{"source off plus 7", 0, gainOf(7), 0x8F0D},
                      WordCase{"mixing base with bit 7 clear", 0, gainOf(10), 0x9010},
                      WordCase{"pose word", 0, gainOf(-63), 0x4000},
                      WordCase{"word of no range", 0, gainOf(-63), 0x8500},
                      WordCase{"branch base with bit 7 set", 0, gainOf(-1), 0x8CC7},
                      WordCase{"PA1-P minus 20", 4, gainOf(-20), TChannelWord(cwMixPa1P + 0xD4)}),
    [](const auto& info) { return caseName(info.param.what); });

class MixWordRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(MixWordRoundTrip, EveryGainOfTheSource)
{
    const int source = GetParam();
    // Sweeps all MixGainCount gains for the one source under test.
    for (int g = 0; g < MixGainCount; ++g) {
        const TChannelWord word = MixWord(source, g);
        EXPECT_EQ(DecodeMixWord(word), (TMixChoice{source, g})) << "gain " << g << " word " << std::hex << word;
        // Each encoded word must also fall in the mixing item's word class, so that a valid choice
        // never encodes as another kind of item.
        EXPECT_EQ(ClassItemType(WordClass(word)), itMixing) << "gain " << g;
    }
}

// One instance for each source 0..MixSourceCount-1, named after its MixSources text.
INSTANTIATE_TEST_SUITE_P(Sources, MixWordRoundTrip, ::testing::Range(0, MixSourceCount),
                         [](const auto& info) { return caseName(MixSources()[info.param].toStdString()); });

} // namespace
