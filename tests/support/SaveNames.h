#pragma once
// The names a save writes under, by the filter chosen in the save dialog:
// with the chart file filter (1) the extension becomes ".QVD", with the
// second ("all files") the name stays as typed; the program asks before a
// changed name overwrites a file (the dialog asked about the typed one).
// One table for every save that offers the chart file filter; each save's
// test runs it through the scripted dialog:
//
//   TEST_P(Save, WritesTheNameTheFilterGives)
//   {
//       runSaveName(GetParam(), home.file("saves"), script, [&] { save(); }, "[TrimData]");
//   }
//   INSTANTIATE_TEST_SUITE_P(Names, Save, ::testing::ValuesIn(saveNameCases()), saveNameCaseName);

#include "CaseName.h"
#include "DialogScript.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

struct SaveNameCase {
    const char* what;
    const char* typed;    // the name confirmed in the save dialog
    int filter;           // the filter chosen there
    const char* existing; // a file in the folder before ("" none)
    int answer;           // the answer to the overwrite question; 0: none is asked
    const char* written;  // the file written ("" none)
};

inline std::vector<SaveNameCase> saveNameCases()
{
    using plat::mb::IdCancel;
    using plat::mb::IdOk;
    return {
        {"chart filter, another extension", "motion.txt", 1, "", 0, "motion.QVD"},
        {"chart filter, no extension", "motion", 1, "", 0, "motion.QVD"},
        {"chart filter, lower-case qvd", "motion.qvd", 1, "", 0, "motion.QVD"},
        {"all files, another extension", "motion.txt", 2, "", 0, "motion.txt"},
        {"all files, no extension", "motion", 2, "", 0, "motion"},
        {"all files, lower-case qvd", "motion.qvd", 2, "", 0, "motion.qvd"},
        {"chart filter, the new name exists, replaced", "motion.txt", 1, "motion.QVD", IdOk, "motion.QVD"},
        {"chart filter, the new name exists, kept", "motion.txt", 1, "motion.QVD", IdCancel, ""},
        {"chart filter, the typed qvd file exists", "motion.qvd", 1, "motion.qvd", 0, "motion.qvd"},
        {"all files, the typed file exists", "motion.txt", 2, "motion.txt", 0, "motion.txt"},
    };
}

inline void PrintTo(const SaveNameCase& c, std::ostream* os) { *os << c.what; }
inline std::string saveNameCaseName(const ::testing::TestParamInfo<SaveNameCase>& info)
{
    return caseName(info.param.what);
}

// Runs case c in folder (made here): puts the existing file there, answers
// the save dialog and the question, runs save, and checks the folder
// afterwards. mark is a text that the written file holds and the existing
// one does not.
inline void runSaveName(const SaveNameCase& c, const QString& folder, DialogScript& script,
                        const std::function<void()>& save, const QByteArray& mark)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDir dir(folder);
    const QByteArray before = "[Before]\r\nx=1\r\n\r\n";
    const QString existing = QString::fromLatin1(c.existing);
    if (!existing.isEmpty()) {
        QFile f(dir.filePath(existing));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    script.expectSaveFile(dir.filePath(QString::fromLatin1(c.typed)), c.filter);
    if (c.answer)
        script.expectMessage(QString(), QStringLiteral("%1 は既に存在します。上書きしてもよろしいですか？").arg(existing),
                             c.answer);
    save();
    EXPECT_TRUE(script.done());

    const QString written = QString::fromLatin1(c.written);
    QStringList expected;
    if (!existing.isEmpty()) expected << existing;
    if (!written.isEmpty() && written != existing) expected << written;
    expected.sort();
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    if (!written.isEmpty()) {
        QFile f(dir.filePath(written));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << c.written;
        EXPECT_TRUE(f.readAll().contains(mark)) << c.written << " holds no " << mark.toStdString();
    } else if (!existing.isEmpty()) {
        QFile f(dir.filePath(existing));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the declined file was changed";
    }
}
