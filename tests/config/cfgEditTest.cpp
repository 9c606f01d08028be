// Setters, structural edits, saving, and the round trip through a saved file.

#include <cmath>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "cfgTestSupport.h"
#include "utlFormat.h"
#include "utlModule.h"
#include "utlString.h"

namespace {

class cfgEditTest : public cfgFileTest {
 protected:
  // The saved file as UTF-8 text without its byte-order mark; "" when it does not start with one.
  std::string SavedText(const std::string& name) const {
    const std::string bytes = ReadBytes(name);
    // A saved file starts with the bytes FF FE, the mark of little-endian UTF-16, and has two
    // bytes per character, so an odd length means that a character was cut.
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE" || bytes.size() % 2) return "";
    std::u16string text;
    // The low byte comes first. Without the casts to unsigned char a byte such as 0xC4 could be
    // sign-extended and spoil the high half of the character.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    return terNarrow(text.c_str());
  }
};

// The model as Save writes it: each key by its kind.
std::string SavedModel(const cfgConfigFileClass& file) {
  std::string model;
  for (const utlPtrListNode* node = file.sections.head; node; node = node->next) {
    const auto* section = static_cast<const cfgSectionClass*>(node->element);
    model += "[" + terNarrow(section->name) + "]\n";
    for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next) {
      const auto* key = static_cast<const cfgKeyClass*>(keyNode->element);
      char16_t value[64];
      // Number kinds are rendered from the stored number and not from the text, so a key whose
      // text is 0x10 but which was read as an integer appears as 0.
      if (key->kind == cfgValueInteger) utlFormat(value, 64, u"%d", key->integer);
      else if (key->kind == cfgValueReal) utlFormat(value, 64, u"%f", static_cast<double>(key->real));
      const std::string text = key->kind == cfgValueText ? (key->text && *key->text ? terNarrow(key->text) : "")
                                                         : terNarrow(value);
      // A key without a value appears as its bare name, because the reloaded model that this is
      // compared with shows it without an equals sign too.
      model += terNarrow(key->name) + (text.empty() ? "" : "=" + text) + "\n";
    }
  }
  return model;
}

// A key holds a text, an integer and a real side by side, and its kind tells which of them Save
// writes. A setter on an existing key replaces its own value and the kind and leaves the other
// values as they were.
TEST_F(cfgEditTest, SettersChangeOnlyTheirOwnValueAndTheKind) {
  WriteAnsi("t.ini", {"[A]", "n=7", "x=abc", "y=abc"});
  cfgConfigFileClass file(u"t.ini");
  ASSERT_TRUE(file.SetString(u"A", u"n", u"5"));
  char16_t text[260];
  file.GetString(u"A", u"n", u"", text, 260);
  EXPECT_EQ(terNarrow(text), "5");
  // The text is 5 by now, but the integer is still the 7 parsed at loading. This call also turns
  // the kind back to integer, which is why the saved file below says n=7.
  EXPECT_EQ(file.GetInteger(u"A", u"n", 0), 7);

  ASSERT_TRUE(file.SetInteger(u"A", u"x", 4));
  // x and y get the same integer, but only y is read as text afterwards. So x is saved as 4, and y
  // goes back to abc.
  ASSERT_TRUE(file.SetInteger(u"A", u"y", 4));
  file.GetString(u"A", u"y", u"", text, 260);  // y is Text again, with its old text
  EXPECT_EQ(terNarrow(text), "abc");
  ASSERT_TRUE(file.SetReal(u"A", u"r", 2.5f));
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(SavedText("t.ini"), "[A]\r\nn=7\r\nx=4\r\ny=abc\r\nr=2.500000\r\n\r\n");
}

// "%f" writes an infinity as "inf", which reads as 0: a real too large for a float (read from
// its text, or set) must come back as the same infinity.
TEST_F(cfgEditTest, InfiniteRealsAreSavedInAFormThatReadsBack) {
  WriteAnsi("t.ini", {"[A]", "big=1e3555", "small=-1e3555"});
  cfgConfigFileClass file(u"t.ini");
  ASSERT_TRUE(std::isinf(file.GetReal(u"A", u"big", 0.0f)));
  ASSERT_TRUE(std::isinf(file.GetReal(u"A", u"small", 0.0f)));
  ASSERT_TRUE(file.SetReal(u"A", u"set", std::numeric_limits<float>::infinity()));
  ASSERT_TRUE(file.Save());
  // 1e999 lies beyond the range of a double as well (about 1.8e308), so reading it overflows to
  // infinity again, and the sign is kept in front of it.
  EXPECT_EQ(SavedText("t.ini"), "[A]\r\nbig=1e999\r\nsmall=-1e999\r\nset=1e999\r\n\r\n");
  cfgConfigFileClass reloaded(u"t.ini");
  EXPECT_EQ(reloaded.GetReal(u"A", u"big", 0.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(reloaded.GetReal(u"A", u"small", 0.0f), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(reloaded.GetReal(u"A", u"set", 0.0f), std::numeric_limits<float>::infinity());
}

// A setter that creates a key also settles the values it was not given. A number fills the other
// number, cut toward zero for the integer (-2.75 gives -2), and leaves no text. A text is parsed
// for a leading number, so "12.5 units" gives 12 and 12.5. Booleans and hexadecimal values are
// stored as text with both numbers 0.
TEST_F(cfgEditTest, NewKeysGetTheirOtherValuesAsStated) {
  cfgConfigFileClass file;
  ASSERT_TRUE(file.SetInteger(u"S", u"i", -3));
  ASSERT_TRUE(file.SetReal(u"S", u"r", -2.75f));
  ASSERT_TRUE(file.SetString(u"S", u"s", u"12.5 units"));
  ASSERT_TRUE(file.SetString(u"S", u"e", u""));
  ASSERT_TRUE(file.SetBoolean(u"S", u"b", 1));
  ASSERT_TRUE(file.SetHexadecimal(u"S", u"h", 255));
  const struct {
    const char16_t* key;
    cfgValueKind kind;
    // The (null) entries stand for keys that have no text at all.
    const char* text;
    int integer;
    float real;
  } cases[] = {
      {u"i", cfgValueInteger, "(null)", -3, -3.0f},   {u"r", cfgValueReal, "(null)", -2, -2.75f},
      {u"s", cfgValueText, "12.5 units", 12, 12.5f}, {u"e", cfgValueText, "(null)", 0, 0.0f},
      {u"b", cfgValueText, "TRUE", 0, 0.0f},          {u"h", cfgValueText, "0x000000ff", 0, 0.0f},
  };
  for (const auto& c : cases) {
    const cfgKeyClass* key = file.FindKey(u"S", c.key);
    ASSERT_NE(key, nullptr) << terNarrow(c.key);
    EXPECT_EQ(key->kind, c.kind) << terNarrow(c.key);
    EXPECT_EQ(terNarrow(key->text), c.text) << terNarrow(c.key);
    EXPECT_EQ(key->integer, c.integer) << terNarrow(c.key);
    EXPECT_FLOAT_EQ(key->real, c.real) << terNarrow(c.key);
  }
  EXPECT_EQ(file.GetBoolean(u"S", u"b", 0), 1);
  // The key exists, so its stored integer 0 is returned and not the default 9, although the same
  // key is true as a boolean.
  EXPECT_EQ(file.GetInteger(u"S", u"b", 9), 0);
  // The stored integer of h is 0, so the 255 has to come from the text 0x000000ff.
  EXPECT_EQ(file.GetUnsigned(u"S", u"h", 0), 255u);
  // The empty value of an existing key is the file's own empty text.
  ASSERT_TRUE(file.SetString(u"S", u"s", nullptr));
  // The addresses are compared, not the contents: emptying an existing key or giving it a boolean
  // points it at a text the file shares, which takes no spare room.
  EXPECT_EQ(file.FindKey(u"S", u"s")->text, file.emptyText);
  ASSERT_TRUE(file.SetBoolean(u"S", u"s", 0));
  EXPECT_EQ(file.FindKey(u"S", u"s")->text, file.falseText);
}

TEST_F(cfgEditTest, NamesAreRefusedWhenEmptyAndStoredTrimmed) {
  cfgConfigFileClass file;
  EXPECT_EQ(file.SetInteger(u"", u"k", 1), 0);
  EXPECT_EQ(file.SetInteger(u"S", nullptr, 1), 0);
  EXPECT_EQ(file.SetString(nullptr, u"k", u"v"), 0);
  // A refused key name must not leave its section behind either: S was named in one of the calls
  // above.
  EXPECT_EQ(file.SectionCount(), 0);
  ASSERT_TRUE(file.SetInteger(u"S", u"  Zoom ", 3));
  ASSERT_TRUE(file.SetInteger(u"S", u" Zoom", 4));  // the same key, found under its trimmed name
  // The model lists texts, and a key made by SetInteger has none, so neither 3 nor 4 shows up
  // here.
  EXPECT_EQ(cfgModel(file), "[S]\nZoom\n");
  EXPECT_EQ(file.GetInteger(u"S", u"zoom", 0), 4);
}

// Adds keys until the room for new strings runs out, then checks that the setters which need a new
// string fail without changing the model, while those that need none still succeed.
TEST_F(cfgEditTest, SettersFailWhenTheSpareRoomIsUsedUp) {
  WriteAnsi("t.ini", {"[A]", "x=1"});
  cfgConfigFileClass file(u"t.ini", 0, 0, 40);
  int stored = 0;
  char16_t name[32];
  // The loop ends at the first name that does not fit, and name still holds it for the check of
  // the message below.
  for (;; ++stored) {
    utlFormat(name, 32, u"key%d", stored);
    if (!file.SetInteger(u"A", name, stored)) break;
  }
  // A setter that failed from the start would end the loop as well, so some keys must have gone in
  // first.
  EXPECT_GT(stored, 3);
  EXPECT_EQ(CountMessages(terLogError, "Unable to append string " + terNarrow(name) + " to the buffer!"), 1);
  // The snapshot is taken after the failed call that ended the loop, and the messages are cleared
  // so that the list below holds only those of the next calls.
  const std::string model = cfgModel(file);
  ClearMessages();

  EXPECT_EQ(file.SetInteger(u"A", u"newKey", 1), 0);
  EXPECT_EQ(file.SetReal(u"A", u"newKey", 1.0f), 0);
  EXPECT_EQ(file.SetString(u"A", u"x", u"a long new text"), 0);
  EXPECT_EQ(file.SetBoolean(u"A", u"newKey", 1), 0);
  // x exists, so what finds no room here is its new text 0x00000001. In the calls for newKey it is
  // the key name.
  EXPECT_EQ(file.SetHexadecimal(u"A", u"x", 1), 0);
  // A rename without room returns null and logs nothing, hence five messages for six failed calls.
  EXPECT_EQ(file.RenameSection(u"Renamed", u"A"), nullptr);
  EXPECT_EQ(cfgModel(file), model);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "error: Unable to append string newKey to the buffer!",
                            "error: Unable to append string newKey to the buffer!",
                            "error: Unable to append string a long new text to the buffer!",
                            "error: Unable to append string key name newKey to the buffer!",
                            "error: Unable to append string 0x00000001 to the buffer!",
                        }));
  // What needs no new text still works.
  EXPECT_EQ(file.SetInteger(u"A", u"x", 5), 1);
  EXPECT_EQ(file.SetBoolean(u"A", u"x", 1), 1);
  EXPECT_EQ(file.SetString(u"A", u"x", u""), 1);
}

TEST_F(cfgEditTest, AddingAndRemovingKeysAndSections) {
  WriteAnsi("t.ini", {"[A]", "a=1", "b=2", "c=3", "[B]", "q=1", "[C]"});
  cfgConfigFileClass file(u"t.ini");
  file.RemoveKey(u"A", u"b");
  // After a removal the cursor stands on the key that moved up into the gap: b had index 1, and c
  // has it now.
  EXPECT_EQ(file.FindSection(u"A")->keys.CurrentIndex(), 1);
  EXPECT_EQ(terNarrow(file.FindSection(u"A")->CurrentKey()->name), "c");
  file.RemoveKey(u"A", u"missing");
  file.RemoveKey(u"Missing", u"a");
  // Names are compared without regard to case, so this removes [B].
  file.RemoveSection(u"b");
  file.RemoveSection(u"Missing");
  EXPECT_EQ(cfgModel(file), "[A]\na=1\nc=3\n[C]\n");

  // Records added from outside: a new section is made; a name the section has already keeps the old key.
  cfgKeyClass* key = utlNewObject<cfgKeyClass>();
  key->name = u"fresh";
  key->SetFromText(u"42");
  EXPECT_EQ(file.AddKey(u"D", key), 1);
  cfgKeyClass* twin = utlNewObject<cfgKeyClass>();
  twin->name = u"A";
  twin->SetFromText(u"dropped");
  // The record is added: names need to be unique only within a section, D has no key A yet, and d
  // finds the section D.
  EXPECT_EQ(file.AddKey(u"d", twin), 1);
  cfgKeyClass* older = utlNewObject<cfgKeyClass>();
  older->name = u"FRESH";
  // The result 1 does not tell an added record from a dropped one, so the caller may not use its
  // pointer after the call.
  EXPECT_EQ(file.AddKey(u"D", older), 1);  // not added, destroyed
  EXPECT_EQ(file.AddKey(u"D", nullptr), 0);
  EXPECT_EQ(cfgModel(file), "[A]\na=1\nc=3\n[C]\n[D]\nfresh=42\nA=dropped\n");
  EXPECT_EQ(file.GetInteger(u"D", u"fresh", 0), 42);

  // The section record on its own refuses a second key of a name and leaves it to the caller.
  cfgKeyClass* third = utlNewObject<cfgKeyClass>();
  third->name = u"fresh";
  EXPECT_EQ(file.FindSection(u"D")->AddKey(third), 0);
  utlDeleteObject(third);
}

// Keys the file made and records added from outside share a section's list: each is freed
// once, whether it is removed, its section removed, or the file destroyed.
TEST_F(cfgEditTest, OwnAndAddedRecordsAreFreedOnce) {
  WriteAnsi("t.ini", {"[A]", "a=1", "b=2", "[B]", "q=1"});
  // Taken before the file exists and compared after the inner scope has destroyed it, so a block
  // that the file or an added record leaves behind shows as a difference.
  const size_t before = Blocks();
  {
    cfgConfigFileClass file(u"t.ini");
    std::vector<cfgKeyClass*> added;
    for (const char16_t* name : {u"x", u"y", u"z"}) {
      cfgKeyClass* key = utlNewObject<cfgKeyClass>();
      // The name points at a literal, so destroying the record must not free it.
      key->name = name;
      key->SetFromText(u"7");
      added.push_back(key);
      ASSERT_EQ(file.AddKey(u"A", key), 1);
    }
    ASSERT_EQ(file.AddKey(u"B", utlNewObject<cfgKeyClass>()), 0);  // no name: destroyed
    EXPECT_EQ(file.FindKey(u"A", u"y"), added[1]);  // the record itself is in the list
    file.SetString(u"A", u"w", u"5");
    // y was added from outside and a was made by the loader: both kinds of record go through the
    // same removal.
    file.RemoveKey(u"A", u"y");
    file.RemoveKey(u"A", u"a");
    EXPECT_EQ(cfgModel(file), "[A]\nb=2\nx=7\nz=7\nw=5\n[B]\nq=1\n");
    // A removed name can be added again.
    cfgKeyClass* again = utlNewObject<cfgKeyClass>();
    again->name = u"y";
    again->SetFromText(u"8");
    ASSERT_EQ(file.AddKey(u"A", again), 1);
    EXPECT_EQ(file.GetInteger(u"A", u"y", 0), 8);
    file.RemoveSection(u"B");
    // The setter creates the removed section anew. It has to come out with q alone and with the
    // new text.
    file.SetString(u"B", u"q", u"back");
    EXPECT_EQ(cfgModel(file), "[A]\nb=2\nx=7\nz=7\nw=5\ny=8\n[B]\nq=back\n");
  }
  EXPECT_EQ(Blocks(), before);
  // Blocks freed twice are checked separately, since the comparison of the counts is not made for
  // them.
  EXPECT_EQ(memory.DoubleFrees(), 0u);
}

// The loader's keys share blocks: removing every key of one block frees it, and the keys of
// the others stay as they were.
TEST_F(cfgEditTest, RemovingLoadedKeysFreesTheBlocksTheyShare) {
  const int perBlock = cfgKeySlab::capacity;
  std::vector<std::string> lines = {"[A]"};
  // This fills two blocks with keys and puts ten more into a third, where q of section B joins
  // them.
  for (int k = 0; k < 2 * perBlock + 10; ++k) lines.push_back("k" + std::to_string(k) + "=" + std::to_string(k));
  lines.push_back("[B]");
  lines.push_back("q=1");
  WriteAnsi("t.ini", lines);
  cfgConfigFileClass file(u"t.ini");
  const size_t loaded = Blocks();
  char16_t name[16];
  // The count is checked before each removal, so the block has to survive until k0, the last of
  // its keys, is gone. Going backwards shows that the release does not depend on the first key
  // leaving first.
  for (int k = perBlock - 1; k >= 0; --k) {
    EXPECT_EQ(Blocks(), loaded) << k;
    utlFormat(name, 16, u"k%d", k);
    file.RemoveKey(u"A", name);
  }
  EXPECT_EQ(Blocks(), loaded - 1);
  EXPECT_EQ(file.KeyCount(u"A"), perBlock + 10);
  utlFormat(name, 16, u"k%d", perBlock);
  // This is the first key of the second block. Its value equals its number, so a key damaged by
  // the release of the first block would show here.
  EXPECT_EQ(file.GetInteger(u"A", name, 0), perBlock);
  file.RemoveSection(u"A");  // the record, its list node and the second block
  // One block went with the loop above and three go here, which makes four. The third block must
  // stay, because q of section B still lives in it.
  EXPECT_EQ(Blocks(), loaded - 4);
  EXPECT_EQ(file.GetInteger(u"B", u"q", 0), 1);  // in the third block, with the last keys of A
  file.RemoveSection(u"B");
  // Three more go: the record of B, its list node and the third block, which q was the last to
  // use.
  EXPECT_EQ(Blocks(), loaded - 7);
  // With all sections and shared blocks gone, the file must still accept a new section and key.
  file.SetString(u"B", u"r", u"2");
  EXPECT_EQ(cfgModel(file), "[B]\nr=2\n");
}

TEST_F(cfgEditTest, RenamingAndMovingSections) {
  WriteAnsi("t.ini", {"[A]", "x=1", "[B]", "[C]"});
  cfgConfigFileClass file(u"t.ini");
  // The new name comes first and the present one second. The result is the name as the file has
  // stored it.
  const char16_t* stored = file.RenameSection(u"Alpha", u"a");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(terNarrow(stored), "Alpha");
  EXPECT_EQ(file.RenameSection(u"X", u"Missing"), nullptr);
  file.MoveSectionToFront(u"C");
  file.MoveSectionToFront(u"Missing");
  EXPECT_EQ(cfgModel(file), "[C]\n[Alpha]\nx=1\n[B]\n");
  // A name another section has: both stay, the look-up finds the first it reaches.
  ASSERT_NE(file.RenameSection(u"B", u"Alpha"), nullptr);
  EXPECT_EQ(file.SectionCount(), 3);
  // The first B is the renamed section, recognisable by its key x. The one that had the name
  // before follows it.
  EXPECT_EQ(cfgModel(file), "[C]\n[B]\nx=1\n[B]\n");
}

TEST_F(cfgEditTest, CopyingASection) {
  WriteAnsi("source.ini", {"[Material]", "Effect=water.fx", "Alpha=0.5", "Empty=", "[Other]", "k=v"});
  cfgConfigFileClass source(u"source.ini");
  cfgConfigFileClass destination;
  // Makes the kind of Alpha real before the copy. The copy must still carry the text 0.5, not
  // 0.500000, and it leaves the source key with the kind text.
  source.GetReal(u"Material", u"Alpha", 0.0f);
  EXPECT_EQ(cfgConfigFileClass::CopySection(&destination, &source, u"Material"), 1);
  EXPECT_EQ(cfgModel(destination), "[Material]\nEffect=water.fx\nAlpha=0.5\nEmpty\n");
  EXPECT_EQ(source.FindKey(u"Material", u"Alpha")->kind, cfgValueText);
  EXPECT_EQ(cfgConfigFileClass::CopySection(&destination, &source, u"Missing"), 0);
  EXPECT_EQ(cfgConfigFileClass::CopySection(&source, &source, u"Other"), 1);
  // The failed copy of a missing section must not leave an empty section in the destination.
  EXPECT_EQ(destination.SectionCount(), 1);
}

TEST_F(cfgEditTest, SavedFormIsUtf16WithCrLfAndABlankLineAfterEachSection) {
  WriteAnsi("t.ini", {"[Map]", "; a comment", "Width=0x10", "Name=\xC4rmelkanal", "Empty=", "#include nothing.ini",
                      "[Second]", "r=1.5"});
  cfgConfigFileClass file(u"t.ini");
  // Read as an integer, 0x10 gives 0, since the number ends at the x. The kind is integer from
  // then on, so Save writes Width=0 and the old text is lost.
  file.GetInteger(u"Map", u"Width", 0);
  file.GetReal(u"Second", u"r", 0.0f);
  ASSERT_EQ(file.Save(u"saved"), 1);
  // Save completes the name with the extension and the current directory, and the file keeps the
  // completed name as its own.
  EXPECT_EQ(terNarrow(file.fileName), ".\\saved.INI");
  const std::string bytes = ReadBytes("saved.INI");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The comment and the #include line are not in the model and so do not reach the saved file. An
  // empty value keeps its equals sign, and r gets the six decimals of a real.
  EXPECT_EQ(SavedText("saved.INI"),
            "[Map]\r\nWidth=0\r\nName=Ärmelkanal\r\nEmpty=\r\n\r\n[Second]\r\nr=1.500000\r\n\r\n");
}

TEST_F(cfgEditTest, LineFeedsAndCarriageReturnsInTextsReadBackAsTheSameValue) {
  // Only CR LF ends a line when the file is read, so a lone LF or CR is written as it is and
  // cannot start keys or sections of its own.
  cfgConfigFileClass file;
  ASSERT_TRUE(file.SetString(u"A", u"k", u"a\n[Injected]\nevil=1"));
  ASSERT_TRUE(file.SetString(u"A", u"r", u"one\rtwo"));
  // Section and key names may hold a lone line feed just as texts do.
  ASSERT_TRUE(file.SetString(u"B\nC", u"lf\nname", u"x"));
  ASSERT_EQ(file.Save(u"saved"), 1);
  EXPECT_EQ(SavedText("saved.INI"),
            "[A]\r\nk=a\n[Injected]\nevil=1\r\nr=one\rtwo\r\n\r\n[B\nC]\r\nlf\nname=x\r\n\r\n");

  // Loading completes the name in the same way as Save, so this opens saved.INI.
  cfgConfigFileClass reloaded(u"saved");
  ASSERT_TRUE(reloaded.IsLoaded());
  EXPECT_EQ(cfgModel(reloaded), "[A]\nk=a\n[Injected]\nevil=1\nr=one\rtwo\n[B\nC]\nlf\nname=x\n");
  // The bracketed part has to stay inside the value of k and must not become a section.
  EXPECT_FALSE(reloaded.HasSection(u"Injected"));
  EXPECT_TRUE(Messages().empty());
}

// CR LF ends a line when the file is read, so a name or text that holds it would come back as
// several lines. The setters, the rename and AddKey refuse it and leave the model alone.
TEST_F(cfgEditTest, SettersRefuseNamesAndTextsThatHoldALineEnd) {
  WriteAnsi("t.ini", {"[A]", "x=1"});
  cfgConfigFileClass file(u"t.ini");
  const std::string model = cfgModel(file);
  EXPECT_EQ(file.SetString(u"A", u"x", u"a\r\n[Injected]\r\nevil=1"), 0);
  EXPECT_EQ(file.SetString(u"A", u"k\r\ny", u"v"), 0);
  EXPECT_EQ(file.SetInteger(u"A\r\n[B]", u"x", 1), 0);
  EXPECT_EQ(file.SetReal(u"A", u"x\r\ny", 1.0f), 0);
  EXPECT_EQ(file.SetBoolean(u"A", u"\r\n", 1), 0);
  EXPECT_EQ(file.SetHexadecimal(u"\r\nB", u"x", 1), 0);
  EXPECT_EQ(file.RenameSection(u"A\r\nB", u"A"), nullptr);
  cfgKeyClass* key = utlNewObject<cfgKeyClass>();
  ASSERT_NE(key, nullptr);
  key->name = u"y";
  // Written straight into the field, so no setter has seen the text and AddKey has to find the
  // line end itself.
  key->text = u"1\r\n[C]";
  EXPECT_EQ(file.AddKey(u"A", key), 0);  // the file destroys the record
  EXPECT_EQ(cfgModel(file), model);
  // One message for each refused call: six setters, the rename and AddKey.
  EXPECT_EQ(Messages().size(), 8u);
  EXPECT_EQ(CountMessages(terLogError, "Unable to store a\r\n[Injected]\r\nevil=1: a name or text may not hold a line end!"), 1);
  // The message quotes the string at fault, here the section name and not the key.
  EXPECT_EQ(CountMessages(terLogError, "Unable to store A\r\n[B]: a name or text may not hold a line end!"), 1);
  EXPECT_EQ(CountMessages(terLogError, "Unable to store 1\r\n[C]: a name or text may not hold a line end!"), 1);
}

TEST_F(cfgEditTest, SaveReportsFilesThatCannotBeCreatedOrWritten) {
  cfgConfigFileClass file;
  ASSERT_TRUE(file.SetString(u"A", u"x", u"1"));
  EXPECT_EQ(file.Save(), 0);  // no name
  EXPECT_EQ(file.Save(u"no such directory\\x.ini"), 0);
  EXPECT_EQ(CountMessages(terLogError, "Unable to create no such directory\\x.ini!"), 1);

  // A device that takes no bytes: the failure shows at the close for a small file, at a write
  // for a large one.
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device that refuses every write";
#endif
  // On Linux /dev/full can be opened, but writing to it fails as on a full disk. The link gives it
  // an ordinary file name inside the test directory.
  std::filesystem::create_symlink("/dev/full", root / "full.ini");
  EXPECT_EQ(file.Save(u"full.ini"), 0);
  EXPECT_EQ(CountMessages(terLogError, "Unable to write .\\full.ini completely!"), 1);
  // A line such as key1999=1999 takes 14 characters with its CR LF, or 28 bytes. All the keys
  // together come to more than 51,000 bytes.
  for (int i = 0; i < 2000; ++i) {
    char16_t key[32];
    utlFormat(key, 32, u"key%d", i);
    file.SetInteger(u"A", key, i);
  }
  // Without an argument Save uses the name kept from the call before, even though that call
  // failed. The second message for full.ini shows it.
  EXPECT_EQ(file.Save(), 0);
  EXPECT_EQ(CountMessages(terLogError, "Unable to write .\\full.ini completely!"), 2);
  EXPECT_EQ(file.SectionCount(), 1);  // the model is unchanged
}

TEST_F(cfgEditTest, RoundTripThroughASavedFile) {
  WriteUtf16("t.ini", {"[Map]", "Width=1024", "Name=Größe", "; comment", "Flags=", "[Seasons]", "Season001=3/21"});
  cfgConfigFileClass file(u"t.ini");
  ASSERT_TRUE(file.IsLoaded());
  ASSERT_TRUE(file.SetInteger(u"Map", u"Width", 2048));
  ASSERT_TRUE(file.SetInteger(u"Map", u"Depth", -7));
  ASSERT_TRUE(file.SetReal(u"Map", u"Scale", 0.125f));
  ASSERT_TRUE(file.SetString(u"Map", u"Name", u"Überland"));
  ASSERT_TRUE(file.SetString(u"Map", u"Flags", u""));
  ASSERT_TRUE(file.SetBoolean(u"Map", u"Water", 1));
  ASSERT_TRUE(file.SetBoolean(u"New", u"Dry", 0));
  ASSERT_TRUE(file.SetHexadecimal(u"New", u"Mask", 0xCAFE));
  // The real parsed from 3/21 ends at the slash.
  file.GetReal(u"Seasons", u"Season001", 0.0f);  // read as a real: saved as 3.000000
  ASSERT_EQ(file.Save(u"out.ini"), 1);

  const std::string bytes = ReadBytes("out.ini");
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  size_t lineFeeds = 0, crLf = 0;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // A line feed in little-endian UTF-16 is the byte 0A followed by 00. Checking both keeps
    // characters that merely contain the byte 0A from being counted.
    if (bytes[i] == '\n' && bytes[i + 1] == 0) {
      ++lineFeeds;
      // With i at least 4 the look back stays behind the byte-order mark in bytes 0 and 1.
      crLf += i >= 4 && bytes[i - 2] == '\r' && bytes[i - 1] == 0;
    }
  }
  // Three section lines, nine keys and a blank line after each of the three sections make 15.
  EXPECT_EQ(lineFeeds, 15u);
  EXPECT_EQ(crLf, lineFeeds);

  cfgConfigFileClass again(u"out.ini");
  ASSERT_TRUE(again.IsLoaded());
  // The reloaded file holds its values as texts, while the first one still has integers and reals.
  // SavedModel renders those as Save does, so that the two can be compared.
  EXPECT_EQ(cfgModel(again), SavedModel(file));
  // New keys stand at the end of their section and the new section at the end of the file, while
  // Width and Name keep their places.
  EXPECT_EQ(cfgModel(again), cfgLines({"[Map]", "Width=2048", "Name=Überland", "Flags", "Depth=-7",
                                       "Scale=0.125000", "Water=TRUE", "[Seasons]", "Season001=3.000000", "[New]",
                                       "Dry=FALSE", "Mask=0x0000cafe"}));
}

}  // namespace
