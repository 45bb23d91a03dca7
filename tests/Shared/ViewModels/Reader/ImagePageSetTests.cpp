/*
 * Pins down when two ImagePageSet values are equal, hash alike and merge in a QSet. A path on
 * either side decides by its exact, case-sensitive text; the number decides once both paths are
 * empty, and the first field has no say.
 */
#include "Shared/ViewModels/ImagePageSet.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using Tavrel::Shared::ViewModels::ImagePageSet;

TEST(ImagePageSet, PathDecidesAndNumberStandsInWithoutOne)
{
    const ImagePageSet a{QStringLiteral("id"), QStringLiteral("/p/1.jpg"), 1};
    struct Case
    {
        ImagePageSet left;
        ImagePageSet right;
        bool equal;
    };
    const Case cases[] = {
        // Same path, another archive or number: the same page image.
        {a, {QStringLiteral("other"), QStringLiteral("/p/1.jpg"), 7}, true},
        {a, {QStringLiteral("id"), QStringLiteral("/p/1.JPG"), 1}, false},
        {a, {QStringLiteral("id"), QString(), 1}, false},
        {{QStringLiteral("id"), QString(), 3}, {QStringLiteral("x"), QString(), 3}, true},
        {{QStringLiteral("id"), QString(), 3}, {QStringLiteral("id"), QString(), 4}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.left.image.toStdString() << " / " << c.right.image.toStdString();
        EXPECT_EQ(c.right == c.left, c.equal) << c.right.image.toStdString() << " / " << c.left.image.toStdString();
        if (c.equal) {
            EXPECT_EQ(qHash(c.left), qHash(c.right));
        }
    }
    // The first two share a path and merge although their ids and numbers differ; the third has no
    // path and stays apart, so three values leave two.
    const QSet<ImagePageSet> set{a, {QStringLiteral("x"), QStringLiteral("/p/1.jpg"), 2}, {QString(), QString(), 3}};
    EXPECT_EQ(set.size(), 2);
}

} // namespace
