#pragma once

#include <QString>

namespace palux::reliability {

// Root ignores file permission bits, so the read-only and full-disk cases
// use a small tmpfs of their own when running as root. These helpers keep
// that contained: nothing is left mounted after the test.

// Gives the calling thread a mount namespace of its own whose mounts do not
// reach the rest of the system and vanish with the process. Returns an
// empty text on success, else the reason.
QString UsePrivateMounts();

// A tmpfs of `sizeBytes` mounted on `folder` (which must exist) while the
// object lives; unmounted when it goes.
class ScratchFileSystem {
public:
    ScratchFileSystem(const QString& folder, qint64 sizeBytes);
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    // Why mounting or the last change failed.
    const QString& Problem() const { return problem_; }
    // Remounts it read-only.
    bool MakeReadOnly();
    // Writes the file `name` until the file system has no room left.
    bool FillUp(const QString& name);

private:
    QString folder_;
    bool mounted_ = false;
    QString problem_;
};

// While it lives, the calling thread obeys file permission bits even as
// root: it drops the capabilities that override them from its effective set
// and brings them back when it goes.
class PermissionBitsObeyed {
public:
    PermissionBitsObeyed();
    ~PermissionBitsObeyed();
    PermissionBitsObeyed(const PermissionBitsObeyed&) = delete;
    PermissionBitsObeyed& operator=(const PermissionBitsObeyed&) = delete;

    bool Active() const { return active_; }
    const QString& Problem() const { return problem_; }

private:
    bool active_ = false;
    bool restore_ = false;
    unsigned savedEffective_[2] = {0, 0};
    QString problem_;
};

}  // namespace palux::reliability
