// terrain config show FILE [--json]: a configuration file as the engine reads it, after its
// includes and the duplicate rules.

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cfgConfigFileClass.h"
#include "toolLibraries.h"
#include "toolCommand.h"
#include "toolFiles.h"
#include "toolJson.h"
#include "toolText.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"

namespace {

// Control characters (a line feed kept inside a name of a file with LF line ends, say) made
// visible, so that every section and key stays on its own line.
std::string Visible(const char16_t* text) {
  std::string out;
  // The loop walks UTF-8 bytes, not characters. Each byte of a multi-byte character is 0x80 or
  // above, so it reaches the last branch and is copied unchanged. Without the unsigned cast such a
  // byte could be negative, and would then pass the test against 0x20.
  for (char c : toolUtf8(text)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
      out += escape;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A key may have no text at all. It is then shown as "NAME=" and gets an empty string in the JSON.
const char16_t* ValueOf(const cfgKeyClass* key) { return key->text ? key->text : u""; }

void PrintText(const cfgConfigFileClass& file, const std::string& path) {
  // The header line with the totals is printed first, so the keys are added up in a pass of their
  // own.
  int keys = 0;
  for (const utlPtrListNode* node = file.sections.head; node; node = node->next)
    keys += static_cast<const cfgSectionClass*>(node->element)->keys.count;
  std::printf("; %s: %d section%s, %d key%s\n", path.c_str(), file.sections.count, file.sections.count == 1 ? "" : "s",
              keys, keys == 1 ? "" : "s");
  for (const utlPtrListNode* node = file.sections.head; node; node = node->next) {
    // The list nodes carry no element type. These casts hold only while sections contains
    // cfgSectionClass objects and keys contains cfgKeyClass objects.
    const auto* section = static_cast<const cfgSectionClass*>(node->element);
    std::printf("\n[%s]\n", Visible(section->name).c_str());
    for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next) {
      const auto* key = static_cast<const cfgKeyClass*>(keyNode->element);
      std::printf("%s=%s\n", Visible(key->name).c_str(), Visible(ValueOf(key)).c_str());
    }
  }
}

// Names and values do not go through Visible here, so its backslash spellings never become part of
// the data.
void PrintJson(const cfgConfigFileClass& file, const std::string& path) {
  toolJson sections = toolJson::Array();
  for (const utlPtrListNode* node = file.sections.head; node; node = node->next) {
    const auto* section = static_cast<const cfgSectionClass*>(node->element);
    // Keys form an array of name and value pairs rather than one object with a member per key,
    // because JSON readers need not keep the order of members.
    toolJson keys = toolJson::Array();
    for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next) {
      const auto* key = static_cast<const cfgKeyClass*>(keyNode->element);
      keys.Add(toolJson::Object().Set("name", toolUtf8(key->name)).Set("value", toolUtf8(ValueOf(key))));
    }
    sections.Add(toolJson::Object().Set("name", toolUtf8(section->name)).Set("keys", keys));
  }
  toolPrintJson(toolJson::Object().Set("file", path).Set("sections", sections));
}

// Loads the file with its own directory current, as the engine loads a theater's settings, so
// that its includes are found where the engine finds them.
int ShowFile(hstHostClass& host, const std::string& path, bool json) {
  namespace fs = std::filesystem;
  std::error_code error;
  // This check has to come before the change of directory, since a relative path is meant from the
  // directory the tool was started in.
  if (const std::string reason = toolReadProblem(path); !reason.empty()) return toolFail("cannot read " + path + ": " + reason);
  // "conf/main.ini" splits into "conf", which is entered, and "main.ini", which is loaded from
  // there. For a bare "main.ini" the directory is empty and the current one stays.
  const fs::path directory = toolPath(path).parent_path();
  const std::string name = toolPathText(toolPath(path).filename());
  char16_t moduleName[PATH_MAX];
  if (!utlModulePath(name.c_str(), moduleName, PATH_MAX)) return toolFail("file name too long: " + path);
  if (!utlFindExtension(moduleName))
    return toolFail(path + " has no extension: the engine would read " + name + ".INI");

  // If the current directory cannot be determined, previous stays empty and the step back at the
  // end is skipped.
  const fs::path previous = fs::current_path(error);
  if (!directory.empty()) {
    fs::current_path(directory, error);
    if (error) return toolFail("cannot enter the directory of " + path + ": " + error.message());
  }
  // Failures inside the block are kept in code instead of being returned, so that the previous
  // directory is restored on those paths too.
  int code = 0;
  {
    // The block ends this object's life before the memory check below, which would otherwise count
    // what the file still holds.
    cfgConfigFileClass file(moduleName);
    if (!file.IsLoaded()) code = toolFail(path + " is empty or cannot be read");
    else if (json) PrintJson(file, path);
    else PrintText(file, path);
  }
  if (!previous.empty()) fs::current_path(previous, error);
  // Checked only after success, so that an earlier failure keeps its own message and exit code.
  if (!code && host.memory.BlocksOutstanding(u"HST") != 0) return toolFail("internal error: memory left behind");
  return code;
}

int RunConfigShow(const toolArguments& arguments) {
  // The host comes from this object, so it has to outlive the call to ShowFile.
  toolLibraries libraries(arguments.Has("verbose"));
  return ShowFile(libraries.Host(), arguments.Positional()[0], arguments.Has("json"));
}

}  // namespace

// The 1 after the word list makes FILE mandatory. RunConfigShow relies on that when it takes the
// first positional word without looking at the count.
TOOL_COMMAND("config show", "show a configuration file as the engine reads it", "FILE [--json] [--verbose]",
             "Loads a configuration file with its includes, as the engine loads its settings\n"
             "files, and prints every section and key it keeps, in order: after the includes, with\n"
             "the later of two sections or keys of the same name dropped. Includes are read\n"
             "relative to the file's directory. Values are shown as text; control characters\n"
             "appear as \\n, \\r, \\t or \\xHH. With --json: {\"file\": ..., \"sections\": [{\"name\": ...,\n"
             "\"keys\": [{\"name\": ..., \"value\": ...}]}]}.",
             toolJsonOption() + toolOptionList{{"verbose", nullptr, "print the loader's messages (duplicates dropped) on stderr"}},
             {"FILE"}, 1, RunConfigShow);
