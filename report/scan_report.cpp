#include "report/scan_report.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "access/interruption.h"
#include "console/console_text.h"
#include "console/utf8_output.h"
#include "platform/crt.h"
#include "report/json_report.h"
#include "report/json_stream.h"
#include "report/prepared_rights.h"
#include "script/location_access.h"
#include "report/process_member.h"
#include "words/report_words.h"
#include "words/right_names.h"
#include "report/summary_report.h"

namespace {

using Layout = JsonStream::Layout;

// Whether `object` is written: with --only, only where a right tried was allowed.
bool Written(const engine::ScannedObject& object, const ScanChoice& choice) {
  if (!choice.only) return true;
  return object.read.answer == engine::Answer::kAllowed || object.list.answer == engine::Answer::kAllowed ||
         object.write.answer == engine::Answer::kAllowed;
}

const char* NotEnteredName(engine::NotEntered why) {
  switch (why) {
    case engine::NotEntered::kMount: return "mount";
    case engine::NotEntered::kPseudoFileSystem: return "pseudo-file-system";
    case engine::NotEntered::kMaxDepth: return "max-depth";
    case engine::NotEntered::kNo: break;
  }
  return nullptr;
}

// A line on standard error, redrawn a few times a second while a scan goes on, saying how far it
// is: only when standard error is a terminal and standard output is not (a terminal showing the
// output shows how far it is already, and a line drawn between its lines would break them).
class ProgressLine {
 public:
  ProgressLine() : shown_(_isatty(2) && !_isatty(1)) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // One more object, at `path`: the line is redrawn for the first, then at most every 250 ms.
  void Tick(std::string_view path) {
    ++objects_;
    if (!shown_ || (objects_ % 64 != 1)) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    drawn_ = true;
    std::wstring shown = ConsoleSafeText(TextOfHostBytes(std::string(path)), true);
    if (shown.size() > kPathColumns) shown = L"..." + shown.substr(shown.size() - (kPathColumns - 3));
    std::wcerr << L"\r\x1b[K" << objects_ << L" " << ProgressWord << L" " << shown;
    std::wcerr.flush();
  }

  // Takes the line away, if it was drawn.
  void Clear() {
    if (!drawn_) return;
    std::wcerr << L"\r\x1b[K";
    std::wcerr.flush();
    drawn_ = false;
  }

 private:
  static constexpr std::size_t kPathColumns = 60;
  const bool shown_;
  bool drawn_ = false;
  std::uint64_t objects_ = 0;
  std::chrono::steady_clock::time_point last_;
};

// `mode` in octal, four digits at least (as "%04o" writes it), into `digits`; returns the text.
std::string_view OctalMode(unsigned mode, char (&digits)[12]) {
  char* const end = std::to_chars(digits, digits + sizeof digits, mode, 8).ptr;
  const std::size_t made = static_cast<std::size_t>(end - digits);
  if (made >= 4) return {digits, made};
  std::copy_backward(digits, end, digits + 4);
  std::fill(digits, digits + (4 - made), '0');
  return {digits, 4};
}

// Appends the decimal digits of `value` at `at`; returns where they end.
wchar_t* PutDecimal(wchar_t* at, std::uint64_t value) {
  wchar_t digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// Writes the "end" record of a scan's JSON Lines to `out` as one line, in a buffer of fixed size
// and with nothing allocated, so that a run cut short by a shortage of memory still ends with it.
void WriteEndRecord(std::wstreambuf& out, bool complete, const engine::ScanEnd& totals, std::uint64_t written) {
  wchar_t line[200];  // the longest record: 72 fixed units and three numbers of 20 digits
  wchar_t* at = line;
  const auto put = [&at](std::wstring_view text) { at = std::copy(text.begin(), text.end(), at); };
  put(L"{\"type\": \"end\", \"complete\": ");
  put(complete ? L"true" : L"false");
  put(L", \"objects\": ");
  at = PutDecimal(at, totals.objects);
  put(L", \"written\": ");
  at = PutDecimal(at, written);
  put(L", \"unlisted\": ");
  at = PutDecimal(at, totals.unlisted);
  put(L"}\n");
  out.sputn(line, at - line);
}

// What every scan's output shares: the totals, the choice, the progress line, and the watch for a
// signal to stop.
class ScanOutput : public engine::ScanSink {
 public:
  explicit ScanOutput(const ScanChoice& choice) : choice_(choice) {}

  void Found(const engine::ScannedObject& object) final {
    progress_.Tick(object.path);
    if (!Written(object, choice_)) return;
    ++written_;
    Write(object);
  }

  bool Interrupted() override { return watch_.Interrupted(); }

  // Scans `top`, or writes it as not reached when it has no host bytes.
  void Scan(engine::HostCalls& calls, const ProbedLocation& top) {
    const engine::ScanEnd end = ScanGivenPath(calls, top, choice_.request, *this, &current_);
    totals_.objects += end.objects;
    totals_.unlisted += end.unlisted;
    totals_.complete = totals_.complete && end.complete;
    current_ = engine::ScanEnd{};
  }

  // How far the scans went when they were cut short: the paths scanned, and the one being scanned.
  engine::ScanEnd SoFar() const {
    return {false, totals_.objects + current_.objects, totals_.unlisted + current_.unlisted};
  }

  // Ends the run by the signal that stopped the scan, if one did, the progress line gone first.
  void EndByTheSignal() {
    progress_.Clear();
    watch_.EndByTheSignal();
  }

  // The run cannot go on (an exception leaves the scan): the output is ended with whole lines,
  // as each scan's form says, and written out, and the progress line taken away, before the line
  // on standard error that says why. Allocates nothing.
  void CutShort() {
    progress_.Clear();
    EndCutShort();
    std::wcout.flush();
  }

 protected:
  // Writes an object to be written.
  virtual void Write(const engine::ScannedObject& object) = 0;
  // Ends the output of a run cut short, allocating nothing.
  virtual void EndCutShort() = 0;

  const ScanChoice& choice_;
  engine::ScanEnd totals_;   // of the paths scanned
  engine::ScanEnd current_;  // of the path being scanned, as it stands
  std::uint64_t written_ = 0;

 private:
  ProgressLine progress_;
  engine::InterruptionWatch watch_;
};

class JsonScan final : public ScanOutput {
 public:
  explicit JsonScan(const ScanChoice& choice) : ScanOutput(choice), out_(*std::wcout.rdbuf()), json_(line_) {}

  // The "begin" line, the paths given being `given`.
  void Begin(engine::HostCalls& calls, const std::vector<ProbedLocation>& given) {
    json_.BeginObject(Layout::kOneLine);
    json_.Key("type");
    json_.Ascii("begin");
    json_.Key("schema");
    json_.Integer(1);
    json_.Key("program");
    json_.Text(ProgramName);
    json_.Key("version");
    json_.Text(StorageProbeVersion);
    WriteProcess(json_, engine::ReadProcessIdentity(calls));
    json_.Key("options");
    json_.BeginObject();
    WriteWalkChoices();
    json_.Key("only");
    WriteRightsTried();
    json_.Key("given_only");
    json_.Bool(choice_.givenOnly);
    json_.EndObject();
    WriteRequest(calls, given);
    End();
  }

  // The members "max_depth" (null for no limit), "one_file_system" and "exclude".
  void WriteWalkChoices() {
    json_.Key("max_depth");
    if (choice_.request.max_depth) {
      json_.Integer(*choice_.request.max_depth);
    } else {
      json_.Null();
    }
    json_.Key("one_file_system");
    json_.Bool(choice_.request.one_file_system);
    json_.Key("exclude");
    json_.BeginArray();
    for (const std::string& path : choice_.request.excluded) json_.HostText(path);
    json_.EndArray();
  }

  // The rights the scan tries, as an array of their names.
  void WriteRightsTried() {
    json_.BeginArray();
    if (choice_.request.wanted.read) json_.Ascii(RightName(Right::kRead));
    if (choice_.request.wanted.list) json_.Ascii(RightName(Right::kList));
    if (choice_.request.wanted.write) json_.Ascii(RightName(Right::kWrite));
    json_.EndArray();
  }

  // The member "request": what --compare needs to scan the same again, the paths given being
  // `given`. Unlike "options", it says whether --only was given ("only" null without it), since
  // only then are objects with no right allowed left out.
  void WriteRequest(engine::HostCalls& calls, const std::vector<ProbedLocation>& given) {
    json_.Key("request");
    json_.BeginObject();
    json_.Key("paths");
    json_.BeginArray();
    for (const ProbedLocation& top : given) json_.HostText(top.path.value_or(std::string()));
    json_.EndArray();
    // Where a relative path was read from: the same text names another tree elsewhere.
    json_.Key("working_folder");
    std::string working;
    if (calls.GetCwd(&working) == 0) {
      json_.HostText(working);
    } else {
      json_.Null();
    }
    json_.Key("given_only");
    json_.Bool(choice_.givenOnly);
    WriteWalkChoices();
    json_.Key("only");
    if (choice_.only) {
      WriteRightsTried();
    } else {
      json_.Null();
    }
    json_.EndObject();
  }

  void Location(engine::HostCalls& calls, const ProbedLocation& location) {
    json_.BeginObject(Layout::kOneLine);
    json_.Key("type");
    json_.Ascii("location");
    WriteLocationMembers(json_, GatherLocation(calls, location, engine::Rights{}), false);
    End();
  }

  void Write(const engine::ScannedObject& object) override {
    json_.BeginObject(Layout::kOneLine);
    json_.Key("type");
    json_.Ascii("entry");
    json_.Key("path");
    json_.HostText(object.path);
    json_.Key("kind");
    if (const char* kind = KindName(object.kind)) {
      json_.Ascii(kind);
    } else {
      json_.Null();
    }
    json_.Key("depth");
    json_.Integer(object.depth);
    json_.Key("mode");
    if (object.has_status) {
      char mode[12];
      json_.Ascii(OctalMode(static_cast<unsigned>(object.mode), mode));
      json_.Key("uid");
      json_.Integer(object.uid);
      json_.Key("gid");
      json_.Integer(object.gid);
    } else {
      json_.Null();
      json_.Key("uid");
      json_.Null();
      json_.Key("gid");
      json_.Null();
    }
    if (object.kind == engine::Kind::kLink) {
      json_.Key("target");
      json_.HostText(object.target);
    }
    if (const char* why = NotEnteredName(object.not_entered)) {
      json_.Key("not_entered");
      json_.Ascii(why);
    }
    WriteAccessWith(json_, [&](Right right) {
      json_.Prepared(rights_.ValueOf(right == Right::kRead   ? object.read
                                     : right == Right::kList ? object.list
                                                             : object.write));
    });
    End();
  }

  void Changed(std::string_view path) override {
    json_.BeginObject(Layout::kOneLine);
    json_.Key("type");
    json_.Ascii("changed");
    json_.Key("path");
    json_.HostText(path);
    End();
  }

  void Finish() {
    WriteEndRecord(out_, totals_.complete && !Interrupted(), totals_, written_);
    std::wcout.flush();
  }

 private:
  // Once the "begin" line is out, a run cut short ends with the "end" line (complete false); the
  // line being made is left out.
  void EndCutShort() override {
    line_.clear();
    if (begun_) WriteEndRecord(out_, false, SoFar(), written_);
  }

  // Ends the record being made and hands its line to the output.
  void End() {
    json_.EndObject();
    json_.EndDocument();
    WriteUtf8(out_, line_, &units_);
    line_.clear();
    begun_ = true;
  }

  std::wstreambuf& out_;
  std::string line_;    // the line being made, held until it is whole; it keeps its capacity
  std::wstring units_;  // the line as the output takes it, kept for its capacity
  JsonStream json_;     // writes to line_
  PreparedRights rights_;
  bool begun_ = false;  // the "begin" line is out
};

// The column the reason takes in a scan's summary line: the longest a refusal gives,
// "EROFS/read-only-file-system" (an errno name alone is shorter).
constexpr std::size_t kReasonColumns = 27;

class SummaryScan final : public ScanOutput {
 public:
  using ScanOutput::ScanOutput;

  void Write(const engine::ScannedObject& object) override {
    const bool listable = object.kind == engine::Kind::kDirectory || object.kind == engine::Kind::kUnreached;
    const bool link = object.kind == engine::Kind::kLink;
    line_.clear();
    line_ += link ? '.' : Letter(object.read, 'r');
    line_ += ' ';
    line_ += listable ? Letter(object.list, 'l') : '.';
    line_ += ' ';
    line_ += link ? '.' : Letter(object.write, 'w');
    line_ += "  ";
    // The reason is ASCII (an errno's name, a cause, a word), a column a byte.
    const std::size_t reason_from = line_.size();
    if (link) {
      line_ += kLinkReasonWord.view();
    } else {
      AppendFirstReason(object, listable);
    }
    line_.append(kReasonColumns - std::min(kReasonColumns, line_.size() - reason_from), ' ');
    line_ += "  ";
    AppendConsoleSafeHostBytes(object.path, &line_);
    line_ += '\n';
    WriteUtf8(*std::wcout.rdbuf(), line_, &units_);
  }

  void Changed(std::string_view path) override {
    line_.assign(kChangedMarkWord.view());
    AppendConsoleSafeHostBytes(path, &line_);
    line_ += '\n';
    WriteUtf8(*std::wcout.rdbuf(), line_, &units_);
  }

  void Finish() { std::wcout.flush(); }

 private:
  // Every line is written whole, once made: the lines written are all there is to end.
  void EndCutShort() override {}

  // A right's letter (RightLetter), which is ASCII.
  static char Letter(const engine::Trial& trial, char allowed) {
    return static_cast<char>(RightLetter(trial, static_cast<wchar_t>(allowed)));
  }

  // The first right tried and not allowed, in the order read, list, write: its error's name.
  void AppendFirstReason(const engine::ScannedObject& object, bool listable) {
    for (const engine::Trial* trial : {&object.read, listable ? &object.list : nullptr, &object.write}) {
      if (!trial || trial->answer == engine::Answer::kAllowed) continue;
      if (trial->note == engine::Note::kNotAskedByOnly) continue;
      return AppendReasonName(*trial, &line_);
    }
    line_ += kNoneMarkWord.view();
  }

  std::string line_;    // the line being made, kept for its capacity
  std::wstring units_;  // the line as the output takes it, kept for its capacity
};

}  // namespace

engine::ScanEnd ScanGivenPath(engine::HostCalls& calls, const ProbedLocation& top, const engine::ScanRequest& request,
                              engine::ScanSink& sink, engine::ScanEnd* so_far) {
  if (top.host) return engine::ScanTree(calls, *top.host, request, sink, so_far);
  engine::ScannedObject object;
  const std::string shown = top.path.value_or(std::string());
  object.path = shown;
  const engine::Trial refused{engine::Answer::kUnknown, top.error, engine::Note::kNone};
  object.read = object.list = object.write = refused;
  engine::ScanEnd end;
  end.objects = 1;
  sink.Found(object);
  if (so_far) *so_far = end;
  return end;
}

void WriteJsonScan(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                   const std::vector<ProbedLocation>& given, const ScanChoice& choice) {
  JsonScan scan(choice);
  try {
    scan.Begin(calls, given);
    for (const ProbedLocation& location : locations) scan.Location(calls, location);
    for (const ProbedLocation& top : given) {
      if (scan.Interrupted()) break;
      scan.Scan(calls, top);
    }
  } catch (...) {  // a shortage or any other end the run cannot survive: it goes on ending the run
    scan.CutShort();
    throw;
  }
  scan.Finish();
  scan.EndByTheSignal();
}

void WriteSummaryScan(engine::HostCalls& calls, const std::vector<ProbedLocation>& given, const ScanChoice& choice) {
  SummaryScan scan(choice);
  try {
    for (const ProbedLocation& top : given) {
      if (scan.Interrupted()) break;
      scan.Scan(calls, top);
    }
  } catch (...) {  // as for JSON Lines
    scan.CutShort();
    throw;
  }
  scan.Finish();
  scan.EndByTheSignal();
}
