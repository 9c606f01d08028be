// BMP files: the input is one file. A file that loads must save and load back to the same
// pixels and palette, and every converting copy and utility must run over it.
//
// Bound: the file's size and the fixed slack (the pixels must be in the file before their block
// is taken).

#include "fuzzImages.h"
#include "fuzzSupport.h"
#include "imgBMPImageClass.h"
#include "utlModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  fuzzWriteFile("input.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "a BMP file of this size");
  imgBMPImageClass* image = utlNewObject<imgBMPImageClass>(u"input.bmp");
  if (image && image->IsLoaded()) {
    FUZZ_CHECK(image->Save(u"missing\\saved.img") == 0, "an image saves into a directory that does not exist");
    FUZZ_CHECK(image->Save(u"saved.bmp") == 1, "a loaded BMP image does not save");
    imgBMPImageClass* reloaded = utlNewObject<imgBMPImageClass>(u"saved.bmp");
    if (reloaded) fuzzExpectSameImage(*image, *reloaded);
    fuzzReleaseImage(reloaded);
    fuzzExerciseImage(*image, libraries.memory);
    // Every allocation of the load failing in turn: nothing is left half made.
    libraries.memory.WithEachAllocationFailing(
        [](bool) { fuzzReleaseImage(utlNewObject<imgBMPImageClass>(u"input.bmp")); }, 8);
  } else if (image) {
    fuzzExpectNotLoaded(*image);
  }
  fuzzReleaseImage(image);
  libraries.Finish();
  return 0;
}
