/*
 * Renders captured log messages, a loaded configuration and lists of expected lines as plain
 * strings, so a test can compare a whole state in one check.
 */
#include "cfgTestSupport.h"


std::vector<std::string> cfgFileTest::Messages() {
  std::vector<std::string> messages;
  for (const std::u16string& text : terLogCapture::Messages()) messages.push_back(terNarrow(text));
  return messages;
}

std::string cfgModel(const cfgConfigFileClass& file) {
  std::string model;
  for (const utlPtrListNode* node = file.sections.head; node; node = node->next) {
    const auto* section = static_cast<const cfgSectionClass*>(node->element);
    model += "[" + terNarrow(section->name) + "]\n";
    for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next) {
      const auto* key = static_cast<const cfgKeyClass*>(keyNode->element);
      // An empty text still gives "name=", so it stays distinct from a null one.
      model += terNarrow(key->name) + (key->text ? "=" + terNarrow(key->text) : "") + "\n";
    }
  }
  return model;
}

std::string cfgLines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line ends in a line feed too, matching cfgModel.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

