#ifndef REFERENCEPICTURE_H
#define REFERENCEPICTURE_H

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

// What the user sees, held against PNGs kept under tests/testdata/<unit>/.
// They were made by the program, looked at by eye and kept; the program is
// then compared with them, never with itself. A pixel may differ by up to
// pictureChannelTolerance in every channel, alpha included, and no more than
// pictureStrayShare of the pixels may differ by more.
//
// On a mismatch the actual picture and a difference picture are written
// beside the test binary, into picture-mismatches/<unit>/, and the failure
// message names both.
//
// NORVELLE_REMAKE_REFERENCES=1 makes the comparisons write the references
// instead, and skip; see tools/README.md.
//
// Text is drawn only with the suite's fonts (suitefonts.h): a unit that
// compares pictures with text checks first that they are in use.

constexpr int pictureChannelTolerance = 2;
constexpr double pictureStrayShare = 0.001;

struct PictureVerdict
{
    bool remade = false;
    bool matches = false;
    QString message;
};

namespace referencepicture {

inline QImage normalised(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

inline int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// The reference dimmed to grey, every pixel beyond the tolerance in red, as
// bright as its difference is large, so a fault shows where it lies.
inline QImage differencePicture(const QImage &actual, const QImage &reference)
{
    QImage picture(actual.size(), QImage::Format_ARGB32);
    for (int y = 0; y < actual.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *lineR = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int difference = channelDifference(lineA[x], lineR[x]);
            if (difference > pictureChannelTolerance) {
                line[x] = qRgb(std::min(255, 96 + 2 * difference), 0, 0);
            } else {
                const int grey = qGray(lineR[x]) * qAlpha(lineR[x]) / 255 / 3;
                line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return picture;
}

// tests/testdata, found from this header's own place in the sources.
inline QString testDataFolder()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/testdata");
}

inline QString mismatchFolder(const QString &unit)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/picture-mismatches/") + unit;
}

inline PictureVerdict compare(const QImage &actualImage, const QString &unit, const QString &name)
{
    PictureVerdict verdict;
    const QString folder = testDataFolder() + QLatin1Char('/') + unit;
    const QString referencePath = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QImage actual = normalised(actualImage);

    if (qEnvironmentVariableIntValue("NORVELLE_REMAKE_REFERENCES") == 1) {
        verdict.remade = QDir().mkpath(folder) && actual.save(referencePath, "PNG");
        verdict.message
            = (verdict.remade ? QStringLiteral("remade %1: look at it before keeping it")
                              : QStringLiteral("could not write %1"))
                  .arg(referencePath);
        return verdict;
    }

    const QImage reference = normalised(QImage(referencePath, "PNG"));
    const QString mismatches = mismatchFolder(unit);
    const QString actualPath = mismatches + QLatin1Char('/') + name + QStringLiteral("-actual.png");
    const QString differencePath
        = mismatches + QLatin1Char('/') + name + QStringLiteral("-difference.png");
    QFile::remove(actualPath);
    QFile::remove(differencePath);

    const auto keepActual = [&] {
        QDir().mkpath(mismatches);
        return actual.save(actualPath, "PNG") ? actualPath
                                              : QStringLiteral("(not saved: %1)").arg(actualPath);
    };

    if (reference.isNull()) {
        verdict.message = QStringLiteral("%1: no reference picture %2; actual picture: %3")
                              .arg(name, referencePath, keepActual());
        return verdict;
    }
    if (reference.size() != actual.size()) {
        verdict.message = QStringLiteral("%1: %2 x %3 pixels where the reference has %4 x %5; "
                                         "actual picture: %6")
                              .arg(name)
                              .arg(actual.width())
                              .arg(actual.height())
                              .arg(reference.width())
                              .arg(reference.height())
                              .arg(keepActual());
        return verdict;
    }

    qint64 stray = 0;
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < actual.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *lineR = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int difference = channelDifference(lineA[x], lineR[x]);
            if (difference > pictureChannelTolerance)
                ++stray;
            if (difference > worst) {
                worst = difference;
                worstAt = QPoint(x, y);
            }
        }
    }
    const qint64 allowed
        = static_cast<qint64>(qint64(actual.width()) * actual.height() * pictureStrayShare);
    verdict.matches = stray <= allowed;
    if (verdict.matches)
        return verdict;

    const QString savedActual = keepActual();
    const QString savedDifference = differencePicture(actual, reference).save(differencePath, "PNG")
        ? differencePath
        : QStringLiteral("(not saved: %1)").arg(differencePath);
    verdict.message = QStringLiteral("%1: %2 of %3 pixels differ from the reference by more than "
                                     "%4 of 255 (at most %5 may), the most by %6 at (%7, %8); "
                                     "actual picture: %9; difference picture: %10; reference: %11")
                          .arg(name)
                          .arg(stray)
                          .arg(qint64(actual.width()) * actual.height())
                          .arg(pictureChannelTolerance)
                          .arg(allowed)
                          .arg(worst)
                          .arg(worstAt.x())
                          .arg(worstAt.y())
                          .arg(savedActual, savedDifference, referencePath);
    return verdict;
}

} // namespace referencepicture

// Compares a picture with tests/testdata/<unit>/<name>.png, or remakes that
// reference and skips when asked to.
#define COMPARE_WITH_REFERENCE(actual, unit, name)                                                 \
    do {                                                                                           \
        const PictureVerdict verdict_ = referencepicture::compare(actual, unit, name);             \
        if (verdict_.remade)                                                                       \
            QSKIP(qPrintable(verdict_.message));                                                   \
        QVERIFY2(verdict_.matches, qPrintable(verdict_.message));                                  \
    } while (false)

#endif // REFERENCEPICTURE_H
