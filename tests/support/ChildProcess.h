#pragma once
// Part of a test run in a fresh process of the test program: for what may
// not happen in the test program itself, such as a signal that ends the
// process it hits, and for running as an ordinary user when the tests run
// as root, whom permission bits do not stop.
//
// The part is a test case of its own, named "DISABLED_" followed by the name
// of the test it belongs to, in the same suite (with the same parameter), so
// that only runInChild starts it. It works in the calling test's home:
//
//   TEST_F(Saves, KeepTheOldFile)
//   {
//       ...write the old file into home...
//       EXPECT_TRUE(runInChild(home));
//       ...compare the file on disk...
//   }
//   TEST_F(Saves, DISABLED_KeepTheOldFile)
//   {
//       ASSERT_TRUE(enterChildHome());
//       ...the save, with its expectations...
//   }
//
// The child is started with SIGXFSZ in its default disposition, as a user's
// shell leaves it, and without the caller's GTEST_ settings. A part that
// fails, or that has not ended shortly before the running case's limit
// (the watchdog's, CaseLimit.h), fails the calling test with the child's
// output; one that has not ended is stopped. The child dies with the test
// program, whatever ends that.

#include <QMap>
#include <QString>
#include <sys/types.h>

class TempHome;

// The user and group a child of root runs as ("nobody").
constexpr uid_t ChildUserId = 65534;
constexpr gid_t ChildGroupId = 65534;

enum class ChildUser {
    Same,          // the child runs as the test does
    Unprivileged,  // a child of root runs as ChildUserId (else as the test)
};

// Runs the part of the current test in a child in home: for an
// unprivileged child of root the home is given to ChildUserId first, as a
// user owns their own. values are handed to the part (childValue). True
// when the part ran and passed.
bool runInChild(const TempHome& home, ChildUser user = ChildUser::Unprivileged,
                const QMap<QString, QString>& values = {});

// In a part: points the configuration, data and runtime folders at the
// calling test's home, as its TempHome does. False (with a failure) when the
// part was not started by runInChild.
bool enterChildHome();
// In a part: the calling test's home folder (its TempHome::path()) and a
// value it handed over (empty when none).
QString childHome();
QString childValue(const QString& key);
