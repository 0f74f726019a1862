#include "report/process_member.h"

#include "access/capability_names.h"
#include "report/report_words.h"

namespace {

using Layout = JsonStream::Layout;

template <class Number>
void IntegerOrNull(JsonStream& json, const char* key, const std::optional<Number>& value) {
  json.Key(key);
  if (value) {
    json.Integer(*value);
  } else {
    json.Null();
  }
}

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
  IntegerOrNull(json, "uid", identity.uid);
  IntegerOrNull(json, "gid", identity.gid);
  json.Key("groups");
  if (identity.groups) {
    json.BeginArray(Layout::kOneLine);
    for (const gid_t group : *identity.groups) json.Integer(group);
    json.EndArray();
  } else {
    json.Null();
  }
  json.Key("capabilities");
  if (identity.capabilities) {
    Capabilities(json, *identity.capabilities);
  } else {
    json.Null();
  }
  json.Key("no_new_privs");
  if (identity.no_new_privs) {
    json.Bool(*identity.no_new_privs);
  } else {
    json.Null();
  }
  json.Key("seccomp");
  if (identity.seccomp) {
    json.Ascii(SeccompName(*identity.seccomp));
  } else {
    json.Null();
  }
  json.Key("user_namespace");
  if (identity.user_namespace) {
    json.Ascii(UserNamespaceName(*identity.user_namespace));
  } else {
    json.Null();
  }
  json.Key("security_label");
  if (identity.security_label) {
    json.HostText(*identity.security_label);
  } else {
    json.Null();
  }
  json.EndObject();
}
