// The host's shell and services as the module reaches them: through slot numbers.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "hstHostClass.h"
#include "terSlotCall.h"

namespace {

// Calls the host's services through numbered slots and then checks the effect by direct member
// calls on the same objects. A test names the return type in terCallSlot, while the argument types
// follow from what is passed, which is why some pointers are cast first. Each test builds its own
// service objects, so accounts, seeds and recorded calls do not carry over. The file manager test
// also touches the disk and the process's current directory, and undoes both at its end.
TEST(ServiceSlotTest, ShellRegistersAndHandsOutServicesBySlot) {
  hstHostClass host;
  int engine = 0;
  EXPECT_EQ(terCallSlot<int>(&host.shell, 0, u"TER", static_cast<void*>(&engine), 77), 1);
  ASSERT_NE(host.shell.Find(u"TER"), nullptr);
  EXPECT_EQ(host.shell.Find(u"TER")->hostValue, 77);
  void* memory = nullptr;
  // Slot 2 writes the service through the address it is given. The expected side below is cast to
  // the interface first, because a base part need not sit at the start of its object.
  terCallSlot<int>(&host.shell, 2, u"MEM", &memory);
  EXPECT_EQ(memory, static_cast<memIMemoryManagerClass*>(&host.memory));
  // The release result is set beforehand. Slot 3 must pass the 9 through and also clear the
  // caller's pointer.
  host.shell.SetReleaseResult(u"MEM", 9);
  EXPECT_EQ(terCallSlot<int>(&host.shell, 3, u"MEM", &memory), 9);
  EXPECT_EQ(memory, nullptr);
  terCallSlot<int>(&host.shell, 1, u"TER");
  EXPECT_EQ(host.shell.Find(u"TER"), nullptr);
  // Starts out non-null, so the null found afterwards must have been written by the slot.
  void* unknown = &engine;
  terCallSlot<int>(&host.shell, 2, u"XYZ", &unknown);
  EXPECT_EQ(unknown, nullptr);
}

TEST(ServiceSlotTest, MemoryKeepsBlocksPerOwner) {
  memMemoryManagerClass memory;
  const memIMemoryManagerClass* service = &memory;
  // TER takes 100 + 28 = 128 bytes in two blocks. The 5 bytes for HST must not show up in that
  // account.
  void* a = terCallSlot<void*>(service, 0, 100u, 0, 0, u"TER");
  void* b = terCallSlot<void*>(service, 0, 28u, 0, 0, u"TER");
  void* c = terCallSlot<void*>(service, 0, 5u, 0, 0, u"HST");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(memory.Account(u"TER").blocks, 2u);
  EXPECT_EQ(memory.Account(u"TER").bytes, 128u);
  EXPECT_EQ(terCallSlot<int>(service, 1, a), 1);
  // The second free of the same block is answered with 0 and counted as a double free, so the
  // manager still knows addresses it has already taken back.
  EXPECT_EQ(terCallSlot<int>(service, 1, a), 0);
  EXPECT_EQ(memory.DoubleFrees(), 1u);
  int local = 0;
  // The address of a local was never handed out, so it is counted apart from double frees.
  EXPECT_EQ(terCallSlot<int>(service, 1, static_cast<void*>(&local)), 0);
  EXPECT_EQ(memory.ForeignFrees(), 1u);
  // Frees what TER still holds, which is only b by now. The HST block has to survive and is freed
  // by hand below.
  EXPECT_EQ(terCallSlot<int>(service, 2, u"TER"), 1);
  EXPECT_EQ(memory.Account(u"TER").blocks, 0u);
  EXPECT_EQ(memory.Account(u"HST").blocks, 1u);
  memory.Free(c);
}

TEST(ServiceSlotTest, MemoryFailsTheNthAllocation) {
  memMemoryManagerClass memory;
  // Counts from this call on: the second request gets null, and the third succeeds again because
  // the failure happens once.
  memory.FailAllocation(2);
  void* first = memory.Allocate(8, 0, 0, u"T");
  void* second = memory.Allocate(8, 0, 0, u"T");
  void* third = memory.Allocate(8, 0, 0, u"T");
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  memory.FreeAll(u"T");
}

TEST(ServiceSlotTest, RandomNumbersRepeatForASeedAndStayInRange) {
  rndRandomClass random;
  const rndIRandomClass* service = &random;
  terCallSlot<int>(service, 0, 0);
  const int firstInteger = terCallSlot<int>(service, 3, 256);
  const float firstReal = terCallSlot<float>(service, 2, 2.0f);
  // Seeding with 0 again must replay the sequence. Both draws are repeated in their first order,
  // so the comparison also holds if they share one generator state.
  terCallSlot<int>(service, 0, 0);
  EXPECT_EQ(terCallSlot<int>(service, 3, 256), firstInteger);
  EXPECT_EQ(terCallSlot<float>(service, 2, 2.0f), firstReal);
  // The range is half open: 0 may occur, the limit itself may not. Many draws are made since a
  // single one would hardly touch the edges.
  for (int i = 0; i < 10000; ++i) {
    const float real = random.RandomReal(2.0f);
    ASSERT_GE(real, 0.0f);
    ASSERT_LT(real, 2.0f);
    const int integer = random.RandomInteger(4);
    ASSERT_GE(integer, 0);
    ASSERT_LT(integer, 4);
  }
  // A limit of 0 leaves no number to choose from; the answer is 0 instead of a division by zero.
  EXPECT_EQ(random.RandomInteger(0), 0);
}

TEST(ServiceSlotTest, ApplicationAnswersItsThreeValues) {
  hstCallJournalClass journal;
  appApplicationClass application(journal);
  const appIApplicationClass* service = &application;
  EXPECT_EQ(terCallSlot<int>(service, 24), application.firstWord);
  EXPECT_EQ(terCallSlot<int>(service, 23), application.secondWord);
  EXPECT_EQ(terCallSlot<const int*>(service, 25), application.valueRecord);
  // The journal holds the slots in the order they were called, 24 before 23, not sorted by number.
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"APP 24", "APP 23", "APP 25"}));
}

TEST(ServiceSlotTest, FileManagerReadsWritesAndSeeksBySlot) {
  const auto directory = std::filesystem::temp_directory_path() / "terrain-fmg-slots";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  const std::u16string path = (directory / "Data.BIN").u16string();

  fmgFileManagerClass files;
  const fmgIFileManagerClass* service = &files;
  const int out = terCallSlot<int>(service, 8, path.c_str());
  // Handles start at 0 or above and -1 means failure, so a test for non-zero would be wrong here.
  ASSERT_GE(out, 0);
  EXPECT_EQ(terCallSlot<int>(service, 9, out, static_cast<const void*>("abcdef"), 6), 6);
  EXPECT_EQ(terCallSlot<int>(service, 5, out), 1);
  EXPECT_EQ(terCallSlot<int>(service, 10, path.c_str(), 0), 1);
  EXPECT_EQ(terCallSlot<int>(service, 11, path.c_str(), 0), 6);

  // Names are matched without regard to case.
  const std::u16string otherCase = (directory / "data.bin").u16string();
  const int in = terCallSlot<int>(service, 4, otherCase.c_str(), 0);
  ASSERT_GE(in, 0);
  // From offset 2 of 6 bytes only 4 are left, so the request for 8 comes back short. The zeroed
  // buffer supplies the terminator for the string comparison.
  EXPECT_EQ(terCallSlot<int>(service, 7, in, 2, 0), 1);
  char bytes[8] = {};
  EXPECT_EQ(terCallSlot<int>(service, 6, in, static_cast<void*>(bytes), 8), 4);
  EXPECT_EQ(std::string(bytes), "cdef");
  EXPECT_EQ(terCallSlot<int>(service, 5, in), 1);
  EXPECT_EQ(files.OpenHandles(), 0);

  const std::u16string missing = (directory / "missing.bin").u16string();
  EXPECT_EQ(terCallSlot<int>(service, 4, missing.c_str(), 0), -1);
  EXPECT_EQ(terCallSlot<int>(service, 10, missing.c_str(), 0), 0);
  EXPECT_EQ(terCallSlot<int>(service, 11, missing.c_str(), 0), 0);

  const auto start = std::filesystem::current_path();
  // Slot 14 remembers the current directory, 16 changes it and 15 goes back. The way back must
  // come before remove_all, as some platforms refuse to delete a process's current directory.
  EXPECT_EQ(terCallSlot<int>(service, 14), 1);
  EXPECT_NE(terCallSlot<int>(service, 16, directory.u16string().c_str()), 0);
  EXPECT_EQ(std::filesystem::current_path(), directory);
  EXPECT_EQ(terCallSlot<int>(service, 15), 1);
  EXPECT_EQ(std::filesystem::current_path(), start);
  std::filesystem::remove_all(directory);
}

TEST(ServiceSlotTest, GraphicsHandsOutMeshBuffersWithHeadersAndAScriptedCamera) {
  gfxRecordingGraphicsClass graphics;
  const gfxIGraphicsClass* service = &graphics;
  auto* buffer = terCallSlot<gfxIMeshBufferClass*>(service, 19, 25, 96, 1);
  ASSERT_NE(buffer, nullptr);
  terMeshHeader* header = nullptr;
  EXPECT_EQ(terCallSlot<int>(buffer, 0, &header), 1);
  ASSERT_NE(header, nullptr);
  EXPECT_NE(header->vertices, nullptr);
  EXPECT_NE(header->indices, nullptr);
  header->vertexCount = 25;
  // Index 95 is the last of the 96 requested and 24 the last of the 25 vertices, so the write
  // reaches the far end.
  header->indices[95] = 24;  // the storage holds what was asked for
  EXPECT_EQ(terCallSlot<int>(buffer, 2), 1);
  const float position[3] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(terCallSlot<int>(buffer, 8, position), 1);
  EXPECT_EQ(graphics.LiveMeshBuffers(), 1);
  // Takes the address of the pointer, so that the slot can null the caller's copy along with the
  // release.
  EXPECT_EQ(terCallSlot<int>(service, 20, &buffer), 1);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(graphics.LiveMeshBuffers(), 0);

  auto* camera = terCallSlot<gfxICameraClass*>(service, 26);
  // The slot returns the very object that Camera() gives, so values set there directly are what
  // the slots answer with.
  ASSERT_EQ(camera, &graphics.Camera());
  graphics.Camera().position[0] = 500.0;
  double viewer[3] = {};
  terCallSlot<int>(camera, 3, viewer);
  EXPECT_EQ(viewer[0], 500.0);
  EXPECT_EQ(terCallSlot<int>(camera, 11, 1.0, 0.2), 0);
  EXPECT_EQ(terCallSlot<int>(camera, 11, -1.0, -0.2), 4);
  EXPECT_EQ(terCallSlot<const int*>(camera, 13), graphics.Camera().sectorVisibility);
  const float sphere[4] = {0.0f, 0.0f, 0.0f, 10.0f};
  graphics.Camera().sphereVisible = 0;
  EXPECT_EQ(terCallSlot<int>(camera, 24, sphere, position), 0);

  const int texture = terCallSlot<int>(service, 31, u"grass.dds", 1, 4, 1);
  EXPECT_GT(texture, 0);
  EXPECT_EQ(terCallSlot<int>(service, 34, texture), 1);
  EXPECT_EQ(terCallSlot<int>(service, 130), 10);
  // Using at makes an unrecorded call fail with an exception instead of reading past the end.
  EXPECT_EQ(graphics.CallsTo("GFX", 31).at(0).text, u"grass.dds");
}

}  // namespace
