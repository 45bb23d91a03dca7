/*
 * Follows an icon code to its drawn pixels: Glyphs gives the icon's name and resource address,
 * GlyphIcon renders it in a colour, and the FontIcon QML type shows it in a window. Drawings are
 * judged by counting pixels close to the tint rather than by comparing pictures. The map is
 * checked against the icon files in the resources and against the codes written in the module's
 * QML files. Codes without an icon must give an empty result or an empty drawing.
 */
#include "tests/Ui/Support/QmlHarness.h"
#include "Ui/Resources/Glyphs.h"
#include "Ui/Views/Controls/GlyphIcon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Ui::Resources::Glyphs;
using Ui::Views::Controls::GlyphIcon;

// Pixels that the glyph covers, and whether every covered pixel carries the tint.
struct Coverage
{
    int covered = 0;
    // Stays true when no pixel is covered, so it means something only together with a check of the
    // count.
    bool tinted = true;
};

// Pixels under half opacity, such as the soft edges of a shape, are neither counted nor checked.
// The others may differ from the tint by 8 in each channel: for a red of 200, values from 192 to
// 208 pass.
Coverage coverage(const QImage &image, const QColor &tint)
{
    Coverage result;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = pixels.pixelColor(x, y);
            if (colour.alpha() < 128)
                continue;
            ++result.covered;
            if (qAbs(colour.red() - tint.red()) > 8 || qAbs(colour.green() - tint.green()) > 8
                || qAbs(colour.blue() - tint.blue()) > 8)
                result.tinted = false;
        }
    }
    return result;
}

// Pixels of a window grab in the tint (the window itself is white).
int tintedPixels(const QImage &image, const QColor &tint)
{
    // Edges blended with the white window fall out through the colour limit: half red over white
    // has green and blue near 128, well above the 39 still allowed for pure red.
    int count = 0;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = pixels.pixelColor(x, y);
            if (qAbs(colour.red() - tint.red()) < 40 && qAbs(colour.green() - tint.green()) < 40
                && qAbs(colour.blue() - tint.blue()) < 40)
                ++count;
        }
    }
    return count;
}

TEST(GlyphIconTest, EveryMappedGlyphIsCarriedAndDrawsInItsTint)
{
    // The three channels differ, so a drawing with red and blue swapped would not pass as tinted.
    const QColor tint(200, 30, 40);
    // An empty map would let the loop pass without a check.
    ASSERT_FALSE(Glyphs::glyphs().isEmpty());
    for (const int glyph : Glyphs::glyphs()) {
        SCOPED_TRACE(QStringLiteral("glyph 0x%1").arg(glyph, 0, 16).toStdString());
        const QString name = Glyphs::iconName(glyph);
        ASSERT_FALSE(name.isEmpty());
        // The same resource is written in two ways: the qrc address is for QML, the path beginning
        // with a colon for Qt's file classes.
        EXPECT_EQ(Glyphs::source(glyph), QUrl(QStringLiteral("qrc:/Tavrel/Ui/Icons/%1.svg").arg(name)));
        EXPECT_TRUE(QSvgRenderer(QStringLiteral(":/Tavrel/Ui/Icons/%1.svg").arg(name)).isValid());

        const QImage image = GlyphIcon::render(glyph, QSize(20, 20), tint);
        ASSERT_EQ(image.size(), QSize(20, 20));
        const Coverage drawn = coverage(image, tint);
        // Together the two limits rule out an empty picture and a fully filled square of 400
        // pixels.
        EXPECT_GT(drawn.covered, 4);
        EXPECT_LT(drawn.covered, 20 * 20);
        EXPECT_TRUE(drawn.tinted);
    }
}

// Compares both ways: an icon file that no code maps to fails, and so does a mapped name without a
// file. As these are sets, codes sharing one icon count once.
TEST(GlyphIconTest, TheResourcesCarryExactlyTheMappedIcons)
{
    QSet<QString> mapped;
    for (const int glyph : Glyphs::glyphs())
        mapped.insert(Glyphs::iconName(glyph) + QStringLiteral(".svg"));
    const QStringList carried = QDir(QStringLiteral(":/Tavrel/Ui/Icons")).entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(carried.begin(), carried.end()), mapped);
}

// A fixed list, so a code that drops out of the map is noticed even when no QML file writes it as
// a number.
TEST(GlyphIconTest, TheGlyphsTheViewsNameAreMapped)
{
    // The shell's own: plus, person, more, chevron, bookmarks, categories, search, tools, full screen and
    // back, settings, edit, delete, and the named symbols Favorite and Pictures.
    const int named[] = {0xE710, 0xE77B, 0xE712, 0xE76C, 0xE728, 0xE8B7, 0xE721, 0xEC7A, 0xE1D9, 0xE1D8,
                         0xE115, 0xE104, 0xE107, 0xE113, 0xE158,
                         Ui::Resources::Symbol::Refresh, Ui::Resources::Symbol::Zoom, Ui::Resources::Symbol::Find,
                         Ui::Resources::Symbol::More, Ui::Resources::Symbol::Download,
                         Ui::Resources::Symbol::ImportAll, Ui::Resources::Symbol::SyncFolder,
                         Ui::Resources::Symbol::FullScreen, Ui::Resources::Symbol::BackToWindow,
                         Ui::Resources::Symbol::Setting};
    for (const int glyph : named)
        EXPECT_FALSE(Glyphs::iconName(glyph).isEmpty()) << std::hex << glyph;
}

// A code with no icon draws an empty place where the row's icon should be.
TEST(GlyphIconTest, EveryGlyphTheModulesViewsNameIsMapped)
{
    // Finds codes written directly after a property whose name ends in "glyph" or "Glyph", as in
    // "glyph: 0xE710", where E710 is captured and read as 59152. Names such as Symbol.Refresh and
    // codes inside a longer expression are not matched.
    static const QRegularExpression code(QStringLiteral("[gG]lyph:\\s*0x([0-9A-Fa-f]+)"));
    int named = 0;
    QDirIterator files(QStringLiteral(":/Tavrel/Ui"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : code.globalMatch(text)) {
            ++named;
            const int glyph = match.captured(1).toInt(nullptr, 16);
            EXPECT_FALSE(Glyphs::iconName(glyph).isEmpty())
                << path.toStdString() << " names 0x" << match.captured(1).toStdString();
        }
    }
    // Without this, a wrong resource path would find no files and the test would pass with nothing
    // checked.
    EXPECT_GT(named, 50) << "the views' files were not found";
}

// Zero and a negative number must be handled like any unknown code, with empty results and no
// failure.
TEST(GlyphIconTest, AGlyphWithoutAnIconGivesNothing)
{
    for (const int glyph : {0, 0xE000, 0xF8FF, -1}) {
        EXPECT_TRUE(Glyphs::iconName(glyph).isEmpty()) << glyph;
        EXPECT_TRUE(Glyphs::source(glyph).isEmpty()) << glyph;
        EXPECT_TRUE(GlyphIcon::render(glyph, QSize(20, 20), Qt::black).isNull()) << glyph;
    }
    // The code is mapped here, but a size without width gives a null image.
    EXPECT_TRUE(GlyphIcon::render(0xE710, QSize(0, 20), Qt::black).isNull());
}

// A FontIcon of the module, shown in a window of its own.
class FontIconWindow
{
public:
    // The text is pasted between the braces of a FontIcon, so it has to be valid QML property
    // settings. When creation fails, icon() stays null and error() tells why; tests have to check
    // icon() before using it.
    explicit FontIconWindow(const QByteArray &properties)
    {
        // Lets the engine find the Tavrel.Ui module under /Tavrel/Ui in the program's resources.
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Tavrel.Ui\nFontIcon { " + properties + " }",
                          QUrl(QStringLiteral("qrc:/tests/FontIconWindow.qml")));
        m_icon.reset(qobject_cast<QQuickItem *>(component.create()));
        // Copied now, as the component ends with the constructor.
        m_error = component.errorString();
        if (!m_icon)
            return;
        m_window.resize(64, 64);
        m_window.setColor(Qt::white);
        // Sets only the visual parent, which puts the icon in the window; m_icon remains the
        // owner.
        m_icon->setParentItem(m_window.contentItem());
        m_window.show();
    }

    [[nodiscard]] QQuickItem *icon() const { return m_icon.get(); }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QImage grab() { return m_window.grabWindow(); }

private:
    // Members end in reverse order, so the icon goes before the window that shows it and the
    // engine that made it. Keep m_icon below both.
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_icon;
    QString m_error;
};

TEST(GlyphIconTest, FontIconDrawsItsGlyphWithoutWarnings)
{
    QmlWarnings warnings;
    FontIconWindow shown("glyph: Symbol.Refresh; size: 24; color: \"#ff0000\"");
    ASSERT_NE(shown.icon(), nullptr) << shown.error().toStdString();
    EXPECT_EQ(shown.icon()->width(), 24);
    EXPECT_EQ(shown.icon()->height(), 24);
    EXPECT_TRUE(shown.icon()->property("valid").toBool());

    // The icon lies at the window's top left corner, so this cut holds just the icon, given one
    // picture pixel per unit of size.
    const QImage picture = shown.grab().copy(0, 0, 24, 24);
    const int drawn = tintedPixels(picture, QColor(255, 0, 0));
    EXPECT_GT(drawn, 10);
    // Less than half of the 576 pixels, so a filled square would fail.
    EXPECT_LT(drawn, 24 * 24 / 2);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// Two icons with the same unmapped code are made, yet one warning is expected in total. It must
// not show up among the QML warnings either.
TEST(GlyphIconTest, AnUnmappedGlyphDrawsNothingAndWarnsOnceInItsOwnCategory)
{
    // Static because the handler below is a lambda without captures, the only kind that converts
    // to Qt's plain function pointer.
    static QStringList glyphWarnings;
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (QByteArray(context.category ? context.category : "") == "tavrel.ui.glyphs")
            glyphWarnings.append(text);
        // Messages are still passed on, whatever their category, so the handler that was there
        // before misses nothing.
        if (previous)
            previous(type, context, text);
    });
    {
        // The inner scope ends the windows and the warning collector before the earlier handler is
        // put back.
        QmlWarnings warnings;
        FontIconWindow first("glyph: 0xE001; size: 24; color: \"#ff0000\"");
        FontIconWindow second("glyph: 0xE001; size: 24; color: \"#ff0000\"");
        ASSERT_NE(first.icon(), nullptr) << first.error().toStdString();
        EXPECT_FALSE(first.icon()->property("valid").toBool());
        EXPECT_EQ(tintedPixels(first.grab().copy(0, 0, 24, 24), QColor(255, 0, 0)), 0);
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(glyphWarnings.size(), 1) << glyphWarnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace Tavrel::Testing
