// Data tree: the kinds a value reads as, look-up through nested values, and where a broken
// text is said to break. The level loader's tests cover its use end to end.
#include "platform/data_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

using platform::DataDocument;
using platform::DataKind;
using platform::DataNode;
using platform::ParseData;

namespace {

TEST(DataTree, EachValueReadsAsItsKindAtTheEdgesOfItsRange) {
  const DataDocument doc = ParseData(
      R"({"null": null, "object": {}, "list": [1, 2], "string": "caf\u00e9", "boolean": true,
          "fraction": -2.5, "max": 18446744073709551615, "min": -9223372036854775808,
          "beyond": 18446744073709551616, "minusZero": -0})");
  ASSERT_TRUE(doc.ok()) << doc.error();
  const DataNode& root = doc.root();
  ASSERT_EQ(root.kind(), DataKind::kObject);
  auto at = [&](const char* key) -> const DataNode& {
    static const DataNode kMissing;
    const DataNode* n = root.Find(key);
    EXPECT_NE(n, nullptr) << key;
    return n != nullptr ? *n : kMissing;
  };
  EXPECT_EQ(at("null").kind(), DataKind::kNull);
  EXPECT_EQ(at("object").kind(), DataKind::kObject);
  EXPECT_EQ(at("object").size(), 0u);
  ASSERT_EQ(at("list").kind(), DataKind::kList);
  ASSERT_EQ(at("list").size(), 2u);
  EXPECT_EQ(at("list")[1].whole(), 2u);
  EXPECT_EQ(at("string").kind(), DataKind::kString);
  EXPECT_EQ(at("string").text(), "caf\xc3\xa9");
  EXPECT_TRUE(at("boolean").boolean());
  EXPECT_EQ(at("fraction").kind(), DataKind::kFraction);
  EXPECT_EQ(at("fraction").number(), -2.5);
  EXPECT_EQ(at("max").kind(), DataKind::kWhole);
  EXPECT_EQ(at("max").whole(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(at("min").kind(), DataKind::kNegativeWhole);
  EXPECT_EQ(at("min").negativeWhole(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(at("min").number(), -9223372036854775808.0);
  EXPECT_EQ(at("beyond").kind(), DataKind::kFraction);  // past 64 bits: no longer exact
  EXPECT_EQ(at("minusZero").kind(), DataKind::kNegativeWhole);
  // A value read as another kind gives its zero.
  EXPECT_EQ(at("fraction").whole(), 0u);
  EXPECT_EQ(at("max").negativeWhole(), 0);
  EXPECT_EQ(at("string").number(), 0);
  EXPECT_TRUE(at("list").text().empty());
}

TEST(DataTree, FindsThroughNestedValuesInKeyOrderAndSurvivesAMove) {
  DataDocument parsed = ParseData(R"({"b": {"c": [10, {"d": "deep"}]}, "a": 1, "c": 2, "a": 3})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const DataDocument doc = std::move(parsed);  // nodes point at one another: the move keeps them
  const DataNode& root = doc.root();

  // Members come in key order; a key written twice keeps its last value.
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0].key(), "a");
  EXPECT_EQ(root[0].whole(), 3u);
  EXPECT_EQ(root[1].key(), "b");
  EXPECT_EQ(root[2].key(), "c");

  const DataNode* c = root.Find("b")->Find("c");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->kind(), DataKind::kList);
  ASSERT_EQ(c->items().size(), 2u);
  EXPECT_EQ(c->items()[0].number(), 10);
  EXPECT_TRUE(c->items()[0].key().empty());
  const DataNode* d = (*c)[1].Find("d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text(), "deep");

  EXPECT_EQ(root.Find("d"), nullptr);  // only direct members are found
  EXPECT_EQ(c->Find("0"), nullptr);    // a list has no members
  EXPECT_EQ(root.Find("a")->Find("a"), nullptr);
}

TEST(DataTree, DeepNestingNeedsNoDeepStack) {
  constexpr int kDepth = 200000;
  const DataDocument doc = ParseData(std::string(kDepth, '[') + "7" + std::string(kDepth, ']'));
  ASSERT_TRUE(doc.ok()) << doc.error();
  const DataNode* n = &doc.root();
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(n->size(), 1u) << "depth " << i;
    n = &(*n)[0];
  }
  EXPECT_EQ(n->whole(), 7u);
}

struct BrokenText {
  const char* name;
  std::string text;
  std::size_t offset;  // of the byte that breaks the text
  const char* message;
};

TEST(DataTree, BrokenTextGivesTheParsersBareMessageAndTheOffsetOfTheBreak) {
  const BrokenText cases[] = {
      {"empty", "", 0, "syntax error while parsing value - unexpected end of input"},
      {"second comma", "{\"a\": [\n  1,,2]}", 12, "syntax error while parsing value - unexpected ','"},
      {"ends too soon", "[1, 2", 5, "syntax error while parsing array - unexpected end of input"},
      {"text after the value", "{} x", 3, "expected end of input"},
      {"control character in a string", "[\"a\nb\"]", 3, "invalid string: control character U+000A"},
  };
  for (const BrokenText& c : cases) {
    const DataDocument doc = ParseData(c.text);
    EXPECT_FALSE(doc.ok()) << c.name;
    EXPECT_EQ(doc.errorOffset(), c.offset) << c.name;
    EXPECT_NE(doc.error().find(c.message), std::string::npos) << c.name << ": " << doc.error();
    // The place is given once, as the offset, and the library's own prefix is gone.
    EXPECT_EQ(doc.error().find("line"), std::string::npos) << c.name << ": " << doc.error();
    EXPECT_NE(doc.error().rfind('[', 0), 0u) << c.name << ": " << doc.error();
    EXPECT_EQ(doc.root().kind(), DataKind::kNull) << c.name;
  }

  // Well-formed text that holds a number no double can: an error, but no place in the text.
  const DataDocument overflow = ParseData("[1, 1e400]");
  EXPECT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error(), "number overflow parsing '1e400'");
  EXPECT_FALSE(overflow.errorOffset().has_value());
}

}  // namespace
