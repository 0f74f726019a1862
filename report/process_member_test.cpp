// The member "process" as a report writes it: names for the capabilities, numbers for bits
// without one, and null for whatever could not be read.
#include "report/process_member.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Wraps the member in a one-line object so the whole output is one line, and turns the bytes back
// into text so it can be compared with wide literals.
std::wstring Written(const engine::ProcessIdentity& identity) {
  std::string out;
  JsonStream json(out);
  json.BeginObject(JsonStream::Layout::kOneLine);
  WriteProcess(json, identity);
  json.EndObject();
  return TextOfHostBytes(out);
}

TEST(ProcessMember, NamesEachEffectiveCapabilityAndNullsWhatWasNotRead) {
  engine::ProcessIdentity root;
  root.uid = 0;
  root.gid = 0;
  root.groups = std::vector<gid_t>{0, 4};
  // Bits 0, 21 and 40 have names. Bits 41 and 63 have none and must come out as numbers, which
  // covers both branches and the highest bit.
  root.capabilities = (std::uint64_t{1} << 0) | (std::uint64_t{1} << 21) | (std::uint64_t{1} << 40) |
                      (std::uint64_t{1} << 41) | (std::uint64_t{1} << 63);
  root.no_new_privs = false;
  root.seccomp = engine::SeccompMode::kFilter;
  root.user_namespace = engine::UserNamespace::kInitial;
  // The trailing 0xFF byte makes the label not UTF-8, so it is expected as [108, 97, 98, 255].
  root.security_label = std::string("lab\xff", 4);
  EXPECT_EQ(Written(root),
            L"{\"process\": {\"uid\": 0, \"gid\": 0, \"groups\": [0, 4], \"capabilities\": [\"CAP_CHOWN\", "
            L"\"CAP_SYS_ADMIN\", \"CAP_CHECKPOINT_RESTORE\", 41, 63], \"no_new_privs\": false, \"seccomp\": \"filter\", "
            L"\"user_namespace\": \"initial\", \"security_label\": [108, 97, 98, 255]}}");

  // gid is left unread and must become null, while empty groups and a zero capability set must
  // give [], showing that read-but-empty differs from unread.
  engine::ProcessIdentity nobody;
  nobody.uid = 65534;
  nobody.groups = std::vector<gid_t>{};
  nobody.capabilities = 0;
  nobody.no_new_privs = true;
  nobody.seccomp = engine::SeccompMode::kDisabled;
  nobody.user_namespace = engine::UserNamespace::kNested;
  nobody.security_label = "unconfined";
  EXPECT_EQ(Written(nobody),
            L"{\"process\": {\"uid\": 65534, \"gid\": null, \"groups\": [], \"capabilities\": [], \"no_new_privs\": true, "
            L"\"seccomp\": \"disabled\", \"user_namespace\": \"nested\", \"security_label\": \"unconfined\"}}");

  // A default identity has nothing read, yet every key is still written in order, each with null.
  EXPECT_EQ(Written({}),
            L"{\"process\": {\"uid\": null, \"gid\": null, \"groups\": null, \"capabilities\": null, \"no_new_privs\": "
            L"null, \"seccomp\": null, \"user_namespace\": null, \"security_label\": null}}");
}

}  // namespace
