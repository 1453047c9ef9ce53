// Plot export: the CSV text, the title line, the PNG written whole, the clipboard, and the
// dialogs that remember their folder.
#include "plot/plot_export.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support/fake_dialogs.h"

namespace kestrune {
namespace {

// The third member of each column is its number of decimals. Values are rounded to it and padded
// with zeros, so at four decimals 0.0009765 prints as 0.0010 and -1.25 as -1.2500, and at none -3
// has no decimal point.
TEST(SamplesCsv, HeaderWithUnitsThenOneLinePerSample) {
  const std::vector<ExportColumn> columns{{"Time", "ms", 1, {0, 1.5, 3}},
                                          {"Current", "A", 4, {0.0009765, -1.25, 2}},
                                          {"Position Error", "pulses", 0, {-3, 12, 7}}};
  EXPECT_EQ(samplesCsv(columns),
            "Time (ms),Current (A),Position Error (pulses)\n"
            "0.0,0.0010,-3\n"
            "1.5,-1.2500,12\n"
            "3.0,2.0000,7\n");
}

// A name holding a comma or a quote is wrapped in quotes with its inner quotes doubled, so that
// the comma does not split the field. An empty unit drops the brackets too. The longest column
// sets the number of rows: with two gains and one velocity, the second row is "2," with nothing
// after the comma.
TEST(SamplesCsv, OddNamesAreQuotedAndShortColumnsLeaveFieldsEmpty) {
  const std::vector<ExportColumn> columns{{"Gain, \"Kp\"", "", 0, {1, 2}},
                                          {"Velocity", "rpm", 2, {5}}};
  EXPECT_EQ(samplesCsv(columns),
            "\"Gain, \"\"Kp\"\"\",Velocity (rpm)\n"
            "1,5.00\n"
            "2,\n");
}

TEST(PlotTitle, WindowDateAndTraceTime) {
  const QDateTime when(QDate(2026, 12, 18), QTime(16, 22, 5));
  EXPECT_EQ(plotTitleLine("Scope", when, 2000), "Scope - 2026-12-18 16:22:05 - trace time 2000 ms");
}

QImage filled(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(TitledPlotImage, TheTitleBandSitsAboveTheUntouchedPlot) {
  const QImage plot = filled({200, 100}, QColor(12, 16, 20));
  const QImage out = titledPlotImage(plot, "Scope - x", QApplication::font(), Qt::white, Qt::black);
  // The band's height depends on the font, so it is taken from the result and only has to exceed
  // one line of text.
  const int band = out.height() - plot.height();
  ASSERT_GT(band, QFontMetrics(QApplication::font()).height());
  EXPECT_EQ(out.width(), 200);
  EXPECT_EQ(out.copy(0, band, 200, 100), plot);
  // The short title ends well before the right edge, so this corner shows the bare background.
  EXPECT_EQ(out.pixelColor(199, 0), QColor(Qt::white));
  // Glyph shapes differ between fonts, so one pixel that is not background is enough to prove that
  // text was drawn.
  bool text = false;
  for (int y = 0; y < band && !text; ++y)
    for (int x = 0; x < 100 && !text; ++x) text = out.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_TRUE(text);
  // A title longer than the plot widens the picture instead of being cut.
  const QString longTitle(200, 'W');
  EXPECT_GT(titledPlotImage(plot, longTitle, QApplication::font(), Qt::white, Qt::black).width(),
            QFontMetrics(QApplication::font()).horizontalAdvance(longTitle));
}

// A dark plot widget with a bright diagonal, as a trace view would show.
class FakePlot final : public QWidget {
 public:
  FakePlot() { resize(400, 90); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(12, 16, 20));
    p.setPen(QColor(0, 255, 0));
    // The line runs from the bottom left corner to the top right one, which is why the PNG test
    // finds green at the left end of the last row and background near the top left.
    p.drawLine(0, height() - 1, width() - 1, 0);
  }
};

// Each test saves into a temporary folder of its own, through dialogs whose answers are queued
// beforehand. The exporter asks for `shot` when it exports, so a test can still change the samples
// after SetUp.
class Exporter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    exporter = new PlotExporter(&plot, dialogs, [this] { return shot; });
    // A fixed clock keeps the title line the same on every run.
    exporter->now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); };
    shot = {"Scope", 1000, {{"Time", "ms", 1, {0, 5}}, {"Velocity", "rpm", 3, {1.5, -2}}}};
  }
  QString path(const char* name) const { return folder.filePath(name); }
  // A file that cannot be opened reads as empty. The tests compare with text that is not empty, so
  // a missing file still fails them.
  static QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir folder;
  FakePlot plot;
  test::FakeDialogs dialogs;
  PlotExporter* exporter = nullptr;  // owned by the plot
  PlotSnapshot shot;
};

TEST_F(Exporter, SavesThePlotAsAPngWithItsTitleLine) {
  dialogs.saveNames = {path("scope")};  // the extension is added
  ASSERT_TRUE(exporter->savePlotPng());
  EXPECT_EQ(dialogs.filters.back(), kPngFilter);
  QImage written;
  ASSERT_TRUE(written.load(path("scope.png"), "PNG"));
  EXPECT_EQ(written.width(), plot.width());
  EXPECT_GT(written.height(), plot.height());
  // The plot's own pixels are in the lower part, its bright curve included.
  const int band = written.height() - plot.height();
  EXPECT_EQ(written.pixelColor(2, band + 2), QColor(12, 16, 20));
  EXPECT_EQ(written.pixelColor(0, written.height() - 1), QColor(0, 255, 0));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Exporter, SavesTheSamplesAsCsv) {
  dialogs.saveNames = {path("samples.CSV")};  // an extension in capitals is kept
  ASSERT_TRUE(exporter->saveSamplesCsv());
  EXPECT_EQ(dialogs.filters.back(), kCsvFilter);
  EXPECT_EQ(contents(path("samples.CSV")), "Time (ms),Velocity (rpm)\n0.0,1.500\n5.0,-2.000\n");
}

TEST_F(Exporter, AnExistingFileIsReplacedOnlyAfterYes) {
  QFile old(path("a.csv"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("keep me");
  old.close();
  // One name for each of the two saves, and below it one answer for each overwrite question.
  dialogs.saveNames = {path("a.csv"), path("a.csv")};
  dialogs.answers = {Answer::No, Answer::Yes};
  EXPECT_FALSE(exporter->saveSamplesCsv());
  EXPECT_EQ(contents(path("a.csv")), "keep me");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kExportOverwriteQuestion);
  // With No as the default, a stray Enter does not overwrite the file.
  EXPECT_EQ(dialogs.messages[0].defaultButton, Answer::No);
  EXPECT_TRUE(exporter->saveSamplesCsv());
  EXPECT_TRUE(contents(path("a.csv")).startsWith("Time (ms)"));
}

TEST_F(Exporter, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  // The folder does not exist, so neither file can be created there.
  const QString target = path("no-such-folder/plot.png");
  dialogs.saveNames = {target, path("no-such-folder/samples.csv")};
  EXPECT_FALSE(exporter->savePlotPng());
  EXPECT_FALSE(exporter->saveSamplesCsv());
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, exportFailedText(target));
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  // Folders are listed as well as files, so a folder made on the way or a partial file left behind
  // would show up.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Exporter, CancelWritesNothingAndNoSamplesNoCsv) {
  // An empty optional stands for a cancelled dialog.
  dialogs.saveNames = {std::nullopt};
  EXPECT_FALSE(exporter->savePlotPng());
  shot.columns.clear();
  EXPECT_FALSE(exporter->saveSamplesCsv());
  EXPECT_EQ(dialogs.filters.size(), 1u);  // no dialog for samples that are not there
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

TEST_F(Exporter, CopyPutsThePictureOnTheClipboard) {
  // Cleared first, so that a picture left by an earlier test cannot pass for this one.
  QGuiApplication::clipboard()->clear();
  exporter->copyPlot();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), exporter->image().size());
}

TEST_F(Exporter, SaveDialogsOpenInTheFolderUsedLast) {
  test::FakeAppSettings settings;
  exporter->rememberFoldersIn(settings);
  dialogs.saveNames = {path("one.png"), path("two.csv")};
  ASSERT_TRUE(exporter->savePlotPng());
  ASSERT_TRUE(exporter->saveSamplesCsv());
  // The PNG dialog opens with no folder known, and the CSV dialog then opens where the PNG was
  // saved: both kinds of export share one remembered folder.
  const std::vector<QString> openedIn{"", folder.path()};
  EXPECT_EQ(dialogs.folders, openedIn);
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), folder.path());
  EXPECT_EQ(settings.recentFolder(RecentFolder::Configuration), "");
}

TEST_F(Exporter, TheContextMenuOffersTheThreeCommands) {
  QStringList offered;
  // Starts as true, so that a menu that never opened fails the last check.
  bool csvEnabled = true;
  // Queued before the request because the menu runs its own event loop and the emit returns only
  // once the menu is closed. Without the close() in here the test would hang.
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) offered << a->text();
      csvEnabled = menu->findChild<QAction*>("saveSamplesCsv")->isEnabled();
      menu->close();
    }
  });
  // With no samples the CSV command is still listed, but disabled.
  shot.columns.clear();
  plot.show();
  emit plot.customContextMenuRequested(QPoint(10, 10));
  EXPECT_EQ(offered, (QStringList{"Save Plot as PNG...", "Save Samples as CSV...", "Copy Plot"}));
  EXPECT_FALSE(csvEnabled);
}

}  // namespace
}  // namespace kestrune
