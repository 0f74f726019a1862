// Who asked, as the real binary reports it: the ids, groups, capabilities and confinement of the
// process that tried, compared with what this test process finds out for itself by system calls.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/doubles/skip_for.h"
#include "tests/e2e/probe_fixture.h"

namespace {

#define NAMED(capability) {capability, #capability}
// Every capability the kernel headers this test is built with name, by its macro's own name.
const struct {
  int bit;
  const char* name;
} kCapabilities[] = {
    NAMED(CAP_CHOWN),          NAMED(CAP_DAC_OVERRIDE),   NAMED(CAP_DAC_READ_SEARCH), NAMED(CAP_FOWNER),
    NAMED(CAP_FSETID),         NAMED(CAP_KILL),           NAMED(CAP_SETGID),          NAMED(CAP_SETUID),
    NAMED(CAP_SETPCAP),        NAMED(CAP_LINUX_IMMUTABLE), NAMED(CAP_NET_BIND_SERVICE), NAMED(CAP_NET_BROADCAST),
    NAMED(CAP_NET_ADMIN),      NAMED(CAP_NET_RAW),        NAMED(CAP_IPC_LOCK),        NAMED(CAP_IPC_OWNER),
    NAMED(CAP_SYS_MODULE),     NAMED(CAP_SYS_RAWIO),      NAMED(CAP_SYS_CHROOT),      NAMED(CAP_SYS_PTRACE),
    NAMED(CAP_SYS_PACCT),      NAMED(CAP_SYS_ADMIN),      NAMED(CAP_SYS_BOOT),        NAMED(CAP_SYS_NICE),
    NAMED(CAP_SYS_RESOURCE),   NAMED(CAP_SYS_TIME),       NAMED(CAP_SYS_TTY_CONFIG),  NAMED(CAP_MKNOD),
    NAMED(CAP_LEASE),          NAMED(CAP_AUDIT_WRITE),    NAMED(CAP_AUDIT_CONTROL),   NAMED(CAP_SETFCAP),
    NAMED(CAP_MAC_OVERRIDE),   NAMED(CAP_MAC_ADMIN),      NAMED(CAP_SYSLOG),          NAMED(CAP_WAKE_ALARM),
    NAMED(CAP_BLOCK_SUSPEND),  NAMED(CAP_AUDIT_READ),     NAMED(CAP_PERFMON),         NAMED(CAP_BPF),
    NAMED(CAP_CHECKPOINT_RESTORE),
};
#undef NAMED

// This process's effective capabilities as capget(2) gives them, each by its name (a bit the
// headers do not name, as its number), in bit order, as a JSON array.
std::string OwnCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return "null";
  const std::uint64_t effective = data[0].effective | (std::uint64_t{data[1].effective} << 32);
  std::string list;
  for (int bit = 0; bit < 64; ++bit) {
    if (!(effective & (std::uint64_t{1} << bit))) continue;
    const auto named = std::find_if(std::begin(kCapabilities), std::end(kCapabilities),
                                    [bit](const auto& capability) { return capability.bit == bit; });
    list += (list.empty() ? "" : ", ") +
            (named != std::end(kCapabilities) ? "\"" + std::string(named->name) + "\"" : std::to_string(bit));
  }
  return "[" + list + "]";
}

// What this process is that the process it starts inherits: its seccomp mode, its user
// namespace and its security label, as members of a one-line JSON object.
std::string InheritedMembers() {
  const int seccomp = prctl(PR_GET_SECCOMP);
  std::string members = "\"seccomp\": ";
  members += seccomp == 0 ? "\"disabled\"" : seccomp == 2 ? "\"filter\"" : "null";
  struct stat space {};
  members += ", \"user_namespace\": ";
  members += stat("/proc/self/ns/user", &space) != 0 ? "null" : space.st_ino == 0xEFFFFFFDU ? "\"initial\"" : "\"nested\"";
  members += ", \"security_label\": ";
  const int current = open("/proc/self/attr/current", O_RDONLY | O_CLOEXEC);
  char buffer[4096];
  const ssize_t got = current >= 0 ? read(current, buffer, sizeof buffer) : -1;
  if (current >= 0) close(current);
  if (got < 0) return members + "null";  // no security module gives a label
  std::string label(buffer, static_cast<std::size_t>(got));
  while (!label.empty() && (label.back() == '\n' || label.back() == '\0')) label.pop_back();
  return members + "\"" + label + "\"";
}

// The "process" member of the JSON text `json` (a report, or a scan's first line), read by
// parsing it with its members in order; null when it is no JSON or has no such member.
nlohmann::ordered_json ProcessOf(const std::string& json) {
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed.value("process", nlohmann::ordered_json()) : nullptr;
}

class ProcessE2eTest : public ProbeFixture {
 protected:
  // Expects the report and a scan's begin line of a run with `options` of `program` to say
  // `process`, the member as JSON text, its members in that order.
  void ExpectProcess(RunOptions options, const std::string& program, const std::string& process) const {
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(process);
    options.environment = Environment();
    options.arguments = {"--json", "--given-only"};
    const RunResult report = RunProgram(program, options);
    EXPECT_EQ(report.exit_status, 0) << report.errors;
    EXPECT_EQ(ProcessOf(report.output), expected) << report.output.substr(0, 1500);
    options.arguments = {"--json", "-r", "--given-only", "--max-depth=0", "/"};
    const RunResult scan = RunProgram(program, options);
    EXPECT_EQ(scan.exit_status, 0) << scan.errors;
    const std::string begin = scan.output.substr(0, scan.output.find('\n'));
    EXPECT_EQ(ProcessOf(begin), expected) << begin;
  }
};

// nobody under no_new_privs: no groups, no capability left after the change of user, the flag
// set; the rest as this process is.
TEST_F(ProcessE2eTest, NobodyWithoutNewPrivilegesIsSaidAsItIs) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to run as another user");
  RunOptions options;
  options.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--no-new-privs"};
  ExpectProcess(options, BinaryForAnyUser(),
                "{\"uid\": 65534, \"gid\": 65534, \"groups\": [], \"capabilities\": [], \"no_new_privs\": true, " +
                    InheritedMembers() + "}");
}

// Root (as this test runs in CI): its own ids, groups and effective capabilities, by name.
TEST_F(ProcessE2eTest, RootIsSaidWithItsEffectiveCapabilities) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to be root");
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  std::sort(groups.begin(), groups.end());
  std::string group_list;
  for (const gid_t group : groups) group_list += (group_list.empty() ? "" : ", ") + std::to_string(group);
  const int no_new_privs = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0);
  ExpectProcess(RunOptions{}, STORAGE_PROBE_BINARY,
                "{\"uid\": 0, \"gid\": " + std::to_string(getegid()) + ", \"groups\": [" + group_list +
                    "], \"capabilities\": " + OwnCapabilities() +
                    ", \"no_new_privs\": " + (no_new_privs == 1 ? "true" : "false") + ", " + InheritedMembers() + "}");
}

}  // namespace
