#include "Desktop/FirstLibraryFrameReport.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Items/GenericArchiveItem.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QByteArrayList>
#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace Tavrel::Testing {
namespace {

using Report = Ui::Desktop::FirstLibraryFrameReport;

// What the report wrote so far, line by line.
QByteArrayList linesOf(std::FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray text;
    char buffer[512];
    for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, qsizetype(got));
    std::fseek(file, 0, SEEK_END);
    QByteArrayList lines = text.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// The program's window with a library of more cards than one row holds.
class FirstLibraryFrameReportTest : public HostTabPageFixture
{
protected:
    [[nodiscard]] int libraryArchives() const override { return 30; }

    void TearDown() override
    {
        m_report.reset();
        if (m_file)
            std::fclose(m_file);
        HostTabPageFixture::TearDown();
    }

    std::FILE *m_file = std::tmpfile();
    std::unique_ptr<Report> m_report;
};

TEST_F(FirstLibraryFrameReportTest, EachStageOfTheFirstRowIsReportedOnceInOrderAtTheFrameThatShowsIt)
{
    ASSERT_NE(m_file, nullptr);
    // Watching from before the connection, as the program does from its first frame.
    openHostPage([this] { m_report = std::make_unique<Report>(window(), m_file); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(spinUntil([this] { return linesOf(m_file).size() >= 3; }, std::chrono::seconds(60)))
        << linesOf(m_file).join('\n').toStdString();
    // Frames go on being drawn; nothing more is written.
    QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
    ASSERT_NE(grid, nullptr);
    QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
    grid->setProperty("contentY", grid->property("contentY").toReal() + 40);
    ASSERT_TRUE(spinUntil([&swapped] { return swapped.count() >= 1; }));

    const QByteArrayList lines = linesOf(m_file);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    const QByteArrayList stages{"laid-out", "covers", "opaque"};
    long long before = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines.at(i).toStdString());
        const QByteArrayList words = lines.at(i).split(' ');
        ASSERT_EQ(words.size(), 3);
        EXPECT_EQ(words.at(0), "tavrel-first-library-frame");
        EXPECT_EQ(words.at(1), stages.at(i));
        bool number = false;
        const long long at = words.at(2).toLongLong(&number);
        EXPECT_TRUE(number);
        EXPECT_GE(at, before);
        before = at;
    }
}

TEST_F(FirstLibraryFrameReportTest, TheStageIsThatOfTheWholeFirstRowOnScreen)
{
    openHostPage();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
    ASSERT_NE(grid, nullptr);
    const int columns = grid->property("usedColumns").toInt();
    ASSERT_GT(columns, 1);
    ASSERT_LT(columns, libraryArchives());
    ASSERT_TRUE(spinUntil([&] { return Report::stageOf(grid, columns) == Report::Stage::Opaque; }));

    // A row holds no more cards than the grid has columns: asked for one more, the first row is not there.
    EXPECT_EQ(Report::stageOf(grid, columns + 1), Report::Stage::None);
    EXPECT_EQ(Report::stageOf(grid, 0), Report::Stage::None);
    EXPECT_EQ(Report::stageOf(nullptr, columns), Report::Stage::None);

    // Scrolled by half a row, the row on screen is the first one still, cut at the top.
    grid->setProperty("contentY", grid->property("contentY").toReal() + grid->property("cellHeight").toReal() / 2);
    EXPECT_EQ(Report::stageOf(grid, columns), Report::Stage::Opaque);

    // A card of the row that is still waiting for its cover holds the row back at laid-out, whether its cell
    // draws it at rest or holds it live; one hidden away leaves the row short.
    const QList<QQuickItem *> cards = findItems(grid, QStringLiteral("ArchiveCard"));
    ASSERT_FALSE(cards.isEmpty());
    QQuickItem *top = nullptr;
    for (QQuickItem *card : cards) {
        if (card->isVisible() && (!top || cardSceneRect(card).y() < cardSceneRect(top).y()))
            top = card;
    }
    ASSERT_NE(top, nullptr);
    auto *card = qobject_cast<Ui::Views::Items::GenericArchiveItem *>(top);
    ASSERT_NE(card, nullptr);
    Ui::Views::Items::ArchiveCell *cell = cellOf(card);
    ASSERT_NE(cell, nullptr);
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live);
        cell->setPictures(!live);
        ASSERT_TRUE(spinUntil([&] { return (card->parentItem() == cell) == (live || !cell->available()); }));
        runTask(card->hideCard(false));
        EXPECT_EQ(Report::stageOf(grid, columns), Report::Stage::LaidOut);
        runTask(card->showCard(false));
        EXPECT_EQ(Report::stageOf(grid, columns), Report::Stage::Opaque);
    }
    cell->setVisible(false);
    EXPECT_EQ(Report::stageOf(grid, columns), Report::Stage::None);
    cell->setVisible(true);

    // Hidden, the grid shows no row at all.
    grid->setVisible(false);
    EXPECT_EQ(Report::stageOf(grid, columns), Report::Stage::None);
    grid->setVisible(true);
}

TEST(FirstLibraryFrameReport, OnlyTheEnvironmentTurnsItOn)
{
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet(Report::variable) ? std::optional(qgetenv(Report::variable)) : std::nullopt;
    QQuickWindow window;
    const struct
    {
        std::optional<QByteArray> value;
        bool on;
    } cases[] = {{std::nullopt, false}, {QByteArray(), false}, {QByteArrayLiteral("0"), false},
                 {QByteArrayLiteral("1"), true}, {QByteArrayLiteral("yes"), true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.value ? row.value->toStdString() : std::string("(unset)"));
        if (row.value)
            qputenv(Report::variable, *row.value);
        else
            qunsetenv(Report::variable);
        EXPECT_EQ(Report::install(&window) != nullptr, row.on);
    }
    EXPECT_EQ(Report::install(nullptr), nullptr);
    if (saved)
        qputenv(Report::variable, *saved);
    else
        qunsetenv(Report::variable);
}

} // namespace
} // namespace Tavrel::Testing
