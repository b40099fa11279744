// Replays fuzz/corpus/<target>/* through each fuzz target, so an input
// that once crashed a reader or broke a round trip stays fixed.
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <string>

namespace fuzz {
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }
} // namespace fuzz

namespace {

class FuzzReplay : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, EveryCorpusFilePassesItsTarget)
{
    const QDir corpus(QStringLiteral(VLM_FUZZ_CORPUS "/") + QLatin1String(GetParam().name));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // A few hand-made seeds per target at least.
    EXPECT_GE(files.size(), 3) << corpus.path().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        const fuzz::FailureHandler previous =
            fuzz::setFailureHandler([](const char* what) { ADD_FAILURE() << what; });
        GetParam().run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        fuzz::setFailureHandler(previous);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, ::testing::ValuesIn(fuzz::Targets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
