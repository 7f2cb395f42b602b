#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList reportKeys {QStringLiteral("background_animated"),
    QStringLiteral("background_unique_frames"), QStringLiteral("font_families"),
    QStringLiteral("font_missing"), QStringLiteral("font_ok"), QStringLiteral("frames"),
    QStringLiteral("news_ok"), QStringLiteral("news_snippet"), QStringLiteral("visible_texts"),
    QStringLiteral("window_icon")};

QString frameName(int number)
{
    return QStringLiteral("frame-%1.png").arg(number, 3, 10, QLatin1Char('0'));
}

QStringList frameNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(frameName(i));
    return names;
}

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The launcher as a checker starts it: offscreen, in `workDir`, with the
// output folder variable set to `output` or, when it is null, unset.
int runLauncher(
    const QStringList &arguments, const QString &workDir, const QString &output = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    if (!output.isNull())
        environment.insert(QStringLiteral("KAVRIN_REVIEW_OUTPUT"), output);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(NORVELLE_LAUNCHER), arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        qWarning("%s", process.readAllStandardError().constData());
        return -2;
    }
    return process.exitCode();
}

} // namespace

class TestReviewRun : public QObject
{
    Q_OBJECT

private slots:
    void reviewRunWritesEveryFileAndTheReport();
    void outputFolderIsTakenUnchangedFromTheEnvironment();
    void folderThatCannotBeMadeEndsTheRunWith3();
    void runtimeJsonThatIsAFolderEndsTheRunWith4();
    void earlierReportSurvivesAReportThatCannotBeCompleted();
    void snapshotModeMakesTheFolderButNeverStartsTheReview_data();
    void snapshotModeMakesTheFolderButNeverStartsTheReview();
    void animationCheckCutsTheReviewShort();
};

void TestReviewRun::reviewRunWritesEveryFileAndTheReport()
{
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/kavrin-review");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/runtime.json"), "stale report"));

    QCOMPARE(runLauncher({QStringLiteral("--kavrin-review")}, work.path()), 0);

    const QStringList expectedFiles
        = sorted(frameNames(24) << QStringLiteral("runtime.json") << QStringLiteral("snapshot.png")
                                << QStringLiteral("window-icon.png"));
    QCOMPARE(entries(folder), expectedFiles);

    const QImage first(folder + QStringLiteral("/frame-000.png"));
    QCOMPARE(first.size(), QSize(960, 640));
    QVERIFY(first.hasAlphaChannel());
    QCOMPARE(QImage(folder + QStringLiteral("/snapshot.png")), first);
    const QImage icon(folder + QStringLiteral("/window-icon.png"));
    QVERIFY(!icon.isNull());
    QVERIFY(icon.width() <= 64 && icon.height() <= 64);

    const QByteArray json = readAll(folder + QStringLiteral("/runtime.json"));
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    QStringList keysInFileOrder;
    const QRegularExpression memberLine(
        QStringLiteral("^    \"([a-z_]+)\": "), QRegularExpression::MultilineOption);
    auto members = memberLine.globalMatch(QString::fromUtf8(json));
    while (members.hasNext())
        keysInFileOrder.append(members.next().captured(1));
    QCOMPARE(keysInFileOrder, reportKeys);

    QCOMPARE(report.value(QStringLiteral("frames")), QJsonValue(24));
    QCOMPARE(report.value(QStringLiteral("font_ok")), QJsonValue(true));
    QCOMPARE(report.value(QStringLiteral("font_missing")), QJsonValue(QJsonArray()));
    QCOMPARE(report.value(QStringLiteral("news_ok")), QJsonValue(true));
    QCOMPARE(report.value(QStringLiteral("background_animated")), QJsonValue(true));
    QCOMPARE(report.value(QStringLiteral("window_icon")), QJsonValue(true));
    const int unique = report.value(QStringLiteral("background_unique_frames")).toInt();
    QVERIFY(unique > 1 && unique <= 24);
    const QJsonArray texts = report.value(QStringLiteral("visible_texts")).toArray();
    QCOMPARE(texts.first().toString(), QStringLiteral("TIN TỨC"));
    const QString snippet = report.value(QStringLiteral("news_snippet")).toString();
    QVERIFY(!snippet.isEmpty() && snippet.size() <= 120);
    QVERIFY(!report.value(QStringLiteral("font_families")).toArray().isEmpty());

    // Qt's indented layout, byte for byte in its fixed parts, raw UTF-8 without a mark.
    QVERIFY(json.startsWith("{\n    \"background_animated\": true,\n"
                            "    \"background_unique_frames\": "
        + QByteArray::number(unique) + ",\n    \"font_families\": [\n        \""));
    QVERIFY(json.contains("\n    ],\n    \"font_missing\": [\n    ],\n    \"font_ok\": true,\n"
                          "    \"frames\": 24,\n    \"news_ok\": true,\n    \"news_snippet\": \""));
    QVERIFY(json.contains("\",\n    \"visible_texts\": [\n        \"TIN T\xe1\xbb\xa8\x43\",\n"));
    QVERIFY(json.endsWith("\"\n    ],\n    \"window_icon\": true\n}\n"));
    QCOMPARE(json, QJsonDocument(report).toJson(QJsonDocument::Indented));
}

void TestReviewRun::outputFolderIsTakenUnchangedFromTheEnvironment()
{
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/made on demand/review");

    QCOMPARE(
        runLauncher({QStringLiteral("--kavrin-review")}, work.path(), folder + QLatin1Char('/')),
        0);

    QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/kavrin-review")));
    const QStringList files = entries(folder);
    QVERIFY(files.contains(QStringLiteral("runtime.json")));
    QVERIFY(files.contains(frameName(23)));
    QVERIFY(files.contains(QStringLiteral("snapshot.png")));
}

void TestReviewRun::folderThatCannotBeMadeEndsTheRunWith3()
{
    QTemporaryDir work;
    const QString blocker = work.path() + QStringLiteral("/plain-file");
    QVERIFY(writeFile(blocker, "not a folder"));

    QCOMPARE(runLauncher({QStringLiteral("--kavrin-review")}, work.path(),
                 blocker + QStringLiteral("/review")),
        3);

    QCOMPARE(readAll(blocker), QByteArray("not a folder"));
    QCOMPARE(entries(work.path()), QStringList {QStringLiteral("plain-file")});
}

void TestReviewRun::runtimeJsonThatIsAFolderEndsTheRunWith4()
{
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/review");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/runtime.json")));
    QVERIFY(writeFile(folder + QStringLiteral("/runtime.json/keep.txt"), "kept"));

    QCOMPARE(runLauncher({QStringLiteral("--kavrin-review")}, work.path(), folder), 4);

    const QStringList expectedFiles
        = sorted(frameNames(24) << QStringLiteral("runtime.json") << QStringLiteral("snapshot.png")
                                << QStringLiteral("window-icon.png"));
    QCOMPARE(entries(folder), expectedFiles);
    QVERIFY(QFileInfo(folder + QStringLiteral("/runtime.json")).isDir());
    QCOMPARE(readAll(folder + QStringLiteral("/runtime.json/keep.txt")), QByteArray("kept"));
}

void TestReviewRun::earlierReportSurvivesAReportThatCannotBeCompleted()
{
    // A folder path so long that the longest output name, "/window-icon.png",
    // just fits in PATH_MAX but the report's temporary sibling
    // "runtime.json.XXXXXX" does not: the new report can never be completed,
    // whatever the permissions.
    QTemporaryDir work;
    QString folder = work.path();
    const int length = 4095 - int(qstrlen("/window-icon.png"));
    while (folder.size() < length)
        folder
            += QLatin1Char('/') + QString(qMin(200, length - folder.size() - 1), QLatin1Char('d'));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray earlier = "{\n    \"frames\": 24\n}\n";
    QVERIFY(writeFile(folder + QStringLiteral("/runtime.json"), earlier));

    QCOMPARE(runLauncher({QStringLiteral("--kavrin-review")}, work.path(), folder), 4);

    QCOMPARE(readAll(folder + QStringLiteral("/runtime.json")), earlier);
    const QStringList expectedFiles
        = sorted(frameNames(24) << QStringLiteral("runtime.json") << QStringLiteral("snapshot.png")
                                << QStringLiteral("window-icon.png"));
    QCOMPARE(entries(folder), expectedFiles);
}

void TestReviewRun::snapshotModeMakesTheFolderButNeverStartsTheReview_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("reviewArmed");

    QTest::newRow("review after the snapshot option")
        << QStringList {QStringLiteral("--snapshot"), QStringLiteral("--kavrin-review")} << true;
    QTest::newRow("review before the snapshot option")
        << QStringList {QStringLiteral("--kavrin-review"), QStringLiteral("--snapshot")} << true;
    QTest::newRow("option in another letter case")
        << QStringList {QStringLiteral("--snapshot"), QStringLiteral("--Kavrin-review")} << false;
    QTest::newRow("option with a value")
        << QStringList {QStringLiteral("--snapshot"), QStringLiteral("--kavrin-review=on")}
        << false;
}

void TestReviewRun::snapshotModeMakesTheFolderButNeverStartsTheReview()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, reviewArmed);

    QTemporaryDir work;
    QCOMPARE(runLauncher(arguments, work.path()), 0);

    QVERIFY(!QImage(work.path() + QStringLiteral("/NORVELLE_demo_ver_1.png")).isNull());
    const QString folder = work.path() + QStringLiteral("/kavrin-review");
    QCOMPARE(QFileInfo(folder).isDir(), reviewArmed);
    QVERIFY(entries(folder).isEmpty());
}

void TestReviewRun::animationCheckCutsTheReviewShort()
{
    QTemporaryDir work;
    QCOMPARE(runLauncher({QStringLiteral("--animation-check"), QStringLiteral("--kavrin-review")},
                 work.path()),
        0);

    QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("/animation_0.png")));
    QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("/animation_1.png")));

    // The check ends the loop 1200 ms after its grab: the frames captured by
    // then stand, numbered from 000 without a gap, and no report is written.
    const QString folder = work.path() + QStringLiteral("/kavrin-review");
    QStringList frames = entries(folder);
    const bool snapshot = frames.removeOne(QStringLiteral("snapshot.png"));
    QCOMPARE(frames, frameNames(frames.size()));
    QVERIFY(frames.size() < 24);
    QCOMPARE(snapshot, !frames.isEmpty());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/runtime.json")));
}

QTEST_MAIN(TestReviewRun)
#include "tst_reviewrun.moc"
