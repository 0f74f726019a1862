// The file systems whose access check the kernel answers itself.
#pragma once

namespace engine {

/// Whether the kernel answers the access check (faccessat2) on a file system of `fs_type`
/// (statfs's f_type) from what it holds, with no request to a server and no effect: the disk
/// file systems (ext2/3/4, xfs, btrfs, bcachefs, f2fs, nilfs2, reiserfs, zfs, vfat, exfat,
/// iso9660, udf, squashfs, erofs), the memory ones (tmpfs and devtmpfs, ramfs, hugetlbfs, mqueue),
/// overlayfs, and the kernel's windows (proc, sysfs, devpts, cgroup, cgroup2, debugfs, tracefs,
/// securityfs, bpf, pstore, efivarfs, binfmt_misc). Never FUSE (the check is a request to the file
/// system's server) nor a network file system (nfs, cifs/smb, 9p, ceph, afs, …), nor a type this
/// list does not name. The manual lists the same types.
bool AccessCheckIsLocal(long fs_type);

}  // namespace engine
