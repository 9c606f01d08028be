// Running out of memory at every allocation of a load and of an edit: no crash, no leak, and a
// model that is whole as far as it goes.

#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "cfgTestSupport.h"
#include "cfgValueFormats.h"
#include "utlModule.h"

namespace {

class cfgMemoryTest : public cfgFileTest {
 protected:
  void WriteFiles() {
    std::vector<std::string> lines = {"[Main]", "a=1", "b=2", "a=dup", "#include \"inc.ini\"", "[Main]", "c=3"};
    // Enough sections and keys that the name sets of the loader grow.
    for (int s = 0; s < 40; ++s) {
      lines.push_back("[S" + std::to_string(s) + "]");
      const int keys = s < 3 ? 40 : 1;
      for (int k = 0; k < keys; ++k) lines.push_back("k" + std::to_string(k) + "=" + std::to_string(k));
    }
    lines.push_back("#include other.ini");
    WriteAnsi("main.ini", lines);
    WriteUtf16("inc.ini", {"[Inc]", "x=Größe", "[S1]", "k1=dropped"});
    WriteAnsi("other.ini", {"[Other]", "y=1"});
  }
  // Every record and name is in place.
  static bool WellFormed(const cfgConfigFileClass& file) {
    int sections = 0;
    for (const utlPtrListNode* node = file.sections.head; node; node = node->next, ++sections) {
      const auto* section = static_cast<const cfgSectionClass*>(node->element);
      if (!section || !section->name) return false;
      int keys = 0;
      for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next, ++keys) {
        const auto* key = static_cast<const cfgKeyClass*>(keyNode->element);
        if (!key || !key->name) return false;
      }
      if (keys != section->keys.count) return false;
    }
    return sections == file.sections.count;
  }
};

TEST_F(cfgMemoryTest, EveryFailedAllocationOfALoadFailsCleanly) {
  WriteFiles();
  memory.ResetAllocationRequests();
  std::string complete;
  {
    cfgConfigFileClass file(u"main.ini");
    ASSERT_TRUE(file.IsLoaded());
    complete = cfgModel(file);
  }
  const size_t requests = memory.AllocationRequests();
  ASSERT_GT(requests, 80u);  // sections, key slabs and the name sets as they grow
  for (size_t n = 1; n <= requests + 1; ++n) {
    memory.FailAllocation(n);
    {
      cfgConfigFileClass file(u"main.ini");
      EXPECT_TRUE(WellFormed(file)) << n;
      if (n == 1) {
        EXPECT_FALSE(file.IsLoaded());  // the block the file is read into
      }
      if (n > requests) {
        EXPECT_EQ(cfgModel(file), complete);
      }
      // Whatever loaded answers as usual.
      file.GetInteger(u"S3", u"k5", 0);
      file.SetInteger(u"New", u"key", 1);
    }
    memory.FailAllocation(0);
    ASSERT_EQ(Blocks(), 0u) << "after failing allocation " << n;
    ASSERT_EQ(files.OpenHandles(), 0) << n;
  }
  EXPECT_EQ(memory.DoubleFrees(), 0u);
}

TEST_F(cfgMemoryTest, EveryFailedAllocationOfAnEditFailsCleanly) {
  WriteAnsi("t.ini", {"[A]", "x=1"});
  for (size_t n = 1; n <= 12; ++n) {
    cfgConfigFileClass file(u"t.ini");
    ASSERT_TRUE(file.IsLoaded());
    memory.FailAllocation(n);
    int results = 0;
    results += file.SetInteger(u"A", u"i", 1);
    results += file.SetReal(u"B", u"r", 1.0f);
    results += file.SetString(u"C", u"s", u"text");
    results += file.SetBoolean(u"A", u"b", 1);
    results += file.SetHexadecimal(u"D", u"h", 7);
    cfgKeyClass* key = utlNewObject<cfgKeyClass>();
    if (key) {
      key->name = u"added";
      results += file.AddKey(u"E", key);
    }
    const int32_t point[2] = {1, 2};
    results += cfgWritePoint(&file, u"F", u"p", point);
    memory.FailAllocation(0);
    EXPECT_TRUE(WellFormed(file)) << n;
    EXPECT_LT(results, 7) << n;  // one of them met the failure
    EXPECT_EQ(file.GetInteger(u"A", u"x", 0), 1);
    ASSERT_TRUE(file.Save(u"out.ini"));
    cfgConfigFileClass saved(u"out.ini");
    EXPECT_EQ(saved.SectionCount(), file.SectionCount()) << n;
  }
}

// A section or key dropped for want of memory is reported, once, naming it: the file is not what
// it says, though the load goes on.
TEST_F(cfgMemoryTest, ASectionOrKeyDroppedForWantOfMemoryIsReported) {
  WriteAnsi("t.ini", {"[A]", "x=1", "y=2"});
  memory.ResetAllocationRequests();
  { cfgConfigFileClass file(u"t.ini"); }
  const size_t requests = memory.AllocationRequests();
  int reported = 0;
  for (size_t n = 1; n <= requests; ++n) {
    ClearMessages();
    memory.FailAllocation(n);
    std::string model;
    {
      cfgConfigFileClass file(u"t.ini");
      model = cfgModel(file);
    }
    memory.FailAllocation(0);
    const std::vector<std::u16string> errors = terLogCapture::Errors();
    // A file that did not load at all is one its reader finds missing; a name set that could not
    // grow leaves the model whole.
    if (model.empty() || model == cfgLines({"[A]", "x=1", "y=2"})) continue;
    ASSERT_EQ(errors.size(), 1u) << n << ": " << model;
    const std::string error = terNarrow(errors[0]);
    EXPECT_TRUE(error.rfind("Unable to allocate memory for ", 0) == 0 || error.rfind("Unable to append ", 0) == 0)
        << n << ": " << error;
    EXPECT_NE(error.find("t.ini"), std::string::npos) << error;
    ++reported;
  }
  EXPECT_GE(reported, 1);  // at least the block of the keys
}

}  // namespace
