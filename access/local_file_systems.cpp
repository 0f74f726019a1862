#include "access/local_file_systems.h"

#include <linux/magic.h>

#include <algorithm>
#include <array>

namespace engine {
namespace {

// Types linux/magic.h does not name.
constexpr long kBcachefsMagic = 0xca451a4e;
constexpr long kZfsMagic = 0x2fc12fc1;
constexpr long kMqueueMagic = 0x19800202;

constexpr std::array<long, 31> kLocal = {
    EXT4_SUPER_MAGIC,   XFS_SUPER_MAGIC,   BTRFS_SUPER_MAGIC,  kBcachefsMagic,       F2FS_SUPER_MAGIC,
    NILFS_SUPER_MAGIC,  REISERFS_SUPER_MAGIC, kZfsMagic,       MSDOS_SUPER_MAGIC,    EXFAT_SUPER_MAGIC,
    ISOFS_SUPER_MAGIC,  UDF_SUPER_MAGIC,   SQUASHFS_MAGIC,     EROFS_SUPER_MAGIC_V1, TMPFS_MAGIC,
    RAMFS_MAGIC,        HUGETLBFS_MAGIC,   kMqueueMagic,       OVERLAYFS_SUPER_MAGIC, PROC_SUPER_MAGIC,
    SYSFS_MAGIC,        DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
    TRACEFS_MAGIC,      SECURITYFS_MAGIC,  BPF_FS_MAGIC,       PSTOREFS_MAGIC,       EFIVARFS_MAGIC,
    BINFMTFS_MAGIC,
};

}  // namespace

bool AccessCheckIsLocal(long fs_type) {
  // statfs's f_type is a signed word that some magics overflow as an int: compare the low 32 bits.
  const auto low = static_cast<unsigned long>(fs_type) & 0xffffffffUL;
  return std::any_of(kLocal.begin(), kLocal.end(),
                     [low](long magic) { return (static_cast<unsigned long>(magic) & 0xffffffffUL) == low; });
}

}  // namespace engine
