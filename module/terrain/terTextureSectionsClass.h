#pragma once
// The texture sections of a terrain data file by set index: "Texture001" is set 0's,
// "Texture002" set 1's, and so on up to the first number without a section. They are found in
// one walk over the file's sections, so that a file with thousands of them, in any order, is
// read in linear time (a look-up by name starts where the last one ended and walks on from
// there). The getters read a set's key from its section as the file's own getters do.

class cfgConfigFileClass;
class cfgSectionClass;

// "Texture%03d" formatted with index + 1: the section name of set index.
void terTextureSectionName(char16_t* buffer, int size, int index);

class terTextureSectionsClass {
 public:
  // Finds the texture sections of the data file, which stays open while this object is used.
  explicit terTextureSectionsClass(cfgConfigFileClass& dataFile);
  ~terTextureSectionsClass();
  terTextureSectionsClass(const terTextureSectionsClass&) = delete;
  terTextureSectionsClass& operator=(const terTextureSectionsClass&) = delete;

  // The number of texture sets: the consecutive sections from "Texture001".
  int Count() const { return count_; }
  // The section of set index; null outside 0 to Count() - 1.
  cfgSectionClass* Section(int index) const;

  // The key in the section of set index, typed as the file's getters type it; a missing set or
  // key gives the default.
  int GetInteger(int index, const char16_t* key, int defaultValue) const;
  float GetReal(int index, const char16_t* key, float defaultValue) const;
  // Copies the text (at most size - 1 characters, case kept); a missing key copies the default.
  void GetString(int index, const char16_t* key, const char16_t* defaultText, char16_t* buffer, int size) const;
  // The key's text where the file keeps it (valid while the file is open); null when the key is
  // missing or empty.
  const char16_t* Text(int index, const char16_t* key) const;

 private:
  cfgConfigFileClass& dataFile_;
  cfgSectionClass** sections_ = nullptr;  // count_ entries; null when the table could not be had,
                                          // and the sections are then looked up by name
  int count_ = 0;
};
