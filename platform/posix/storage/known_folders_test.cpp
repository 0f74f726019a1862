// Where the host keeps the folders the program asks for by role, when no variable names them.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/known_folders.h"
#include "platform/unique_allocation.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"

namespace {

// The known folder's path, "<none: CODE>" when the host has none.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr, variable = nullptr;
  KNOWN_FOLDER_SOURCE source;
  const HRESULT hr = GetKnownFolderPathAndSource(id, &path, &source, &variable);
  // Ownership is taken before the result is checked, so whatever the call handed back is released
  // on failure too.
  const CoTaskAllocation<> ownedPath(path), ownedVariable(variable);
  if (FAILED(hr)) return L"<none: " + std::to_wstring(hr) + L">";
  return path;
}

// How the host found the known folder: "default", "user setting", or the variable's name.
std::wstring SourceOf(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr, variable = nullptr;
  KNOWN_FOLDER_SOURCE source;
  if (FAILED(GetKnownFolderPathAndSource(id, &path, &source, &variable))) return L"<none>";
  const CoTaskAllocation<> ownedPath(path), ownedVariable(variable);
  // Any source other than a user setting reads "default" here; an environment source is replaced
  // by its variable's name.
  std::wstring out = source == KF_SOURCE_USER_SETTING ? L"user setting" : L"default";
  if (source == KF_SOURCE_ENVIRONMENT) out = variable ? variable : L"<no variable>";
  // The call must name a variable exactly when the folder came from one.
  EXPECT_EQ(variable != nullptr, source == KF_SOURCE_ENVIRONMENT);
  return out;
}

// Widens each byte to one unit with no decoding, so only ASCII bytes come out as the characters a
// decoder would give.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring AccountHome() {
  // The process user's home from the account database; empty when there is no entry.
  const passwd* entry = getpwuid(getuid());
  return entry ? Wide(entry->pw_dir) : L"";
}

// With HOME set and the config and temp variables absent, each role maps to its fixed host folder;
// an id no role has gets E_INVALIDARG.
TEST(KnownFolders, EachRoleHasTheHostsOwnFolder) {
  ScopedEnvironment environment;
  environment.Set("HOME", "/home/someone");
  environment.Unset("XDG_CONFIG_HOME");
  environment.Unset("TMPDIR");
  EXPECT_EQ(KnownFolder(FOLDERID_Windows), L"/usr");
  EXPECT_EQ(KnownFolder(FOLDERID_ProgramFiles), L"/opt");
  EXPECT_EQ(KnownFolder(FOLDERID_Profile), L"/home/someone");
  EXPECT_EQ(KnownFolder(FOLDERID_Music), L"/home/someone/Music");
  EXPECT_EQ(KnownFolder(FOLDERID_Temp), L"/tmp");
  EXPECT_EQ(KnownFolder(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}), L"<none: " + std::to_wstring(E_INVALIDARG) + L">");
}

// Each path names the variable it came from; roles no variable covers stay "default" until a
// user-dirs file names them.
TEST(KnownFolders, EachPathSaysHowTheHostFoundIt) {
  ScratchDir config;
  ScopedEnvironment environment;
  environment.Set("HOME", "/home/someone");
  environment.Set("XDG_CONFIG_HOME", config.path());
  environment.Set("TMPDIR", "/var/scratch/");
  EXPECT_EQ(SourceOf(FOLDERID_Windows), L"default");
  EXPECT_EQ(SourceOf(FOLDERID_Temp), L"TMPDIR");
  EXPECT_EQ(KnownFolder(FOLDERID_Temp), L"/var/scratch/");  // as found, no separator added or taken
  EXPECT_EQ(SourceOf(FOLDERID_Profile), L"HOME");
  EXPECT_EQ(SourceOf(FOLDERID_Music), L"default");
  // The user's own setting, even where it names the default place.
  config.MakeFile("user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  EXPECT_EQ(SourceOf(FOLDERID_Music), L"user setting");
  EXPECT_EQ(KnownFolder(FOLDERID_Music), L"/home/someone/Music");
  // An empty TMPDIR counts as unset, so Temp falls back to /tmp as "default".
  environment.Set("TMPDIR", "");
  environment.Unset("HOME");
  EXPECT_EQ(SourceOf(FOLDERID_Temp), L"default");
  EXPECT_EQ(KnownFolder(FOLDERID_Temp), L"/tmp");
  // With HOME gone, Profile comes from the account's entry as "default"; an account with no home
  // leaves no folder.
  EXPECT_EQ(SourceOf(FOLDERID_Profile), AccountHome().empty() ? L"<none>" : L"default");
}

TEST(KnownFolders, TheAccountsHomeStandsInOnlyForAnAbsentHome) {
  ScopedEnvironment environment;
  environment.Unset("XDG_CONFIG_HOME");
  // Unset and empty HOME must both lead to the account's home, for Profile and for the folders
  // under it.
  for (const char* absent : {"<unset>", ""}) {
    if (std::string(absent) == "<unset>") {
      environment.Unset("HOME");
    } else {
      environment.Set("HOME", absent);
    }
    EXPECT_EQ(KnownFolder(FOLDERID_Profile), AccountHome()) << absent;
    EXPECT_EQ(KnownFolder(FOLDERID_Music), AccountHome() + L"/Music") << absent;
  }
  environment.Set("HOME", "relative/home");  // set, but unusable: no stand-in
  // A relative HOME gets path-not-found instead of the account's home.
  EXPECT_EQ(KnownFolder(FOLDERID_Profile), L"<none: " + std::to_wstring(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) + L">");
}

}  // namespace
