// Input conversion to PostgreSQL types, timestamps, UUIDs and the LIKE matcher.
#include <gtest/gtest.h>

#include "common/time.hpp"
#include "common/uuid.hpp"
#include "schema/pg_type.hpp"
#include "text/unicode.hpp"

namespace korval {
namespace {

using schema::PgType;

// One row of the accepted-input table: the column type, the raw text a client would send, and the
// SqlValue the conversion must produce. In these rows, integers and booleans come back as int64,
// numerics as int64 when written as plain digits and as double when they carry a fraction or
// exponent, and everything else as a canonical string.
struct TextCase {
  PgType type;
  const char* input;
  db::SqlValue expected;
};

class ConvertText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConvertText, GivesTheStoredForm) {
  auto result = schema::convert_text(GetParam().type, GetParam().input);
  // ASSERT stops the case before value() is read on a failed result, and the streamed input and
  // error text identify the failing row.
  ASSERT_TRUE(result.ok()) << GetParam().input << ": " << result.error().message;
  EXPECT_EQ(result.value(), GetParam().expected) << GetParam().input;
}

// Whitespace around " -7 " is tolerated. A +02:00 offset is shifted to UTC, so 23:30 becomes
// 21:30. Seven fractional digits are cut to six, so .1234567 gives .123456 and not .123457. A bare
// date given as timestamptz gets midnight UTC, while a full timestamp given as a date keeps only
// its date. jsonb is re-serialised without spaces, and the UUID is lowercased.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertText,
    ::testing::Values(TextCase{PgType::integer, "42", std::int64_t{42}}, TextCase{PgType::integer, " -7 ", std::int64_t{-7}},
                      TextCase{PgType::numeric, "1500", std::int64_t{1500}}, TextCase{PgType::numeric, "1500.25", 1500.25},
                      TextCase{PgType::numeric, "-2e3", -2000.0}, TextCase{PgType::boolean, "TRUE", std::int64_t{1}},
                      TextCase{PgType::boolean, "f", std::int64_t{0}},
                      TextCase{PgType::uuid, "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11", std::string("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
                      TextCase{PgType::date, "2024-02-29", std::string("2024-02-29")},
                      TextCase{PgType::date, "2025-01-31T23:30:00.000Z", std::string("2025-01-31")},
                      TextCase{PgType::timestamptz, "2025-01-31T23:30:00+02:00", std::string("2025-01-31T21:30:00.000000+00:00")},
                      TextCase{PgType::timestamptz, "2025-01-31 10:20:30.1234567Z", std::string("2025-01-31T10:20:30.123456+00:00")},
                      TextCase{PgType::timestamptz, "2025-01-01", std::string("2025-01-01T00:00:00.000000+00:00")},
                      TextCase{PgType::jsonb, R"({"items": [1]})", std::string(R"({"items":[1]})")},
                      TextCase{PgType::text, "", std::string("")}));

// The expected message follows PostgreSQL's "invalid input syntax for type" wording, with the
// input quoted.
struct RefusedCase {
  PgType type;
  const char* input;
  const char* message;
};

class RefusedText : public ::testing::TestWithParam<RefusedCase> {};

// Every refusal must carry SQLSTATE 22P02 and HTTP status 400, whatever the column type.
TEST_P(RefusedText, WithPostgresWording) {
  auto result = schema::convert_text(GetParam().type, GetParam().input);
  ASSERT_FALSE(result.ok()) << GetParam().input;
  EXPECT_EQ(result.error().code, "22P02");
  EXPECT_EQ(result.error().status, 400);
  EXPECT_EQ(result.error().message, GetParam().message);
}

// Empty text is refused for numeric and integer, though a text column accepts it. "nan" and hex
// are not numbers, and 3.5 is not an integer. Month 13 fails, and so does Feb 29 in 2023, while
// 2024-02-29 above passes. Day-first dates are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedText,
    ::testing::Values(RefusedCase{PgType::numeric, "", "invalid input syntax for type numeric: \"\""},
                      RefusedCase{PgType::numeric, "abc", "invalid input syntax for type numeric: \"abc\""},
                      RefusedCase{PgType::numeric, "nan", "invalid input syntax for type numeric: \"nan\""},
                      RefusedCase{PgType::numeric, "0x10", "invalid input syntax for type numeric: \"0x10\""},
                      RefusedCase{PgType::integer, "", "invalid input syntax for type integer: \"\""},
                      RefusedCase{PgType::integer, "3.5", "invalid input syntax for type integer: \"3.5\""},
                      RefusedCase{PgType::boolean, "maybe", "invalid input syntax for type boolean: \"maybe\""},
                      RefusedCase{PgType::uuid, "null", "invalid input syntax for type uuid: \"null\""},
                      RefusedCase{PgType::date, "2025-13-01", "invalid input syntax for type date: \"2025-13-01\""},
                      RefusedCase{PgType::date, "2023-02-29", "invalid input syntax for type date: \"2023-02-29\""},
                      RefusedCase{PgType::date, "31/01/2025", "invalid input syntax for type date: \"31/01/2025\""},
                      RefusedCase{PgType::timestamptz, "hier", "invalid input syntax for type timestamp with time zone: \"hier\""}));

// JSON input is judged by its JSON type. 5.0 becomes integer 5 but 5.5 fails, true becomes 1, and
// a number is not a date. A number into text becomes its decimal string, JSON null yields an empty
// SqlValue, and jsonb is dumped with "é" kept as is rather than escaped.
TEST(ConvertJson, KeepsJsonTypesApart) {
  EXPECT_EQ(schema::convert_json(PgType::integer, 5.0).value(), db::SqlValue{std::int64_t{5}});
  EXPECT_FALSE(schema::convert_json(PgType::integer, 5.5).ok());
  EXPECT_EQ(schema::convert_json(PgType::boolean, true).value(), db::SqlValue{std::int64_t{1}});
  EXPECT_FALSE(schema::convert_json(PgType::date, 20250101).ok());
  EXPECT_EQ(schema::convert_json(PgType::text, 12).value(), db::SqlValue{std::string("12")});
  EXPECT_EQ(schema::convert_json(PgType::numeric, nullptr).value(), db::SqlValue{});
  EXPECT_EQ(schema::convert_json(PgType::jsonb, nlohmann::json::parse(R"({"a":"é"})")).value(),
            db::SqlValue{std::string(R"({"a":"é"})")});
}

// Offset 14 is the version digit in the 8-4-4-4-12 layout. A fresh id must already be in
// normalised form, so normalize_uuid returns it unchanged. Two calls must differ, and a wrong
// length or a non-hex digit makes normalize_uuid return an empty string.
TEST(Uuid, NewOnesAreVersion4AndNormalise) {
  std::string id = new_uuid();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  EXPECT_EQ(normalize_uuid(id), id);
  EXPECT_NE(new_uuid(), id);
  EXPECT_EQ(normalize_uuid("12345"), "");
  EXPECT_EQ(normalize_uuid("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a1g"), "");
}

// One LIKE check: the subject, the pattern, whether case is folded as for ILIKE, and the expected
// result.
struct LikeCase {
  const char* value;
  const char* pattern;
  bool case_insensitive;
  bool matches;
};

class Like : public ::testing::TestWithParam<LikeCase> {};

TEST_P(Like, MatchesAsPostgres) {
  const auto& c = GetParam();
  EXPECT_EQ(text::like(c.value, c.pattern, c.case_insensitive), c.matches) << c.value << " ~ " << c.pattern;
}

// Case folding reaches beyond ASCII (É/é, Ç/ç, Ω/ω) but applies only when requested. _ consumes
// one whole character, so "é" matches a single _. A backslash turns % or _ into a literal. % also
// matches the empty string. The match is anchored at both ends, so "a%b" fails on "abc".
INSTANTIATE_TEST_SUITE_P(
    Cases, Like,
    ::testing::Values(LikeCase{"Électricité", "%élec%", true, true}, LikeCase{"Électricité", "%élec%", false, false},
                      LikeCase{"ÇA VA", "ça%", true, true}, LikeCase{"Ωmega", "ω%", true, true},
                      LikeCase{"abc", "a_c", false, true}, LikeCase{"abbbc", "a%c", false, true},
                      LikeCase{"abc", "a%b", false, false}, LikeCase{"100%", "100\\%", false, true},
                      LikeCase{"1000", "100\\%", false, false}, LikeCase{"", "%", false, true},
                      LikeCase{"a_b", "a\\_b", false, true}, LikeCase{"axb", "a\\_b", false, false},
                      LikeCase{"mississippi", "%iss%ppi", false, true}, LikeCase{"é", "_", false, true},
                      LikeCase{"SAVON de Marseille", "%von DE m%", true, true}, LikeCase{"Savon", "%VON", false, false}));

// Half a second before 1970 checks that a time before 1970 with a fractional second formats back
// to the same instant.
TEST(Timestamps, RoundTripAndRefuseNonsense) {
  auto micros = parse_timestamp("1969-12-31T23:59:59.5Z");
  ASSERT_TRUE(micros.has_value());
  EXPECT_EQ(format_timestamp(*micros), "1969-12-31T23:59:59.500000+00:00");
  // An hour of 25, an offset sign with no digits and junk after T must each yield no value rather
  // than a partial parse.
  EXPECT_FALSE(parse_timestamp("2025-01-01T25:00").has_value());
  EXPECT_FALSE(parse_timestamp("2025-01-01T10:00+").has_value());
  EXPECT_FALSE(parse_timestamp("2025-01-01Tx").has_value());
}

}  // namespace
}  // namespace korval
