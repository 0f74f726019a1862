/*
 * Writes the "process" member of a report from an identity whose fields may each be unread. OrNull
 * writes every key in a fixed order, then either the value through its own writer or null.
 * Capabilities turns the effective bit set into a one-line array.
 */
#include "report/process_member.h"

#include "access/capability_names.h"
#include "words/report_words.h"

namespace {

using Layout = JsonStream::Layout;

// The member `key`: `value` written by `write` when it was read, else null.
template <class Value, class Write>
void OrNull(JsonStream& json, const char* key, const std::optional<Value>& value, Write&& write) {
  json.Key(key);
  if (value) {
    write(*value);
  } else {
    json.Null();
  }
}

// Scans bits 0 to 63 upward. A set bit whose CapabilityName is empty is written as its number
// instead.
void Capabilities(JsonStream& json, std::uint64_t effective) {
  json.BeginArray(Layout::kOneLine);
  for (unsigned bit = 0; bit < 64; ++bit) {
    if ((effective & (std::uint64_t{1} << bit)) == 0) continue;
    if (const std::string_view name = engine::CapabilityName(bit); !name.empty()) {
      json.Ascii(name);
    } else {
      json.Integer(bit);
    }
  }
  json.EndArray();
}

}  // namespace

void WriteProcess(JsonStream& json, const engine::ProcessIdentity& identity) {
  json.Key("process");
  json.BeginObject();
  // One generic lambda serves both uid and gid, whatever their integer types.
  const auto integer = [&](auto value) { json.Integer(value); };
  OrNull(json, "uid", identity.uid, integer);
  OrNull(json, "gid", identity.gid, integer);
  OrNull(json, "groups", identity.groups, [&](const auto& groups) {
    // A read but empty group list gives [], which stays distinct from null for an unread list.
    json.BeginArray(Layout::kOneLine);
    for (const gid_t group : groups) json.Integer(group);
    json.EndArray();
  });
  OrNull(json, "capabilities", identity.capabilities, [&](std::uint64_t effective) { Capabilities(json, effective); });
  OrNull(json, "no_new_privs", identity.no_new_privs, [&](bool set) { json.Bool(set); });
  OrNull(json, "seccomp", identity.seccomp, [&](auto mode) { json.Ascii(SeccompName(mode)); });
  OrNull(json, "user_namespace", identity.user_namespace, [&](auto kind) { json.Ascii(UserNamespaceName(kind)); });
  // HostText writes a label that is not UTF-8 as the array of its byte values.
  OrNull(json, "security_label", identity.security_label, [&](const std::string& label) { json.HostText(label); });
  json.EndObject();
}
