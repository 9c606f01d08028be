/*
 * Checks helpers for directories, file listings, moving, copying and deleting, some of which work
 * on the system directly and some through the module's file manager. Tests run inside a scratch
 * directory and start without a file manager; HoldFileManager installs a fake one that serves
 * files from memory and notes each request. The noted calls then show what a helper asked, in
 * which order, and that it refused bad input before asking. Many paths differ in case from the
 * names on disk on purpose, because the helpers must find them regardless.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "utlFiles.h"
#include "utlPlatform.h"
#include "utlStringPoolClass.h"
#include "utlTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Gives an empty string when the path can't be converted, which makes the callers below fail in
// turn: an empty name can't be opened and isn't a regular file.
std::string SystemPath(const char16_t* path) {
  char out[4096];
  return utlSystemPath(path, out, sizeof(out)) ? std::string(out) : std::string();
}

// A file manager for these tests: source 1 is the disk, source 2 the disk and a set of files
// held in memory (as if inside a catalogue file). Files are created on disk. Every call is noted.
class utlFakeFileManager : public fmgIFileManagerClass {
 public:
  // Maps a path to the file's content; lookups are exact, so here, unlike on disk, case matters.
  std::map<std::u16string, std::string> archive;
  // Holds one entry per noted call: the operation, then its path and source or its byte count
  // where it has them.
  std::vector<std::string> calls;
  int setDirectoryResult = 1;
  // Number of bytes Read holds back, to imitate a truncated read.
  int readShortBy = 0;
  bool failOpen = false, failCreate = false, failWrite = false;

  ~utlFakeFileManager() {
    for (auto& [handle, file] : created) std::fclose(file);
  }
  // Counts both kinds of handle, so a test can show that a helper closed what it opened, on
  // failure paths too.
  int OpenHandles() const { return static_cast<int>(opened.size() + created.size()); }

  int RegisterCatalogue(const char16_t*) override { return 1; }
  int UnregisterCatalogue(const char16_t*) override { return 1; }
  // Serves only archive content and only for source 2, so a file that exists just on disk can't be
  // opened here. Handles come from the counter Create uses as well, so one number never stands for
  // both kinds.
  int Open(const char16_t* path, int source) override {
    Note("open", path, source);
    auto found = archive.find(path);
    if (failOpen || source != 2 || found == archive.end()) return -1;
    opened[nextHandle] = found->second;
    return nextHandle++;
  }
  int Close(int handle) override {
    calls.push_back("close");
    if (auto file = created.find(handle); file != created.end()) {
      // Closing flushes the written bytes, so the tests can read the file back afterwards.
      std::fclose(file->second);
      created.erase(file);
    }
    return static_cast<int>(opened.erase(handle));
  }
  int Read(int handle, void* buffer, int count) override {
    calls.push_back("read " + std::to_string(count));
    const std::string& content = opened.at(handle);
    // Reading always starts at the beginning, as no position is kept; the caller has to fetch the
    // content in one call. With 11 bytes and readShortBy at 3 the result is 8.
    const int n = std::min<int>(count, static_cast<int>(content.size())) - readShortBy;
    if (n > 0) std::copy(content.begin(), content.begin() + n, static_cast<char*>(buffer));
    return n;
  }
  int Seek(int, int, int) override { return 0; }
  int Create(const char16_t* path) override {
    Note("create", path, -1);
    if (failCreate) return -1;
    std::FILE* file = std::fopen(SystemPath(path).c_str(), "wb");
    if (!file) return -1;
    created[nextHandle] = file;
    return nextHandle++;
  }
  int Write(int handle, const void* buffer, int count) override {
    calls.push_back("write " + std::to_string(count));
    // Reports half the bytes, 5 of 11, and writes none, so the caller must compare the result with
    // the count it asked for.
    if (failWrite) return count / 2;
    return static_cast<int>(std::fwrite(buffer, 1, count, created.at(handle)));
  }
  // Source 1 sees the disk alone; other sources see the archive as well.
  int Exists(const char16_t* path, int source) override {
    Note("exists", path, source);
    const bool onDisk = fs::is_regular_file(SystemPath(path));
    return onDisk || (source != 1 && archive.count(path));
  }
  // Knows archive files only and gives 0 for others, whatever the source.
  int Size(const char16_t* path, int source) override {
    Note("size", path, source);
    auto found = archive.find(path);
    return found == archive.end() ? 0 : static_cast<int>(found->second.size());
  }
  int SaveCurrentDirectory() override {
    calls.push_back("save");
    // A value other than 0 or 1, so a test can tell that it was passed through unchanged.
    return 7;
  }
  int RestoreCurrentDirectory() override {
    calls.push_back("restore");
    return 1;
  }
  int SetCurrentDirectory(const char16_t* path) override {
    Note("set", path, -1);
    return setDirectoryResult;
  }

 private:
  std::map<int, std::string> opened;
  std::map<int, std::FILE*> created;
  int nextHandle = 1;

  void Note(const char* operation, const char16_t* path, int source) {
    std::string call = std::string(operation) + " " + terNarrow(path);
    // A negative source marks an operation that has none, and it is left out of the entry.
    if (source >= 0) call += " " + std::to_string(source);
    calls.push_back(call);
  }
};

class utlFilesTest : public utlDirectoryTest {
 protected:
  utlFakeFileManager fakeFiles;

  // Stored as a pointer to the interface, the type through which the module's calls are made.
  void HoldFileManager() { utlModule.fileService = static_cast<fmgIFileManagerClass*>(&fakeFiles); }
  std::u16string Current() {
    char16_t buffer[4096];
    utlCurrentDirectory(buffer, 4096);
    return buffer;
  }
  // Copies the strings, so the result outlives a later Clear of the pool; the cursor is left at
  // the end.
  std::vector<std::u16string> PoolStrings(utlStringPoolClass& pool) {
    std::vector<std::u16string> strings;
    for (pool.Rewind(); pool.HasCurrent(); pool.Advance()) strings.push_back(pool.Current());
    return strings;
  }
};

TEST_F(utlFilesTest, CurrentDirectoryInModuleForm) {
  const std::u16string expected = terModulePath(fs::current_path());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Current(), expected);
  // The module's form of a path separates with backslashes on any system.
  EXPECT_EQ(Current().find(u'/'), std::u16string::npos);
  char16_t small[4];
  // Four slots hold three characters and the terminator: the path is cut short but still
  // terminated, and 0 reports the cut.
  EXPECT_EQ(utlCurrentDirectory(small, 4), 0);
  EXPECT_EQ(std::u16string(small), expected.substr(0, 3));
  EXPECT_EQ(utlCurrentDirectory(nullptr, 4), 0);
}

TEST_F(utlFilesTest, SetCurrentDirectoryBySystem) {
  MakeDirectory("Sub");
  const std::u16string start = Current();
  EXPECT_EQ(utlSetCurrentDirectory(u""), 0);
  EXPECT_EQ(utlSetCurrentDirectory(nullptr), 0);
  EXPECT_EQ(utlSetCurrentDirectory(u"missing"), 0);
  // Refused and failed changes must leave the current directory where it was.
  EXPECT_EQ(Current(), start);
  EXPECT_EQ(utlSetCurrentDirectory(u"SUB"), 1);
#if defined(_WIN32)
  EXPECT_TRUE(fs::equivalent(fs::current_path(), root / "Sub"));  // the system keeps the case it was given
#else
  // The name on disk must be used, not the "SUB" that was asked for, where the file system tells
  // case apart.
  EXPECT_EQ(fs::current_path(), root / "Sub");
#endif
  EXPECT_EQ(utlSetCurrentDirectory(u".."), 1);
  EXPECT_EQ(Current(), start);
}

TEST_F(utlFilesTest, SetCurrentDirectoryThroughTheFileManager) {
  HoldFileManager();
  MakeDirectory("Sub");
  EXPECT_EQ(utlSetCurrentDirectory(u"Sub"), 1);
  fakeFiles.setDirectoryResult = 0;
  EXPECT_EQ(utlSetCurrentDirectory(u"Sub"), 0);
  EXPECT_EQ(utlSetCurrentDirectory(u""), 0);  // never asked
  // Two entries for three calls: the empty path is refused before the manager is reached.
  EXPECT_EQ(fakeFiles.calls, (std::vector<std::string>{"set Sub", "set Sub"}));
  EXPECT_EQ(fs::current_path(), root);  // the manager decides; this one does not move
}

TEST_F(utlFilesTest, SaveAndRestoreNeedTheFileManager) {
  EXPECT_EQ(utlSaveCurrentDirectory(), 0);
  utlRestoreCurrentDirectory();
  HoldFileManager();
  EXPECT_EQ(utlSaveCurrentDirectory(), 7);
  utlRestoreCurrentDirectory();
  EXPECT_EQ(fakeFiles.calls, (std::vector<std::string>{"save", "restore"}));
}

TEST_F(utlFilesTest, DirectoryExistsLeavesTheCurrentDirectory) {
  MakeDirectory("Maps/Coast");
  MakeFile("Maps/file.txt");
  const std::u16string start = Current();
  // The cases cover differing case, a leading dot, a trailing separator, and a file, which must
  // not pass for a directory.
  struct Case {
    const char16_t* path;
    int expected;
  } cases[] = {
      {u"Maps", 1},           {u"maps\\COAST", 1}, {u".\\maps\\", 1}, {u"missing", 0},
      {u"maps\\file.txt", 0}, {u"", 0},            {nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utlDirectoryExists(c.path), c.expected) << terNarrow(c.path ? c.path : u"(null)");
    // Checked after each path, since a probe that enters the directory has to come back, on a miss
    // too.
    EXPECT_EQ(Current(), start);
  }
}

TEST_F(utlFilesTest, CreateDirectory) {
  MakeDirectory("Sub");
  // The existing parent is matched regardless of case, while the new directory gets its name
  // exactly as given.
  EXPECT_EQ(utlCreateDirectory(u"SUB\\New"), 1);
  EXPECT_TRUE(fs::is_directory(root / "Sub" / "New"));
  EXPECT_EQ(utlCreateDirectory(u"sub\\new"), 0);  // exists already
  EXPECT_EQ(utlCreateDirectory(u"a\\b"), 0);      // no parent
  EXPECT_EQ(utlCreateDirectory(u""), 0);
}

TEST_F(utlFilesTest, ExistsAndSizeAskTheFileManager) {
  EXPECT_EQ(utlFileExists(u"x.ini", 0), 0);
  EXPECT_EQ(utlFileSize(u"x.ini", 0), 0);
  HoldFileManager();
  fakeFiles.archive[u"x.ini"] = "12345";
  EXPECT_EQ(utlFileExists(u"x.ini", 0), 1);
  // The file exists only in the archive, and source 1 is the disk alone.
  EXPECT_EQ(utlFileExists(u"x.ini", 1), 0);
  EXPECT_EQ(utlFileSize(u"x.ini", 0), 5);
  EXPECT_EQ(utlFileExists(u"", 0), 0);
  EXPECT_EQ(utlFileSize(nullptr, 0), 0);
  // The empty and null names left no entry, so they were turned away before the manager was asked.
  EXPECT_EQ(fakeFiles.calls, (std::vector<std::string>{"exists x.ini 0", "exists x.ini 1", "size x.ini 0"}));
}

TEST_F(utlFilesTest, CountAndListFiles) {
  MakeFile("b.cat");
  MakeFile("a.CAT");
  // Matches the pattern but is a directory, so it must not be counted or listed.
  MakeDirectory("c.CAT");
  MakeFile("notes.txt");
  EXPECT_EQ(utlCountFiles(u"*.CAT"), 2);
  EXPECT_EQ(utlCountFiles(u"*.ini"), 0);

  utlStringPoolClass pool(2 * 260);
  // The last argument 1 drops the extension from each name, and 0 keeps it. Names come out sorted,
  // although b.cat was made first.
  EXPECT_EQ(utlListFiles(&pool, u"*.CAT", 1), 2);
  EXPECT_EQ(PoolStrings(pool), (std::vector<std::u16string>{u"a", u"b"}));
  pool.Clear();
  EXPECT_EQ(utlListFiles(&pool, u"*.cat", 0), 2);
  EXPECT_EQ(PoolStrings(pool), (std::vector<std::u16string>{u"a.CAT", u"b.cat"}));
  pool.Clear();
  EXPECT_EQ(utlListFiles(&pool, u"*.ini", 0), 0);
  EXPECT_EQ(pool.CharactersUsed(), 0u);
  EXPECT_EQ(utlListFiles(nullptr, u"*.cat", 0), 0);

  // The pool has 3 slots. "a" takes 2, and the one left can't hold "b" with its terminator, so the
  // result counts only the names stored.
  utlStringPoolClass small(2);  // room for "a" only
  EXPECT_EQ(utlListFiles(&small, u"*.CAT", 1), 1);
  EXPECT_EQ(PoolStrings(small), (std::vector<std::u16string>{u"a"}));
}

TEST_F(utlFilesTest, CountAndListSubdirectories) {
  MakeDirectory("y");
  MakeDirectory("x");
  MakeFile("file");
  MakeFile("z.txt");
  // Files don't count here, with or without an extension.
  EXPECT_EQ(utlCountSubdirectories(), 2);
  utlStringPoolClass pool(2 * 260);
  EXPECT_EQ(utlListSubdirectories(&pool), 2);
  EXPECT_EQ(PoolStrings(pool), (std::vector<std::u16string>{u"x", u"y"}));
  EXPECT_EQ(utlListSubdirectories(nullptr), 0);
}

TEST_F(utlFilesTest, ListingsNeedMemory) {
  MakeFile("a.cat");
  utlStringPoolClass pool(260);
  // Set after the pool has its block, so the failure hits the memory the listing itself asks for.
  // The result is 0, the same as for no matches.
  memory.FailAllocation(1);
  EXPECT_EQ(utlListFiles(&pool, u"*.cat", 0), 0);
  EXPECT_EQ(pool.CharactersUsed(), 0u);
}

TEST_F(utlFilesTest, DeleteFile) {
  MakeFile("Old.TXT");
  MakeDirectory("dir");
  EXPECT_NE(utlDeleteFile(u"old.txt"), 0);
  EXPECT_FALSE(fs::exists(root / "Old.TXT"));
  EXPECT_EQ(utlDeleteFile(u"old.txt"), 0);
  // Only files can be deleted; a directory is refused and stays.
  EXPECT_EQ(utlDeleteFile(u"dir"), 0);
  EXPECT_TRUE(fs::is_directory(root / "dir"));
  EXPECT_EQ(utlDeleteFile(u""), 0);
}

TEST_F(utlFilesTest, MoveFileReplacesTheDestination) {
  MakeFile("Field.tmp", "new");
  MakeFile("Field.HFD", "old");
  // The destination comes first and the source second, as in utlCopyFile. An existing destination
  // is replaced even when its name differs in case.
  EXPECT_NE(utlMoveFile(u"field.hfd", u"FIELD.TMP"), 0);
  EXPECT_FALSE(fs::exists(root / "Field.tmp"));
  EXPECT_EQ(ReadFile("Field.HFD"), "new");
  EXPECT_NE(utlMoveFile(u"Moved.hfd", u"Field.hfd"), 0);
  EXPECT_EQ(ReadFile("Moved.hfd"), "new");
  EXPECT_EQ(utlMoveFile(u"x", u"missing"), 0);
  // An empty destination is refused before the source is touched.
  EXPECT_EQ(utlMoveFile(u"", u"Moved.hfd"), 0);
  EXPECT_TRUE(fs::exists(root / "Moved.hfd"));
}

TEST_F(utlFilesTest, CopyFileNeedsTheFileManager) {
  MakeFile("a.txt", "abc");
  // Without a file manager the copy fails even though the source is on disk.
  EXPECT_EQ(utlCopyFile(u"b.txt", u"a.txt"), 0);
  EXPECT_FALSE(fs::exists(root / "b.txt"));
  HoldFileManager();
  EXPECT_EQ(utlCopyFile(u"b.txt", u""), 0);
  EXPECT_EQ(utlCopyFile(u"b.txt", u"missing.txt"), 0);
  EXPECT_FALSE(fs::exists(root / "b.txt"));
}

TEST_F(utlFilesTest, CopyFileFromDisk) {
  HoldFileManager();
  MakeFile("Source.dat", std::string(100000, 'q'));
  MakeFile("Target.dat", "old content");
  EXPECT_EQ(utlCopyFile(u"target.DAT", u"source.dat"), 1);
  EXPECT_EQ(ReadFile("Target.dat"), std::string(100000, 'q'));
  // The disk is asked about first, and a file found there never goes through Open and Read.
  EXPECT_EQ(fakeFiles.calls.front(), "exists source.dat 1");
  EXPECT_EQ(fakeFiles.calls.size(), 1u);  // the system copies it

  EXPECT_EQ(utlCopyFile(u"SOURCE.dat", u"source.dat"), 0);  // onto itself: refused, not truncated
  EXPECT_EQ(ReadFile("Source.dat").size(), 100000u);
  EXPECT_EQ(utlCopyFile(u"nodir\\x.dat", u"source.dat"), 0);
}

TEST_F(utlFilesTest, CopyFileThroughTheFileManager) {
  HoldFileManager();
  fakeFiles.archive[u"inner.tga"] = "image bytes";
  EXPECT_EQ(utlCopyFile(u"out.tga", u"inner.tga"), 1);
  EXPECT_EQ(ReadFile("out.tga"), "image bytes");
  // The whole content is read and the source closed before the destination is created, so a failed
  // read can't leave an empty file behind.
  EXPECT_EQ(fakeFiles.calls, (std::vector<std::string>{"exists inner.tga 1", "exists inner.tga 2", "size inner.tga 2",
                                                   "open inner.tga 2", "read 11", "close", "create out.tga",
                                                   "write 11", "close"}));
  EXPECT_EQ(fakeFiles.OpenHandles(), 0);

  // Size 0 is also what a missing file gives, so the copy must rely on the existence check and
  // still create the empty file.
  fakeFiles.archive[u"empty.tga"] = "";
  EXPECT_EQ(utlCopyFile(u"empty.out", u"empty.tga"), 1);
  EXPECT_TRUE(fs::exists(root / "empty.out"));
  EXPECT_EQ(fs::file_size(root / "empty.out"), 0u);
}

// Each step switches on one fault, copies to a name of its own and switches the fault off again,
// so the check at the end shows which step left a file behind.
TEST_F(utlFilesTest, CopyFileThroughTheFileManagerFailures) {
  HoldFileManager();
  fakeFiles.archive[u"inner.tga"] = "image bytes";

  fakeFiles.failOpen = true;
  EXPECT_EQ(utlCopyFile(u"a.tga", u"inner.tga"), 0);
  fakeFiles.failOpen = false;

  // Read delivers 8 of the 11 bytes, which must count as a failure and not as a shorter file.
  fakeFiles.readShortBy = 3;
  EXPECT_EQ(utlCopyFile(u"b.tga", u"inner.tga"), 0);
  fakeFiles.readShortBy = 0;

  fakeFiles.failCreate = true;
  EXPECT_EQ(utlCopyFile(u"c.tga", u"inner.tga"), 0);
  fakeFiles.failCreate = false;

  // The destination exists by the time writing fails, so it has to be closed and deleted again.
  fakeFiles.failWrite = true;
  EXPECT_EQ(utlCopyFile(u"d.tga", u"inner.tga"), 0);
  fakeFiles.failWrite = false;

  // The fault is the allocation this time, so the copy must give up without leaving a handle or a
  // file.
  memory.FailAllocation(1);
  EXPECT_EQ(utlCopyFile(u"e.tga", u"inner.tga"), 0);

  for (const char* name : {"a.tga", "b.tga", "c.tga", "d.tga", "e.tga"}) EXPECT_FALSE(fs::exists(root / name)) << name;
  EXPECT_EQ(fakeFiles.OpenHandles(), 0);
}

}  // namespace
