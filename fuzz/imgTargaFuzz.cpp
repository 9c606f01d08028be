// Targa files: the input is one file. A file that loads must save and load back to the same
// pixels, and every converting copy and utility must run over it.
//
// Bound: the file's size and the fixed slack (the pixels must be in the file before their block
// is taken; a reversed-row scratch row is smaller than the pixels).

#include "fuzzImages.h"
#include "fuzzSupport.h"
#include "imgTargaImageClass.h"
#include "utlModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  fuzzWriteFile("input.tga", std::string_view(reinterpret_cast<const char*>(data), size));
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "a Targa file of this size");
  imgTargaImageClass* image = utlNewObject<imgTargaImageClass>(u"input.tga");
  if (image && image->IsLoaded()) {
    FUZZ_CHECK(image->Save(u"missing\\saved.img") == 0, "an image saves into a directory that does not exist");
    FUZZ_CHECK(image->Save(u"saved.tga") == 1, "a loaded Targa image does not save");
    imgTargaImageClass* reloaded = utlNewObject<imgTargaImageClass>(u"saved.tga");
    if (reloaded) {
      fuzzExpectSameImage(*image, *reloaded);
      FUZZ_CHECK((reloaded->header.descriptor & 0x30) == (image->header.descriptor & 0x30),
                 "the saved file stores its pixels in another order");
    }
    fuzzReleaseImage(reloaded);
    fuzzExerciseImage(*image, libraries.memory);
    // Every allocation of the load failing in turn: nothing is left half made.
    libraries.memory.WithEachAllocationFailing(
        [](bool) { fuzzReleaseImage(utlNewObject<imgTargaImageClass>(u"input.tga")); }, 8);
  } else if (image) {
    fuzzExpectNotLoaded(*image);
  }
  fuzzReleaseImage(image);
  libraries.Finish();
  return 0;
}
