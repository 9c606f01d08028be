#pragma once
// The fixture of the image suite: the module libraries bound to a host memory service and file
// manager, a temporary working directory, and the messages the library logs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imgTestFiles.h"
#include "terServicesTest.h"
#include "utlModule.h"

// An image made with utlNewObject (or returned by the library), released when it goes out of scope.
template <class Image>
class imgOwned {
 public:
  explicit imgOwned(Image* image = nullptr) : image_(image) {}
  imgOwned(imgOwned&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  imgOwned& operator=(imgOwned&& other) noexcept {
    std::swap(image_, other.image_);
    return *this;
  }
  ~imgOwned() {
    if (image_) image_->Release();
  }
  Image* operator->() const { return image_; }
  Image* get() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }

 private:
  Image* image_;
};

template <class Image, class... Arguments>
imgOwned<Image> imgMake(Arguments&&... arguments) {
  return imgOwned<Image>(utlNewObject<Image>(static_cast<Arguments&&>(arguments)...));
}

class imgImageTest : public terServicesTest {
 protected:
  void BindServices() override { utlBindServices(u"TST", &memory, &files, nullptr); }

  // Writes a file in the temporary directory; its name is also its module path there.
  void Write(const std::string& name, const imgBytes& bytes) const { imgWriteFile((root / name).string(), bytes); }
  imgBytes Read(const std::string& name) const { return imgReadFile((root / name).string()); }
  // The error messages logged since the fixture started (or since ClearLog), in order.
  static std::vector<std::u16string> Errors() { return terLogCapture::Errors(); }
  static std::vector<std::u16string> Messages() { return terLogCapture::Messages(); }
  static void ClearLog() { terLogCapture::Clear(); }
};

