// The module's entry points: InitDLL acquires the host services and registers the engine,
// ExitDLL releases everything in the reverse order.

#include "terTerrainEngineClass.h"
#include "terWindowsContract.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlFormat.h"
#include "utlPlatform.h"
#include "utlString.h"

namespace {

// The module's one engine. Constructing it allocates nothing and calls no service.
terTerrainEngineClass engineInstance;

// Values the application service hands over at initialisation; the module only keeps them.
int applicationFirstWord = 0;
int applicationSecondWord = 0;
int applicationRecord[4] = {};

// The two module texts. They stand in the code only scrambled and are assembled at run time.
constexpr char16_t textKey = 0x2B;

template <int N>
struct terScrambledText {
  char16_t characters[N] = {};
  consteval explicit terScrambledText(const char16_t (&text)[N]) {
    for (int i = 0; i < N; ++i) characters[i] = static_cast<char16_t>(text[i] ^ (textKey + i));
  }
  void Assemble(char16_t* buffer, int size) const {
    int length = 0;
    for (; length < N - 1 && length < size - 1; ++length)
      buffer[length] = static_cast<char16_t>(characters[length] ^ (textKey + length));
    buffer[length] = 0;
  }
};

constexpr terScrambledText descriptionText(u"Terrain engine module for flight simulation hosts");
constexpr terScrambledText buildText(u"Build ");
constexpr int buildNumber = 1;

char16_t* moduleDescription = nullptr;
char16_t* moduleBuild = nullptr;

void BuildModuleTexts() {
  char16_t description[64];
  char16_t build[16];
  descriptionText.Assemble(description, 64);
  buildText.Assemble(build, 16);
  const int prefix = utlLength(build);
  utlFormat(build + prefix, 16 - prefix, u"%04d", buildNumber);
  moduleDescription = utlDuplicate(description);
  moduleBuild = utlDuplicate(build);
}

void Acquire(const char16_t* tag, void** service) { utlModule.shell->AcquireService(tag, service); }

int Release(const char16_t* tag, void** service) {
  const int result = utlModule.shell->ReleaseService(tag, service);
  *service = nullptr;  // released services are absent, whatever the shell did with the variable
  return result;
}

void QueryApplication() {
  appIApplicationClass* application = utlApplication();
  if (!application) return;
  applicationFirstWord = application->GetFirstWord();
  applicationSecondWord = application->GetSecondWord();
  const int* record = application->GetValueRecord();
  for (int i = 0; i < 4; ++i) applicationRecord[i] = record ? record[i] : 0;
}

// Releases the services for the tag; 0 and nothing released when the tag is not the module's name.
int ReleaseServices(const char16_t* tag) {
  if (!utlEqual(tag, utlModule.moduleName, 1)) {
    LogError(u"Unable to exit application shell %s from DLL %s!", tag, utlModule.moduleName);
    return 0;
  }
  utlRelease(&moduleDescription);
  utlRelease(&moduleBuild);
  applicationFirstWord = 0;
  applicationSecondWord = 0;
  Release(u"RND", &utlModule.randomService);
  Release(u"FMG", &utlModule.fileService);
  Release(u"DLL", &utlModule.dllService);
  Release(u"APP", &utlModule.applicationService);
  if (memIMemoryManagerClass* memory = utlMemory()) memory->FreeAll(utlModule.ownerTag);
  Release(u"MEM", &utlModule.memoryService);
  return Release(u"DBG", &utlModule.debugService);
}

}  // namespace

// The module's texts; nothing in the module reads them.
const char16_t* terModuleDescription() { return moduleDescription; }
const char16_t* terModuleBuild() { return moduleBuild; }

extern "C" {

TER_EXPORT void TER_CDECL InitDLL(int hostValue, appIApplicationShellClass* shell) {
#if defined(_WIN32)
  // The DLL exports nothing but its two entry points: a host program that wants the messages
  // exports the handler itself.
  if (terLogHandler handler = utlHostLogHandler()) utlSetLogHandler(handler);
#endif
  utlModule.shell = shell;
  utlSetModuleName(terEngineTag);
  if (!shell) return;
  Acquire(u"DBG", &utlModule.debugService);
  Acquire(u"MEM", &utlModule.memoryService);
  Acquire(u"APP", &utlModule.applicationService);
  Acquire(u"DLL", &utlModule.dllService);
  Acquire(u"FMG", &utlModule.fileService);
  Acquire(u"RND", &utlModule.randomService);
  QueryApplication();
  BuildModuleTexts();
  engineInstance.Initialise();
  shell->Register(terEngineTag, static_cast<terITerrainEngineClass*>(&engineInstance), hostValue);
  LogInfo(u"TerrainEngine DLL Initialized...");
}

TER_EXPORT int TER_CDECL ExitDLL() {
  LogInfo(u"TerrainEngine DLL Deinitialized...");
  engineInstance.Shutdown();
  if (!utlModule.shell) return 0;
  utlModule.shell->Unregister(terEngineTag);
  return ReleaseServices(terEngineTag);
}

#if !defined(_WIN32)
TER_EXPORT void TER_CDECL SetLogHandler(terLogHandler handler) { utlSetLogHandler(handler); }
#endif

}  // extern "C"
