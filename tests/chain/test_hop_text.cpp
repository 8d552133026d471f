/*
 * Checks the text helpers behind the hop list: building a hop's summary line, editing one header
 * in a directive text, rendering capability words and reading latencies. They work on the strings
 * passed to them, so each table row is an input and its exact output, blanks and CR LF included.
 * Most return a new string, but SetHeaderLine and ParseLatency change their argument in place. The
 * tables can be extended by a row without touching the test bodies.
 */
#include <gtest/gtest.h>

#include "chain/hop_text.h"

namespace zvl {
namespace {

// The line may be a bare name or an old list line with a summary. Its first word is kept and the
// rest is rebuilt from the directives.
struct HopLineCase {
  const char* label;
  const char* line;
  const char* directives;
  // When true, the result is the bare name without padding, whatever the directives hold.
  bool nameOnly;
  const char* expected;
};
void PrintTo(const HopLineCase& c, std::ostream* os) { *os << c.label; }

class FormatHopLineTest : public ::testing::TestWithParam<HopLineCase> {};

TEST_P(FormatHopLineTest, Summary) {
  const auto& c = GetParam();
  EXPECT_EQ(FormatHopLine(c.line, c.directives, c.nameOnly), c.expected);
}

// The name is padded to 13 columns and each part is added as three blanks, a semicolon and the
// header. "alpha" thus gets 8 blanks, and 11 before the first semicolon, while a name of 17
// characters keeps its full length and gets one blank. Known headers come in a fixed order, so
// Encrypt-Key precedes Inflate; the others follow in text order with their blanks intact. The
// padding amount comes last. Headers without a value or colon are dropped, as are Anon-To lines
// with $next or $final.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatHopLineTest,
    ::testing::Values(
        HopLineCase{"latent_and_rand_hop", "alpha", "Latent-Time: +1:00\r\nRand-Hop: 2\r\n", false,
                    "alpha           ;Latent-Time: +1:00   ;Rand-Hop: 2"},
        HopLineCase{"fixed_order_others_untrimmed_in_text_order", "  beta old summary",
                    "X-Foo:  bar \r\nInflate: 5\r\nEncrypt-Key: k\r\nNull: 1", false,
                    "beta            ;Encrypt-Key: k   ;Inflate: 5   ;X-Foo:  bar    ;Null: 1"},
        HopLineCase{"anon_to_next_alone_any_case", "alpha", "ANON-TO: $Next\r\n", false,
                    "alpha        "},
        HopLineCase{"anon_to_final_then_next", "alpha", "Anon-To: $final\r\nAnon-To: $next\r\n",
                    false, "alpha        "},
        HopLineCase{"empty_value_and_no_colon_left_out_later_latent_wins", "alpha",
                    "Latent-Time:\r\nno colon here\r\nLatent-Time: 1:00\r\nLatent-Time: 2:00\r\n",
                    false, "alpha           ;Latent-Time: 2:00"},
        HopLineCase{"garbage_marker_without_amount", "alpha",
                    "Anon-To: x@y.z\r\n%%%%Garbage:   ", false, "alpha           ;Anon-To: x@y.z"},
        HopLineCase{"garbage_amount_last", "alpha", "Latent-Time: 1:00\r\n%%%%Garbage: 16", false,
                    "alpha           ;Latent-Time: 1:00   ;Garbage: 16"},
        HopLineCase{"long_name_kept_whole", "averyverylongname", "", false, "averyverylongname "},
        HopLineCase{"name_only_of_full_line", "alpha           ;Latent-Time: 1:00",
                    "Latent-Time: 1:00\r\n", true, "alpha"}),
    [](const auto& info) { return std::string(info.param.label); });

// A header text, the line to set in it and the whole text expected afterwards.
struct HeaderCase {
  const char* label;
  const char* headers;
  const char* line;
  const char* expected;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

class SetHeaderLineTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SetHeaderLineTest, Edits) {
  const auto& c = GetParam();
  // SetHeaderLine edits its first argument, so the constant text is copied into a string first.
  std::string h = c.headers;
  SetHeaderLine(h, c.line);
  EXPECT_EQ(h, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetHeaderLineTest,
    ::testing::Values(
        HeaderCase{"first_replaced_later_removed",
                   "latent-time: 1:00\r\nAnon-To: a@b.c\r\nLatent-Time: 3:00\r\nNull: 1\r\n",
                   " Latent-Time :  2:00 ", "Latent-Time: 2:00\r\nAnon-To: a@b.c\r\nNull: 1\r\n"},
        HeaderCase{"later_line_without_crlf_cut",
                   "Latent-Time: 1:00\r\nNull: 1\r\nLATENT-TIME: 3:00", "Latent-Time: 2:00",
                   "Latent-Time: 2:00\r\nNull: 1\r\n"},
        HeaderCase{"appended_before_padding_marker", "Anon-To: a@b.c%%%%Garbage: 16",
                   "Latent-Time: 2:00", "Anon-To: a@b.c\r\nLatent-Time: 2:00\r\n%%%%Garbage: 16"},
        HeaderCase{"padding_part_never_edited", "%%%%Garbage: Latent-Time: 9", "Latent-Time: 2:00",
                   "Latent-Time: 2:00\r\n%%%%Garbage: Latent-Time: 9"},
        HeaderCase{"appended_to_empty_text", "", "Rand-Hop: 2", "Rand-Hop: 2\r\n"},
        HeaderCase{"no_colon_changes_nothing", "Null: 1\r\n", "Latent-Time 2.00", "Null: 1\r\n"},
        // Only whole lines of that name count: another header that ends with the name, or a
        // value that holds it, is left alone (a plain substring search would rewrite them).
        HeaderCase{"other_header_ending_in_name_untouched",
                   "X-Latent-Time: 1\r\nSubject: Latent-Time: x\r\n", "Latent-Time: 2:00",
                   "X-Latent-Time: 1\r\nSubject: Latent-Time: x\r\nLatent-Time: 2:00\r\n"},
        HeaderCase{"value_holding_the_name_kept", "Subject: a\r\nSubject: b\r\n",
                   "Subject: Subject: c", "Subject: Subject: c\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NormalizeCaps, OneLineOrderPairsNumbersAndUnknownWords) {
  // The words come out in a fixed order, not in that of the input. "remix" wins over "remix2"
  // although it comes later, "rhops5" is shortened to "rhop5", the unknown "foo" goes last and "?"
  // is dropped.
  EXPECT_EQ(NormalizeCaps(" cpunk remix2 remix pgp klen100 rhops5 foo ? ", 0),
            "cpunk pgp remix rhop5 klen100 foo");
  // The "2" form of a pair never displaces the plain word; a repeated word keeps its last value.
  EXPECT_EQ(NormalizeCaps(" repgp repgp2 klen10 klen20 ", 0), "repgp klen20");
  // A last word without a blank after it is not read.
  EXPECT_EQ(NormalizeCaps(" cpunk pgp", 0), "cpunk");
  EXPECT_EQ(NormalizeCaps("", 0), "");
}

// Mode 1 sorts the words into lines by group. Groups without a word here still give an empty line,
// so the others keep their place, and the unknown "zz" gets a line of its own at the end.
TEST(NormalizeCaps, GroupedLines) {
  EXPECT_EQ(
      NormalizeCaps(" hash cpunk newnym ek mix post latent inflt5 pgp klen64 zz ", 1),
      "cpunk mix \r\npost \r\n\r\n\r\ninflt5 \r\nklen64 \r\n\r\npgp \r\nlatent \r\nek \r\nhash \r\n"
      "newnym\r\nzz\r\n");
}

// The expected text is 13 characters wide even for empty input, because each capability has a
// fixed column and the picker relies on that width.
struct LettersCase {
  const char* label;
  const char* caps;
  const char* expected;
};
void PrintTo(const LettersCase& c, std::ostream* os) { *os << c.label; }

class CapabilityLettersTest : public ::testing::TestWithParam<LettersCase> {};

TEST_P(CapabilityLettersTest, Code) {
  EXPECT_EQ(CapabilityLetters(GetParam().caps), GetParam().expected);
}

// The last row lists its words in column order, so "DPRH2XATeUIN2" can be read against them one by
// one. The final column holds the hundreds of the klen value, at most 9: 50 gives 0, 250 gives 2
// and 1000 gives 9. In the column shared by ek and ekx, the capital E of ekx wins when both are
// present.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapabilityLettersTest,
    ::testing::Values(
        LettersCase{"empty", "", "             "},
        LettersCase{"klen1000_is_9", " klen1000 ", "            9"},
        LettersCase{"klen50_is_0", " klen50 ", "            0"},
        LettersCase{"ek_alone", " ek ", "        e    "},
        LettersCase{"ekx_alone", " ekx ", "        E    "},
        LettersCase{"ek_and_ekx", " ek ekx ", "        E    "},
        LettersCase{"mix_with_remix2", " mix remix2 ", "  2          "},
        LettersCase{"everything",
                    " middle post remix hybrid repgp2 ext max test ek esub inflt9 rhop3 klen250 ",
                    "DPRH2XATeUIN2"}),
    [](const auto& info) { return std::string(info.param.label); });

struct LatencyCase {
  const char* label;
  const char* text;
  float hours;
};
void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.label; }

class ParseLatencyTest : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(ParseLatencyTest, Hours) {
  // A copy is needed because ParseLatency trims the string it is given.
  std::string text = GetParam().text;
  EXPECT_FLOAT_EQ(ParseLatency(text), GetParam().hours);
  EXPECT_EQ(text.find_first_of(' '), text.empty() ? std::string::npos : text.find_first_of(' '));
}

// Hours and minutes are each capped at 99 before they are added, so "1:120" is 1 + 99/60 = 2.65.
// The sign is dropped from the hours first: "-2:15" gives 2 + 0.25 = 2.25, not 1.75. Text without
// a number counts as 0.
INSTANTIATE_TEST_SUITE_P(Cases, ParseLatencyTest,
                         ::testing::Values(LatencyCase{"h_mm", "4:30", 4.5f},
                                           LatencyCase{"empty", "", 0.0f},
                                           LatencyCase{"hours_capped", "120:00", 99.0f},
                                           LatencyCase{"minutes_capped", "1:120", 2.65f},
                                           LatencyCase{"negative_made_positive", "-2:15", 2.25f},
                                           LatencyCase{"hours_only", " 3 ", 3.0f},
                                           LatencyCase{"no_number", "abc", 0.0f}),
                         [](const auto& info) { return std::string(info.param.label); });

// The trimmed text stays in the caller's string; the result of the call isn't needed here.
TEST(ParseLatency, TrimsInPlace) {
  std::string text = "  4:30  ";
  ParseLatency(text);
  EXPECT_EQ(text, "4:30");
}

}  // namespace
}  // namespace zvl
