// Configuration files with includes: the input is up to four files, a.ini to d.ini, cut at the
// part marker; a.ini is loaded and may include the others (or itself). Every key is read with
// one of the getters (each in turn), the file is edited and saved, and the saved file must load
// back to the same model: the same sections and keys in the same order, each with the value of
// the kind it was saved as. For every other input the load, the getters and the edits run once
// more with one allocation failing.
//
// Bound: the text pool (a.ini's size and the spare room) and the fixed slack; nothing else the
// loader takes may be larger.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "fuzzSupport.h"
#include "utlModule.h"
#include "utlString.h"

namespace {

const char* const fileNames[] = {"a.ini", "b.ini", "c.ini", "d.ini"};

struct Key {
  std::u16string name;
  cfgValueKind kind;
  std::u16string text;
  int integer;
  float real;
};
struct Section {
  std::u16string name;
  std::vector<Key> keys;
};
using Model = std::vector<Section>;

std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

Model TakeModel(const cfgConfigFileClass& file) {
  Model model;
  for (const utlPtrListNode* node = file.sections.head; node; node = node->next) {
    const cfgSectionClass* section = static_cast<const cfgSectionClass*>(node->element);
    Section copy{Text(section->name), {}};
    for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next) {
      const cfgKeyClass* key = static_cast<const cfgKeyClass*>(keyNode->element);
      copy.keys.push_back({Text(key->name), key->kind, Text(key->text), key->integer, key->real});
    }
    model.push_back(std::move(copy));
  }
  return model;
}

bool HasLineBreak(const std::u16string& text) { return text.find_first_of(u"\r\n") != std::u16string::npos; }

// The saved form does not quote: these names and texts do not come back as they were written.
bool SavesFaithfully(const Model& model) {
  for (const Section& section : model) {
    if (HasLineBreak(section.name)) return false;
    for (const Key& key : section.keys) {
      if (HasLineBreak(key.name) || HasLineBreak(key.text)) return false;
      if (key.name.find(u'=') != std::u16string::npos) return false;
      if (!key.name.empty() && (key.name[0] == u'[' || key.name[0] == u'#' || key.name[0] == u';')) return false;
      if (key.kind == cfgValueText && !key.text.empty() &&
          (utlIsSpace(key.text.front()) || utlIsSpace(key.text.back())))
        return false;
    }
  }
  return true;
}

// The saved value of a key of each kind: its text, its integer ("%d") or its real ("%f").
bool SameValue(const Key& saved, const Key& loaded) {
  switch (saved.kind) {
    case cfgValueInteger: return loaded.integer == saved.integer;
    case cfgValueReal: {
      if (std::isnan(saved.real)) return std::isnan(loaded.real);
      if (std::isinf(saved.real)) return loaded.real == saved.real;
      // Six decimals are kept.
      const double tolerance = 5e-7 + std::fabs(saved.real) * 1e-6;
      return std::fabs(static_cast<double>(loaded.real) - saved.real) <= tolerance;
    }
    default: return loaded.text == saved.text;
  }
}

void ExpectSameModel(const Model& saved, const Model& loaded) {
  FUZZ_CHECK(loaded.size() == saved.size(), "saved %zu sections, loaded %zu back", saved.size(), loaded.size());
  for (size_t s = 0; s < saved.size(); ++s) {
    FUZZ_CHECK(loaded[s].name == saved[s].name, "section %zu has another name after saving", s);
    FUZZ_CHECK(loaded[s].keys.size() == saved[s].keys.size(), "section %zu: saved %zu keys, loaded %zu back", s,
               saved[s].keys.size(), loaded[s].keys.size());
    for (size_t k = 0; k < saved[s].keys.size(); ++k) {
      FUZZ_CHECK(loaded[s].keys[k].name == saved[s].keys[k].name, "section %zu, key %zu: another name after saving", s,
                 k);
      FUZZ_CHECK(SameValue(saved[s].keys[k], loaded[s].keys[k]),
                 "section %zu, key %zu: another value after saving (kind %d)", s, k, saved[s].keys[k].kind);
    }
  }
}

// The getters over the keys of every section, and the walks over keys and sections.
void ReadEverything(cfgConfigFileClass& file) {
  char16_t buffer[cfgNameSize];
  const Model model = TakeModel(file);
  int index = 0;
  for (const Section& section : model) {
    const char16_t* s = section.name.c_str();
    file.KeyCount(s);
    for (int more = file.FirstKey(s) == 0; more; more = file.NextKey(s) != nullptr) file.CurrentKeyName(s, buffer, 8);
    file.CountNumberedKeys(s, u"Key%d");
    // One getter a key, in turn: the last of them leaves keys of all three kinds behind.
    for (const Key& key : section.keys) {
      const char16_t* k = key.name.c_str();
      switch (index++ % 7) {
        case 0: file.GetString(s, k, u"default", buffer, cfgNameSize, index % 3); break;
        case 1: file.GetBoolean(s, k, index & 1); break;
        case 2: file.GetUnsigned(s, k, 7u); break;
        case 3: MemFree(file.GetStringCopy(s, k, cfgCaseUpper)); break;
        case 4: file.GetInteger(s, k, -1); break;
        case 5: file.GetReal(s, k, -1.0f); break;
        default: file.GetString(s, k, nullptr, buffer, 4); break;
      }
    }
    file.HasKey(s, u"missing key");
  }
  file.CountNumberedSections(u"Season%03d");
  for (int more = file.FirstSection() == 0; more; more = file.NextSection() != nullptr) {
    file.CurrentSectionName(buffer, cfgNameSize);
    file.CurrentSectionIndex();
  }
}

// Setters and structure edits with names the file itself brings.
void Edit(cfgConfigFileClass& file) {
  const Model model = TakeModel(file);
  const size_t edited = model.size() < 4 ? model.size() : 4;
  for (size_t i = 0; i < edited; ++i) {
    const char16_t* s = model[i].name.c_str();
    file.SetInteger(s, u"FuzzInteger", static_cast<int>(i) - 2);
    file.SetReal(s, u"FuzzReal", 2.5f * static_cast<float>(i));
    file.SetString(s, u"FuzzText", model[i].keys.empty() ? u"" : model[i].keys[0].text.c_str());
    file.SetBoolean(s, u"FuzzFlag", static_cast<int>(i & 1));
    file.SetHexadecimal(s, u"FuzzWord", 0xC0FFEEu + static_cast<uint32_t>(i));
    if (!model[i].keys.empty()) file.RemoveKey(s, model[i].keys.back().name.c_str());
  }
  if (!model.empty()) file.MoveSectionToFront(model.back().name.c_str());
  if (model.size() > 4) file.RemoveSection(model[4].name.c_str());
  // Copying sections into a file of their own gives their texts.
  cfgConfigFileClass copy;
  for (size_t i = 0; i < edited; ++i) {
    const char16_t* s = model[i].name.c_str();
    if (!cfgConfigFileClass::CopySection(&copy, &file, s)) continue;
    const cfgSectionClass* from = file.FindSection(s);
    const cfgSectionClass* to = copy.FindSection(s);
    if (!from || !to || utlIsEmpty(s)) continue;
    FUZZ_CHECK(to->KeyCount() <= from->KeyCount(), "a copied section gained keys");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  const std::vector<std::string_view> parts = fuzzSplitParts(data, size, 4);
  for (size_t i = 0; i < 4; ++i) {
    if (i < parts.size())
      fuzzWriteFile(fileNames[i], parts[i]);
    else
      fuzzRemove(fileNames[i]);
  }
  libraries.memory.SetAllocationLimit(fuzzConfigPoolBytes(parts[0].size()) + fuzzFixedSlack,
                                      "a configuration file's text pool");
  // The allocations of the load, the getters and the edits.
  size_t allocations = 0;
  {
    libraries.memory.ResetAllocationRequests();
    cfgConfigFileClass file(u"a.ini");
    if (file.IsLoaded()) {
      ReadEverything(file);
      Edit(file);
      allocations = libraries.memory.AllocationRequests();
      const Model saved = TakeModel(file);
      FUZZ_CHECK(file.Save(u"saved.ini") == 1, "the file could not be saved");
      const std::string bytes = fuzzReadFile("saved.ini");
      libraries.memory.SetAllocationLimit(fuzzConfigPoolBytes(bytes.size()) + fuzzFixedSlack,
                                          "the saved file's text pool");
      cfgConfigFileClass reloaded(u"saved.ini");
      FUZZ_CHECK(reloaded.IsLoaded(), "the saved file does not load");
      if (SavesFaithfully(saved)) ExpectSameModel(saved, TakeModel(reloaded));
      // Reloading gives the same model again.
      const Model before = TakeModel(reloaded);
      FUZZ_CHECK(reloaded.Reload() == 1, "the saved file does not reload");
      ExpectSameModel(before, TakeModel(reloaded));
    }
  }
  // For every other input, the load, the getters and the edits again with one of their
  // allocations failing (which, the input picks): what fails is left out, nothing is left
  // behind. Every other: the files load up to four times an input, and this pass is one of them.
  // The hash's low bits pick the allocation, a higher one whether the pass runs.
  const size_t choice = fuzzHash(data, size);
  if (choice / 65536 % 2) {
    libraries.memory.SetAllocationLimit(fuzzConfigPoolBytes(parts[0].size()) + fuzzFixedSlack,
                                        "a configuration file's text pool");
    libraries.memory.WithOneAllocationFailing(
        [](bool) {
          cfgConfigFileClass file(u"a.ini");
          if (!file.IsLoaded()) return;
          ReadEverything(file);
          Edit(file);
        },
        allocations, choice);
  }
  libraries.Finish();
  return 0;
}
