// A host that knows nothing of the project's sources: it loads TerrainEngine.dll with the
// system's loader, hands it a shell and services made of hand-built tables of thiscall
// functions, and reaches every engine operation by its slot number alone. The records it shares
// with the module are laid out here from their field lists. What passes here is what a host built
// with another compiler sees.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// With thiscall the object pointer travels in ECX and the callee removes the stack arguments. A
// free function whose first parameter is the object can therefore fill a slot, but its remaining
// parameters must match the caller's exactly, or the stack is left unbalanced.
#define THISCALL __attribute__((thiscall))

// ---- Records, from their field lists ----------------------------------------------------------

struct LoadSettings {
  float viewDistance;
  int32_t meshLevel, objectRadius, waterEffectLevel, reserved, bumpMapping, detailLevel, objectLimit;
};
struct Date {
  int32_t year, month, day;
};
struct HitRecord {
  int32_t noContact;
  // Fills bytes 4 to 7, so the doubles start at offset 8 whatever alignment the compiler gives
  // them: 4 + 4 + 3 * 8 = 32 bytes.
  int32_t reserved;
  double point[3];
};
struct TileRecord {
  uint16_t material, orientation, detailMode, edgeFlags;
  uint32_t spare;
};
struct WeatherChances {
  int16_t scattered, broken, overcast, inclement;
};
struct SeasonInfo {
  uint8_t startDay, startMonth, endDay, endMonth;
  WeatherChances weatherChances;
  char16_t* directory;
  char16_t* environmentFile;
};
struct TheaterInfo {
  // Fifteen 32-bit pointers take 60 bytes, so mapWidth begins at offset 60.
  char16_t* texts[15];  // short name, full name, directory, catalogue file, data file, ... map file name format
  float mapWidth, mapHeight;
  int16_t zoomLevels, gridType;
  float gridScale;
  // Ends at offset 78. The compiler adds two bytes of padding so that longitude falls on 80, which
  // the offset of seasonCount below depends on.
  int16_t dogfightOnly;
  float longitude, latitude;
  WeatherChances weatherChances;
  float averageHumidity, inversionFogAmount, inversionFogHeight;
  int32_t seasonCount;
  SeasonInfo seasons[32];
  uint32_t flags;
};
static_assert(sizeof(LoadSettings) == 32 && sizeof(Date) == 12 && sizeof(HitRecord) == 32 && sizeof(TileRecord) == 12);
// These sizes hold only where pointers have 4 bytes. A season is 4 + 8 + 2 * 4 = 20 bytes, and a
// theater is 112 bytes up to the seasons, 32 * 20 = 640 for them and 4 for the flags, 756
// together. A 64-bit build stops here.
static_assert(sizeof(SeasonInfo) == 20 && sizeof(TheaterInfo) == 756 && offsetof(TheaterInfo, seasonCount) == 108);

// ---- Objects with tables of operations --------------------------------------------------------

// Every host object begins with the address of its table, as the module expects.
struct Object {
  // Must stay the first member, and the derived structs must gain no virtual functions: either
  // change would put something else in the object's first word, where the table address is looked
  // up.
  const void* const* table;
};

// The calls the module made, in order, as "tag operation" texts.
std::vector<std::string> journal;
// Meant for messages and journal entries only: a null pointer gives an empty text, and each UTF-16
// unit from 0x80 up becomes a question mark.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// A slot the module must never call: the test stops there (a thiscall callee that does not know
// its arguments cannot return).
template <int Object, int Slot>
void THISCALL Unexpected(void*) {
  // Indexed by the first template argument, so the order must agree with the numbers given to
  // UnexpectedTable in the fixture, for example 2 for RND and 7 for GFX.
  static const char* const names[] = {"shell", "MEM", "RND", "FMG", "APP", "DLL", "DBG", "GFX"};
  std::fprintf(stderr, "the module called slot %d of %s, which it never calls\n", Slot, names[Object]);
  // std::_Exit runs no destructors and need not flush streams, so the message is pushed out first.
  std::fflush(stderr);
  std::_Exit(3);
}

template <int ObjectIndex, size_t Count>
std::array<const void*, Count> UnexpectedTable() {
  // The index pack makes a separate function for each slot, which is how the message can name the
  // slot. UnexpectedTable<2, 4>() holds Unexpected<2, 0> to Unexpected<2, 3>, and calling the
  // second reports slot 1 of RND.
  return [&]<size_t... Slots>(std::index_sequence<Slots...>) {
    return std::array<const void*, Count>{reinterpret_cast<const void*>(&Unexpected<ObjectIndex, Slots>)...};
  }(std::make_index_sequence<Count>());
}

// Drops the signature so that functions with different parameters fit in one table. Nothing checks
// afterwards that a function suits its slot.
template <class Function>
const void* Entry(Function function) {
  return reinterpret_cast<const void*>(function);
}

// MEM: blocks from the C heap, kept per owner.
struct Memory : Object {
  // Holds each live block with the tag it was allocated under. MemFree and MemFreeAll both remove
  // entries here, so what remains is what the module still holds.
  std::map<void*, std::u16string> owners;
  int foreignFrees = 0;
  size_t Outstanding(const std::u16string& owner) const {
    size_t count = 0;
    for (const auto& [block, blockOwner] : owners) count += blockOwner == owner;
    return count;
  }
};
void* THISCALL MemAllocate(Memory* self, unsigned int size, int, int, const char16_t* owner) {
  // malloc(0) may return null, which the module could not tell from a failed allocation, so an
  // empty request gets one byte.
  void* block = std::malloc(size ? size : 1);
  // A failed allocation is not recorded, and a null owner is replaced first because a
  // std::u16string cannot be built from a null pointer.
  if (block) self->owners[block] = owner ? owner : u"";
  return block;
}
int THISCALL MemFree(Memory* self, void* block) {
  // erase returns 0 for a block that was not allocated here or was already freed. Such a pointer
  // is only counted and never reaches std::free; TearDown expects the count to be zero.
  if (!self->owners.erase(block)) return ++self->foreignFrees, 0;
  std::free(block);
  return 1;
}
int THISCALL MemFreeAll(Memory* self, const char16_t* owner) {
  journal.push_back("MEM free all " + Narrow(owner));
  // The loop header does not advance the iterator, because erase already returns the next entry.
  // The block is freed before its entry goes, since the entry holds the only pointer to it.
  for (auto block = self->owners.begin(); block != self->owners.end();) {
    if (block->second == owner) {
      std::free(block->first);
      block = self->owners.erase(block);
    } else {
      ++block;
    }
  }
  return 1;
}

// RND: a linear congruential generator.
struct Random : Object {
  uint32_t state = 1;
  // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same sequence on each run. From
  // state 1 the next state is 1103515245 + 12345 = 1103527590.
  uint32_t Next() { return state = state * 1103515245u + 12345u; }
};
int THISCALL RndSeed(Random* self, int seed) {
  self->state = static_cast<uint32_t>(seed);
  return 1;
}
// The shift drops the low bits, the least random ones of such a generator, and leaves 24, which a
// float holds exactly. Dividing by 2^24 gives a value from 0 up to but not including 1. State
// 1103527590 gives 4310654 / 16777216, about 0.257 of the bound.
float THISCALL RndReal(Random* self, float bound) { return static_cast<float>((self->Next() >> 8) / 16777216.0) * bound; }
// A bound of zero or less returns 0 and so never reaches the modulo. The generator does not
// advance in that case.
int THISCALL RndInteger(Random* self, int bound) { return bound > 0 ? static_cast<int>((self->Next() >> 8) % bound) : 0; }

// FMG: files on disk through the system's wide calls; catalogue files are only counted.
struct Files : Object {
  // Handles count up from 1 and are not reused, so a handle used after its close is not found
  // instead of reaching another file. An entry left at the end fails the check in TearDown.
  std::map<int, FILE*> open;
  int nextHandle = 1;
  // Used as a stack, so saves and restores of the current directory may nest.
  std::vector<std::wstring> saved;
  int registrations = 0;
};
// The cast works because wchar_t has 16 bits on Windows, the same as char16_t.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
// Null and empty paths, missing files and directories all give false, and size is then left
// untouched. FmgSize relies on this by starting from 0.
bool IsFile(const char16_t* path, DWORD* size = nullptr) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !*path || !GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (size) *size = data.nFileSizeLow;
  return true;
}
// Takes ownership of the file until FmgClose. A null file becomes -1, so callers can pass the
// result of _wfopen without checking it.
int Adopt(Files* self, FILE* file) {
  if (!file) return -1;
  self->open[self->nextHandle] = file;
  return self->nextHandle++;
}
// The comma operator counts first and then returns 1. Together with FmgUnregister this leaves the
// number of catalogue files now registered, which the tests compare with 1 and 0.
int THISCALL FmgRegister(Files* self, const char16_t*) { return ++self->registrations, 1; }
int THISCALL FmgUnregister(Files* self, const char16_t*) { return --self->registrations, 1; }
int THISCALL FmgOpen(Files* self, const char16_t* path, int) { return IsFile(path) ? Adopt(self, _wfopen(Wide(path), L"rb")) : -1; }
int THISCALL FmgClose(Files* self, int handle) {
  auto found = self->open.find(handle);
  if (found == self->open.end()) return 0;
  std::fclose(found->second);
  self->open.erase(found);
  return 1;
}
// Returns the number of bytes read, fewer than asked for near the end of the file. An unknown
// handle or a count of zero or less reads nothing; without that check a negative count would turn
// into a huge size_t.
int THISCALL FmgRead(Files* self, int handle, void* buffer, int count) {
  auto found = self->open.find(handle);
  return found == self->open.end() || count <= 0 ? 0 : static_cast<int>(std::fread(buffer, 1, count, found->second));
}
// The last argument is ignored: positions count from the start of the file.
int THISCALL FmgSeek(Files* self, int handle, int position, int) {
  auto found = self->open.find(handle);
  return found != self->open.end() && std::fseek(found->second, position, SEEK_SET) == 0 ? 1 : 0;
}
int THISCALL FmgCreate(Files* self, const char16_t* path) { return Adopt(self, _wfopen(Wide(path), L"wb")); }
int THISCALL FmgWrite(Files* self, int handle, const void* buffer, int count) {
  auto found = self->open.find(handle);
  return found == self->open.end() || count <= 0 ? 0 : static_cast<int>(std::fwrite(buffer, 1, count, found->second));
}
int THISCALL FmgExists(Files*, const char16_t* path, int) { return IsFile(path) ? 1 : 0; }
int THISCALL FmgSize(Files*, const char16_t* path, int) {
  DWORD size = 0;
  return IsFile(path, &size) ? static_cast<int>(size) : 0;
}
int THISCALL FmgSaveDirectory(Files* self) {
  wchar_t buffer[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, buffer);
  self->saved.push_back(buffer);
  return 1;
}
int THISCALL FmgRestoreDirectory(Files* self) {
  if (self->saved.empty()) return 0;
  // The directory is used before pop_back destroys its text, and the entry is popped even when the
  // change fails, so saves and restores stay paired.
  const BOOL changed = SetCurrentDirectoryW(self->saved.back().c_str());
  self->saved.pop_back();
  return changed ? 1 : 0;
}
int THISCALL FmgSetDirectory(Files*, const char16_t* path) { return path && SetCurrentDirectoryW(Wide(path)) ? 1 : 0; }

// APP: the three values the module keeps.
struct Application : Object {
  int record[4] = {1, 2, 3, 4};
};
// Journals the call and returns its own slot number, so a value mixed up between slots 23 and 24
// could be told apart.
int THISCALL AppSecondWord(Application*) { return journal.push_back("APP 23"), 23; }
int THISCALL AppFirstWord(Application*) { return journal.push_back("APP 24"), 24; }
const int* THISCALL AppRecord(Application* self) { return journal.push_back("APP 25"), self->record; }

// The shell: services by tag, the registration, and every acquire and release in the journal.
struct Shell : Object {
  std::map<std::u16string, void*> services;
  // Acquires minus releases for each tag. Zero means balanced; a release too many would show as a
  // negative count.
  std::map<std::u16string, int> held;
  void* registered = nullptr;
  int registeredValue = 0;
  // A recognizable value that ShellRelease returns for DBG alone. The tests expect ExitDLL to
  // return it, which shows that the result of that release is passed on to the host.
  int debugReleaseResult = 0x5EED;
};
int THISCALL ShellRegister(Shell* self, const char16_t* tag, void* object, int hostValue) {
  journal.push_back("register " + Narrow(tag));
  self->registered = object;
  self->registeredValue = hostValue;
  return 1;
}
int THISCALL ShellUnregister(Shell* self, const char16_t* tag) {
  journal.push_back("unregister " + Narrow(tag));
  self->registered = nullptr;
  return 1;
}
// The journal entry comes before the lookup, so a request for an unknown service is recorded too,
// while held counts only the successful ones.
int THISCALL ShellAcquire(Shell* self, const char16_t* tag, void** service) {
  journal.push_back("acquire " + Narrow(tag));
  auto found = self->services.find(tag);
  if (found == self->services.end()) return 0;
  *service = found->second;
  ++self->held[tag];
  return 1;
}
int THISCALL ShellRelease(Shell* self, const char16_t* tag, void** service) {
  journal.push_back("release " + Narrow(tag));
  --self->held[tag];
  *service = nullptr;
  // The tag is turned into a string because comparing the two pointers would compare addresses,
  // not texts.
  return std::u16string(tag) == u"DBG" ? self->debugReleaseResult : 1;
}

// ---- The test -----------------------------------------------------------------------------------

using InitFunction = void(__attribute__((cdecl))*)(int hostValue, void* shell);
using ExitFunction = int(__attribute__((cdecl))*)();

// SetUp completes the tables, links each host object to its table and loads the module. A test
// then calls Start, which runs InitDLL and keeps the object the module registered, and reaches the
// engine through Call. The tables and services are members, so they outlive the library, which
// TearDown unloads first. The journal is global and is cleared for each test.
class ForeignHostTest : public ::testing::Test {
 protected:
  // The position in the list is the slot number: register 0, unregister 1, acquire 2, release 3.
  std::array<const void*, 4> shellTable{Entry(&ShellRegister), Entry(&ShellUnregister), Entry(&ShellAcquire),
                                        Entry(&ShellRelease)};
  std::array<const void*, 3> memoryTable{Entry(&MemAllocate), Entry(&MemFree), Entry(&MemFreeAll)};
  // Tables of services that are only partly supported start out full of stopping functions, and
  // SetUp replaces the slots the module may use. Slot 1 of this one keeps its stopping function.
  std::array<const void*, 4> randomTable = UnexpectedTable<2, 4>();
  std::array<const void*, 17> filesTable = UnexpectedTable<3, 17>();
  std::array<const void*, 26> applicationTable = UnexpectedTable<4, 26>();
  std::array<const void*, 1> dllTable = UnexpectedTable<5, 1>();
  std::array<const void*, 1> debugTable = UnexpectedTable<6, 1>();
  // No slot is ever replaced, so any graphics call ends the process. The tests use this to show
  // that drawing with nothing loaded stays away from the service.
  std::array<const void*, 131> graphicsTable = UnexpectedTable<7, 131>();

  Shell shell;
  Memory memory;
  Random random;
  Files files;
  Application application;
  // Initialized from the tables declared above; members are initialized in declaration order, so
  // these must stay below them.
  Object dll{dllTable.data()}, debug{debugTable.data()}, graphics{graphicsTable.data()};

  HMODULE library = nullptr;
  InitFunction init = nullptr;
  ExitFunction exit = nullptr;
  void* engine = nullptr;
  std::filesystem::path root;

  void SetUp() override {
    randomTable[0] = Entry(&RndSeed);
    randomTable[2] = Entry(&RndReal);
    randomTable[3] = Entry(&RndInteger);
    // Slots 0, 1, 12 and 13 are left out and keep the stopping function.
    const std::pair<int, const void*> fileOperations[] = {
        {2, Entry(&FmgRegister)}, {3, Entry(&FmgUnregister)},      {4, Entry(&FmgOpen)},
        {5, Entry(&FmgClose)},    {6, Entry(&FmgRead)},            {7, Entry(&FmgSeek)},
        {8, Entry(&FmgCreate)},   {9, Entry(&FmgWrite)},           {10, Entry(&FmgExists)},
        {11, Entry(&FmgSize)},    {14, Entry(&FmgSaveDirectory)}, {15, Entry(&FmgRestoreDirectory)},
        {16, Entry(&FmgSetDirectory)}};
    for (const auto& [slot, function] : fileOperations) filesTable[slot] = function;
    applicationTable[23] = Entry(&AppSecondWord);
    applicationTable[24] = Entry(&AppFirstWord);
    applicationTable[25] = Entry(&AppRecord);

    shell.table = shellTable.data();
    memory.table = memoryTable.data();
    random.table = randomTable.data();
    files.table = filesTable.data();
    application.table = applicationTable.data();
    shell.services = {{u"DBG", &debug}, {u"MEM", &memory}, {u"APP", &application}, {u"DLL", &dll},
                      {u"FMG", &files}, {u"RND", &random}, {u"GFX", &graphics}};
    journal.clear();

    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    // The process id keeps runs at the same time apart, and the removal that follows clears what
    // an earlier process with the same id may have left.
    root = std::filesystem::path(temporary) / ("foreignHost" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);

    // Adjacent literals join into one wide literal, so the macro must expand to a quoted path.
    library = LoadLibraryW(L"" TERRAIN_MODULE_PATH);
    ASSERT_NE(library, nullptr) << "error " << GetLastError();
    // The step through void (*)() avoids GCC's warning about casts between unlike function types.
    init = reinterpret_cast<InitFunction>(reinterpret_cast<void (*)()>(GetProcAddress(library, "InitDLL")));
    exit = reinterpret_cast<ExitFunction>(reinterpret_cast<void (*)()>(GetProcAddress(library, "ExitDLL")));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(exit, nullptr);
  }

  void TearDown() override {
    // Unloading comes before the checks, so whatever the module does while it unloads is still
    // counted, and the host objects are still alive for it.
    if (library) FreeLibrary(library);
    EXPECT_TRUE(files.open.empty()) << "files left open";
    EXPECT_EQ(memory.foreignFrees, 0);
    // With an error code remove_all does not throw, so a file that cannot be deleted does not fail
    // the test.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void Start() {
    // Must run before any Call, because engine is null until the module has registered its object.
    // The value -777 only has to be recognizable when it comes back through the registration.
    init(-777, &shell);
    engine = shell.registered;
    ASSERT_NE(engine, nullptr);
  }

  // Engine operation `slot`, called as a host built elsewhere calls it.
  template <class Result, class... Arguments>
  Result Call(int slot, Arguments... arguments) {
    using Operation = Result(THISCALL*)(void*, Arguments...);
    const void* const* table = static_cast<Object*>(engine)->table;
    // The signature is deduced from the arguments as written, so their types must be exact: 10.0
    // passes 8 bytes and 10.0f passes 4, and a wrong one shifts the arguments after it and
    // unbalances the stack.
    return reinterpret_cast<Operation>(table[slot])(engine, arguments...);
  }

  std::u16string Path(const std::string& relative) const {
    std::u16string path = (root / relative).u16string();
    for (char16_t& c : path)
      if (c == u'/') c = u'\\';
    return path;
  }
};

// The names the DLL exports, read from its export directory.
std::vector<std::string> ExportedNames(HMODULE library) {
  // A module handle is the address the image is loaded at, so the relative addresses in its
  // headers become pointers by adding them to base.
  const auto* base = reinterpret_cast<const unsigned char*>(library);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  std::vector<std::string> names;
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  // A function exported without a name would make the first count larger than the second, and the
  // list of names alone would not show it.
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "exports by ordinal alone";
  return names;
}

TEST_F(ForeignHostTest, TheDllExportsOnlyItsTwoEntryPoints) {
  EXPECT_EQ(ExportedNames(library), (std::vector<std::string>{"ExitDLL", "InitDLL"}));
}

// The DLLs the module imports from, read from its import directory, in upper case.
std::vector<std::string> ImportedLibraries(HMODULE library) {
  const auto* base = reinterpret_cast<const unsigned char*>(library);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  // The import table carries no count; it ends with a descriptor whose name is zero.
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    std::string name(reinterpret_cast<const char*>(base + entry->Name));
    // Going through unsigned char keeps toupper defined for bytes from 0x80 up, which are negative
    // in a signed char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The C and C++ runtimes and winpthread are linked in: what is left is the system and its C runtime.
TEST_F(ForeignHostTest, TheDllImportsOnlySystemLibraries) {
  EXPECT_EQ(ImportedLibraries(library), (std::vector<std::string>{"KERNEL32.DLL", "MSVCRT.DLL"}));
}

TEST_F(ForeignHostTest, TheLifeCycleAcquiresAndReleasesInOrder) {
  Start();
  EXPECT_EQ(journal, (std::vector<std::string>{"acquire DBG", "acquire MEM", "acquire APP", "acquire DLL", "acquire FMG",
                                               "acquire RND", "APP 24", "APP 23", "APP 25", "register TER"}));
  EXPECT_EQ(shell.registeredValue, -777);
  EXPECT_GT(memory.Outstanding(u"TER"), 0u);
  journal.clear();
  EXPECT_EQ(exit(), 0x5EED);
  // The services go back in the reverse order of their acquisition. The module's memory is freed
  // while MEM is still held, and DBG goes last.
  EXPECT_EQ(journal, (std::vector<std::string>{"unregister TER", "release RND", "release FMG", "release DLL",
                                               "release APP", "MEM free all TER", "release MEM", "release DBG"}));
  EXPECT_EQ(memory.Outstanding(u"TER"), 0u);
  for (const auto& [tag, count] : shell.held) EXPECT_EQ(count, 0) << Narrow(tag.c_str());
}

TEST_F(ForeignHostTest, TheGraphicsServiceIsHeldOnceHoweverOftenTheHostLoadsAndGivenBackAtExit) {
  Start();
  const LoadSettings settings = {5000.0f, 1, 3, 1, 0, 0, 2, 0};
  const Date date = {2026, 6, 21};
  // Without a selected theater every load fails, and holds the service until the close.
  EXPECT_EQ(Call<int>(12, &settings, &date), 0);
  EXPECT_EQ(Call<int>(12, &settings, &date), 0);
  // Two failed loads leave a single hold. Had each load acquired the service, the count would be
  // 2.
  EXPECT_EQ(shell.held[u"GFX"], 1);
  Call<void>(13);
  EXPECT_EQ(shell.held[u"GFX"], 0);
  // A second close has nothing to give back; another release would take the count to -1.
  Call<void>(13);
  EXPECT_EQ(shell.held[u"GFX"], 0);
  // A host that exits without the close gets the service back too.
  EXPECT_EQ(Call<int>(12, &settings, &date), 0);
  journal.clear();
  EXPECT_EQ(exit(), 0x5EED);
  EXPECT_EQ(shell.held[u"GFX"], 0);
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0], "release GFX");
  EXPECT_EQ(journal[1], "unregister TER");
}

TEST_F(ForeignHostTest, ADirectoryThatStartsWithASeparatorIsOnTheCurrentDrive) {
  Start();
  std::filesystem::create_directories(root / "theaters" / "Coast");
  std::ofstream(root / "theaters" / "Coast" / "Coast.INI", std::ios::binary) << "[Terrain]\r\nTerrainFullName=Coast Range\r\n";
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  // The current directory belongs to the whole process. It is put back before TearDown, because
  // Windows does not delete a directory that is some process's current one.
  ASSERT_TRUE(SetCurrentDirectoryW(root.wstring().c_str()));  // its drive becomes the current one
  for (const char16_t separator : {u'\\', u'/'}) {
    std::u16string theaters = Path("theaters");
    // Checks that the path starts with a drive letter before two characters are cut: C:\x\theaters
    // becomes \x\theaters.
    ASSERT_EQ(theaters[1], u':');
    theaters.erase(0, 2);
    for (char16_t& c : theaters)
      if (c == u'\\') c = separator;
    Call<void>(2, Path("theaters").c_str(), theaters.c_str());
    Call<void>(0);
    EXPECT_EQ(Call<int>(3), 1) << Narrow(theaters.c_str());
    // Closes the catalogue so that the turn with the other separator starts from an empty one.
    Call<void>(1);
  }
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(exit(), 0x5EED);
}

TEST_F(ForeignHostTest, EveryOperationAnswersThroughItsSlot) {
  Start();
  // 0 to 11: a catalogue of one disk theater.
  std::filesystem::create_directories(root / "catalogue");
  std::filesystem::create_directories(root / "theaters" / "Coast");
  std::ofstream(root / "theaters" / "Coast" / "Coast.INI", std::ios::binary) << "[Terrain]\r\nTerrainFullName=Coast Range\r\n";
  // The two directories must be set before slot 0 reads the catalogue, and the count from slot 3
  // is valid only after that.
  Call<void>(2, Path("catalogue").c_str(), Path("theaters").c_str());
  Call<void>(0);
  ASSERT_EQ(Call<int>(3), 1);
  EXPECT_EQ(std::u16string(Call<const char16_t*>(4, 0)), u"Coast Range");
  EXPECT_EQ(std::u16string(Call<const char16_t*>(5, 0)), u"COAST");
  EXPECT_EQ(Call<const char16_t*>(5, 1), nullptr);
  // The lookup ignores case, and the directory name comes back in upper case although it was
  // created as Coast.
  EXPECT_EQ(Call<int>(6, u"coast"), 0);
  EXPECT_EQ(Call<int>(6, u"Dunes"), -1);
  EXPECT_EQ(Call<int>(7, 0), 0);
  EXPECT_EQ(Call<int>(8, 0), 1);
  EXPECT_EQ(Call<int>(9, u"Coast"), 1);
  // An unknown name is refused and leaves the earlier selection in place, as slots 10 and 11 show
  // next.
  EXPECT_EQ(Call<int>(9, u"Dunes"), 0);
  char16_t directory[MAX_PATH] = {};
  EXPECT_EQ(Call<int>(10, directory, MAX_PATH), 1);
  EXPECT_EQ(std::filesystem::path(Wide(directory)).filename(), "COAST");
  TheaterInfo* theater = nullptr;
  EXPECT_EQ(Call<int>(11, &theater), 1);
  ASSERT_NE(theater, nullptr);
  EXPECT_EQ(std::u16string(theater->texts[0]), u"COAST");
  EXPECT_EQ(std::u16string(theater->texts[1]), u"Coast Range");
  EXPECT_EQ(theater->seasonCount, 0);
  EXPECT_EQ(theater->dogfightOnly, 0);
  // The theater was selected by index and again by name, yet only one registration stands.
  EXPECT_EQ(files.registrations, 1);  // the selected theater's catalogue file

  // 12 and 13: the theater has no terrain, so the load fails; it holds the graphics service
  // until the close.
  const LoadSettings settings = {5000.0f, 1, 3, 1, 0, 0, 2, 0};
  const Date date = {2026, 6, 21};
  EXPECT_EQ(Call<int>(12, &settings, &date), 0);
  EXPECT_EQ(shell.held[u"GFX"], 1);
  Call<void>(13);
  EXPECT_EQ(shell.held[u"GFX"], 0);
  EXPECT_EQ(Call<const SeasonInfo*>(39, &date), nullptr);  // the theater has no seasons

  // 14 to 24 and 33 to 38 with nothing loaded: the answers outside the terrain. Drawing calls no
  // graphics operation (each would stop the test).
  float ranges[3] = {-1.0f, -1.0f, -1.0f};
  Call<void>(14, ranges);
  EXPECT_EQ(ranges[0], 0.0f);
  for (int slot : {15, 16, 17, 36}) EXPECT_EQ(Call<float>(slot, 10.0, 10.0), 0.0f) << slot;
  float normal[3] = {};
  Call<void>(19, 10.0, 10.0, normal);
  EXPECT_EQ(normal[2], 1.0f);
  float frame[9] = {};
  Call<void>(20, 10.0, 10.0, frame);
  // Indices 0, 4 and 8 are the diagonal of a 3 by 3 matrix, so outside the terrain the frame is
  // the identity.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(frame[i], i % 4 == 0 ? 1.0f : 0.0f) << i;
  Call<void>(21, 5000.0f);
  Call<void>(22);
  Call<void>(23);
  Call<void>(24);
  const double a[3] = {10.0, 20.0, 30.0}, b[3] = {-5.0, 7.0, 9.0};
  // Starts with values the call must overwrite. With no terrain in the way, the point comes back
  // as the end of the line, b, and noContact is 0.
  HitRecord hit = {7, 0, {1.0, 2.0, 3.0}};
  EXPECT_EQ(Call<int>(33, a, b, &hit), 0);
  EXPECT_EQ(hit.noContact, 0);
  EXPECT_EQ(hit.point[0], -5.0);
  EXPECT_EQ(hit.point[2], 9.0);
  EXPECT_EQ(Call<int>(34, a, b), 0);
  EXPECT_EQ(Call<int>(35, 10.0, 10.0), 0);
  double reference[2] = {};
  // Slots 37 and 38 undo each other, so the point must return exactly, without a tolerance.
  Call<void>(37, 300.0, 200.0, reference);
  double x = 0.0, y = 0.0;
  Call<void>(38, reference[0], reference[1], &x, &y);
  EXPECT_EQ(x, 300.0);
  EXPECT_EQ(y, 200.0);

  // 43 and 25 to 32, 44, 46, 48: a generated terrain of 100 x 60 samples and 25 x 15 tiles.
  ASSERT_EQ(Call<int>(43, 1000.0f, 600.0f, 10.0f, 1.0f, 1.0f), 1);
  EXPECT_EQ(Call<float>(25), 1000.0f);
  EXPECT_EQ(Call<float>(26), 600.0f);
  EXPECT_EQ(Call<int>(27), 100);
  EXPECT_EQ(Call<int>(28), 60);
  EXPECT_EQ(Call<double>(29), 10.0);
  EXPECT_EQ(Call<int>(30), 25);
  EXPECT_EQ(Call<int>(31), 15);
  EXPECT_EQ(Call<double>(32), 40.0);
  Call<void>(44);
  const uint16_t* samples = Call<const uint16_t*>(46);
  ASSERT_NE(samples, nullptr);
  // Copied because the module's samples go away with the unload below. The count is 100 * 60 =
  // 6000.
  const std::vector<uint16_t> generated(samples, samples + 6000);
  const TileRecord* tiles = Call<const TileRecord*>(48);
  ASSERT_NE(tiles, nullptr);
  for (int k = 0; k < 25 * 15; ++k) {
    EXPECT_EQ(tiles[k].material, 0);
    EXPECT_LT(tiles[k].orientation, 4);
    EXPECT_EQ(tiles[k].detailMode, 1);
  }
  // 15 to 20 and 36 inside: a height at a sample is the sample; the normal has unit length.
  EXPECT_EQ(Call<float>(15, 70.0, 50.0), static_cast<float>(generated[5 * 100 + 7]));
  // Slot 16 takes the nearest sample: 7.39 rounds down to column 7 and 4.61 up to row 5, so it is
  // index 507 again.
  EXPECT_EQ(Call<float>(16, 73.9, 46.1), static_cast<float>(generated[5 * 100 + 7]));
  EXPECT_EQ(Call<float>(36, 73.0, 54.0), Call<float>(15, 73.0, 54.0));
  EXPECT_TRUE(std::isfinite(Call<float>(17, 73.0, 54.0)));
  EXPECT_TRUE(std::isfinite(Call<float>(18, 73.0, 54.0)));
  Call<void>(19, 71.0, 51.0, normal);
  EXPECT_NEAR(std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]), 1.0f, 1e-5f);
  Call<void>(20, 71.0, 51.0, frame);
  // The last row of the frame is the surface normal at the same point.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(frame[6 + k], normal[k], 1e-5f);

  // 42, 41 and 40: saved, unloaded and loaded back as they were.
  Call<void>(42, Path("generated").c_str());
  Call<void>(41);
  EXPECT_EQ(Call<const uint16_t*>(46), nullptr);
  EXPECT_EQ(Call<float>(25), 0.0f);
  ASSERT_EQ(Call<int>(40, Path("generated").c_str()), 1);
  samples = Call<const uint16_t*>(46);
  ASSERT_NE(samples, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(samples, samples + 6000), generated);

  // 45 and 47: fields handed over by the host are copied.
  const uint16_t given[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(Call<int>(45, 3, 3, 10.0f, 0.0f, given), 1);
  samples = Call<const uint16_t*>(46);
  ASSERT_NE(samples, nullptr);
  // A different address with equal contents proves the copy, so the host may discard its own array
  // after the call.
  EXPECT_NE(samples, given);
  EXPECT_EQ(std::memcmp(samples, given, sizeof(given)), 0);
  const TileRecord records[1] = {{2, 1, 0, 0, 0}};
  EXPECT_EQ(Call<int>(47, 1, 1, 30.0f, records), 1);
  tiles = Call<const TileRecord*>(48);
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles[0].material, 2);
  EXPECT_EQ(tiles[0].orientation, 1);

  EXPECT_EQ(Call<int>(49), 0);
  // The terrain is unloaded before the catalogue is closed. The close also drops the catalogue
  // file's registration, which brings the count back to 0.
  Call<void>(41);
  Call<void>(1);
  EXPECT_EQ(Call<int>(3), 0);
  EXPECT_EQ(files.registrations, 0);

  EXPECT_EQ(exit(), 0x5EED);
  EXPECT_EQ(memory.Outstanding(u"TER"), 0u);
}

}  // namespace
