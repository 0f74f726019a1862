// Runs the real binary as a child process in a prepared environment.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

/// How to run the child. It starts with the three standard descriptors only, and every signal at
/// its default disposition and unblocked, whatever the test process holds, unless
/// `ignore_sigpipe` says otherwise.
struct RunOptions {
  std::vector<std::string> arguments;    // given to the program after its name
  std::vector<std::string> environment;  // the whole environment, "NAME=value" each
  std::string input;                      // written to standard input, which then ends
  bool input_stays_open = false;          // standard input never ends while the child runs
  bool drop_root = false;                 // run as nobody (65534) with no groups
  std::vector<std::string> wrapper;       // a command that runs the program, given as its last argument
  std::string working_dir = "/";
  // Standard output: a pipe read by the test, unless one of these says otherwise.
  std::string output_file;                // this file, opened for writing ("/dev/full")
  bool output_closed = false;             // no standard output at all
  bool reader_gone = false;               // a pipe whose reading end is closed before the child starts
  std::string errors_file;                // standard error to this file ("/dev/full"), not to a pipe
  std::chrono::milliseconds read_delay{0};  // the test starts reading the pipe this late
  bool nonblocking_stdio = false;         // standard input and output left O_NONBLOCK by the parent
  bool ignore_sigpipe = false;            // the child inherits SIGPIPE ignored
  std::chrono::seconds deadline{60};      // the child is killed when it runs longer
};

/// What the child did.
struct RunResult {
  std::string output;    // standard output, byte for byte
  std::string errors;    // standard error (empty when it went to errors_file)
  int exit_status = -1;  // -1 unless it exited normally
  int signal = 0;        // the signal that ended it, 0 if none did
  bool timed_out = false;  // killed at the deadline
};

/// Runs `program` with standard input, output and error on pipes (output as `options` says).
RunResult RunProgram(const std::string& program, const RunOptions& options);

/// A child whose standard input stays open until the test closes it, or which runs on a
/// pseudo-terminal (then standard input and output are the terminal).
class InteractiveRun {
 public:
  InteractiveRun(const std::string& program, const RunOptions& options, bool on_terminal);
  ~InteractiveRun();
  InteractiveRun(const InteractiveRun&) = delete;
  InteractiveRun& operator=(const InteractiveRun&) = delete;

  /// Reads output until it ends with `suffix`, or `timeout` passes; returns all output so far.
  std::string ReadUntil(const std::string& suffix, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// Reads whatever arrives within `quiet`; returns all output so far.
  std::string ReadFor(std::chrono::milliseconds quiet);
  /// Writes to the child's input.
  void Write(const std::string& bytes);
  /// Ends the child's input (pipe only), reads its output to the end and waits for it to exit;
  /// returns the exit status.
  int Finish();
  /// All output so far.
  const std::string& output() const { return output_; }

 private:
  // Reads output while `wanted()` holds, until the output closes or `timeout` passes.
  void ReadWhile(const std::function<bool()>& wanted, std::chrono::milliseconds timeout);

  int pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  bool on_terminal_;
  std::string output_;
};
