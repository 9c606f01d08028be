// ICO files, in both forms the reader knows (a bitmap file after the 6-byte directory header, or
// a directory entry that points to the image): the input is one file. An icon that loads is
// saved as a plain bitmap, which must load back to the same pixels and palette; every converting
// copy and utility must run over it. Then one failure the input's hash picks: an allocation or a
// read (or seek) of the load, after which nothing is left half made, a write of the save, which
// must then fail, or no file behind the name.
//
// Bound: the file's size and the fixed slack.

#include "fuzzImages.h"
#include "fuzzSupport.h"
#include "imgBMPImageClass.h"
#include "imgIconImageClass.h"
#include "utlModule.h"

namespace {

// Loads the input again while one of its allocations fails: nothing is left half made.
void LoadShortOfMemory(bool) { fuzzReleaseImage(utlNewObject<imgIconImageClass>(u"input.ico")); }

// Loads the input again while one of its reads fails: it does not load.
void LoadFailingToRead() {
  imgIconImageClass* image = utlNewObject<imgIconImageClass>(u"input.ico");
  if (image) fuzzExpectNotLoaded(*image);
  fuzzReleaseImage(image);
}

void ExpectNoImage(imgIImageFileClass* image) {
  FUZZ_CHECK(image, "no image object for a name without a file");
  fuzzExpectNotLoaded(*image);
  fuzzReleaseImage(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  fuzzWriteFile("input.ico", std::string_view(reinterpret_cast<const char*>(data), size));
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "an icon file of this size");
  // What the load takes: the failure below is one of these.
  libraries.memory.ResetAllocationRequests();
  libraries.files.FailReadingFrom(0);
  imgIconImageClass* image = utlNewObject<imgIconImageClass>(u"input.ico");
  const size_t allocations = libraries.memory.AllocationRequests();
  const int readings = libraries.files.readings;
  if (image && image->IsLoaded()) {
    FUZZ_CHECK(image->Save(u"missing\\saved.img") == 0, "an image saves into a directory that does not exist");
    libraries.files.FailWritingFrom(0);
    FUZZ_CHECK(image->Save(u"saved.bmp") == 1, "a loaded icon does not save");
    const int writings = libraries.files.writings;
    imgBMPImageClass* reloaded = utlNewObject<imgBMPImageClass>(u"saved.bmp");
    if (reloaded) fuzzExpectSameImage(*image, *reloaded);
    fuzzReleaseImage(reloaded);
    fuzzExerciseImage(*image, libraries.memory);

    const size_t choice = fuzzHash(data, size);
    const size_t number = choice / 4;
    switch (choice % 4) {
      case 0: libraries.memory.WithOneAllocationFailing(&LoadShortOfMemory, allocations, number); break;
      case 1:
        libraries.files.FailReadingFrom(1 + static_cast<int>(number % static_cast<size_t>(readings)));
        LoadFailingToRead();
        libraries.files.FailReadingFrom(0);
        break;
      case 2:
        libraries.files.FailWritingFrom(1 + static_cast<int>(number % static_cast<size_t>(writings)));
        FUZZ_CHECK(image->Save(u"failed.bmp") == 0, "an icon saves though a write failed");
        libraries.files.FailWritingFrom(0);
        break;
      default:
        ExpectNoImage(utlNewObject<imgIconImageClass>(u"missing.ico"));
        ExpectNoImage(utlNewObject<imgBMPImageClass>(u"missing.bmp"));
    }
  } else if (image) {
    fuzzExpectNotLoaded(*image);
  }
  fuzzReleaseImage(image);
  libraries.Finish();
  return 0;
}
