// The pace of the launcher's file-writing run modes, measured from outside:
//
//  - a whole --kavrin-review: the spacing of its 24 captures (the times of
//    the frame files) and its wall time beside start-up + 3.78 s, the time
//    the review's own timers take. Start-up is the moment the review's output
//    folder appears: the review object makes it in main's one pass over
//    pending events right after the window is shown;
//  - --snapshot beside floor_snapshot, a bare Qt and WebKit program that
//    shows a window of the same kind and saves one grab, paired run by run.
//
// Run on a quiet machine from the build folder:
//   QT_QPA_PLATFORM=offscreen bench/bench_reviewpace --reviews 10 --snapshots 20
// ctest runs it with the defaults (3 reviews, 5 pairs), which takes about 20 s.
// --launcher PATH measures another build of the launcher the same way.
// It prints its figures and never fails on time.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double reviewTimersMs = 3780.0;
constexpr int framesPerReview = 24;
constexpr int timeoutMs = 120000;

struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread spreadOf(QVector<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    const double median
        = values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
    return {median, values.first(), values.last()};
}

QProcessEnvironment environmentWith(const QString &output)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!output.isEmpty())
        environment.insert(QStringLiteral("KAVRIN_REVIEW_OUTPUT"), output);
    return environment;
}

// Wall time of one run of `program` in a fresh folder, or -1 when it failed.
double timedRun(const QString &program, const QStringList &arguments)
{
    QTemporaryDir folder;
    QProcess process;
    process.setProcessEnvironment(environmentWith(QString()));
    process.setWorkingDirectory(folder.path());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

struct ReviewRun
{
    bool ok = false;
    double startupMs = 0;
    double wallMs = 0;
    QVector<double> spacingsMs;
    double spanMs = 0;
};

ReviewRun runReview(const QString &launcher)
{
    ReviewRun run;
    QTemporaryDir work;
    const QString output = work.path() + QStringLiteral("/review");
    QProcess process;
    process.setProcessEnvironment(environmentWith(output));
    process.setWorkingDirectory(work.path());
    process.setStandardErrorFile(QProcess::nullDevice());

    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer clock;
    clock.start();
    process.start(launcher, {QStringLiteral("--kavrin-review")});
    while (!QFileInfo::exists(output) && process.state() != QProcess::NotRunning
        && clock.elapsed() < timeoutMs)
        process.waitForFinished(1);
    run.startupMs = clock.nsecsElapsed() / 1e6;
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeoutMs))
        return run;
    run.wallMs = clock.nsecsElapsed() / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return run;

    QVector<qint64> times;
    for (int i = 0; i < framesPerReview; ++i) {
        const QString name
            = output + QStringLiteral("/frame-%1.png").arg(i, 3, 10, QLatin1Char('0'));
        times.append(QFileInfo(name).lastModified().toMSecsSinceEpoch() - startedAt);
    }
    for (int i = 1; i < times.size(); ++i)
        run.spacingsMs.append(double(times.at(i) - times.at(i - 1)));
    run.spanMs = double(times.last() - times.first());
    run.ok = true;
    return run;
}

void measureReviews(const QString &launcher, int count)
{
    std::printf("Review (%d runs): spacing of the 24 captures, wall time beside start-up + "
                "3.78 s\n",
        count);
    QVector<double> medians;
    QVector<double> ratios;
    for (int i = 0; i < count; ++i) {
        const ReviewRun run = runReview(launcher);
        if (!run.ok) {
            std::printf("  run %d failed\n", i + 1);
            continue;
        }
        const Spread spacing = spreadOf(run.spacingsMs);
        const double bound = run.startupMs + reviewTimersMs;
        medians.append(spacing.median);
        ratios.append(run.wallMs / bound);
        std::printf("  run %d: spacing median %.0f ms (%.0f..%.0f), frames span %.0f ms; "
                    "start-up %.0f ms, wall %.0f ms = %.3f x (start-up + 3780 ms)\n",
            i + 1, spacing.median, spacing.low, spacing.high, run.spanMs, run.startupMs, run.wallMs,
            run.wallMs / bound);
    }
    const Spread spacing = spreadOf(medians);
    const Spread ratio = spreadOf(ratios);
    std::printf("  median spacing over runs %.0f ms (%.0f..%.0f), limit 132 ms\n", spacing.median,
        spacing.low, spacing.high);
    std::printf("  wall / (start-up + 3780 ms) median %.3f (%.3f..%.3f), limit 1.15\n",
        ratio.median, ratio.low, ratio.high);
}

void measureSnapshots(const QString &launcher, const QString &floor, int count)
{
    std::printf("Snapshot beside the floor program (%d pairs)\n", count);
    QVector<double> ratios;
    QVector<double> snapshots;
    QVector<double> floors;
    for (int i = 0; i < count; ++i) {
        // Alternate the order so that neither always runs on a warmer cache.
        double snapshotMs = 0;
        double floorMs = 0;
        if (i % 2) {
            floorMs = timedRun(floor, {});
            snapshotMs = timedRun(launcher, {QStringLiteral("--snapshot")});
        } else {
            snapshotMs = timedRun(launcher, {QStringLiteral("--snapshot")});
            floorMs = timedRun(floor, {});
        }
        if (snapshotMs < 0 || floorMs < 0) {
            std::printf("  pair %d failed\n", i + 1);
            continue;
        }
        snapshots.append(snapshotMs);
        floors.append(floorMs);
        ratios.append(snapshotMs / floorMs);
        std::printf("  pair %d: snapshot %.0f ms, floor %.0f ms, ratio %.2f\n", i + 1, snapshotMs,
            floorMs, snapshotMs / floorMs);
    }
    const Spread snapshot = spreadOf(snapshots);
    const Spread floorTime = spreadOf(floors);
    const Spread ratio = spreadOf(ratios);
    std::printf("  snapshot median %.0f ms (%.0f..%.0f), floor median %.0f ms (%.0f..%.0f)\n",
        snapshot.median, snapshot.low, snapshot.high, floorTime.median, floorTime.low,
        floorTime.high);
    std::printf(
        "  ratio median %.2f (%.2f..%.2f), limit 2.2\n", ratio.median, ratio.low, ratio.high);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption reviews(QStringLiteral("reviews"),
        QStringLiteral("Number of whole reviews."), QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption snapshots(QStringLiteral("snapshots"),
        QStringLiteral("Number of snapshot and floor pairs."), QStringLiteral("n"),
        QStringLiteral("5"));
    const QCommandLineOption launcherPath(QStringLiteral("launcher"),
        QStringLiteral("Another build of the launcher, to compare."), QStringLiteral("path"),
        QStringLiteral(NORVELLE_LAUNCHER));
    parser.addOptions({reviews, snapshots, launcherPath});
    parser.process(app);

    const QString launcher = parser.value(launcherPath);
    measureReviews(launcher, parser.value(reviews).toInt());
    measureSnapshots(launcher, QStringLiteral(FLOOR_SNAPSHOT), parser.value(snapshots).toInt());
    return 0;
}
