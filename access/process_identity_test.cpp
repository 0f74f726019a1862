// Who this process is, read on the fake host calls as any user: each field from its line, null
// where it cannot be read, and nothing read from a file that is not the kernel's.
#include "access/process_identity.h"

#include <linux/magic.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "tests/doubles/scripted_host_calls.h"

namespace {

using Object = ScriptedHostCalls::Object;

template <class Value>
std::string Or(const std::optional<Value>& value, const std::function<std::string(const Value&)>& shown) {
  return value ? shown(*value) : "null";
}

// Every field on one line, "null" for one not read.
std::string Shown(const engine::ProcessIdentity& who) {
  std::string shown = "uid " + Or<uid_t>(who.uid, [](uid_t id) { return std::to_string(id); });
  shown += "; gid " + Or<gid_t>(who.gid, [](gid_t id) { return std::to_string(id); });
  shown += "; groups " + Or<std::vector<gid_t>>(who.groups, [](const std::vector<gid_t>& groups) {
             std::string list = "[";
             for (const gid_t group : groups) list += (list.size() > 1 ? " " : "") + std::to_string(group);
             return list + "]";
           });
  shown += "; caps " + Or<std::uint64_t>(who.capabilities, [](std::uint64_t caps) {
             char hex[20];
             std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(caps));
             return std::string(hex);
           });
  shown += "; nnp " + Or<bool>(who.no_new_privs, [](bool on) { return std::string(on ? "yes" : "no"); });
  shown += "; seccomp " + Or<engine::SeccompMode>(who.seccomp, [](engine::SeccompMode mode) {
             return std::string(mode == engine::SeccompMode::kDisabled ? "disabled"
                                : mode == engine::SeccompMode::kStrict ? "strict"
                                                                       : "filter");
           });
  shown += "; userns " + Or<engine::UserNamespace>(who.user_namespace, [](engine::UserNamespace space) {
             return std::string(space == engine::UserNamespace::kInitial ? "initial" : "nested");
           });
  shown += "; label " + Or<std::string>(who.security_label, [](const std::string& label) { return "'" + label + "'"; });
  return shown;
}

Object ProcFile(std::string content, long fs_type = PROC_SUPER_MAGIC) {
  Object object;
  object.mode = S_IFREG | 0444;
  object.fs_type = fs_type;
  object.content = std::move(content);
  return object;
}
Object UserNamespace(ino_t inode, long fs_type = NSFS_MAGIC) {
  Object object;
  object.mode = S_IFREG | 0444;
  object.fs_type = fs_type;
  object.inode = inode;
  return object;
}

// The lines of /proc/self/status that say who the process is, among others.
constexpr char kNobody[] =
    "Name:\tstorage-probe\nUmask:\t0022\nState:\tR (running)\nUid:\t65534\t65534\t65534\t65534\n"
    "Gid:\t65534\t65534\t65534\t65534\nFDSize:\t64\nGroups:\t \nCapInh:\t0000000000000000\n"
    "CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\nNoNewPrivs:\t1\nSeccomp:\t2\nSeccomp_filters:\t1\n";

TEST(ProcessIdentity, ReadsEachFieldFromTheKernelAndNullWhereItCannot) {
  const struct {
    const char* what;
    std::function<void(ScriptedHostCalls&)> script;
    std::string who;
  } cases[] = {
      {"nobody, no new privileges, under a filter, in a namespace of its own", [](auto& h) {
         h.Put("/proc/self/status", ProcFile(kNobody));
         h.Put("/proc/self/ns/user", UserNamespace(4026532001));
         h.Put("/proc/self/attr/current", ProcFile("unconfined\n"));
       }, "uid 65534; gid 65534; groups []; caps 0; nnp yes; seccomp filter; userns nested; label 'unconfined'"},
      {"the effective ids, not the real ones; groups sorted; the initial namespace", [](auto& h) {
         h.Put("/proc/self/status", ProcFile("Uid:\t1000\t0\t0\t0\nGid:\t1000\t27\t27\t27\nGroups:\t100 4 27\n"
                                             "CapEff:\t000001fffeffffff\nNoNewPrivs:\t0\nSeccomp:\t0\n"));
         h.Put("/proc/self/ns/user", UserNamespace(engine::kInitialUserNamespaceInode));
         h.Put("/proc/self/attr/current", ProcFile(std::string("system_u:system_r:unconfined_t:s0\n\0", 35)));
       }, "uid 0; gid 27; groups [4 27 100]; caps 1fffeffffff; nnp no; seccomp disabled; userns initial; "
          "label 'system_u:system_r:unconfined_t:s0'"},
      {"strict mode", [](auto& h) { h.Put("/proc/self/status", ProcFile("Seccomp:\t1\n")); },
       "uid null; gid null; groups null; caps null; nnp null; seccomp strict; userns null; label null"},
      {"lines missing or malformed are null, each on its own", [](auto& h) {
         h.Put("/proc/self/status", ProcFile("Uid:\t0\t0\t0\nGid:\t5\t5\t5\t5\nGroups:\t4 x\nCapEff:\t1ff\n"
                                             "NoNewPrivs:\t2\nSeccomp:\t3\n"));
       }, "uid null; gid 5; groups null; caps null; nnp null; seccomp null; userns null; label null"},
      {"a status that is not the kernel's is not read", [](auto& h) {
         h.Put("/proc/self/status", ProcFile(kNobody, 0xEF53));
         h.Put("/proc/self/ns/user", UserNamespace(engine::kInitialUserNamespaceInode, PROC_SUPER_MAGIC));
         h.Put("/proc/self/attr/current", ProcFile("unconfined\n", 0x01021994));
       }, "uid null; gid null; groups null; caps null; nnp null; seccomp null; userns null; label null"},
      {"no security module gives a label: the read fails", [](auto& h) {
         h.Put("/proc/self/attr/current", ProcFile(""));
         h.Fail("read /proc/self/attr/current", EINVAL);
       }, "uid null; gid null; groups null; caps null; nnp null; seccomp null; userns null; label null"},
      {"ids /proc does not give are the kernel's calls' (a sandbox without /proc)", [](auto& h) {
         h.Put("/proc/self/status", ProcFile("Uid:\t0\t0\t0\nGid:\t5\t5\t5\t5\n"));
         h.SetIds(65534, 7, {100, 4});
       }, "uid 65534; gid 5; groups [4 100]; caps null; nnp null; seccomp null; userns null; label null"},
      {"an empty label is a text", [](auto& h) { h.Put("/proc/self/attr/current", ProcFile("\n")); },
       "uid null; gid null; groups null; caps null; nnp null; seccomp null; userns null; label ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    c.script(host);
    EXPECT_EQ(Shown(engine::ReadProcessIdentity(host)), c.who);
    EXPECT_EQ(host.OpenNow(), 0u);
    for (const std::string& line : host.Log()) {
      EXPECT_TRUE(line.rfind("openat /proc/self/", 0) != 0 || line.find(" PATH = ") != std::string::npos ||
                  line.rfind("openat /proc/self/fd/{", 0) == 0)
          << "a /proc file opened by its name for reading: " << line;
    }
  }
}

// A file bound over /proc is never read: only its file system is asked.
TEST(ProcessIdentity, ReadsNothingThatIsNotTheKernels) {
  ScriptedHostCalls host;
  host.Put("/proc/self/status", ProcFile(kNobody, 0xEF53));
  engine::ReadProcessIdentity(host);
  EXPECT_FALSE(host.Asked("read /proc/self/status"));
  EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/proc/self/status}"));
}

}  // namespace
