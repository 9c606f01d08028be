/*
 * Gives fuzz targets their surroundings: services that count and bound memory, files that fail on
 * request, a private work directory, and helpers that cut up and scale inputs. A target works on
 * the libraries, bound to the services by fuzzLibraries, or on the module, which fuzzEngine starts
 * through InitDLL. Around an input, Begin enters the work directory; Finish leaves it, lifts the
 * allocation limit and checks for leaks, wrong frees and open files.
 */
#include "fuzzSupport.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "terTerrainEngine.h"
#include "terTestFiles.h"
#include "utlLog.h"
#include "utlModule.h"

// Weak, so a target built without the module still links; the address is then null, which the
// fuzzEngine constructor checks before the call.
extern "C" void InitDLL(int hostValue, appIApplicationShellClass* shell) __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace fs = std::filesystem;

namespace {

// The messages are formatted (which runs the module's formatter over what the input put into
// them) and dropped.
void DiscardMessage(int, const char16_t*) {}

void RemoveWorkDirectory() {
  std::error_code ignored;
  fs::remove_all(fuzzWorkDirectory(), ignored);
}

fs::path WorkPath(const std::string& relative) { return fs::path(fuzzWorkDirectory()) / relative; }

}  // namespace

void fuzzFail(const char* format, ...) {
  std::fprintf(stderr, "fuzz finding: ");
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "\n");
  if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
  std::abort();
}

// --- Memory ------------------------------------------------------------------------------------

void* fuzzMemoryClass::Allocate(unsigned int size, int flags, int alignment, const char16_t* owner) {
  // Bounds a single request, not the total: under a limit of 1000, two requests of 600 pass and
  // one of 1001 is a finding. A limit of 0 means none.
  if (limit_ && size > limit_)
    fuzzFail("an allocation of %u bytes, where %s justifies at most %zu", size, reason_, limit_);
  return memMemoryManagerClass::Allocate(size, flags, alignment, owner);
}

void fuzzMemoryClass::SetAllocationLimit(std::size_t bytes, const char* reason) {
  limit_ = bytes;
  // Only the pointer is kept, so the text must live as long as the limit, as a literal does.
  reason_ = reason ? reason : "";
}

// --- Files that fail ----------------------------------------------------------------------------

namespace {

// Counts a call; true when it is one of those that fail.
bool CountAndFail(int& calls, int failFrom) { return ++calls >= failFrom && failFrom > 0; }

}  // namespace

int fuzzFileManagerClass::Read(int handle, void* buffer, int count) {
  // Reads and seeks share one counter. With failReadingFrom_ at 3 the first two calls go through
  // and the later ones fail; at 0 none fails, yet they are counted. A failing read leaves the
  // buffer untouched.
  if (CountAndFail(readings, failReadingFrom_)) return count / 2;
  return fmgFileManagerClass::Read(handle, buffer, count);
}

int fuzzFileManagerClass::Seek(int handle, int position, int origin) {
  if (CountAndFail(readings, failReadingFrom_)) return 0;
  return fmgFileManagerClass::Seek(handle, position, origin);
}

int fuzzFileManagerClass::Write(int handle, const void* buffer, int count) {
  // Reports half the bytes as written but passes nothing on to the file.
  if (CountAndFail(writings, failWritingFrom_)) return count / 2;
  return fmgFileManagerClass::Write(handle, buffer, count);
}

// --- The libraries in this process -------------------------------------------------------------

fuzzLibraries::fuzzLibraries() {
  utlBindServices(u"FUZ", &memory, &files, &random);
  utlSetLogHandler(&DiscardMessage);
}

fuzzLibraries::~fuzzLibraries() {
  utlSetLogHandler(nullptr);
  utlUnbindServices();
}

void fuzzLibraries::Begin() { fuzzEnterWorkDirectory(); }

// The input's blocks must be freed before this call, since the count for the tag bound in the
// constructor has to be 0. Resetting the limit keeps it from carrying over to the next input.
void fuzzLibraries::Finish() {
  fuzzLeaveWorkDirectory();
  memory.SetAllocationLimit(0, nullptr);
  const memMemoryManagerClass::OwnerAccount account = memory.Account(u"FUZ");
  FUZZ_CHECK(account.blocks == 0, "%zu blocks (%zu bytes) left behind by the input", account.blocks, account.bytes);
  FUZZ_CHECK(memory.DoubleFrees() == 0, "a block freed twice");
  FUZZ_CHECK(memory.ForeignFrees() == 0, "a block freed that the memory service never handed out");
  FUZZ_CHECK(files.OpenHandles() == 0, "%d files left open", files.OpenHandles());
}

// --- The module in this process ----------------------------------------------------------------

fuzzEngine::fuzzEngine(fmgFileManagerClass* files) : files_(files ? files : &host.files) {
  FUZZ_CHECK(InitDLL != nullptr, "an engine target is built without the module's entry points");
  host.shell.ProvideService(u"MEM", static_cast<memIMemoryManagerClass*>(&memory));
  host.shell.ProvideService(u"FMG", static_cast<fmgIFileManagerClass*>(files_));
  utlSetLogHandler(&DiscardMessage);
  InitDLL(0, &host.shell);
  const appApplicationShellClass::Registration* registration = host.shell.Find(terEngineTag);
  FUZZ_CHECK(registration && registration->object, "InitDLL registered no engine");
  engine_ = static_cast<terITerrainEngineClass*>(registration->object);
  // The shell's journal would grow with every call of a long run.
  host.journal.Clear();
}

void fuzzEngine::Begin() {
  fuzzEnterWorkDirectory();
  // The module lives on between inputs and may hold blocks of its own, so Finish compares with
  // this count rather than with 0: 12 blocks before must be 12 after.
  blocksBefore_ = memory.BlocksOutstanding(u"TER");
}

void fuzzEngine::Finish() {
  fuzzLeaveWorkDirectory();
  memory.SetAllocationLimit(0, nullptr);
  const std::size_t blocks = memory.BlocksOutstanding(u"TER");
  FUZZ_CHECK(blocks == blocksBefore_, "the module holds %zu blocks after the input, %zu before", blocks, blocksBefore_);
  FUZZ_CHECK(memory.DoubleFrees() == 0, "a block freed twice");
  FUZZ_CHECK(memory.ForeignFrees() == 0, "a block freed that the memory service never handed out");
  FUZZ_CHECK(files_->OpenHandles() == 0, "%d files left open", files_->OpenHandles());
  host.journal.Clear();
}

// --- Files -------------------------------------------------------------------------------------

const std::string& fuzzWorkDirectory() {
  static const std::string directory = [] {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "terrain-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in the string it is given, so pattern is the directory's real name
    // afterwards.
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a work directory in %s", base.c_str());
    return pattern;
  }();
  // Registered after the string is built: exit undoes things in reverse order, so the directory is
  // removed while its name still exists.
  static const bool removedAtExit = std::atexit(RemoveWorkDirectory) == 0;
  (void)removedAtExit;
  return directory;
}

namespace {
// One slot, so entering does not nest: a second enter before the leave would overwrite the
// directory to go back to.
std::string previousDirectory;
}  // namespace

void fuzzEnterWorkDirectory() {
  char buffer[4096];
  previousDirectory = ::getcwd(buffer, sizeof(buffer)) ? buffer : "/";
  FUZZ_CHECK(::chdir(fuzzWorkDirectory().c_str()) == 0, "cannot enter the work directory %s",
             fuzzWorkDirectory().c_str());
}

void fuzzLeaveWorkDirectory() {
  FUZZ_CHECK(::chdir(previousDirectory.c_str()) == 0, "cannot go back to %s", previousDirectory.c_str());
}

void fuzzWriteFile(const std::string& relative, std::string_view bytes) {
  const fs::path path = WorkPath(relative);
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(file.good(), "cannot write %s", path.c_str());
}

void fuzzRemove(const std::string& relative) {
  std::error_code ignored;
  fs::remove_all(WorkPath(relative), ignored);
}

std::string fuzzReadFile(const std::string& relative) {
  std::ifstream file(WorkPath(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::u16string fuzzModulePath(const std::string& relative) { return terModulePath(WorkPath(relative)); }

// Unpacks up to 64 entries and counts the bytes that come out, rather than taking the sizes the
// archive states. Bytes that do not open as an archive give 0.
std::size_t fuzzLargestArchiveEntry(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // Once open, the archive owns the source and frees it; after a failed open it is still ours to
    // free.
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return 0;
  }
  std::size_t largest = 0;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries && i < 64; ++i) {
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!file) continue;
    char chunk[65536];
    std::size_t total = 0;
    // Enough to see past any file a fuzz input can justify.
    for (zip_int64_t got; total < (64u << 20) && (got = zip_fread(file, chunk, sizeof(chunk))) > 0;)
      total += static_cast<std::size_t>(got);
    zip_fclose(file);
    largest = std::max(largest, total);
  }
  zip_discard(archive);
  zip_error_fini(&error);
  return largest;
}

// --- Inputs ------------------------------------------------------------------------------------

std::vector<std::string_view> fuzzSplitParts(const uint8_t* data, std::size_t size, std::size_t limit) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Leaves room for the last part, which keeps further markers uncut: with a limit of 3 at most
  // two cuts are made. A limit of 0 or 1 gives the whole input as one part.
  while (parts.size() + 1 < limit) {
    const std::size_t marker = input.find(fuzzPartMarker, start);
    if (marker == std::string_view::npos) break;
    parts.push_back(input.substr(start, marker - start));
    start = marker + fuzzPartMarker.size();
  }
  parts.push_back(input.substr(start));
  return parts;
}

bool fuzzSegmentWithinBudget(const double* a, const double* b, double samplingStep, double points) {
  // The largest component stands in for the length. With 100 along x and a step of 0.5, 170 is
  // held against half the points: 400 points are enough, 300 are not. A step that is zero,
  // negative or not finite returns true.
  const double reach = std::max({std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])});
  // The approximate length is at most 1.7 times the largest component.
  return !(samplingStep > 0.0 && std::isfinite(samplingStep) && std::isfinite(reach)) ||
         reach * 1.7 <= points * samplingStep;
}

std::size_t fuzzHash(const uint8_t* data, std::size_t size) {
  std::size_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

// Undoes fuzzSplitParts if no part contains the marker and the limit there is at least the number
// of parts. An empty list gives an empty string, which splits back into one empty part.
std::string fuzzJoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += fuzzPartMarker;
    joined += parts[i];
  }
  return joined;
}

fuzzInputGraphics::fuzzInputGraphics(fuzzEngine& engine) : engine_(engine) {
  // The data file states the render meshes' sizes: a device refuses what it cannot hold, and
  // this one holds 2^20 (32 MB of vertices), within what a fuzz process may allocate at once.
  largestMeshBuffer = 1 << 20;
  UseServices(&engine.host.memory, &engine.host.files);
  // Takes the place of the host's own graphics service until the destructor puts that back, so the
  // engine must outlive this object.
  engine.host.shell.ProvideService(u"GFX", static_cast<gfxIGraphicsClass*>(this));
}

fuzzInputGraphics::~fuzzInputGraphics() {
  engine_.host.shell.ProvideService(u"GFX", static_cast<gfxIGraphicsClass*>(&engine_.host.graphics));
}

void fuzzInputGraphics::ExpectTerrainClosed() {
  terITerrainEngineClass& engine = engine_.Engine();
  FUZZ_CHECK(engine.GetTerrainWidth() == 0.0f && engine.GetHeightSamples() == nullptr,
             "a terrain is left after the close");
  FUZZ_CHECK(EveryTextureReleasedOnce(), "%d textures not given back, %zu wrong releases", LiveTextures(),
             ReleaseErrors().size());
  FUZZ_CHECK(LiveMeshBuffers() == 0 && MeshReleaseErrors().empty(), "%d mesh buffers not given back",
             LiveMeshBuffers());
  FUZZ_CHECK(engine_.host.shell.HoldCount(u"GFX") == 0, "the graphics service is still held after the close");
}

double fuzzCoordinate(double raw, bool asItIs, double extent) {
  if (asItIs) return raw;
  uint64_t bits;
  // Taken as an integer, even the bits of a NaN give an ordinary position. The upper 53 bits over
  // 2^53 make a fraction below 1, stretched to about -0.1 to 1.1 extents: for an extent of 100,
  // zero bits give -10 and a fraction of one half gives 50.
  std::memcpy(&bits, &raw, sizeof(bits));
  return (static_cast<double>(bits >> 11) / 9007199254740992.0 * 1.2 - 0.1) * extent;
}
