// The JSON readers' fuzz targets start from a seed that nests past the
// reader's depth limit, within the input length their options allow, so the
// fuzzing reaches the refusal and the texts around it.
#include "shell/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(HostileSeeds, EveryJsonReadersTargetHasADeepSeedWithinItsMaxLen) {
    const QDir fuzz(KIVO_FUZZ_SEEDS);
    const QStringList options = fuzz.entryList({"*_fuzz.options"}, QDir::Files);
    ASSERT_GE(options.size(), 10);
    for (const QString& name : options) {
        SCOPED_TRACE(name.toStdString());
        const QString text = QString::fromUtf8(readAll(fuzz.filePath(name)));
        const auto maxLen = QRegularExpression("^max_len = (\\d+)$", QRegularExpression::MultilineOption).match(text);
        ASSERT_TRUE(maxLen.hasMatch());
        const auto dict = QRegularExpression("^dict = (\\S+)$", QRegularExpression::MultilineOption).match(text);
        if (dict.hasMatch()) {
            EXPECT_TRUE(readAll(fuzz.filePath(dict.captured(1))).contains("[[[[[[[["));
        }
        const QString target = name.chopped(QString("_fuzz.options").size());
        const QByteArray seed = readAll(fuzz.filePath("corpus_" + target + "/deep_nesting.json"));
        ASSERT_FALSE(seed.isEmpty());
        EXPECT_LE(seed.size(), maxLen.captured(1).toLongLong());
        try {
            JsonReader::Parse<nlohmann::ordered_json>(seed, JsonReader::Scene);
            ADD_FAILURE() << "the seed was read";
        } catch (const EIdeError& e) {
            EXPECT_EQ(e.Message, JsonReader::TooDeepText(JsonReader::MaxDepth));
        }
    }
}
