// Loading configuration files: syntax, duplicates, encodings, includes and the file name.

#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "cfgTestSupport.h"

namespace {

// Checks the loader from end to end: a test writes files through the fixture, points a
// cfgConfigFileClass at them, and compares the sections and keys it then holds, flattened to text
// by cfgModel, with the expected text. A file to be loaded must be written before an object is
// constructed with its name, because that constructor already reads it unless told not to.
// Captured messages are compared as well, since dropped duplicates show up there and not in the
// model. Some tests also measure the text pool, whose size limits what includes and reloads can
// bring in.
class cfgLoadTest : public cfgFileTest {};

// The message list must match in full and in order, so an empty list also asserts that the load
// stayed silent.
struct cfgLoadCase {
  const char* what;
  std::vector<std::string> lines;  // written with CR LF between them
  std::vector<std::string> model;  // as cfgModel prints it
  std::vector<std::string> messages;
};

TEST_F(cfgLoadTest, FilesGiveTheirModels) {
  const std::vector<cfgLoadCase> cases = {
      {"a second section of a name is dropped with its keys",
       {"[A]", "x=1", "[a]", "x=2", "y=3"},
       {"[A]", "x=1"},
       {"warning: Deleting duplicate section a from .\\t.ini..."}},
      {"the first key of a name wins", {"[A]", "x=1", "x=2"}, {"[A]", "x=1"}, {"notice: Deleting duplicate key x from .\\t.ini..."}},
      {"a line that begins with # ends the keys of its section", {"[A]", "# note", "x=1", "[B]", "y=2"}, {"[A]", "[B]", "y=2"}, {}},
      {"a directive without a blank ends the keys too", {"[A]", "#include", "x=1"}, {"[A]"}, {}},
      {"a semicolon comment does not", {"[A]", "; note", "x=1"}, {"[A]", "x=1"}, {}},
      {"blank lines do not", {"[A]", "", "   ", "x=1"}, {"[A]", "x=1"}, {}},
      {"names and values are trimmed", {"[A]", "  key name  =  some value  "}, {"[A]", "key name=some value"}, {}},
      {"the value runs from the first equals sign", {"[A]", "x = a = b"}, {"[A]", "x=a = b"}, {}},
      {"an empty value has no text", {"[A]", "e=", "f =   "}, {"[A]", "e", "f"}, {}},
      {"lines without an equals sign are ignored", {"[A]", "just words", "x=1"}, {"[A]", "x=1"}, {}},
      {"keys before the first section are ignored", {"x=1", "[A]", "y=2"}, {"[A]", "y=2"}, {}},
      {"section names compare without case", {"[Map]", "[map]"}, {"[Map]"}, {"warning: Deleting duplicate section map from .\\t.ini..."}},
      {"a header is not trimmed inside its brackets", {"[ Map ]", "x=1"}, {"[ Map ]", "x=1"}, {}},
      {"a header without its closing bracket", {"[Map", "x=1"}, {"[Map]", "x=1"}, {}},
      {"an empty header names an empty section", {"[]", "x=1", "[]", "y=2"}, {"[]", "x=1"}, {"warning: Deleting duplicate section  from .\\t.ini..."}},
      {"keys with empty names follow the duplicate rule", {"[A]", "=5", "=6"}, {"[A]", "=5"}, {"notice: Deleting duplicate key  from .\\t.ini..."}},
      {"a lone CR stays in its line", {"[A]", "x=1\ry=2"}, {"[A]", "x=1\ry=2"}, {}},
      {"leading blanks before the bracket are trimmed", {"   [A]  ", "\tx\t=\t1"}, {"[A]", "x=1"}, {}},
  };
  for (const cfgLoadCase& c : cases) {
    // Captured messages accumulate, so without this a duplicate reported for one row would be held
    // against the next.
    ClearMessages();
    WriteAnsi("t.ini", c.lines);
    cfgConfigFileClass file(u"t.ini");
    EXPECT_TRUE(file.IsLoaded()) << c.what;
    EXPECT_EQ(cfgModel(file), cfgLines(c.model)) << c.what;
    EXPECT_EQ(Messages(), c.messages) << c.what;
  }
}

TEST_F(cfgLoadTest, LinesEndedByLineFeedAloneReadAsOneLine) {
  // Only CR LF separates lines, so this whole text is one line and, starting with a bracket, one
  // header. It does not end in a closing bracket, so everything after the opening one becomes the
  // name; the last bracket in the model is the one cfgModel prints.
  WriteBytes("t.ini", "[A]\nx=1\ny=2");
  cfgConfigFileClass file(u"t.ini");
  EXPECT_EQ(cfgModel(file), "[A]\nx=1\ny=2]\n");
  ASSERT_EQ(file.SectionCount(), 1);
  EXPECT_EQ(terNarrow(file.CurrentSection()->name), "A]\nx=1\ny=2");
  EXPECT_FALSE(file.HasKey(u"A", u"x"));
}

TEST_F(cfgLoadTest, Utf16AndAnsiFilesLoadTheSameModel) {
  // The same text: in UTF-16LE with its byte-order mark, and in Windows-1252 bytes.
  WriteUtf16("wide.ini", {"[Größe]", "Wert=Überhöhung", "price=5 €", "[B]", "q=‰"});
  // The literals are split because a hexadecimal escape takes in every hex digit that follows, and
  // the next letters, e and b, are such digits. Bytes 80 and 89 are the euro and per mille signs
  // in Windows-1252 but control codes in Latin-1, so they tell the two encodings apart.
  WriteAnsi("ansi.ini", {"[Gr\xF6\xDF" "e]", "Wert=\xDC" "berh\xF6hung", "price=5 \x80", "[B]", "q=\x89"});
  cfgConfigFileClass wide(u"wide.ini");
  cfgConfigFileClass ansi(u"ansi.ini");
  ASSERT_TRUE(wide.IsLoaded());
  ASSERT_TRUE(ansi.IsLoaded());
  EXPECT_EQ(cfgModel(wide), cfgLines({"[Größe]", "Wert=Überhöhung", "price=5 €", "[B]", "q=‰"}));
  EXPECT_EQ(cfgModel(ansi), cfgModel(wide));
}

TEST_F(cfgLoadTest, Utf16WithoutByteOrderMarkIsAnsiUpToItsFirstZeroByte) {
  // The explicit length keeps the embedded zeros, which would otherwise end the string after its
  // first byte. An octal escape takes at most three digits, so the last one is a zero byte
  // followed by the digit 1. The loader sees just the opening bracket: a header with an empty
  // name.
  WriteBytes("t.ini", std::string("[\0A\0]\0\r\0\n\0x\0=\0001\0", 16));
  cfgConfigFileClass file(u"t.ini");
  EXPECT_TRUE(file.IsLoaded());
  EXPECT_EQ(cfgModel(file), "[]\n");
}

TEST_F(cfgLoadTest, FileNameGetsCurrentDirectoryAndDefaultExtension) {
  const struct {
    const char16_t* given;
    const char* expected;
  } cases[] = {
      {u"terrain", ".\\terrain.INI"},
      {u"terrain.ini", ".\\terrain.ini"},
      {u"maps\\t1.cfg", "maps\\t1.cfg"},
      {u"maps\\t1", "maps\\t1.INI"},
  };
  for (const auto& c : cases) {
    // The third argument of 1 sets the name without reading the file. A name without a directory
    // gets the current one, and a name without an extension gets .INI; what is already there is
    // kept as written.
    cfgConfigFileClass file(c.given, 0, 1);
    EXPECT_EQ(terNarrow(file.fileName), c.expected);
    EXPECT_FALSE(file.IsLoaded());
  }
  // The default extension's case does not matter on disk.
  WriteAnsi("terrain.ini", {"[A]", "x=1"});
  cfgConfigFileClass file(u"terrain");
  EXPECT_TRUE(file.IsLoaded());
  EXPECT_EQ(file.GetInteger(u"A", u"x", 0), 1);
}

TEST_F(cfgLoadTest, MissingOrEmptyFilesDoNotLoad) {
  WriteBytes("empty.ini", "");
  // An empty file counts as not loaded, just like a missing one. Getters still work on such an
  // object and return the caller's default, and neither case is reported.
  for (const char16_t* name : {u"missing.ini", u"empty.ini"}) {
    cfgConfigFileClass file(name);
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.SectionCount(), 0);
    EXPECT_EQ(file.GetInteger(u"A", u"x", 42), 42);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(cfgLoadTest, ThePoolHoldsTheFileAndTheSpareRoom) {
  WriteAnsi("t.ini", {"[A]", "x=1"});  // 8 bytes
  cfgConfigFileClass file(u"t.ini", 0, 0, 100);
  // The text is 3 + 2 + 3 = 8 bytes, as no line end follows the last line. With its terminator it
  // takes 9 of the 109 characters, which leaves exactly the spare 100.
  EXPECT_EQ(file.textPool.capacity, 8u + 100u + 1u);
  EXPECT_EQ(file.textPool.FreeCharacters(), 100u);  // the file took its bytes + 1 characters
  cfgConfigFileClass unloaded(u"t.ini", 0, 1, 100);
  EXPECT_FALSE(unloaded.IsLoaded());
  EXPECT_EQ(unloaded.textPool.capacity, 101u);  // nothing read, so the spare room alone
  EXPECT_EQ(unloaded.Load(u".\\t.ini"), 1);
  EXPECT_EQ(unloaded.GetInteger(u"A", u"x", 0), 1);
}

// The include is read only after main.ini is complete, so its [A] is the duplicate and goes as a
// whole: z is lost even though main.ini has no such key. The warning names the main file, not the
// included one that held the section.
TEST_F(cfgLoadTest, IncludesAreReadAfterTheirFileAndLoseToIt) {
  WriteAnsi("main.ini", {"[A]", "x=1", "#include \"b.ini\""});
  WriteAnsi("b.ini", {"[A]", "x=9", "z=5", "[B]", "q=2"});
  cfgConfigFileClass file(u"main.ini");
  EXPECT_EQ(cfgModel(file), cfgLines({"[A]", "x=1", "[B]", "q=2"}));
  EXPECT_FALSE(file.HasKey(u"A", u"z"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"warning: Deleting duplicate section A from .\\main.ini..."});
}

TEST_F(cfgLoadTest, IncludeSpellings) {
  WriteAnsi("b.ini", {"[B]", "q=2"});
  WriteAnsi("my file.ini", {"[C]", "r=3"});
  // An unquoted name ends at the first blank; a quoted one runs to the closing quote or, without
  // one, to the end of the line. The directive needs a space after it, so a tab or a further
  // letter makes the line no include. A name that leads to no file adds nothing, and the parent
  // still loads.
  const struct {
    const char* line;
    const char* model;
  } cases[] = {
      {"#include b.ini", "[A]\n[B]\nq=2\n"},
      {"#INCLUDE b.ini", "[A]\n[B]\nq=2\n"},
      {"#Include \"b.ini\"", "[A]\n[B]\nq=2\n"},
      {"#include b.ini and words after it", "[A]\n[B]\nq=2\n"},
      {"#include \"my file.ini\"", "[A]\n[C]\nr=3\n"},
      {"#include \"my file.ini", "[A]\n[C]\nr=3\n"},
      {"#include", "[A]\n"},
      {"#include\tb.ini", "[A]\n"},
      {"#included b.ini", "[A]\n"},
      {"#include missing.ini", "[A]\n"},
      {"#include \"\"", "[A]\n"},
  };
  for (const auto& c : cases) {
    WriteAnsi("main.ini", {"[A]", c.line});
    cfgConfigFileClass file(u"main.ini");
    EXPECT_EQ(cfgModel(file), c.model) << c.line;
  }
}

// The order is depth first: d.ini, named by b.ini, comes before c.ini. It matters because the
// first section of a name wins.
TEST_F(cfgLoadTest, IncludesOfIncludesComeBeforeTheNextIncludeOfTheirParent) {
  WriteAnsi("main.ini", {"[Main]", "#include b.ini", "#include c.ini"});
  WriteAnsi("b.ini", {"[B]", "#include d.ini"});
  WriteAnsi("c.ini", {"[C]"});
  WriteAnsi("d.ini", {"[D]"});
  cfgConfigFileClass file(u"main.ini");
  EXPECT_EQ(cfgModel(file), cfgLines({"[Main]", "[B]", "[D]", "[C]"}));
}

TEST_F(cfgLoadTest, IncludesShareTheSpareRoom) {
  WriteAnsi("main.ini", {"[A]", "#include b.ini"});
  WriteAnsi("b.ini", {"[B]", "q=2"});
  // With no spare room the pool is filled by main.ini itself. An included file needs its bytes
  // plus one character: 4 admits 3 bytes and cuts b.ini after its header, while 9 holds all 8
  // bytes.
  cfgConfigFileClass none(u"main.ini", 0, 0, 0);
  EXPECT_EQ(cfgModel(none), "[A]\n");
  cfgConfigFileClass some(u"main.ini", 0, 0, 4);  // 3 bytes of b.ini fit: "[B]"
  EXPECT_EQ(cfgModel(some), "[A]\n[B]\n");
  cfgConfigFileClass enough(u"main.ini", 0, 0, 9);
  EXPECT_EQ(cfgModel(enough), "[A]\n[B]\nq=2\n");
}

// Nothing but the pool stops the recursion. A pass takes 46 bytes plus one character, and its [A]
// is dropped with a warning, so the model stays that of the first pass. Reading ends once there is
// no room for one more byte and its terminator.
TEST_F(cfgLoadTest, AFileIncludingItselfEndsWhenThePoolIsFull) {
  WriteAnsi("self.ini", {"[A]", "x=1", "#include self.ini", "#include self.ini"});
  cfgConfigFileClass file(u"self.ini");
  ASSERT_TRUE(file.IsLoaded());
  EXPECT_EQ(cfgModel(file), "[A]\nx=1\n");
  EXPECT_GT(CountMessages(terLogWarning, "Deleting duplicate section A from .\\self.ini..."), 100);
  EXPECT_LT(file.textPool.FreeCharacters(), 2u);
}

TEST_F(cfgLoadTest, ReloadDiscardsEditsAndClearKeepsTheCapacity) {
  WriteAnsi("t.ini", {"[A]", "x=1"});
  cfgConfigFileClass file(u"t.ini");
  ASSERT_TRUE(file.SetInteger(u"A", u"y", 2));
  ASSERT_TRUE(file.SetInteger(u"B", u"z", 3));
  const unsigned int capacity = file.textPool.capacity;
  file.Clear();
  EXPECT_EQ(file.SectionCount(), 0);
  EXPECT_EQ(file.textPool.CharactersUsed(), 0u);
  EXPECT_EQ(file.textPool.capacity, capacity);
  // This edit is made on the cleared object so that the reload has something to discard; y must
  // not survive beside the x from disk.
  file.SetInteger(u"A", u"y", 2);
  EXPECT_EQ(file.Reload(), 1);
  EXPECT_TRUE(file.IsLoaded());
  EXPECT_EQ(cfgModel(file), "[A]\nx=1\n");

  // A file that grew beyond the pool is cut to what fits.
  WriteAnsi("t.ini", {"[A]", "x=1", std::string(capacity + 10, ';')});
  EXPECT_EQ(file.Reload(), 1);
  // The cut falls inside the long semicolon comment, so the section and key before it survive
  // whole.
  EXPECT_EQ(file.textPool.FreeCharacters(), 0u);
  EXPECT_EQ(cfgModel(file), "[A]\nx=1\n");

  std::filesystem::remove(root / "t.ini");
  // A failed reload also resets the loaded state, although the previous one had succeeded.
  EXPECT_EQ(file.Reload(), 0);
  EXPECT_FALSE(file.IsLoaded());
}

TEST_F(cfgLoadTest, OpenReplacesWhatTheObjectHeld) {
  WriteAnsi("a.ini", {"[A]", "x=1"});
  WriteAnsi("b.ini", {"[B]", "y=2"});
  cfgConfigFileClass file;
  EXPECT_FALSE(file.IsLoaded());
  EXPECT_EQ(file.Open(u"a.ini"), 1);
  EXPECT_EQ(cfgModel(file), "[A]\nx=1\n");
  EXPECT_EQ(file.Open(u"b.ini", 1), 1);
  EXPECT_EQ(cfgModel(file), "[B]\ny=2\n");
  EXPECT_EQ(file.writeDefaults, 1);
  // A failed open still discards the sections of b.ini, so the object never answers from a file it
  // no longer names.
  EXPECT_EQ(file.Open(u"missing.ini"), 0);
  EXPECT_EQ(file.SectionCount(), 0);
}

TEST_F(cfgLoadTest, ManySectionsAndKeysKeepTheDuplicateRules) {
  std::vector<std::string> lines;
  for (int s = 0; s < 300; ++s) {
    lines.push_back("[Section" + std::to_string(s) + "]");
    // A value encodes its place, section times 100 plus key, so Key7 of Section17 is 1707. A wrong
    // lookup or a duplicate that won would show in the number.
    for (int k = 0; k < 40; ++k) lines.push_back("Key" + std::to_string(k) + "=" + std::to_string(s * 100 + k));
    lines.push_back("KEY7=duplicate");
  }
  lines.push_back("[SECTION17]");
  lines.push_back("Key0=dropped");
  WriteAnsi("big.ini", lines);
  cfgConfigFileClass file(u"big.ini");
  EXPECT_EQ(file.SectionCount(), 300);
  EXPECT_EQ(file.KeyCount(u"Section299"), 40);
  EXPECT_EQ(file.GetInteger(u"section17", u"key7", -1), 1707);
  EXPECT_EQ(file.GetInteger(u"Section17", u"Key0", -1), 1700);
  // Key names need to be unique only within their section: there is one notice for each of the 300
  // sections, spelled as the dropped line has it.
  EXPECT_EQ(CountMessages(terLogNotice, "Deleting duplicate key KEY7 from .\\big.ini..."), 300);
  EXPECT_EQ(CountMessages(terLogWarning, "Deleting duplicate section SECTION17 from .\\big.ini..."), 1);
}

}  // namespace
