#include "script/well_known_locations.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "script/location_access.h"
#include "tests/doubles/scoped_environment.h"

namespace {

// The seven come over with every text as the bytes the host gave (a byte that is not UTF-8 and
// Japanese alike), and one whose lookup failed keeps the code it failed with, also one that
// names no host error of its own (ENOENT's own code is another).
TEST(FindWellKnownLocations, BringsTheHostsBytesAndAFailedLookupsOwnCode) {
  ScopedEnvironment environment;
  environment.Set("TEMP", "/tmp/caf\xc3\xa9/\xff");
  environment.Unset("USERPROFILE");
  environment.Set("HOME", "relative/home");  // set, but unusable: the profile has no folder
  const std::vector<ProbedLocation> seven = FindWellKnownLocations();
  ASSERT_EQ(seven.size(), 7u);
  const ProbedLocation& temp = seven[3];
  EXPECT_EQ(temp.id, "temp");
  EXPECT_EQ(temp.label, "Temp\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80");  // "Tempフォルダ"
  EXPECT_EQ(temp.source.kind, LocationSource::Kind::kEnvironment);
  EXPECT_EQ(temp.source.origin, "TEMP");
  EXPECT_EQ(temp.path, "/tmp/caf\xc3\xa9/\xff");
  EXPECT_EQ(temp.normalised, "/tmp/caf\xc3\xa9/\xff");
  EXPECT_EQ(temp.host, "/tmp/caf\xc3\xa9/\xff");

  const ProbedLocation& profile = seven[6];
  EXPECT_EQ(profile.id, "profile");
  EXPECT_EQ(profile.source.kind, LocationSource::Kind::kNativeDefault);
  EXPECT_FALSE(profile.path);
  EXPECT_FALSE(profile.host);
  EXPECT_EQ(profile.normalised, "");
  const Why why = LookupFailure(profile, engine::FolderListing());
  EXPECT_EQ(why.error, ENOENT);
  EXPECT_EQ(why.result, 0x80070003u);  // the path was not found; ENOENT's own is 0x80070002
}

// The paths given reach the dialogue as the dialogue reads host bytes: a byte that is not UTF-8
// as the unit that carries it, so that the dialogue opens the same bytes.
TEST(DialoguePaths, CarryEachByteAsTheDialogueReadsIt) {
  EXPECT_EQ(DialoguePaths({"/a/caf\xc3\xa9", "/b\xff", ""}),
            (std::vector<std::wstring>{L"/a/caf\u00e9", L"/b\xdcff", L""}));
}

}  // namespace
