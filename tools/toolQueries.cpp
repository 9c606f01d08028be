// terrain los, terrain intersect, terrain water: the engine's segment queries and water test for
// one segment or point; terrain query --batch: any of the engine's point and segment queries,
// one a line, streamed from a file to standard output.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolBatch.h"
#include "toolFields.h"
#include "toolJson.h"

namespace {

// --- One segment or point ----------------------------------------------------------------------

const char* const segmentSource =
    "Loads the height field BASE.HFD and the tile field BASE.TFD, or the installed theater NAME\n"
    "with its terrain settings. Field files alone carry no detail grids and no tile ranges: their\n"
    "ground is the base height and every segment is decided by stepping along it; a theater's\n"
    "load builds both.";

// Ends with an empty line because losHelp appends segmentSource straight after it; without that
// line the two paragraphs would run together in the help. intersectDescription and
// waterDescription end the same way for the same reason.
const char* const losDescription =
    "Asks the engine whether the segment from A (AX, AY, AZ) to B (BX, BY, BZ) is free of the\n"
    "ground (its detailed height), tested from B towards A at the engine's sampling step: a\n"
    "line of sight is not symmetric where a segment grazes the ground. A segment with an end\n"
    "outside the terrain is never clear.\n"
    "\n";

const char* const intersectDescription =
    "Asks the engine where the segment from A (AX, AY, AZ) to B (BX, BY, BZ) first meets the\n"
    "ground, seen from B: the contact nearest B. With an end outside the terrain the answer is\n"
    "the point where the segment, followed from B towards A, enters the terrain's column (B\n"
    "itself when it never does), as the engine gives it.\n"
    "\n";

const char* const waterDescription =
    "Asks the engine whether the ground at (X, Y) is water: by the texture set of the tile\n"
    "there (none, everywhere, or by the alpha of its water image, else where its height-map\n"
    "detail lies below the base). The engine's answer is shown as it is: nonzero is water (a\n"
    "water image gives its alpha byte in place, 0xAA000000). Points outside answer 0.\n"
    "\n";

// Shared by los, intersect and water, which differ in their positional words and not in their
// options.
const toolOptionList pointOptions = toolFieldSourceOptions() + toolJsonOption() + toolSessionOptions();

// The positional words as numbers; false (after the usage error) when they are not.
bool ReadNumbers(const toolArguments& arguments, size_t count, const char* what, double* values, int* code) {
  // The count is checked before any word is parsed, so a missing or extra word is reported by what
  // the command needs and not as a bad number. The caller's array must have room for count
  // doubles.
  const std::vector<std::string>& words = arguments.Positional();
  if (words.size() != count) {
    *code = arguments.UsageError(std::string(arguments.Command().name) + " needs " + what);
    return false;
  }
  // Numbers are stored as they are parsed. When the third word is bad, values[0] and values[1] are
  // already written, so a caller must not use the array after false.
  for (size_t i = 0; i < count; ++i)
    if (!toolParseNumber(words[i], &values[i])) {
      *code = arguments.UsageError("not a finite number: " + words[i]);
      return false;
    }
  return true;
}

// The session with the terrain loaded; null (after reporting) when it could not be.
terITerrainEngineClass* OpenTerrain(toolSession& session, const toolArguments& arguments, int* code) {
  // The returned pointer belongs to the session: the session's destructor closes it and unloads
  // the module, so the caller must keep the session alive for as long as it uses the engine.
  toolFieldSource source;
  // The options are read before the module is opened, so a mistake in them ends the command
  // without loading anything. Its own exit code is passed on, unlike the two failures below, which
  // share the 1 set next.
  if ((*code = toolReadFieldSource(arguments, "", &source)) != 0) return nullptr;
  *code = 1;
  // Open has already reported its reason through toolFail, so nothing is printed here. A failed
  // load, in contrast, hands its reason back in problem and is reported by this function.
  if (!session.Open(arguments)) return nullptr;
  std::string problem;
  if (!toolLoadForQueries(session, source, &problem)) {
    toolFail(problem);
    return nullptr;
  }
  *code = 0;
  // The code goes back to 0 just before success, so a non-null result comes with a zero code.
  return &session.Engine();
}

// Reads three consecutive doubles, so p may point into the middle of a longer array, as b does at
// ends + 3.
toolJson JsonPoint(const double* p) { return toolJson::Array().Add(p[0]).Add(p[1]).Add(p[2]); }

std::string TextPoint(const double* p) {
  return "(" + toolNumber(p[0]) + ", " + toolNumber(p[1]) + ", " + toolNumber(p[2]) + ")";
}

// The ranges are half open: with a width of 1000, x = 0 and x = 999.9 are inside and x = 1000 is
// outside. Height plays no part, so a point far above or below the ground still counts as inside.
bool PointInside(terITerrainEngineClass& engine, double x, double y) {
  return x >= 0.0 && x < engine.GetTerrainWidth() && y >= 0.0 && y < engine.GetTerrainDepth();
}

// Testing the two ends is enough: the terrain is a rectangle in X and Y, so a segment with both
// ends in it cannot leave it on the way. The reverse does not hold: a segment that crosses the
// terrain with both ends beyond it counts as outside.
bool SegmentInside(terITerrainEngineClass& engine, const double* a, const double* b) {
  return PointInside(engine, a[0], a[1]) && PointInside(engine, b[0], b[1]);
}

// Reads the segment AX AY AZ BX BY BZ of a command and opens the terrain it asks about; null
// (with the exit code in *code) when either fails.
terITerrainEngineClass* OpenSegmentQuery(const toolArguments& arguments, toolSession& session, double* ends,
                                         int* code) {
  // The numbers are read first, so a malformed segment is refused without the cost of loading a
  // terrain. After success ends[0..2] is A and ends[3..5] is B, the layout the commands and the
  // batch both rely on.
  if (!ReadNumbers(arguments, 6, "a segment AX AY AZ BX BY BZ", ends, code)) return nullptr;
  return OpenTerrain(session, arguments, code);
}

// The exit code tells whether the question could be asked, not its answer: a blocked line returns
// 0 just as a clear one does, so scripts have to read the output.
int RunLineOfSight(const toolArguments& arguments) {
  double ends[6];
  int code = 0;
  // Declared in the command itself because engine points into it; the session closes when the
  // function returns, after the answer is printed.
  toolSession session;
  terITerrainEngineClass* engine = OpenSegmentQuery(arguments, session, ends, &code);
  if (!engine) return code;
  const double* a = ends;
  const double* b = ends + 3;
  // Worked out separately from the engine's answer, which is "not clear" both for a blocked
  // segment and for one with an end outside. This flag lets the reader tell the two apart.
  const bool inside = SegmentInside(*engine, a, b);
  const int clear = engine->IsLineOfSightClear(a, b);
  if (arguments.Has("json")) {
    toolJson json = toolJson::Object().Set("a", JsonPoint(a)).Set("b", JsonPoint(b)).Set("inside", inside);
    // The season member is left out altogether when no season is loaded; it is not written as
    // null.
    if (session.LoadedSeason().loaded) json.Set("season", toolSeasonJson(session));
    toolPrintJson(json.Set("clear", clear != 0));
    return 0;
  }
  std::printf("Segment:       %s to %s%s\n", TextPoint(a).c_str(), TextPoint(b).c_str(),
              inside ? "" : " (an end lies outside the terrain)");
  if (session.LoadedSeason().loaded) std::printf("Date:          %s\n", toolSeasonText(session).c_str());
  std::printf("Line of sight: %s\n", clear ? "clear" : "blocked");
  return 0;
}

// Runs in the same steps as RunLineOfSight, but has three outcomes to tell apart: a contact, no
// contact, and an end outside the terrain.
int RunIntersect(const toolArguments& arguments) {
  double ends[6];
  int code = 0;
  toolSession session;
  terITerrainEngineClass* engine = OpenSegmentQuery(arguments, session, ends, &code);
  if (!engine) return code;
  const double* a = ends;
  const double* b = ends + 3;
  const bool inside = SegmentInside(*engine, a, b);
  // The record is filled in before the call because the engine writes no point when there is no
  // contact. Starting the point at B means that what is read afterwards is a defined value in each
  // case.
  terHitRecord hit = {1, 0, {b[0], b[1], b[2]}};
  const int result = engine->IntersectSegment(a, b, &hit);
  // A result of 0 alone does not prove a contact, since the engine also returns 0 when an end lies
  // outside. For such a segment result is 0, inside is false and contact is therefore false,
  // although a point is still given.
  const bool contact = inside && result == 0;
  if (arguments.Has("json")) {
    toolJson json = toolJson::Object().Set("a", JsonPoint(a)).Set("b", JsonPoint(b)).Set("inside", inside);
    if (session.LoadedSeason().loaded) json.Set("season", toolSeasonJson(session));
    json.Set("result", result).Set("noContact", hit.noContact).Set("contact", contact);
    // Depends on result and not on contact, so the point where an outside segment enters the
    // terrain's column is shown too. With a result of 1 the record still holds the preset B, which
    // must not be presented as an answer.
    json.Set("point", result == 0 ? JsonPoint(hit.point) : toolJson());
    toolPrintJson(json);
    return 0;
  }
  std::printf("Segment: %s to %s\n", TextPoint(a).c_str(), TextPoint(b).c_str());
  if (session.LoadedSeason().loaded) std::printf("Date:    %s\n", toolSeasonText(session).c_str());
  // Outside is tested first because its result may be 0, like that of a contact. If the engine
  // left the point alone, the preset makes this line print B itself.
  if (!inside)
    std::printf("Outside: an end lies outside the terrain; from B the segment reaches the terrain's column at %s\n",
                TextPoint(hit.point).c_str());
  else if (contact)
    std::printf("Contact: %s\n", TextPoint(hit.point).c_str());
  else
    std::printf("Contact: none\n");
  return 0;
}

// Follows the order of the segment commands: numbers first, then the terrain, then the question.
int RunWater(const toolArguments& arguments) {
  double point[2];
  int code = 0;
  if (!ReadNumbers(arguments, 2, "a point X Y", point, &code)) return code;
  toolSession session;
  terITerrainEngineClass* engine = OpenTerrain(session, arguments, &code);
  if (!engine) return code;
  const int value = engine->IsWater(point[0], point[1]);
  // A value of 0 can mean dry ground or a point off the terrain, so the position is tested on its
  // own.
  const bool inside = PointInside(*engine, point[0], point[1]);
  // The text takes ten characters and a terminating zero: "0x" and eight digits, as a 32-bit value
  // has no more.
  char hex[16];
  // The cast matters because %X takes an unsigned argument and an alpha byte of 0x80 or more makes
  // the int negative: an alpha of 0xFF arrives as -16777216 and is shown as 0xFF000000.
  std::snprintf(hex, sizeof(hex), "0x%08X", static_cast<unsigned>(value));
  if (arguments.Has("json")) {
    toolJson json = toolJson::Object().Set("x", point[0]).Set("y", point[1]).Set("inside", inside);
    if (session.LoadedSeason().loaded) json.Set("season", toolSeasonJson(session));
    // Compared with zero and not tested for being positive, since water with a high alpha byte
    // comes back as a negative int.
    toolPrintJson(json.Set("water", value != 0).Set("value", hex));
    return 0;
  }
  std::printf("Point: %s, %s%s\n", toolNumber(point[0]).c_str(), toolNumber(point[1]).c_str(),
              inside ? "" : " (outside the terrain)");
  if (session.LoadedSeason().loaded) std::printf("Date:  %s\n", toolSeasonText(session).c_str());
  std::printf("Water: %s (%s)\n", value ? "yes" : "no", hex);
  return 0;
}

// --- Batches -----------------------------------------------------------------------------------

const char* const queryDescription =
    "Loads the terrain (as the point commands do) and answers the queries of FILE, one a line,\n"
    "in order, streaming: a line is read, asked and written before the next is read. Each line\n"
    "is a query name and its numbers, separated by commas:\n"
    "\n"
    "  height,X,Y             base height (engine operation 15)\n"
    "  detailed,X,Y           detailed height: base plus the tile's detail (17)\n"
    "  normal,X,Y             surface normal, detailed on tiles with detail (19)\n"
    "  los,AX,AY,AZ,BX,BY,BZ  line of sight from B towards A: 1 clear, 0 blocked (34)\n"
    "  intersect,AX,AY,AZ,BX,BY,BZ\n"
    "                         first contact seen from B (33): the result (0 contact or an end\n"
    "                         outside, 1 none), the record's flag and its point (with no\n"
    "                         contact there is none: three empty fields, null in JSON)\n"
    "  water,X,Y              water test (35): 1 water, 0 not, and the engine's value in hex\n"
    "\n"
    "Each answer line repeats the query as it was written and adds the answers:\n"
    "\n"
    "  height,X,Y,H   detailed,X,Y,H   normal,X,Y,NX,NY,NZ   los,...,CLEAR\n"
    "  intersect,...,RESULT,FLAG,PX,PY,PZ   water,X,Y,WATER,VALUE\n"
    "\n"
    "With --json, one JSON object a line instead, with the input's line number and the members\n"
    "that los, intersect, water and height --json give (\"inside\"; intersect's \"contact\"):\n"
    "  {\"line\": 3, \"query\": \"los\", \"a\": [..], \"b\": [..], \"inside\": true, \"clear\": true}\n"
    "  {\"line\": 4, \"query\": \"water\", \"x\": .., \"y\": .., \"inside\": true, \"water\": true,\n"
    "   \"value\": \"0xFF000000\"}\n"
    "\n"
    "A theater's date and season are given once on stderr (not with --quiet).\n"
    "\n"
    "Empty lines and lines starting with '#' are skipped. A line that is no query of finite\n"
    "numbers is reported on stderr with its line number and skipped; at the end the number of\n"
    "skipped lines is reported and the exit code is 1.";

// The field source, JSON and session options match those of the point commands, so a terrain is
// named in the same way here; the batch file and the threads are added.
const toolOptionList queryOptions = toolFieldSourceOptions() + toolOptionList{
    {"batch", "FILE", "reads the queries from FILE ('-' is standard input)"},
} + toolJsonOption() + toolThreadsOption() + toolSessionOptions();

// A new kind needs a row in queryNames, a case in toolQueryBatch::Ask, and a mention in
// queryDescription and in the message for an unknown query. Ask has no default case, so a
// forgotten one would write a line without an answer.
enum class toolQueryKind { height, detailed, normal, lineOfSight, intersect, water };

// numbers is how many fields follow the name. It has to be 2 or 6: Begin treats 2 as a point and
// anything else as a segment of six values, and Answer has room for six.
struct toolQueryName {
  std::string_view name;
  toolQueryKind kind;
  int numbers;
};

constexpr toolQueryName queryNames[] = {
    {"height", toolQueryKind::height, 2},         {"detailed", toolQueryKind::detailed, 2},
    {"normal", toolQueryKind::normal, 2},         {"los", toolQueryKind::lineOfSight, 6},
    {"intersect", toolQueryKind::intersect, 6},   {"water", toolQueryKind::water, 2},
};

// Turns one input line into one output line, in CSV or JSON. Answer checks the whole line first,
// then Begin writes the question and Ask the engine's answer. The object borrows the engine and
// the writer and keeps nothing between lines, so RunQuery makes a new one for each line.
class toolQueryBatch {
 public:
  toolQueryBatch(terITerrainEngineClass& engine, bool json, toolLineWriter& writer)
      : engine_(engine), json_(json), writer_(writer) {}

  // Answers one line; false with the reason when it holds no query.
  bool Answer(std::string_view line, long lineNumber, std::string* problem) {
    // Seven is the longest query, a name and six numbers; the check against the table's count
    // below refuses a line that does not have exactly what its query needs.
    std::string_view fields[8];
    const int count = toolSplitFields(line, fields, 7);
    const toolQueryName* query = nullptr;
    // The names are compared exactly, so "LOS" or a name with a space before it is not found. The
    // names in the table differ, so at most one row can match and the loop needs no early exit.
    for (const toolQueryName& candidate : queryNames)
      if (fields[0] == candidate.name) query = &candidate;
    if (!query) {
      *problem = "expected a query (height, detailed, normal, los, intersect or water)";
      return false;
    }
    // The name itself is counted as a field: "height,10,20" gives 3, which is 2 + 1, while
    // "los,1,2,3" gives 4 where 7 are needed and is refused.
    if (count != query->numbers + 1) {
      *problem = "expected " + std::string(query->name) + " and " + std::to_string(query->numbers) + " numbers";
      return false;
    }
    // Each number is parsed before the first character is written. A line with a bad last number
    // is thus skipped whole and leaves no half-written answer in the output.
    double values[6];
    for (int i = 0; i < query->numbers; ++i)
      if (!toolParseCoordinate(fields[i + 1], &values[i])) {
        *problem = "not a finite number: \"" + toolPrintable(fields[i + 1]) + "\"";
        return false;
      }
    // Begin has to run before Ask: it writes the name or the opening brace, and what Ask writes
    // starts with a comma that continues from there.
    Begin(*query, fields, values, lineNumber);
    Ask(query->kind, values);
    // The JSON object opened in Begin is closed here, once, so the cases in Ask can return without
    // caring about the end of the line.
    writer_.Append(json_ ? "}\n" : "\n");
    return true;
  }

 private:
  terITerrainEngineClass& engine_;
  bool json_;
  toolLineWriter& writer_;

  // The query as written (CSV), or the line number, the name and the numbers (JSON).
  void Begin(const toolQueryName& query, const std::string_view* fields, const double* values, long lineNumber) {
    if (!json_) {
      // The fields are copied as text and not printed from the parsed values, so "1.50" stays
      // "1.50" and an answer can be matched with its question by plain comparison.
      writer_.Append(query.name);
      for (int i = 1; i <= query.numbers; ++i) {
        writer_.Append(",");
        writer_.Append(fields[i]);
      }
      return;
    }
    // The line number is the one member without a comma before it, so it must stay first; those
    // after it bring their own.
    writer_.Append("{\"line\": ");
    writer_.Append(static_cast<double>(lineNumber));
    writer_.Append(", \"query\": \"");
    writer_.Append(query.name);
    writer_.Append("\"");
    // The members the single commands give before their answers.
    if (query.numbers == 2) {
      Member("x", values[0]);
      Member("y", values[1]);
      // Written in JSON alone. The CSV columns have no place for it, so a CSV reader cannot tell
      // an outside point from the answer's numbers.
      Boolean("inside", PointInside(engine_, values[0], values[1]));
    } else {
      Point("a", values);
      Point("b", values + 3);
      Boolean("inside", SegmentInside(engine_, values, values + 3));
    }
  }

  // v holds X, Y for a point query, or A in v[0..2] and B in v[3..5] for a segment. Answers go out
  // through the helpers below, which pick the CSV or JSON form themselves.
  void Ask(toolQueryKind kind, const double* v) {
    switch (kind) {
      case toolQueryKind::height:
        Member("height", engine_.GetBaseHeight(v[0], v[1]));
        return;
      case toolQueryKind::detailed:
        // Uses the same key as the base height; in JSON the "query" member tells the two apart.
        Member("height", engine_.GetDetailedHeight(v[0], v[1]));
        return;
      case toolQueryKind::normal: {
        float normal[3];
        engine_.GetNormal(v[0], v[1], normal);
        if (json_) {
          writer_.Append(", \"normal\": [");
          for (int i = 0; i < 3; ++i) {
            if (i) writer_.Append(", ");
            writer_.Append(normal[i]);
          }
          writer_.Append("]");
        } else {
          // The keys are empty because Member ignores them in CSV; each component becomes a column
          // of its own.
          for (float value : normal) Member("", value);
        }
        return;
      }
      case toolQueryKind::lineOfSight:
        Boolean("clear", engine_.IsLineOfSightClear(v, v + 3) != 0);
        return;
      case toolQueryKind::intersect: {
        // Set up as in RunIntersect, with the point at B, so both paths hand the engine the same
        // record.
        terHitRecord hit = {1, 0, {v[3], v[4], v[5]}};
        const int result = engine_.IntersectSegment(v, v + 3, &hit);
        // The result and the flag are passed on as the engine gives them, in both formats; whether
        // they amount to a contact is a separate JSON member.
        Member("result", result);
        Member("noContact", hit.noContact);
        // The contact the intersect command reports: JSON only, the CSV columns stay as they are.
        if (json_) Boolean("contact", result == 0 && SegmentInside(engine_, v, v + 3));
        // Without a contact the engine writes no point: none is shown, as intersect does.
        if (result == 0) Point("point", hit.point);
        else NoPoint("point");
        return;
      }
      case toolQueryKind::water: {
        // As the water command shows it: whether it is water, and the engine's value in hex.
        const int value = engine_.IsWater(v[0], v[1]);
        char hex[16];
        // Formatted as in RunWater, through unsigned, so the batch and the single command show the
        // same text for the same value.
        std::snprintf(hex, sizeof(hex), "0x%08X", static_cast<unsigned>(value));
        Boolean("water", value != 0);
        if (json_) {
          writer_.Append(", \"value\": \"");
          writer_.Append(hex);
          writer_.Append("\"");
        } else {
          // Written unquoted: the text holds no comma, so it remains a single CSV field.
          writer_.Append(",");
          writer_.Append(hex);
        }
        return;
      }
    }
  }

  // true or false in JSON, 1 or 0 in CSV.
  void Boolean(const char* key, bool value) {
    // The key is written as it stands, without escaping, so keys have to be plain text, as the
    // fixed names passed here are. The same goes for Member, Point and NoPoint.
    if (json_) {
      writer_.Append(", \"");
      writer_.Append(key);
      writer_.Append(value ? "\": true" : "\": false");
    } else {
      writer_.Append(value ? ",1" : ",0");
    }
  }
  // A template so that an int, a float or a double reaches the writer's Append in its own type.
  // The leading comma is correct in both formats because Begin has already written something.
  template <class Number>
  void Member(const char* key, Number value) {
    if (json_) {
      writer_.Append(", \"");
      writer_.Append(key);
      writer_.Append("\": ");
    } else {
      writer_.Append(",");
    }
    writer_.Append(value);
  }
  // Three empty fields, or null in JSON.
  void NoPoint(const char* key) {
    if (!json_) {
      // Each comma opens an empty field, so an intersect line has 12 columns with or without a
      // contact: the name, six numbers, the result, the flag and three for the point.
      writer_.Append(",,,");
      return;
    }
    writer_.Append(", \"");
    writer_.Append(key);
    writer_.Append("\": null");
  }
  // In CSV a point becomes three plain columns, the same number NoPoint leaves empty; in JSON it
  // is a single array member.
  void Point(const char* key, const double* p) {
    if (!json_) {
      for (int i = 0; i < 3; ++i) Member("", p[i]);
      return;
    }
    writer_.Append(", \"");
    writer_.Append(key);
    writer_.Append("\": [");
    for (int i = 0; i < 3; ++i) {
      if (i) writer_.Append(", ");
      writer_.Append(p[i]);
    }
    writer_.Append("]");
  }
};

// Checks the command line and opens the input before the terrain is loaded, then leaves reading,
// threads and output to toolAnswerBatch and turns its result into one exit code.
int RunQuery(const toolArguments& arguments) {
  if (!arguments.Positional().empty()) return arguments.UsageError("query takes its queries from --batch FILE");
  if (!arguments.Has("batch")) return arguments.UsageError("query needs --batch FILE");
  int threads = 1, code = 0;
  if (!toolReadThreads(arguments, &threads, &code)) return code;
  const std::string path = arguments.Value("batch");
  // Opened ahead of the session so that a wrong file name is reported at once and not after a
  // theater has been loaded.
  toolInputFile input(path);
  if (!input.file) return toolFail("cannot read " + path + ": " + std::strerror(errno));
  toolSession session;
  terITerrainEngineClass* engine = OpenTerrain(session, arguments, &code);
  if (!engine) return code;

  toolNoteSeason(session);
  // Messages from here on name the input in words, since a bare "-" would say little to the user.
  const std::string shownPath = path == "-" ? "standard input" : path;
  const bool json = arguments.Has("json");
  // Only the JSON answers hold their line numbers.
  const toolBatchResult result = toolAnswerBatch(
      input.file, shownPath, threads, json,
      [&](int, std::string_view line, long lineNumber, toolLineWriter& out, std::string* problem) {
        // A refused line is reported back as skipped, with its reason in problem, and does not
        // stop the batch.
        return toolQueryBatch(*engine, json, out).Answer(line, lineNumber, problem) ? toolLineOutcome::answered
                                                                                    : toolLineOutcome::skipped;
      });
  // The failures are looked at from the gravest down: a batch that broke off is reported as such,
  // and skipped lines are mentioned when nothing worse happened.
  if (!result.fatal.empty()) return toolFail(result.fatal);
  if (result.readFailed) return toolFail("cannot read " + shownPath + ": " + std::strerror(errno));
  // Output is buffered, so a full disk may show up no earlier than the flush. The flush is not
  // tried after a failed write, which keeps it from replacing that write's errno.
  if (result.writeFailed || std::fflush(stdout) != 0) return toolFail(std::string("cannot write the answers: ") + std::strerror(errno));
  const long skipped = result.skipped;
  // Skipped lines make the command fail although the other answers have been written, so a script
  // notices an incomplete batch.
  if (skipped) return toolFail(std::to_string(skipped) + " line" + (skipped == 1 ? "" : "s") + " of " + shownPath + " skipped");
  return 0;
}

// These strings must stay above the TOOL_COMMAND entries: objects in one source file are
// initialised from top to bottom, and c_str() needs a finished string. They are constant and live
// as long as the program, so the pointers remain valid.
const std::string losHelp = std::string(losDescription) + segmentSource;
const std::string intersectHelp = std::string(intersectDescription) + segmentSource;
const std::string waterHelp = std::string(waterDescription) + segmentSource;

}  // namespace

TOOL_COMMAND("los", "line of sight between two points",
             "AX AY AZ BX BY BZ (--fields BASE | --theater NAME [--catalogue DIR] [--theaters DIR])\n"
             "    [--json] [--module PATH] [--verbose]",
             losHelp.c_str(), pointOptions, {"AX", "AY", "AZ", "BX", "BY", "BZ"}, 0, RunLineOfSight);

TOOL_COMMAND("intersect", "first ground contact of a segment",
             "AX AY AZ BX BY BZ (--fields BASE | --theater NAME [--catalogue DIR] [--theaters DIR])\n"
             "    [--json] [--module PATH] [--verbose]",
             intersectHelp.c_str(), pointOptions, {"AX", "AY", "AZ", "BX", "BY", "BZ"}, 0, RunIntersect);

TOOL_COMMAND("water", "whether the ground at a point is water",
             "X Y (--fields BASE | --theater NAME [--catalogue DIR] [--theaters DIR])\n"
             "    [--json] [--module PATH] [--verbose]",
             waterHelp.c_str(), pointOptions, {"X", "Y"}, 0, RunWater);

// queryDescription is passed directly, with no segmentSource added, because it describes the
// loading of the terrain itself.
TOOL_COMMAND("query", "height, detailed height, normal, line of sight, intersection and water, from a file",
             "--batch FILE (--fields BASE | --theater NAME [--catalogue DIR] [--theaters DIR])\n"
             "    [--json] [--threads N] [--module PATH] [--verbose]",
             queryDescription, queryOptions, {}, 0, RunQuery);
