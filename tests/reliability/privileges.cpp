/*
 * Lets tests that run as root see permission and full-disk failures. UsePrivateMounts gives the
 * thread its own mount namespace, and a later ScratchFileSystem then mounts a sized tmpfs that
 * stays inside it. That tmpfs can be remounted read-only or filled. PermissionBitsObeyed clears
 * the permission-override capabilities from the effective set for its lifetime. Each failure is
 * kept as text naming the call and errno's message.
 */
#include "privileges.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>

namespace palux::reliability {
namespace {

QString SystemReason(const char* what) { return QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno)); }

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: this thread
    // Version 3 splits the capability bits into two 32-bit words: data[0] holds capabilities 0–31
    // and data[1] holds 32–63.
    __user_cap_data_struct data[2]{};
};

bool GetCapabilities(Capabilities& caps) { return ::syscall(SYS_capget, &caps.header, caps.data) == 0; }
bool SetCapabilities(Capabilities& caps) { return ::syscall(SYS_capset, &caps.header, caps.data) == 0; }

// Gives the bit within the capability's own word, so capability 33 becomes bit 1 of data[1].
constexpr unsigned Bit(int capability) { return 1u << (capability % 32); }

}  // namespace

QString UsePrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) return SystemReason("unshare(CLONE_NEWNS)");
    // If / is a shared mount, mounts made in the new namespace would still propagate back out;
    // making it recursively private stops that.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return SystemReason("mount --make-rprivate /");
    return {};
}

ScratchFileSystem::ScratchFileSystem(const QString& folder, qint64 sizeBytes) : folder_(folder) {
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        problem_ = SystemReason("mount -t tmpfs");
        return;
    }
    mounted_ = true;
}

ScratchFileSystem::~ScratchFileSystem() {
    // MNT_DETACH unmounts lazily, so it still succeeds if a test left a file open inside the
    // folder.
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

bool ScratchFileSystem::MakeReadOnly() {
    if (::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr) != 0) {
        problem_ = SystemReason("mount -o remount,ro");
        return false;
    }
    return true;
}

bool ScratchFileSystem::FillUp(const QString& name) {
    const QByteArray path = QFile::encodeName(folder_ + "/" + name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        problem_ = SystemReason("open");
        return false;
    }
    const QByteArray block(4096, 'f');
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
        // Partial writes also count as progress, so the loop ends only when write returns 0 or
        // fails.
        if (n > 0) continue;
        // Only ENOSPC means the disk is full; a return of 0 or any other error is recorded as a
        // problem.
        full = n < 0 && errno == ENOSPC;
        if (!full) problem_ = SystemReason("write");
        break;
    }
    // Whatever single bytes still fit.
    while (full && ::write(fd, "f", 1) == 1) {
    }
    ::close(fd);
    return full;
}

PermissionBitsObeyed::PermissionBitsObeyed() {
    Capabilities caps;
    if (!GetCapabilities(caps)) {
        problem_ = SystemReason("capget");
        return;
    }
    savedEffective_[0] = caps.data[0].effective;
    savedEffective_[1] = caps.data[1].effective;
    // Both capabilities are numbered below 32, so only the first word needs changing.
    caps.data[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH));
    if (!SetCapabilities(caps)) {
        problem_ = SystemReason("capset");
        return;
    }
    // Set only after capset succeeds, so the destructor never restores a set it did not change.
    restore_ = true;
    active_ = true;
}

PermissionBitsObeyed::~PermissionBitsObeyed() {
    if (!restore_) return;
    Capabilities caps;
    if (!GetCapabilities(caps)) return;
    caps.data[0].effective = savedEffective_[0];
    caps.data[1].effective = savedEffective_[1];
    SetCapabilities(caps);
}

}  // namespace palux::reliability
