#ifndef SUITEFONTS_H
#define SUITEFONTS_H

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

// ctest gives every test, and every program it starts, the suite's fonts:
// tests/fonts.conf, named in FONTCONFIG_FILE (tests/CMakeLists.txt). A test
// whose verdict depends on which fonts draw its texts checks first that they
// are the ones in use, so that a run outside ctest fails on that, and says
// how to run it, rather than on a font that the machine happens to have.

inline QString suiteFontsFile()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/fonts.conf");
}

inline bool suiteFontsInUse()
{
    const QFileInfo named(QFile::decodeName(qgetenv("FONTCONFIG_FILE")));
    return named.exists()
        && named.canonicalFilePath() == QFileInfo(suiteFontsFile()).canonicalFilePath();
}

#define VERIFY_SUITE_FONTS()                                                                       \
    QVERIFY2(suiteFontsInUse(),                                                                    \
        qPrintable(QStringLiteral("FONTCONFIG_FILE does not name the suite's fonts %1: run the "   \
                                  "test through ctest, which sets them and the rest of the "       \
                                  "suite's environment (tests/CMakeLists.txt)")                    \
                       .arg(suiteFontsFile())))

#endif // SUITEFONTS_H
