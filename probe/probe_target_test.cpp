/*
 * Checks that AddProbeTarget moves each folder in rather than copying it and accepts an empty one,
 * and that ReleaseProbeTargets frees the folders in the order they were added.
 */
#include "probe/probe_target.h"

#include <gtest/gtest.h>

#include "platform/implements.h"

namespace {

// A folder that records when it is freed.
class RecordingFolder final : public Implements<IStorageFolder> {
 public:
  RecordingFolder(int id, std::vector<int>* freed) : id_(id), freed_(freed) {}
  // The destructor logs its id, so the test can see the order in which the folders are freed.
  ~RecordingFolder() override { freed_->push_back(id_); }
  HRESULT GetFoldersAsync(IAsyncOperation<IVectorView<IStorageFolder*>*>**) override { return E_NOTIMPL; }
  HRESULT GetFilesAsync(IAsyncOperation<IVectorView<IStorageFile*>*>**) override { return E_NOTIMPL; }

 private:
  int id_;
  std::vector<int>* freed_;
};

TEST(ProbeTargetList, TakesEachFolderOverAndReleasesThemFirstToLast) {
  std::vector<int> freed;
  ProbeTargetList list;
  for (int id = 1; id <= 3; ++id) {
    StorageFolderRef folder;
    folder.Attach(new RecordingFolder(id, &freed));
    AddProbeTarget(list, L"label", std::move(folder));
    EXPECT_FALSE(folder);  // taken over, not copied
  }
  // An empty folder is still appended, standing for a location that was not obtained.
  AddProbeTarget(list, L"not obtained", StorageFolderRef());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].label, L"label");
  EXPECT_FALSE(list[3].folder);
  EXPECT_EQ(list[3].label, L"not obtained");
  // Nothing is freed while the list still holds the folders.
  EXPECT_TRUE(freed.empty());
  ReleaseProbeTargets(list);
  // Only three ids, because the empty fourth folder has nothing to free.
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(list.empty());
}

}  // namespace
