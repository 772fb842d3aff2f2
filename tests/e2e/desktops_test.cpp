// The desktop table against what installs the desktops: every package it names is installed by
// scripts/deps.sh for the project's own test run and by the autopkgtest for the package's.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/desktops.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace zepa::e2e {
namespace {

QString sourceFile(const QString& path) {
    QFile file(QStringLiteral(ZEPA_SOURCE_DIR "/") + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The packages a deb822 file's Depends field names, alternatives and all, without versions.
QSet<QString> dependsOf(const QString& control) {
    const QRegularExpression field(QStringLiteral("^Depends:((?:.*\\n)(?:[ \\t].*\\n)*)"),
                                   QRegularExpression::MultilineOption);
    QSet<QString> packages;
    for (QString item : field.match(control).captured(1).split(QRegularExpression("[,|]"))) {
        item.remove(QRegularExpression(QStringLiteral("[(<\\[].*$")));
        if (!item.trimmed().isEmpty())
            packages << item.trimmed();
    }
    return packages;
}

TEST(Desktops, EveryPackageTheyNeedIsInstalledForTheTestsAndTheAutopkgtest) {
    const QString deps = sourceFile(QStringLiteral("scripts/deps.sh"));
    const QSet<QString> autopkgtest = dependsOf(sourceFile(QStringLiteral("debian/tests/control")));
    ASSERT_FALSE(deps.isEmpty());
    ASSERT_FALSE(autopkgtest.isEmpty());
    for (const DesktopEntry& desktop : desktops())
        for (const Need& need : desktop.needs) {
            const QString package = QString::fromLatin1(need.package);
            const QRegularExpression word(
                QStringLiteral("(^|[\\s(])%1([\\s)]|$)").arg(QRegularExpression::escape(package)));
            EXPECT_TRUE(word.match(deps).hasMatch())
                << desktop.name << " needs " << need.package << ", which scripts/deps.sh lacks";
            EXPECT_TRUE(autopkgtest.contains(package)) << desktop.name << " needs " << need.package
                                                       << ", which debian/tests/control lacks";
        }
}

// The names give the tests' names and ctest labels: one word each, and no two alike.
TEST(Desktops, HaveNamesOfOneWordEach) {
    QSet<QString> seen;
    for (const DesktopEntry& desktop : desktops()) {
        const QString name = QString::fromLatin1(desktop.name);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(name).hasMatch())
            << desktop.name;
        EXPECT_FALSE(seen.contains(name.toLower())) << desktop.name;
        seen << name.toLower();
        EXPECT_EQ(&entryOf(desktop.kind), &desktop) << desktop.name;
    }
}

} // namespace
} // namespace zepa::e2e
