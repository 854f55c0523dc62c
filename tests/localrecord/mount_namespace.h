#pragma once
// Tests on small filesystems of their own: the test runs again as a child
// process in a private mount namespace (util-linux unshare), where it mounts
// size-limited tmpfs or ext4 loop images that nobody else sees. Where
// mounting is refused the test is skipped, saying why.

#include <QString>
#include <gtest/gtest.h>

namespace lrtest {

constexpr int kMountRefused = -100;

// True inside the child that runs in the namespace.
bool insideMountNamespace();
// Runs the current test in a child in its own mount namespace; its exit code,
// kMountRefused when namespaces are refused here. `output` gets what the child
// printed; `skipped` whether the child skipped itself.
int runSelfInMountNamespace(QString *output, bool *skipped);
// Mounts a tmpfs of `sizeKiB` on `folder` (made when missing).
bool mountTmpfs(const QString &folder, qint64 sizeKiB, QString *error);
// Makes an ext4 image of `sizeMiB` at `image` and mounts it on `folder`;
// `rootReservePercent` of it is kept for the superuser, as on a real disk.
bool mountExt4Image(const QString &image, const QString &folder, int sizeMiB, QString *error,
                    int rootReservePercent = 0);
bool unmount(const QString &folder);
// Remounts the filesystem mounted on `folder` read-only or writable again.
bool remount(const QString &folder, bool readOnly, QString *error);

} // namespace lrtest

// First statement of a test body that needs its own mounts.
#define LR_RUN_IN_MOUNT_NAMESPACE()                                                                  \
    do {                                                                                             \
        if (!lrtest::insideMountNamespace()) {                                                       \
            QString output_;                                                                         \
            bool skipped_ = false;                                                                   \
            const int rc_ = lrtest::runSelfInMountNamespace(&output_, &skipped_);                    \
            if (rc_ == lrtest::kMountRefused || skipped_)                                            \
                GTEST_SKIP() << "no mount namespace of our own here: " << output_.toStdString();    \
            EXPECT_EQ(rc_, 0) << output_.toStdString();                                              \
            return;                                                                                  \
        }                                                                                            \
    } while (0)
