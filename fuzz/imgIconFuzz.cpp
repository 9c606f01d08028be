// ICO files, in both forms the reader knows (a bitmap file after the 6-byte directory header, or
// a directory entry that points to the image): the input is one file. An icon that loads is
// saved as a plain bitmap, which must load back to the same pixels and palette; every converting
// copy and utility must run over it.
//
// Bound: the file's size and the fixed slack.

#include "fuzzImages.h"
#include "fuzzSupport.h"
#include "imgBMPImageClass.h"
#include "imgIconImageClass.h"
#include "utlModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  fuzzWriteFile("input.ico", std::string_view(reinterpret_cast<const char*>(data), size));
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "an icon file of this size");
  imgIconImageClass* image = utlNewObject<imgIconImageClass>(u"input.ico");
  if (image && image->IsLoaded()) {
    FUZZ_CHECK(image->Save(u"missing\\saved.img") == 0, "an image saves into a directory that does not exist");
    FUZZ_CHECK(image->Save(u"saved.bmp") == 1, "a loaded icon does not save");
    imgBMPImageClass* reloaded = utlNewObject<imgBMPImageClass>(u"saved.bmp");
    if (reloaded) fuzzExpectSameImage(*image, *reloaded);
    fuzzReleaseImage(reloaded);
    fuzzExerciseImage(*image, libraries.memory);
    // Every allocation of the load failing in turn: nothing is left half made.
    libraries.memory.WithEachAllocationFailing(
        [](bool) { fuzzReleaseImage(utlNewObject<imgIconImageClass>(u"input.ico")); }, 8);
  } else if (image) {
    fuzzExpectNotLoaded(*image);
  }
  fuzzReleaseImage(image);
  libraries.Finish();
  return 0;
}
