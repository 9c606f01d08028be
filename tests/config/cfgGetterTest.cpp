// Look-up, the typed getters with their kinds and write defaults, and enumeration.

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "cfgTestSupport.h"
#include "utlString.h"

namespace {

class cfgGetterTest : public cfgFileTest {
 protected:
  // A file with one section A holding the given keys.
  void WriteKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> lines = {"[A]"};
    lines.insert(lines.end(), keys.begin(), keys.end());
    WriteAnsi("t.ini", lines);
  }
  // Reads a key of section A as text. This is more than a look: it also sets the kind of the key
  // to text, which the tests use to switch it back.
  static std::string Text(cfgConfigFileClass& file, const char16_t* key, int caseMode = cfgCaseKeep) {
    char16_t buffer[260];
    file.GetString(u"A", key, u"default", buffer, 260, caseMode);
    return terNarrow(buffer);
  }
};

// A getter returns the value of its own type and records a kind in the key, which later decides
// the form that Save writes. GetBoolean leaves the kind integer for a numeric text, and
// GetUnsigned leaves it text.
TEST_F(cfgGetterTest, GettersReadTheirValueAndSetTheKind) {
  WriteKeys({"w=1.75"});
  cfgConfigFileClass file(u"t.ini");
  cfgKeyClass* key = file.FindKey(u"A", u"w");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->kind, cfgValueText);
  EXPECT_EQ(file.GetInteger(u"A", u"w", 0), 1);
  EXPECT_EQ(key->kind, cfgValueInteger);
  EXPECT_FLOAT_EQ(file.GetReal(u"A", u"w", 0.0f), 1.75f);
  EXPECT_EQ(key->kind, cfgValueReal);
  EXPECT_EQ(Text(file, u"w"), "1.75");
  EXPECT_EQ(key->kind, cfgValueText);
  // The text is neither TRUE nor FALSE, so the number decides: the integer of 1.75 is 1, which is
  // true.
  EXPECT_EQ(file.GetBoolean(u"A", u"w", 0), 1);
  EXPECT_EQ(key->kind, cfgValueInteger);
  EXPECT_EQ(file.GetUnsigned(u"A", u"w", 0), 1u);
  EXPECT_EQ(key->kind, cfgValueText);
}

// Each text is parsed both as an integer and as a real. Parsing stops at the first character that
// does not fit: 0x10 gives 0 for both, and 1e3 gives 1 as an integer but 1000 as a real. An
// integer out of range is held at INT_MAX, while the real keeps its size.
TEST_F(cfgGetterTest, LoadedKeysCarryAllThreeValues) {
  const struct {
    const char* line;
    const char* text;
    int integer;
    float real;
  } cases[] = {
      {"x=12.5", "12.5", 12, 12.5f},     {"x=0x10", "0x10", 0, 0.0f},   {"x=1e3", "1e3", 1, 1000.0f},
      {"x=abc", "abc", 0, 0.0f},         {"x=-7 apples", "-7 apples", -7, -7.0f}, {"x=+3", "+3", 3, 3.0f},
      {"x=.5", ".5", 0, 0.5f},           {"x=99999999999", "99999999999", INT_MAX, 1e11f},
  };
  for (const auto& c : cases) {
    WriteKeys({c.line});
    cfgConfigFileClass file(u"t.ini");
    const cfgKeyClass* key = file.FindKey(u"A", u"x");
    ASSERT_NE(key, nullptr) << c.line;
    EXPECT_EQ(terNarrow(key->text), c.text) << c.line;
    EXPECT_EQ(key->integer, c.integer) << c.line;
    EXPECT_FLOAT_EQ(key->real, c.real) << c.line;
  }
}

TEST_F(cfgGetterTest, AnEmptyValue) {
  WriteKeys({"e="});
  cfgConfigFileClass file(u"t.ini");
  EXPECT_EQ(file.FindKey(u"A", u"e")->text, nullptr);
  EXPECT_EQ(Text(file, u"e"), "");
  // The key exists, so an empty value counts as 0 and the default 5 is not used. The same holds
  // for the boolean below.
  EXPECT_EQ(file.GetInteger(u"A", u"e", 5), 0);
  EXPECT_EQ(file.GetBoolean(u"A", u"e", 1), 0);
  // Null is also the answer for a missing key, so the result does not tell the two cases apart.
  EXPECT_EQ(file.GetStringCopy(u"A", u"e"), nullptr);
}

// GetBoolean takes TRUE and FALSE in any case and otherwise asks whether the decimal integer is
// nonzero: yes is false, and so is 0x1F, whose integer is 0. GetUnsigned goes by the prefix, so
// 010 is octal 8 and 0x1F is 31. There -1 wraps to 4294967295, and a number that is too large is
// held at that same value.
TEST_F(cfgGetterTest, BooleansAndUnsignedNumbers) {
  const struct {
    const char* text;
    int boolean;
    uint32_t unsignedValue;
  } cases[] = {
      {"True", 1, 0},           {"FALSE", 0, 0},          {"2", 1, 2},
      {"no", 0, 0},             {"yes", 0, 0},            {"0", 0, 0},
      {"0x0000FF00", 0, 65280}, {"010", 1, 8},            {"-1", 1, 4294967295u},
      {"0x1F", 0, 31},          {"017", 1, 15},           {"42", 1, 42},
      {"99999999999", 1, 4294967295u}, {" 7", 1, 7},
  };
  for (const auto& c : cases) {
    WriteKeys({std::string("b=") + c.text});
    cfgConfigFileClass file(u"t.ini");
    // The default 7 is neither 0 nor 1, so a fall back to it would show in the result.
    EXPECT_EQ(file.GetBoolean(u"A", u"b", 7), c.boolean) << c.text;
    EXPECT_EQ(file.GetUnsigned(u"A", u"b", 7), c.unsignedValue) << c.text;
  }
  WriteKeys({});
  cfgConfigFileClass file(u"t.ini");
  // A default is handed back as it is and not reduced to 0 or 1.
  EXPECT_EQ(file.GetBoolean(u"A", u"missing", 7), 7);
  EXPECT_EQ(file.GetUnsigned(u"A", u"missing", 9), 9u);
}

TEST_F(cfgGetterTest, StringsWithCaseModesAndSmallBuffers) {
  WriteKeys({"s=MiXed \xC4pfel"});
  cfgConfigFileClass file(u"t.ini");
  EXPECT_EQ(Text(file, u"s"), "MiXed Äpfel");
  EXPECT_EQ(Text(file, u"s", cfgCaseUpper), "MIXED ÄPFEL");
  EXPECT_EQ(Text(file, u"s", cfgCaseLower), "mixed äpfel");
  // The case mode applies to stored values only.
  char16_t buffer[260];
  file.GetString(u"A", u"missing", u"Default", buffer, 260, cfgCaseUpper);
  EXPECT_EQ(terNarrow(buffer), "Default");
  file.GetString(u"A", u"missing", nullptr, buffer, 260);
  EXPECT_EQ(terNarrow(buffer), "");
  // A size of 4 leaves room for three characters and the terminator.
  file.GetString(u"A", u"s", u"", buffer, 4);
  EXPECT_EQ(terNarrow(buffer), "MiX");
  file.GetString(u"A", u"s", u"", nullptr, 4);  // nothing happens
  char16_t untouched[2] = {u'z', 0};
  // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
  file.GetString(u"A", u"s", u"", untouched, 0);
  EXPECT_EQ(untouched[0], u'z');

  char16_t* copy = file.GetStringCopy(u"A", u"s", cfgCaseLower);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(terNarrow(copy), "mixed äpfel");
  // The copy belongs to the caller, who frees it.
  utlRelease(&copy);
  EXPECT_EQ(file.GetStringCopy(u"A", u"missing"), nullptr);
}

TEST_F(cfgGetterTest, LongTextsAreCutByTheFixedBuffers) {
  WriteKeys({"long=" + std::string(400, 'x')});
  cfgConfigFileClass file(u"t.ini");
  char16_t* copy = file.GetStringCopy(u"A", u"long");
  ASSERT_NE(copy, nullptr);
  // GetStringCopy cuts at 259 characters and a terminator. GetString below is bounded by the
  // caller's buffer alone and delivers all 400.
  EXPECT_EQ(utlLength(copy), 259);
  utlRelease(&copy);
  std::vector<char16_t> big(1000);
  file.GetString(u"A", u"long", u"", big.data(), 1000);
  EXPECT_EQ(utlLength(big.data()), 400);
}

TEST_F(cfgGetterTest, MissingNamesGiveTheDefault) {
  WriteKeys({"x=1"});
  cfgConfigFileClass file(u"t.ini");
  EXPECT_EQ(file.GetInteger(u"B", u"x", 5), 5);
  EXPECT_EQ(file.GetInteger(nullptr, u"x", 5), 5);
  EXPECT_EQ(file.GetInteger(u"A", nullptr, 5), 5);
  EXPECT_EQ(file.GetInteger(u"", u"", 5), 5);
  EXPECT_FLOAT_EQ(file.GetReal(u"A", u"y", 2.5f), 2.5f);
  EXPECT_FALSE(file.HasSection(u""));
  // A name that is looked up is not trimmed, so the blank makes it a different key.
  EXPECT_FALSE(file.HasKey(u"A", u"X ") );
  EXPECT_TRUE(file.HasKey(u"a", u"X"));
  EXPECT_EQ(file.SectionCount(), 1);  // nothing was written without write defaults
  EXPECT_EQ(file.KeyCount(u"A"), 1);
}

// With write defaults on, a getter that finds no key stores its default under that name and makes
// the section if needed. GetBoolean goes further and rewrites the text of an existing key as TRUE
// or FALSE.
TEST_F(cfgGetterTest, WriteDefaultsStoreWhatTheGettersReturn) {
  WriteKeys({"one=1", "yes=TRUE", "word=maybe"});
  cfgConfigFileClass file(u"t.ini", 1);
  EXPECT_EQ(file.GetInteger(u"Map", u"Zoom", 3), 3);
  EXPECT_FLOAT_EQ(file.GetReal(u"Map", u"Scale", 2.5f), 2.5f);
  char16_t buffer[260];
  file.GetString(u"Map", u"Name", u"Korea", buffer, 260);
  file.GetString(u"Map", u"Empty", nullptr, buffer, 260);
  EXPECT_EQ(file.GetBoolean(u"Map", u"Water", 1), 1);
  EXPECT_EQ(file.GetUnsigned(u"Map", u"Mask", 255), 255u);
  EXPECT_EQ(file.GetBoolean(u"A", u"one", 0), 1);   // a number becomes TRUE
  EXPECT_EQ(file.GetBoolean(u"A", u"word", 1), 0);  // any other text FALSE
  // The address is kept because the contents would be the same either way: only the pointer shows
  // whether a text that already says TRUE was replaced.
  const char16_t* trueText = file.FindKey(u"A", u"yes")->text;
  EXPECT_EQ(file.GetBoolean(u"A", u"yes", 0), 1);
  EXPECT_EQ(file.FindKey(u"A", u"yes")->text, trueText);  // left as it was

  // Map was created at the end; the key kinds decide the saved form.
  EXPECT_EQ(cfgModel(file), cfgLines({"[A]", "one=TRUE", "yes=TRUE", "word=FALSE", "[Map]", "Zoom", "Scale",
                                      "Name=Korea", "Empty", "Water=TRUE", "Mask=0x000000ff"}));
  // Zoom and Scale have no text in the model above. Their kinds make Save write the numbers, which
  // the reloaded file then has as text.
  EXPECT_EQ(file.FindKey(u"Map", u"Zoom")->kind, cfgValueInteger);
  EXPECT_EQ(file.FindKey(u"Map", u"Scale")->kind, cfgValueReal);
  EXPECT_EQ(file.FindKey(u"A", u"one")->kind, cfgValueText);
  ASSERT_EQ(file.Save(u"saved.ini"), 1);
  cfgConfigFileClass saved(u"saved.ini");
  char16_t zoom[260];
  saved.GetString(u"Map", u"Zoom", u"", zoom, 260);
  EXPECT_EQ(terNarrow(zoom), "3");
  EXPECT_EQ(file.SetWriteDefaults(0), 1);
  EXPECT_EQ(file.GetInteger(u"Map", u"Other", 1), 1);
  // With write defaults off again, the default is returned but not stored.
  EXPECT_FALSE(file.HasKey(u"Map", u"Other"));
}

TEST_F(cfgGetterTest, SectionEnumeration) {
  WriteAnsi("t.ini", {"[First]", "[Second]", "[Third]"});
  cfgConfigFileClass file(u"t.ini");
  std::vector<std::string> names;
  std::vector<int> indexes;
  // FirstSection gives 0, or -1 when there is no section, and NextSection gives a record or null,
  // so the two need different tests. A look-up of a section within the loop would disturb it,
  // since it moves the same cursor.
  for (int more = file.FirstSection() == 0; more; more = file.NextSection() != nullptr) {
    char16_t name[260];
    file.CurrentSectionName(name, 260);
    names.push_back(terNarrow(name));
    indexes.push_back(file.CurrentSectionIndex());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
  // After the last section the cursor is cleared: the index is -1, the name call leaves its buffer
  // alone, and NextSection stays at null and does not start over.
  EXPECT_EQ(file.CurrentSectionIndex(), -1);
  char16_t untouched[4] = u"abc";
  file.CurrentSectionName(untouched, 4);
  EXPECT_EQ(terNarrow(untouched), "abc");
  EXPECT_EQ(file.NextSection(), nullptr);

  // A look-up moves the shared cursor: to the record found, or clears it.
  EXPECT_TRUE(file.HasSection(u"second"));
  EXPECT_EQ(file.CurrentSectionIndex(), 1);
  EXPECT_FALSE(file.HasSection(u"Fourth"));
  EXPECT_EQ(file.CurrentSectionIndex(), -1);

  cfgConfigFileClass empty;
  EXPECT_EQ(empty.FirstSection(), -1);
  EXPECT_EQ(empty.SectionCount(), 0);
}

TEST_F(cfgGetterTest, KeyEnumeration) {
  WriteAnsi("t.ini", {"[A]", "a=1", "b=2", "c=3", "[B]"});
  cfgConfigFileClass file(u"t.ini");
  EXPECT_EQ(file.KeyCount(u"A"), 3);
  std::vector<std::string> names;
  // Each call names the section again, yet the walk goes on, because the key cursor belongs to the
  // section record and finding the section does not reset it.
  for (int more = file.FirstKey(u"A") == 0; more; more = file.NextKey(u"A") != nullptr) {
    char16_t name[260];
    file.CurrentKeyName(u"A", name, 260);
    names.push_back(terNarrow(name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(file.KeyCount(u"B"), 0);
  // A section without keys and a missing section give the same answer, here and below.
  EXPECT_EQ(file.FirstKey(u"B"), -1);
  EXPECT_EQ(file.KeyCount(u"Missing"), 0);
  EXPECT_EQ(file.FirstKey(u"Missing"), -1);
  EXPECT_EQ(file.NextKey(u"Missing"), nullptr);

  // The same on the section record.
  cfgSectionClass* section = file.FindSection(u"a");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->KeyCount(), 3);
  EXPECT_EQ(section->FirstKey(), 0);
  EXPECT_NE(section->NextKey(), nullptr);
  char16_t name[260];
  section->CurrentKeyName(name, 260);
  EXPECT_EQ(terNarrow(name), "b");
  EXPECT_TRUE(section->HasKey(u"C"));
  cfgKeyClass* key = section->FindKey(u"c");
  ASSERT_NE(key, nullptr);
  // Set by hand, so that the check below shows CopyText itself turning the kind back to text.
  key->kind = cfgValueInteger;
  char16_t text[4];
  key->CopyText(text, 4);
  EXPECT_EQ(terNarrow(text), "3");
  EXPECT_EQ(key->kind, cfgValueText);
}

TEST_F(cfgGetterTest, CountingNumberedSectionsAndKeys) {
  WriteAnsi("t.ini", {"[Season001]", "Key1=a", "Key2=b", "Key3=c", "Key5=e", "[Season002]", "[Season004]"});
  cfgConfigFileClass file(u"t.ini");
  // Counting starts at 1 and ends at the first gap: 001 and 002 exist, 003 does not, so 004 is not
  // reached.
  EXPECT_EQ(file.CountNumberedSections(u"Season%03d"), 2);
  EXPECT_EQ(file.CountNumberedSections(u"Other%d"), 0);
  EXPECT_EQ(file.CountNumberedSections(u"Season001"), 3);  // no conversion: bounded by the count
  // Key5 is left out in the same way, because Key4 is missing.
  EXPECT_EQ(file.CountNumberedKeys(u"season001", u"key%d"), 3);
  EXPECT_EQ(file.CountNumberedKeys(u"Missing", u"Key%d"), 0);
  cfgConfigFileClass empty;
  EXPECT_EQ(empty.CountNumberedSections(u"Season%03d"), 0);
}

TEST_F(cfgGetterTest, LookUpWrapsAroundFromTheCursor) {
  WriteAnsi("t.ini", {"[A]", "k1=1", "k2=2", "k3=3", "k4=4"});
  cfgConfigFileClass file(u"t.ini");
  cfgSectionClass* section = file.FindSection(u"A");
  // In file order, then backwards: each search starts where the last one ended.
  for (const char16_t* name : {u"k1", u"k2", u"k3", u"k4", u"k2", u"k1", u"k4"}) {
    const cfgKeyClass* key = section->FindKey(name);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(terNarrow(key->name), terNarrow(name));
    // The digit in the name gives the expected index: k3 stands at index 2.
    EXPECT_EQ(section->keys.CurrentIndex(), key->name[1] - u'1');
  }
  // A name that does not exist must end the search after one round and leave the cursor cleared.
  EXPECT_EQ(section->FindKey(u"k5"), nullptr);
  EXPECT_EQ(section->keys.CurrentIndex(), -1);
}

}  // namespace
