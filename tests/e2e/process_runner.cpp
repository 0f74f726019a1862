/*
 * Starts the binary as a child and talks to it over pipes or a pseudo-terminal. RunProgram forks,
 * points the child's standard streams at pipe ends or files, and Exec resets what the child
 * inherited before calling execve. The parent then polls standard output and error while it feeds
 * the input, until both streams end or the deadline passes, and finally reaps the child.
 * InteractiveRun keeps its child alive between calls: the Read methods add to output_, Finish
 * closes input, drains and reaps, and the destructor kills any child that Finish did not reap.
 */
#include "tests/e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into the strings' own buffers, so `strings` must outlive the result and must
// not be resized. The trailing null is the terminator execve needs.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the child: the dispositions, descriptors and descriptor flags a parent may leave behind.
void PrepareChild(const RunOptions& options) {
  close_range(3, ~0u, 0);  // only the three standard descriptors, whatever the test runner holds
  // Ignored dispositions and the signal mask survive execve, so they are reset here. The calls for
  // SIGKILL and SIGSTOP fail and are ignored.
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  if (options.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.nonblocking_stdio) {
    for (int fd : {0, 1}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

// In the child: becomes the program (behind setpriv when asked to drop root). Never returns.
[[noreturn]] void Exec(const std::string& program, const RunOptions& options) {
  PrepareChild(options);
  std::vector<std::string> argv = options.wrapper;
  // The wrapper comes first, then setpriv, then the program. For example, wrapper
  // {"/usr/bin/time"} with drop_root gives: time, setpriv and its flags, program, arguments.
  if (options.drop_root) {
    argv.insert(argv.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  argv.push_back(program);
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env = options.environment;
  // Exit 126 means chdir failed and 127 means execve failed, which the test sees as exit_status.
  // execve does no PATH search, so argv[0] must be a path.
  if (chdir(options.working_dir.c_str()) != 0) _exit(126);
  auto args = CStrings(argv);
  auto envp = CStrings(env);
  execve(args[0], args.data(), envp.data());
  _exit(127);
}

// The raw wait status of `pid`.
int WaitForStatus(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

int WaitForExit(int pid) {
  const int status = WaitForStatus(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AppendAvailable(int fd, std::string* out, bool* open) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  // An EINTR or EAGAIN read keeps the stream open; end of file or any other error closes it.
  if (n > 0) {
    out->append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    *open = false;  // end of output (EIO on a terminal whose other side has closed)
  }
}

// In the child: standard input, output and error from the pipes' ends given, or the files and the
// closed output `options` ask for.
void SetUpChildStreams(int input, int output, int errors, const RunOptions& options) {
  // dup2 clears O_CLOEXEC on 0, 1 and 2, so they survive execve while the original pipe
  // descriptors close.
  dup2(input, 0);
  dup2(output, 1);
  dup2(errors, 2);
  if (!options.output_file.empty()) {
    // There is no O_CREAT, so the file must already exist; if it does not, the child exits with
    // 125.
    const int file = open(options.output_file.c_str(), O_WRONLY);
    if (file < 0 || dup2(file, 1) < 0) _exit(125);
  } else if (options.output_closed) {
    close(1);
  }
  if (!options.errors_file.empty()) {
    const int file = open(options.errors_file.c_str(), O_WRONLY);
    if (file < 0 || dup2(file, 2) < 0) _exit(125);
  }
}

}  // namespace

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  signal(SIGPIPE, SIG_IGN);  // the test's own writes to a child that has gone
  const bool output_is_pipe = options.output_file.empty() && !options.output_closed;
  // The read end is closed before fork so that no process holds it, and the child's writes to
  // standard output fail with EPIPE or SIGPIPE.
  if (options.reader_gone) {
    close(out[0]);
    out[0] = -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    SetUpChildStreams(in[0], out[1], err[1], options);
    Exec(program, options);
  }
  // The parent drops its copies of the child's ends; otherwise its reads would never reach end of
  // file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  RunResult result;
  std::size_t written = 0;
  // A stream that goes to a file or is closed counts as already ended.
  bool out_open = output_is_pipe && out[0] >= 0, err_open = options.errors_file.empty();
  if (options.input.empty() && !options.input_stays_open) {
    close(in[1]);
    in[1] = -1;
  }
  std::this_thread::sleep_for(options.read_delay);
  const auto deadline = Clock::now() + options.deadline;
  while ((out_open || err_open) && Clock::now() < deadline) {
    // A descriptor of -1 makes poll skip that entry once all input is written.
    const int input_fd = in[1] >= 0 && written < options.input.size() ? in[1] : -1;
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}, {input_fd, POLLOUT, 0}};
    // The one-second timeout lets the loop recheck the deadline while the child is silent.
    if (poll(fds, 3, 1000) < 0 && errno != EINTR) break;
    if (fds[0].revents) AppendAvailable(out[0], &result.output, &out_open);
    if (fds[1].revents) AppendAvailable(err[0], &result.errors, &err_open);
    if (in[1] >= 0 && written < options.input.size() && fds[2].revents) {
      const ssize_t n = write(in[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A short write leaves the rest for the next round. An error closes the input (SIGPIPE is
      // ignored, so a gone child gives EPIPE).
      if (n < 0 || (written == options.input.size() && !options.input_stays_open)) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  // A stream still open here means the deadline passed; the child is killed, then reaped below.
  if (out_open || err_open) {
    kill(pid, SIGKILL);
    result.timed_out = true;
  }
  if (in[1] >= 0) close(in[1]);
  if (out[0] >= 0) close(out[0]);
  close(err[0]);
  const int status = WaitForStatus(pid);
  // For example, exit(3) gives exit_status 3 and signal 0; SIGKILL gives -1 and 9.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

InteractiveRun::InteractiveRun(const std::string& program, const RunOptions& options, bool on_terminal)
    : on_terminal_(on_terminal) {
  if (on_terminal) {
    int terminal = -1;
    termios settings{};
    // A console's line discipline: input handed over per line, no echo or output translation, so
    // that what the test reads is exactly what the program wrote.
    settings.c_iflag = ICRNL;
    settings.c_oflag = 0;
    settings.c_cflag = CS8 | CREAD;
    settings.c_lflag = ICANON;
    settings.c_cc[VEOF] = 4;
    settings.c_cc[VERASE] = 0x7f;
    cfsetispeed(&settings, B38400);
    cfsetospeed(&settings, B38400);
    // The parent gets the terminal's master side for both reading and writing, so input_fd_ equals
    // output_fd_, and the destructor closes it once.
    pid_ = forkpty(&terminal, nullptr, &settings, nullptr);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) Exec(program, options);
    input_fd_ = output_fd_ = terminal;
  } else {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // Standard error is not redirected, so the child writes to the test's own.
      dup2(in[0], 0);
      dup2(out[1], 1);
      Exec(program, options);
    }
    close(in[0]);
    close(out[1]);
    input_fd_ = in[1];
    output_fd_ = out[0];
  }
}

// Finish sets pid_ to -1, so a reaped pid is never killed here.
InteractiveRun::~InteractiveRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitForExit(pid_);
  }
  if (input_fd_ >= 0) close(input_fd_);
  if (output_fd_ >= 0 && output_fd_ != input_fd_) close(output_fd_);
}

std::string InteractiveRun::ReadUntil(const std::string& suffix, std::chrono::milliseconds timeout) {
  // The suffix is checked before each poll, and the call returns all output so far, not only the
  // new part.
  ReadWhile([&] { return !output_.ends_with(suffix); }, timeout);
  return output_;
}

std::string InteractiveRun::ReadFor(std::chrono::milliseconds quiet) {
  ReadWhile([] { return true; }, quiet);
  return output_;
}

void InteractiveRun::ReadWhile(const std::function<bool()>& wanted, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  bool open = true;
  while (open && wanted() && Clock::now() < deadline) {
    pollfd fd{output_fd_, POLLIN, 0};
    // The 20 ms poll rechecks `wanted` and the deadline often.
    if (poll(&fd, 1, 20) > 0) AppendAvailable(output_fd_, &output_, &open);
  }
}

void InteractiveRun::Write(const std::string& bytes) {
  // A short write counts as a failure and is not retried.
  if (write(input_fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to child");
  }
}

int InteractiveRun::Finish() {
  // On a terminal the input shares the output's descriptor, so it stays open, and the output ends
  // only when the child exits.
  if (!on_terminal_) {
    close(input_fd_);
    input_fd_ = -1;
  }
  ReadWhile([] { return true; }, std::chrono::seconds(30));  // ends early when the output closes
  const int status = WaitForExit(pid_);
  pid_ = -1;
  return status;
}
