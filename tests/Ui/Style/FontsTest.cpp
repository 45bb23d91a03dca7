#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <vector>

namespace Tavrel::Testing {
namespace {

// What a manga library's cards and archive pages show besides Latin text: Japanese, Chinese and Korean titles
// and tags, and the stars of the server's rating tags. Each character is drawn from a font that has it (glyph
// 0 is the empty box a font draws for a character it lacks), through the same fallback the views' texts take.
TEST(FontsTest, JapaneseChineseKoreanTextAndTheRatingStarsAreDrawnAsGlyphsNotBoxes)
{
    struct Case
    {
        const char *name;
        QString text;
    };
    const std::vector<Case> cases{
        {"Japanese", QStringLiteral("月の庭 第3巻, ひだまり日和, カタカナ")},
        {"Chinese", QStringLiteral("简体中文, 繁體中文")},
        {"Korean", QStringLiteral("한국어 제목")},
        {"rating stars", QStringLiteral("rating:\u2B50\u2B50\u2B50")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextLayout layout(c.text, QGuiApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        int boxes = 0;
        QStringList boxed;
        for (const QGlyphRun &run : runs) {
            const qsizetype before = boxes;
            for (const quint32 glyph : run.glyphIndexes())
                boxes += glyph == 0 ? 1 : 0;
            if (boxes > before)
                boxed << run.rawFont().familyName();
        }
        EXPECT_EQ(boxes, 0) << "boxes drawn by " << boxed.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
} // namespace Tavrel::Testing
