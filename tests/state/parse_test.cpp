/*
 * Checks how the text of one feed message becomes typed rows, or is turned down as a whole. The
 * helpers build messages from a complete base row with members changed, added or left out, so a
 * table case can differ from a valid text in just the thing it names. Most texts go through
 * parse_fresh, whose result holds either the message or an error, and rows_of and only_row fetch
 * the rows from it. The last two tests keep a MessageReader over several texts instead, because
 * its records are reused and must hold nothing of an earlier message.
 */
#include "state/parse.hpp"

#include "support/parsed_message.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tickerloom {
namespace parse_test {

// A complete SymbolRow object in declaration order; values are JSON texts.
const std::vector<std::pair<std::string, std::string>> kBaseRow = {
    {"sym", R"("AAPL")"}, {"name", R"("Apple Inc.")"}, {"last", "189.5"}, {"chg", "1.25"},
    {"vol", "1000"},      {"rvol", "1.5"},             {"float", "15000000"}, {"gap", "0.5"},
    {"hod", "190"},       {"hodc", "3"},               {"dvol", "189500.0"}, {"mcap", "2.9e12"},
    {"sector", R"("Technology")"}, {"tc", "420"},      {"vpm", "12"}};

// The base row with some values replaced (or added, for keys it lacks) and some keys left out.
std::string row(const std::vector<std::pair<std::string, std::string>>& set = {},
                const std::vector<std::string>& drop = {}) {
  // Works on a copy, so the base row stays complete for the next call. A key given in set replaces
  // the value in its place and keeps the field order; a new key goes to the end. This can never
  // produce a repeated key, which is why the cases for repeats insert raw text into the result.
  auto fields = kBaseRow;
  for (const auto& [key, value] : set) {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
    if (it == fields.end()) {
      fields.emplace_back(key, value);
    } else {
      it->second = value;
    }
  }
  std::string out = "{";
  for (const auto& [key, value] : fields) {
    if (std::find(drop.begin(), drop.end(), key) != drop.end()) continue;
    // Tests the length of the output rather than the field's index: with sym dropped, name is
    // written first and must not get a comma before it.
    if (out.size() > 1) out += ',';
    out += '"' + key + "\":" + value;
  }
  return out + "}";
}

// A snapshot message holding the given row texts.
std::string snapshot(const std::vector<std::string>& rows) {
  // The row texts go in unchecked and unescaped, so a caller can pass a string, null or a
  // positional array where a row object belongs.
  std::string out = R"({"type":"snapshot","symbols":[)";
  for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
  return out + "]}";
}

// Has to end in its closing brace with nothing behind it: the case with a repeated AhRow key
// inserts text just before the last character.
const std::string kAhRow = R"({"sym":"TSLA","name":"Tesla","last":250,"prev":240,"chg":4.1667,"vol":5000,"dvol":1250000})";

std::string afterhours(const std::string& row_text) {
  return R"({"type":"afterhours","symbols":[)" + row_text + "]}";
}

using test::parse_fresh;
using test::ParsedMessage;

// The rows of a Snapshot or Update message; fails the test for other kinds.
const std::vector<SymbolRow>& rows_of(const ParsedMessage& m) {
  if (m.kind == MessageKind::Snapshot || m.kind == MessageKind::Update) return m.symbols;
  // ADD_FAILURE records the failure but does not leave the function, so something must still be
  // returned. The list is static because the caller gets a reference; in the good case that
  // reference points into m, which must outlive it.
  static const std::vector<SymbolRow> none;
  ADD_FAILURE() << "not a snapshot or update (kind " << static_cast<int>(m.kind) << ")";
  return none;
}

// The single row of a one-row snapshot or update.
const SymbolRow& only_row(const ParsedMessage& m) {
  const auto& rows = rows_of(m);
  static const SymbolRow none;
  // Any count but one yields a blank row after the failure is recorded, so front() is never called
  // on an empty list and the caller's field checks can go on.
  if (rows.size() != 1) {
    ADD_FAILURE() << "expected one row, got " << rows.size();
    return none;
  }
  return rows.front();
}

TEST(ParseWsMessage, FullObjectRowKeepsEveryField) {
  const auto parsed = parse_fresh(snapshot({row()}));
  ASSERT_TRUE(parsed) << parsed.error().message;
  const SymbolRow& r = only_row(*parsed);
  EXPECT_EQ(r.sym, "AAPL");
  EXPECT_EQ(r.name, "Apple Inc.");
  EXPECT_EQ(r.last, 189.5);
  EXPECT_EQ(r.chg, 1.25);
  EXPECT_EQ(r.vol, 1000);
  EXPECT_EQ(r.rvol, 1.5);
  EXPECT_EQ(r.float_shares, 15000000);
  EXPECT_EQ(r.gap, 0.5);
  EXPECT_EQ(r.hod, 190.0);
  EXPECT_EQ(r.hodc, 3u);
  EXPECT_EQ(r.dvol, 189500.0);
  EXPECT_EQ(r.mcap, 2.9e12);
  EXPECT_EQ(r.sector, "Technology");
  EXPECT_EQ(r.tc, 420);
  EXPECT_EQ(r.vpm, 12);
}

// Rows usually come with their keys in field order, which has a path of its own; any other
// order, with unknown members anywhere, must read the same.
TEST(ParseWsMessage, KeyOrderDoesNotMatter) {
  // Returns the row by value, since only_row refers into parsed, which ends with the lambda. A
  // text that does not parse gives a blank row, so the comparison with in_order fails as well and
  // names the order at fault.
  const auto parsed_row = [](const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text = "{";
    for (const auto& [key, value] : fields) text += (text.size() > 1 ? ",\"" : "\"") + key + "\":" + value;
    const auto parsed = parse_fresh(snapshot({text + "}"}));
    EXPECT_TRUE(parsed) << text;
    return parsed ? only_row(*parsed) : SymbolRow{};
  };
  const SymbolRow in_order = parsed_row(kBaseRow);
  // Pins two real values first. Without them, a parser that failed on every text would give blank
  // rows throughout, and the comparisons below would all hold.
  EXPECT_EQ(in_order.sym, "AAPL");
  EXPECT_EQ(in_order.vpm, 12);
  auto fields = kBaseRow;
  std::reverse(fields.begin(), fields.end());
  EXPECT_EQ(parsed_row(fields), in_order) << "reversed";
  // Runs one past the last index on purpose. With 15 fields, at = 15 puts the unknown member
  // behind vpm, a place no smaller index reaches, while the rotation wraps to 0 and repeats the
  // plain order.
  for (std::size_t at = 0; at <= kBaseRow.size(); ++at) {
    fields = kBaseRow;
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), {"x", "[1]"});
    EXPECT_EQ(parsed_row(fields), in_order) << "unknown member at " << at;
    fields = kBaseRow;
    std::rotate(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(at % kBaseRow.size()), fields.end());
    EXPECT_EQ(parsed_row(fields), in_order) << "rotated by " << at;
  }
}

TEST(ParseWsMessage, PositionalFormsMatchTheObjectForms) {
  // Values in the order of kBaseRow without their keys: the place alone names the field, so this
  // text must change together with the order of the fields.
  const std::string positional_row =
      R"(["AAPL","Apple Inc.",189.5,1.25,1000,1.5,15000000,0.5,190,3,189500.0,2.9e12,"Technology",420,12])";
  const auto by_name = parse_fresh(snapshot({row()}));
  const auto by_place = parse_fresh(R"(["update",[)" + positional_row + "]]");
  ASSERT_TRUE(by_name);
  ASSERT_TRUE(by_place) << by_place.error().message;
  ASSERT_TRUE(by_place->kind == MessageKind::Update);
  // One message is a snapshot and the other an update, so only the rows are compared, not the
  // whole messages.
  EXPECT_EQ(only_row(*by_place), only_row(*by_name));

  // An optional field without a value keeps its place as null. Here the seven optional ones are
  // null and the eight required ones are set: 1 is last, 2 is vol, then 1, 0, 1 are hod, hodc and
  // dvol, and 3, 4 are tc and vpm.
  const auto nulls = parse_fresh(
      R"(["snapshot",[["X",null,1,null,2,null,null,null,1,0,1,null,null,3,4]]])");
  ASSERT_TRUE(nulls) << nulls.error().message;
  const SymbolRow& r = only_row(*nulls);
  EXPECT_FALSE(r.name || r.chg || r.rvol || r.float_shares || r.gap || r.mcap || r.sector);

  const auto ah = parse_fresh(R"(["afterhours",[["TSLA",null,250,240,4.5,5000,1250000]]])");
  ASSERT_TRUE(ah) << ah.error().message;
  const auto& ah_rows = ah->ah_rows;
  ASSERT_EQ(ah_rows.size(), 1u);
  EXPECT_EQ(ah_rows[0], (AhRow{"TSLA", std::nullopt, 250, 240, 4.5, 5000, 1250000}));

  // A positional ping is the type alone; the reject table holds the same array with a list behind
  // it.
  const auto ping = parse_fresh(R"(["ping"])");
  ASSERT_TRUE(ping);
  EXPECT_TRUE(ping->kind == MessageKind::Ping);
}

TEST(ParseWsMessage, RowsKeepMessageOrderIncludingRepeats) {
  const auto parsed = parse_fresh(
      snapshot({row({{"sym", R"("B")"}}), row({{"sym", R"("A")"}, {"vol", "1"}}),
                row({{"sym", R"("A")"}, {"vol", "2"}})}));
  ASSERT_TRUE(parsed);
  const auto& rows = rows_of(*parsed);
  // The parser neither sorts nor merges: both rows for A survive, vol 1 before vol 2, so whoever
  // applies the message still sees which came later.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].sym, "B");
  EXPECT_EQ(rows[1].vol, 1);
  EXPECT_EQ(rows[2].vol, 2);
}

struct AcceptCase {
  const char* name;
  std::string text;
  std::function<void(const ParsedMessage&)> check;  // may be empty
};

TEST(ParseWsMessage, AcceptsValidTexts) {
  // In a ping the other members only have to be valid JSON. A symbols member that is a number, or
  // given twice, does no harm there, while both are errors in a snapshot or update.
  const auto is_ping = [](const ParsedMessage& m) { EXPECT_TRUE(m.kind == MessageKind::Ping); };
  const auto no_rows = [](const ParsedMessage& m) { EXPECT_TRUE(rows_of(m).empty()); };
  const std::string big = "18446744073709551616";  // 2^64, one past uint64
  // As a double, 300 nines round to 1e300, far within range. The reject table uses 400 nines,
  // which lie beyond the largest double, about 1.8e308.
  const std::string digits300(300, '9');
  const AcceptCase cases[] = {
      {"ping", R"({"type":"ping"})", is_ping},
      {"ping with anything else", R"({"x":[1,{"y":null}],"type":"ping","symbols":5,"symbols":"z"})", is_ping},
      {"ping ignores a big integer", R"({"type":"ping","n":)" + big + "}", is_ping},
      {"empty snapshot", R"({"type":"snapshot","symbols":[]})",
       [](const ParsedMessage& m) { EXPECT_EQ(m.kind, MessageKind::Snapshot);
         EXPECT_TRUE(m.symbols.empty()); }},
      {"type after symbols", R"({"symbols":[],"type":"update"})",
       [](const ParsedMessage& m) { EXPECT_TRUE(m.kind == MessageKind::Update); }},
      {"other message members ignored", R"({"type":"update","seq":7,"symbols":[],"seq":8})", no_rows},
      {"JSON whitespace around the value", " \t\r\n{\"type\":\"ping\"}\n\r\t ", is_ping},
      {"integer last becomes a float", snapshot({row({{"last", "5"}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).last, 5.0); }},
      {"name null is absent", snapshot({row({{"name", "null"}})}),
       [](const ParsedMessage& m) { EXPECT_FALSE(only_row(m).name); }},
      {"name missing is absent", snapshot({row({}, {"name"})}),
       [](const ParsedMessage& m) { EXPECT_FALSE(only_row(m).name); }},
      {"only the required keys", snapshot({row({}, {"name", "chg", "rvol", "float", "gap", "mcap", "sector"})}),
       [](const ParsedMessage& m) {
         // The optional keys are left out altogether here; the positional test gives them as null.
         // Both must end as empty optionals, not as zeros.
         const SymbolRow& r = only_row(m);
         EXPECT_FALSE(r.chg || r.rvol || r.float_shares || r.gap || r.mcap || r.sector);
       }},
      {"unknown members ignored, repeated too",
       snapshot({row({{"foo", R"({"a":[1,2]})"}, {"sym2", "1"}}).insert(1, R"("foo":true,)")}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).sym, "AAPL"); }},
      {"hodc at the count maximum", snapshot({row({{"hodc", "4294967295"}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).hodc, 4294967295u); }},
      {"integer extremes", snapshot({row({{"vol", "9223372036854775807"}, {"tc", "-9223372036854775808"}})}),
       [](const ParsedMessage& m) {
         // Both ends of int64 are still accepted. The next value outward, 9223372036854775808 for
         // vol and -9223372036854775809 for tc, is in the reject table.
         EXPECT_EQ(only_row(m).vol, INT64_MAX);
         EXPECT_EQ(only_row(m).tc, INT64_MIN);
       }},
      {"escaped key names the field", snapshot({R"({"s\u0079m":"E","last":1,"vol":1,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1})"}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).sym, "E"); }},
      {"AhRow object", afterhours(kAhRow),
       [](const ParsedMessage& m) {
         const auto& rows = m.ah_rows;
         // An ASSERT inside this lambda leaves only the lambda. That is enough to keep rows[0]
         // from being read when the list is empty, and the remaining cases still run.
         ASSERT_EQ(rows.size(), 1u);
         EXPECT_EQ(rows[0], (AhRow{"TSLA", "Tesla", 250, 240, 4.1667, 5000, 1250000}));
       }},
      // Numbers the JSON reader alone would get wrong.
      {"2^64 in a number field is the nearest double", snapshot({row({{"last", big}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).last, 18446744073709551616.0); }},
      {"below int64 min in a number field", snapshot({row({{"chg", "-9223372036854775809"}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).chg, -9223372036854775808.0); }},
      {"300-digit integer in a number field", snapshot({row({{"mcap", digits300}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).mcap, 1e300); }},
      {"uint64 max in a number field", snapshot({row({{"dvol", "18446744073709551615"}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).dvol, 18446744073709551615.0); }},
      {"big integer inside strings is left alone",
       snapshot({row({{"last", big}, {"name", R"("a\"18446744073709551616")"}, {"sector", R"("-0")"}})}),
       [](const ParsedMessage& m) {
         // The same row has 2^64 as its last, so the message does hold a number that needs special
         // care. The equal digits in the name, behind an escaped quote, must come through
         // unchanged all the same.
         EXPECT_EQ(only_row(m).name, "a\"18446744073709551616");
         EXPECT_EQ(only_row(m).sector, "-0");
       }},
      {"-0 in a number field is negative zero", snapshot({row({{"chg", "-0"}})}),
       [](const ParsedMessage& m) {
         // Negative zero compares equal to 0.0, so the equality check alone would pass for a lost
         // sign; signbit tells them apart. The ASSERT comes first because the optional is
         // dereferenced below.
         ASSERT_TRUE(only_row(m).chg);
         EXPECT_EQ(*only_row(m).chg, 0.0);
         EXPECT_TRUE(std::signbit(*only_row(m).chg));
       }},
      {"-0.0 in a number field", snapshot({row({{"gap", "-0.0"}, {"hodc", "0"}})}),
       [](const ParsedMessage& m) { EXPECT_TRUE(std::signbit(only_row(m).gap.value_or(1))); }},
      {"-0 inside strings with zero integers", snapshot({row({{"name", R"("X-0 Fund")"}, {"sector", R"("-0")"}, {"vol", "0"}, {"hodc", "0"}})}),
       [](const ParsedMessage& m) {
         // The text contains -0, but only inside strings. The plain 0 in vol and hodc must still
         // be taken as an integer and not be mistaken for the -0 that those fields refuse.
         EXPECT_EQ(only_row(m).name, "X-0 Fund");
         EXPECT_EQ(only_row(m).vol, 0);
       }},
      {"-0 in an unknown member", snapshot({row({{"x", "-0"}, {"hodc", "0"}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).hodc, 0u); }},
      {"exponent -0 is not a token of its own", snapshot({row({{"chg", "1e-0"}, {"rvol", "2E-0"}, {"hodc", "0"}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).chg, 1.0); }},
      {"0 in integer and count fields", snapshot({row({{"vol", "0"}, {"hodc", "0"}, {"float", "0"}, {"tc", "0"}, {"vpm", "0"}})}),
       [](const ParsedMessage& m) { EXPECT_EQ(only_row(m).hodc, 0u); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_fresh(c.text);
    // Ends the whole test at the first text that is refused, since the check needs a message to
    // look at; SCOPED_TRACE names the case.
    ASSERT_TRUE(parsed) << c.text << "\n" << parsed.error().message;
    if (c.check) c.check(*parsed);
  }
}

struct RejectCase {
  const char* name;
  std::string text;
};

TEST(ParseWsMessage, RejectsBrokenTexts) {
  const std::string big = "18446744073709551616";
  // A vector, not an array, because the loops below add one case per key. Text inserted at
  // position 1 lands right behind the opening brace, and at size() - 1 right before the closing
  // one, so a repeated key can stand ahead of all fields or after them.
  std::vector<RejectCase> cases = {
      {"not JSON", "hello"},
      {"empty text", ""},
      {"only whitespace", " \n"},
      {"two values", R"({"type":"ping"} {"type":"ping"})"},
      {"trailing text", R"({"type":"ping"}x)"},
      {"form feed is not JSON whitespace", "{\"type\":\"ping\"}\f"},
      {"top-level string", R"("ping")"},
      {"top-level number", "5"},
      {"top-level true", "true"},
      {"top-level null", "null"},
      {"no type", R"({"symbols":[]})"},
      {"type twice, same value", R"({"type":"ping","type":"ping"})"},
      {"type in other letter case", R"({"type":"Snapshot","symbols":[]})"},
      {"unknown type", R"({"type":"delta","symbols":[]})"},
      {"type a number", R"({"type":1,"symbols":[]})"},
      {"type null", R"({"type":null})"},
      {"data message without symbols", R"({"type":"snapshot"})"},
      {"symbols twice", R"({"type":"update","symbols":[],"symbols":[]})"},
      {"symbols null", R"({"type":"update","symbols":null})"},
      {"symbols an object", R"({"type":"update","symbols":{}})"},
      {"row a string", snapshot({R"("AAPL")"})},
      {"row null", snapshot({"null"})},
      {"known key repeated", snapshot({row({{"x", "1"}}).insert(1, R"("sym":"B",)")})},
      {"known key repeated after every field in order", snapshot({row({{"x", "1"}, {"sym", R"("B")"}}).insert(1, R"("sym":"C",)")})},
      {"first key repeated at the end", snapshot({[] { std::string r = row(); return r.insert(r.size() - 1, R"(,"sym":"B")"); }()})},
      {"last key repeated at once", snapshot({[] { std::string r = row(); return r.insert(r.size() - 1, R"(,"vpm":1)"); }()})},
      {"AhRow key repeated at the end", afterhours(std::string(kAhRow).insert(kAhRow.size() - 1, R"(,"last":2)"))},
      {"text where a number is expected", snapshot({row({{"last", R"("5")"}})})},
      {"name a number", snapshot({row({{"name", "3"}})})},
      {"sector true", snapshot({row({{"sector", "true"}})})},
      {"vpm with a fraction", snapshot({row({{"vpm", "12.5"}})})},
      {"vol with an exponent", snapshot({row({{"vol", "1e6"}})})},
      {"tc written 5.0", snapshot({row({{"tc", "5.0"}})})},
      {"float with a fraction", snapshot({row({{"float", "1.5"}})})},
      {"hodc negative", snapshot({row({{"hodc", "-1"}})})},
      {"hodc above the count range", snapshot({row({{"hodc", "4294967296"}})})},
      {"hodc with a fraction", snapshot({row({{"hodc", "1.0"}})})},
      {"vol one past int64 max", snapshot({row({{"vol", "9223372036854775808"}})})},
      {"vol beyond 64 bits", snapshot({row({{"vol", big}})})},
      {"tc below int64 min", snapshot({row({{"tc", "-9223372036854775809"}})})},
      {"hodc beyond 64 bits", snapshot({row({{"hodc", big}})})},
      {"float beyond 64 bits", snapshot({row({{"float", "-" + big}})})},
      {"big integer in a field beside digits in a string",
       snapshot({row({{"name", R"("18446744073709551616")"}, {"vpm", big}})})},
      {"number too large for a double", snapshot({row({{"last", "1e400"}})})},
      {"400-digit integer", snapshot({row({{"dvol", std::string(400, '9')}})})},
      {"invalid UTF-8 in a string", snapshot({row({{"name", "\"\xC3\x28\""}})})},
      {"AhRow without chg", afterhours(R"({"sym":"T","last":1,"prev":1,"vol":1,"dvol":1})")},
      {"AhRow vol -0", afterhours(R"({"sym":"T","last":1,"prev":1,"chg":1,"vol":-0,"dvol":1})")},
      {"positional row too short", snapshot({R"(["X",null,1,null,2,null,null,null,1,0,1,null,null,3])"})},
      {"positional row too long", snapshot({R"(["X",null,1,null,2,null,null,null,1,0,1,null,null,3,4,5])"})},
      {"positional AhRow too short", R"(["afterhours",[["T",null,1,1,1,1]]])"},
      {"positional required null", snapshot({R"(["X",null,null,null,2,null,null,null,1,0,1,null,null,3,4])"})},
      {"positional message without list", R"(["snapshot"])"},
      {"positional ping with more", R"(["ping",[]])"},
      {"positional message with extra", R"(["update",[],1])"},
      {"empty top-level array", "[]"},
      {"positional type not a string", R"([1,[]])"},
      {"one bad row among many", snapshot({row(), row({{"sym", R"("B")"}}), row({{"vol", "1.5"}}), row()})},
      {"unclosed object", R"({"type":"ping")"},
  };
  for (const char* key : {"sym", "last", "vol", "hod", "hodc", "dvol", "tc", "vpm"}) {
    // The complement of the accepted row with only the required keys: leaving out or nulling any
    // single one of these eight must reject the message.
    cases.push_back({"required key missing", snapshot({row({}, {key})})});
    cases.push_back({"required key null", snapshot({row({{key, "null"}})})});
  }
  // The reader gives "-0" as the integer 0; it is a float and no integer or count.
  for (const char* key : {"vol", "float", "hodc", "tc", "vpm"}) {
    cases.push_back({"-0 in an integer or count field", snapshot({row({{key, "-0"}})})});
    // The space means the byte after the 0 is neither a comma nor a brace. In the case above, vpm
    // is the last field and is followed by the brace, the others by a comma, so all three ways for
    // the number to end are covered.
    cases.push_back({"-0 with whitespace after it", snapshot({row({{key, "-0 "}})})});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_fresh(c.text);
    // Only the refusal is checked, not the error's wording, so messages can be reworded without
    // touching this table.
    EXPECT_FALSE(parsed) << c.text;
  }
}

TEST(ParseWsMessage, DeepNestingInAnIgnoredMemberIsRejectedNotFatal) {
  // The brackets are balanced and a ping ignores its other members, so the depth of 5000 is all
  // that can be wrong with this text.
  std::string deep = R"({"type":"ping","x":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_FALSE(parse_fresh(deep));
}

TEST(ParseWsMessage, ARejectedTextLeavesNothingForTheNextOne) {
  // One reader is reused; an earlier text must not leak into a later result.
  MessageReader reader;
  ASSERT_TRUE(reader.read(snapshot({row(), row(), row()})));
  // Broken by a value inside its only row, so the reader has already begun on the rows when it
  // gives up. The next result must have one row, neither the three of the first text nor this one.
  ASSERT_FALSE(reader.read(snapshot({row({{"vol", "-0"}})})));
  ASSERT_TRUE(reader.read(snapshot({row({{"sym", R"("Z")"}})})));
  ASSERT_EQ(reader.message().symbols().size(), 1u);
  EXPECT_EQ(reader.message().symbols()[0].sym, "Z");
}

// Records reused from an earlier message must hold nothing of it: every text parsed into one
// long-lived reader gives exactly the message a fresh reader gives.
TEST(MessageReader, ReusedRecordsKeepNothingOfEarlierMessages) {
  // The order matters, because a text only tests what its predecessors left behind: full rows come
  // before rows without optional fields, three rows before two, a long name before other kinds of
  // message, and 3000 rows before one and then none. Put a new text behind one whose leftovers
  // would show in it.
  const std::vector<std::string> texts = {
      snapshot({row(), row({{"sym", R"("B")"}}), row({{"sym", R"("C")"}})}),
      snapshot({row({}, {"name", "chg", "rvol", "float", "gap", "mcap", "sector"}),
                row({{"name", "null"}, {"sector", "null"}, {"chg", "null"}})}),
      R"({"type":"update","symbols":[["X",null,1,null,2,null,null,null,3,4,5,null,null,6,7]]})",
      snapshot({row({{"vpm", "1.5"}})}),  // rejected part-way through the rows
      snapshot({row({{"name", R"("A much longer name than any before it in this test")"}})}),
      afterhours(kAhRow),
      afterhours(R"({"sym":"T","last":1,"prev":1,"chg":0,"vol":1,"dvol":1})"),
      R"({"type":"ping"})",
      snapshot(std::vector<std::string>(3000, row())),  // big enough for a trim to give back
      R"({"type":"update","symbols":[["X",null,1,null,2,null,null,null,3,4,5,null,null,6,7]]})",
      snapshot({}),
  };
  // One long-lived reader against a fresh one per text, untrimmed and trimmed after every
  // message as a feed connection does.
  MessageReader kept;
  MessageReader trimmed;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto fresh = parse_fresh(text);
    for (MessageReader* reader : {&kept, &trimmed}) {
      const bool read = bool(reader->read(text));
      // Reuse must not change the verdict either. For a refused text the comparison ends here, as
      // there is no message whose values could be compared.
      ASSERT_EQ(read, bool(fresh));
      if (read) {
        EXPECT_TRUE(test::values_of(reader->message()) == *fresh);
      }
    }
    // Runs after the message has been compared, and also after a refused text, so trimming is
    // tried on a reader that stopped part-way.
    trimmed.trim();
  }
}

}  // namespace
}  // namespace tickerloom
