#include "compare/baseline.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include "words/compare_words.h"
#include "words/report_words.h"
#include "words/right_names.h"

namespace {

using nlohmann::json;

// What a member found not of its form is: the path to it ("locations[3].access.read").
struct Malformed {
  std::string where;
};

// The bytes of a reader, one at a time, as the JSON parser takes its input.
class ByteIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  explicit ByteIterator(NamedFileReader* file = nullptr) : file_(file) {}
  char operator*() const { return static_cast<char>(file_->Peek()); }
  ByteIterator& operator++() {
    file_->Skip();
    return *this;
  }
  bool operator==(const ByteIterator& other) const { return AtEnd() == other.AtEnd(); }
  bool operator!=(const ByteIterator& other) const { return !(*this == other); }

 private:
  bool AtEnd() const { return !file_ || file_->Peek() < 0; }
  NamedFileReader* file_;
};

std::wstring Widened(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// `value` as JSON text, every character outside ASCII escaped, for a message.
std::wstring Shown(const json& value) { return Widened(value.dump(-1, ' ', true)); }

const json& Member(const json& object, const char* key, const std::string& where) {
  const std::string at = where.empty() ? key : where + "." + key;
  if (!object.is_object()) throw Malformed{where};
  const auto found = object.find(key);
  if (found == object.end()) throw Malformed{at};
  return *found;
}

// A text: a string when its bytes are UTF-8, else the array of its byte values; its bytes.
std::string TextOf(const json& value, const std::string& where) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_array() || value.empty()) throw Malformed{where};
  std::string bytes;
  for (const json& byte : value) {
    if (!byte.is_number_unsigned() || byte.get<unsigned>() > 255) throw Malformed{where};
    bytes.push_back(static_cast<char>(byte.get<unsigned>()));
  }
  return bytes;
}

std::optional<std::string> TextOrNullOf(const json& value, const std::string& where) {
  if (value.is_null()) return std::nullopt;
  return TextOf(value, where);
}

bool BoolOf(const json& value, const std::string& where) {
  if (!value.is_boolean()) throw Malformed{where};
  return value.get<bool>();
}

std::vector<std::string> TextsOf(const json& value, const std::string& where) {
  if (!value.is_array()) throw Malformed{where};
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < value.size(); ++i) texts.push_back(TextOf(value[i], where + "[" + std::to_string(i) + "]"));
  return texts;
}

// Whether the right `key` of "access" was allowed: "allowed" true; false or null is not.
bool AllowedOf(const json& access, const char* key, const std::string& where) {
  const std::string at = where + "." + key;
  const json& allowed = Member(Member(access, key, where), "allowed", at);
  if (!allowed.is_boolean() && !allowed.is_null()) throw Malformed{at + ".allowed"};
  return allowed.is_boolean() && allowed.get<bool>();
}

// An object's kind and which rights were allowed, from a report location or a scan record.
ObjectState StateOf(const json& object, const std::string& where) {
  ObjectState state;
  const json& kind = Member(object, "kind", where);
  if (kind.is_string()) {
    state.kind = kind.get<std::string>();
    if (state.kind.empty()) throw Malformed{where + ".kind"};
  } else if (!kind.is_null()) {
    throw Malformed{where + ".kind"};
  }
  const std::string at = where.empty() ? "access" : where + ".access";
  const json& access = Member(object, "access", where);
  state.read = AllowedOf(access, RightName(Right::kRead), at);
  state.list = AllowedOf(access, RightName(Right::kList), at);
  state.write = AllowedOf(access, RightName(Right::kWrite), at);
  return state;
}

BaselineLocation LocationOf(const json& object, const std::string& where) {
  BaselineLocation location;
  const json& id = Member(object, "id", where);
  if (!id.is_string()) throw Malformed{where + ".id"};
  location.id = id.get<std::string>();
  location.path = TextOrNullOf(Member(object, "path", where), where + ".path");
  location.normalised = TextOrNullOf(Member(object, "normalised", where), where + ".normalised");
  location.state = StateOf(object, where);
  return location;
}

// Refuses a document or a "begin" record that storage-probe did not write in a schema this
// version reads, or that records no request: with why in `*problem`.
bool IsReadable(const json& head, BaselineProblem* problem) {
  const auto program = head.is_object() ? head.find("program") : head.end();
  if (!head.is_object() || program == head.end()) {
    problem->what = BaselineNoProgram;
    return false;
  }
  if (*program != json(std::string(kProgramWord.view()))) {
    problem->what = (boost::wformat(BaselineOtherProgramFormat) % Shown(*program)).str();
    return false;
  }
  const auto schema = head.find("schema");
  if (schema == head.end() || *schema != json(1)) {
    const std::wstring shown = schema == head.end() ? std::wstring(BaselineNoSchema) : Shown(*schema);
    problem->what = (boost::wformat(BaselineSchemaFormat) % shown).str();
    return false;
  }
  if (head.find("request") == head.end()) {
    problem->what = BaselineNoRequest;
    return false;
  }
  return true;
}

// The rights of a scan's --only: none when it was not given.
std::optional<engine::Rights> OnlyOf(const json& only, const std::string& where) {
  if (only.is_null()) return std::nullopt;
  if (!only.is_array()) throw Malformed{where};
  engine::Rights rights{false, false, false};
  for (const json& right : only) {
    const std::optional<Right> named = right.is_string() ? ParseRight(right.get_ref<const std::string&>()) : std::nullopt;
    if (!named) throw Malformed{where};
    (*named == Right::kRead ? rights.read : *named == Right::kList ? rights.list : rights.write) = true;
  }
  return rights;
}

std::string TypeOf(const json& record) {
  const auto type = record.is_object() ? record.find("type") : record.end();
  if (type == record.end() || !type->is_string()) throw Malformed{"type"};
  return type->get<std::string>();
}

// A scan's record met at the top of what was read as a report: a scan whose first line is
// longer than a baseline's line may be.
struct ScanLineTooLong {};

void SetTooLong(std::size_t line, BaselineProblem* problem) {
  problem->what = (boost::wformat(BaselineLineTooLongFormat) % (kLargestBaselineLine >> 20)).str();
  problem->line = line;
}

// How the first line of a baseline was read.
enum class FirstLine {
  kNone,     // the file holds nothing, or cannot be read
  kWhole,    // the line, its line feed taken (or the file ended)
  kTooLong,  // its first kLargestBaselineLine + 1 bytes, and nothing after them taken
};

// Reads the first line of `file` a byte at a time, never more than one byte past the longest
// a line may be: a report packed on one line is then read on as a report, and a scan's line
// too long is refused, neither held whole.
FirstLine ReadFirstLine(NamedFileReader& file, std::string* line) {
  line->clear();
  bool any = false;
  for (int byte = file.Peek(); byte >= 0; byte = file.Peek()) {
    any = true;
    if (byte == '\n') {
      file.Skip();
      return FirstLine::kWhole;
    }
    if (line->size() == kLargestBaselineLine) return FirstLine::kTooLong;
    line->push_back(static_cast<char>(byte));
    file.Skip();
  }
  return any ? FirstLine::kWhole : FirstLine::kNone;
}

// An id of "process": null, or a number a process's id can be.
void CheckId(const json& id, const std::string& where) {
  if (id.is_null()) return;
  if (!id.is_number_unsigned() || id.get<std::uint64_t>() >= 0xFFFFFFFFu) throw Malformed{where};
}

void SetMalformed(const Malformed& malformed, BaselineProblem* problem) {
  problem->what = (boost::wformat(BaselineMalformedFormat) % Widened(malformed.where)).str();
}

}  // namespace

Baseline::Baseline() = default;
Baseline::~Baseline() = default;

bool Baseline::Open(engine::HostCalls& calls, const std::string& name, BaselineProblem* problem) {
  if (!file_.Open(calls, name, &problem->what)) return false;
  std::string first;
  const FirstLine read = ReadFirstLine(file_, &first);
  if (file_.Failed(&problem->what)) return false;
  if (read == FirstLine::kNone) {
    problem->what = BaselineEmpty;
    return false;
  }
  if (read == FirstLine::kTooLong) {
    file_.PutBack(first);
    return ReadReport(problem, true);
  }
  // A scan's first line is its "begin" record; a report is one document over many lines (or
  // one, once a tool such as jq -c has packed it), whose members have no "type".
  const json record = json::parse(first, nullptr, false);
  if (record.is_object() && record.contains("type")) {
    request_.scan = true;
    line_ = 1;
    return ReadScanStart(record, problem);
  }
  file_.PutBack(first + "\n");
  return ReadReport(problem, false);
}

void Baseline::KeepProcess(const json& head) {
  const auto process = head.find("process");
  if (process == head.end()) return;
  if (process->is_object()) {
    if (const auto uid = process->find("uid"); uid != process->end()) CheckId(*uid, "process.uid");
    if (const auto gid = process->find("gid"); gid != process->end()) CheckId(*gid, "process.gid");
    if (const auto groups = process->find("groups"); groups != process->end() && !groups->is_null()) {
      if (!groups->is_array()) throw Malformed{"process.groups"};
      for (const json& group : *groups) {
        if (group.is_null()) throw Malformed{"process.groups"};
        CheckId(group, "process.groups");
      }
    }
  }
  process_ = std::make_unique<json>(*process);
}

std::optional<BaselineIds> Baseline::RecordedIds() const {
  if (!process_ || !process_->is_object()) return std::nullopt;
  const json& process = *process_;
  const auto uid = process.find("uid"), gid = process.find("gid"), groups = process.find("groups");
  if (uid == process.end() || gid == process.end() || groups == process.end() || uid->is_null() ||
      gid->is_null() || groups->is_null()) {
    return std::nullopt;
  }
  BaselineIds ids{uid->get<uid_t>(), gid->get<gid_t>(), {}};
  for (const json& group : *groups) ids.groups.push_back(group.get<gid_t>());
  std::sort(ids.groups.begin(), ids.groups.end());
  return ids;
}

std::vector<std::string> Baseline::ProcessDifferences(const std::string& now) const {
  std::vector<std::string> differ;
  if (!process_ || !process_->is_object()) return differ;
  const json parsed = json::parse(now, nullptr, false);
  const auto mine = parsed.is_object() ? parsed.find("process") : parsed.end();
  // In the order the report writes them.
  for (const char* name : {"uid", "gid", "groups", "capabilities", "no_new_privs", "seccomp", "user_namespace",
                           "security_label"}) {
    const auto was = process_->find(name);
    if (was == process_->end()) continue;
    if (mine == parsed.end() || !mine->is_object() || !mine->contains(name) || (*mine)[name] != *was) {
      differ.push_back(name);
    }
  }
  return differ;
}

bool Baseline::ReadReport(BaselineProblem* problem, bool long_first_line) {
  // Listings and verdicts are passed over as they are read: a report's size is bounded by the
  // disk alone, and nothing of them is compared. A report has no "type": one found first on a
  // first line too long is a scan's record, refused before more of it is read.
  const json::parser_callback_t skip = [long_first_line](int depth, json::parse_event_t event, json& parsed) {
    if (event != json::parse_event_t::key) return true;
    const std::string& key = parsed.get_ref<const std::string&>();
    if (long_first_line && depth == 1 && key == "type") throw ScanLineTooLong{};
    return !((depth == 1 && key == "expectations") || (depth == 3 && (key == "subfolders" || key == "files")));
  };
  json report;
  try {
    report = json::parse(ByteIterator(&file_), ByteIterator(), skip);
  } catch (const json::parse_error& error) {
    if (!file_.Failed(&problem->what)) problem->what = (boost::wformat(BaselineNotJsonFormat) % error.byte).str();
    return false;
  } catch (const ScanLineTooLong&) {
    SetTooLong(1, problem);
    return false;
  }
  if (!IsReadable(report, problem)) return false;
  try {
    KeepProcess(report);
    const json& request = Member(report, "request", "");
    request_.paths = TextsOf(Member(request, "paths", "request"), "request.paths");
    request_.givenOnly = BoolOf(Member(request, "given_only", "request"), "request.given_only");
    const json& locations = Member(report, "locations", "");
    if (!locations.is_array()) throw Malformed{"locations"};
    for (std::size_t i = 0; i < locations.size(); ++i) {
      BaselineLocation location = LocationOf(locations[i], "locations[" + std::to_string(i) + "]");
      if (location.id != "expected") locations_.push_back(std::move(location));
    }
  } catch (const Malformed& malformed) {
    SetMalformed(malformed, problem);
    return false;
  }
  return true;
}

bool Baseline::ReadScanStart(const json& begin, BaselineProblem* problem) {
  try {
    if (TypeOf(begin) != "begin") throw Malformed{"type"};
    if (!IsReadable(begin, problem)) return false;
    KeepProcess(begin);
    const json& request = Member(begin, "request", "");
    request_.paths = TextsOf(Member(request, "paths", "request"), "request.paths");
    request_.givenOnly = BoolOf(Member(request, "given_only", "request"), "request.given_only");
    const json& depth = Member(request, "max_depth", "request");
    if (depth.is_number_unsigned()) {
      request_.maxDepth = depth.get<std::size_t>();
    } else if (!depth.is_null()) {
      throw Malformed{"request.max_depth"};
    }
    request_.oneFileSystem = BoolOf(Member(request, "one_file_system", "request"), "request.one_file_system");
    for (std::string& path : TextsOf(Member(request, "exclude", "request"), "request.exclude")) {
      request_.excluded.insert(std::move(path));
    }
    request_.only = OnlyOf(Member(request, "only", "request"), "request.only");
    if (const auto working = request.find("working_folder"); working != request.end() && !working->is_null()) {
      request_.workingFolder = TextOf(*working, "request.working_folder");
    }
  } catch (const Malformed& malformed) {
    SetMalformed(malformed, problem);
    problem->line = line_;
    return false;
  }
  // The seven locations' records come next, before any entry.
  json record;
  while (NextRecord(&record, problem)) {
    try {
      if (TypeOf(record) != "location") {
        held_ = std::make_unique<json>(std::move(record));
        return true;
      }
      locations_.push_back(LocationOf(record, ""));
    } catch (const Malformed& malformed) {
      SetMalformed(malformed, problem);
      problem->line = line_;
      return false;
    }
  }
  return false;
}

bool Baseline::NextRecord(json* record, BaselineProblem* problem) {
  if (held_) {
    *record = std::move(*held_);
    held_.reset();
    return true;
  }
  std::string line;
  if (!file_.ReadLine(&line, kLargestBaselineLine, &problem->what)) {
    if (line.size() > kLargestBaselineLine) {
      SetTooLong(line_ + 1, problem);
      return false;
    }
    problem->line = line_ + 1;
    if (problem->what.empty()) {
      problem->what = BaselineNoEnd;
      problem->line = 0;
    }
    return false;
  }
  ++line_;
  *record = json::parse(line, nullptr, false);
  if (record->is_discarded()) {
    problem->what = BaselineLineNotJson;
    problem->line = line_;
    return false;
  }
  return true;
}

bool Baseline::NextEntry(BaselineEntry* entry, BaselineProblem* problem) {
  if (ended_) return false;
  json record;
  while (NextRecord(&record, problem)) {
    try {
      const std::string type = TypeOf(record);
      if (type == "changed") continue;
      if (type == "end") {
        ended_ = true;
        return false;
      }
      if (type != "entry") throw Malformed{"type"};
      entry->path = TextOf(Member(record, "path", ""), "path");
      const json& depth = Member(record, "depth", "");
      if (!depth.is_number_unsigned()) throw Malformed{"depth"};
      entry->depth = depth.get<std::size_t>();
      entry->state = StateOf(record, "");
      return true;
    } catch (const Malformed& malformed) {
      SetMalformed(malformed, problem);
      problem->line = line_;
      return false;
    }
  }
  return false;
}
