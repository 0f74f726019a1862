// Runs the real binary as a child process in a prepared environment.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

/// How to run the child.
struct RunOptions {
  std::vector<std::string> environment;  // the whole environment, "NAME=value" each
  std::string input;                      // written to standard input, which then ends
  bool drop_root = false;                 // run as nobody (65534) with no groups
  std::vector<std::string> wrapper;       // a command that runs the program, given as its last argument
  std::string working_dir = "/";
};

/// What the child did.
struct RunResult {
  std::string output;  // standard output, byte for byte
  std::string errors;  // standard error
  int exit_status = -1;  // -1 unless it exited normally
};

/// Runs `program` with standard input, output and error on pipes; gives up after 60 s.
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
