#include "windows/current_loop/current_loop_export.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>

#include "common/numeric_text.h"
#include "plot/plot_export.h"
#include "session/messages.h"
#include "traces/export_file_name.h"

namespace kestrune {

namespace {

// Applied to the plot, the font and the padding alike, so the picture keeps its proportions.
constexpr int kPictureScale = 2;
constexpr int kTextPad = 8;  // around the title and the footer, at scale 1

QString rangeText(const StepView& v, bool zoomed, double periodMs, QChar sep) {
  if (!zoomed)
    return QStringLiteral("whole response, %1 samples (%2 ms)")
        .arg(kStepSamples)
        .arg(formatFixed(kStepSamples * periodMs, 2, sep));
  // The lower ampere edge is top + height, so height is negative when amperes rise up the plot:
  // top 2.00 and height -2.50 read "-0.50 to 2.00 A". Left 40 and width 80 give samples 40 to 120,
  // which at 0.05 ms each is 2.00 to 6.00 ms.
  const int right = v.left + v.width;
  return QStringLiteral("samples %1 to %2 (%3 to %4 ms), %5 to %6 A")
      .arg(v.left)
      .arg(right)
      .arg(formatFixed(v.left * periodMs, 2, sep), formatFixed(right * periodMs, 2, sep),
           formatFixed(v.top + v.height, 2, sep), formatFixed(v.top, 2, sep));
}

// The rectangle a text wrapped to `width` takes.
QRect wrapped(const QFontMetrics& fm, int width, const QString& text) {
  if (text.isEmpty()) return {};
  // The height is only ample room; the width is what makes the text wrap.
  return fm.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap, text);
}

// The footer as it is drawn: a line breaks only between the readout's groups (two spaces, " | ",
// " - "), never inside one such as "B 0.508 A" or "Δ 0.049 A".
QString keptTogether(const QString& text) {
  QString out = text;
  const auto breaks = [&](qsizetype i) {
    return i >= 0 && i < text.size() && (text[i] == ' ' || text[i] == '|' || text[i] == '-');
  };
  // In "Ki 40 - Rise" the space after Ki becomes a no-break space, while the two beside the dash
  // stay as places to wrap. Double spaces stay too, each having the other as its neighbour.
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == ' ' && !breaks(i - 1) && !breaks(i + 1)) out[i] = QChar(0x00A0);
  return out;
}

}  // namespace

QString stepExportTitle(const QDateTime& when, const StepView& view, bool zoomed,
                        double samplePeriodMs, QChar sep) {
  return QStringLiteral("Current Loop - %1 - %2")
      .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
           rangeText(view, zoomed, samplePeriodMs, sep));
}

QString stepExportFooter(const std::optional<CurrentLoopValues>& gains, const QString& figures,
                         const QString& markers, QChar sep) {
  QString footer = figures;
  if (gains) {
    footer = QStringLiteral("Kp %1, Ki %2, test current %3 A")
                 .arg(formatShortest(gains->kp, sep), formatShortest(gains->ki, sep),
                      formatShortest(gains->testCurrent, sep));
    // The dash also gives keptTogether() a place to break between the gains and the figures.
    if (!figures.isEmpty()) footer += QStringLiteral(" - ") + figures;
  }
  if (!markers.isEmpty()) footer += '\n' + markers;
  return footer;
}

StepPicture stepPicture(StepPlot frame, QSize plotSize, const QString& title, const QString& footer,
                        const QFont& font) {
  // The frame was passed by value, so the window's own plot keeps its scale.
  frame.scale = kPictureScale;
  const QSize size = plotSize * kPictureScale;
  QImage plot(size, QImage::Format_RGB32);
  paintStepResponse(plot, frame);
  QFont big = font;
  // A font set in points reports -1 as its own pixel size, so the resolved size is taken from
  // QFontInfo.
  big.setPixelSize(QFontInfo(font).pixelSize() * kPictureScale);
  const QFontMetrics fm(big);
  const int pad = kTextPad * kPictureScale;
  // Keeps the wrapping width positive when the plot is narrower than its padding.
  const int textWidth = std::max(1, size.width() - 2 * pad);
  const QRect titleText = wrapped(fm, textWidth, title);
  // The footer is measured and drawn as this same string, or its lines could break differently
  // from the height reserved for them. footerText keeps the plain spaces.
  const QString drawnFooter = keptTogether(footer);
  const QRect footerText = wrapped(fm, textWidth, drawnFooter);
  StepPicture picture;
  picture.titleText = title;
  picture.footerText = footer;
  picture.title = QRect(0, 0, size.width(), titleText.height() + pad);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: a title 40 high ends at
  // row 39 and the plot starts at 40.
  picture.plot = QRect(QPoint(0, picture.title.bottom() + 1), size);
  picture.footer = QRect(0, picture.plot.bottom() + 1, size.width(),
                         footer.isEmpty() ? 0 : footerText.height() + pad);
  // An empty footer has height 0, so its bottom() is the row above it and the image ends with the
  // plot.
  picture.image = QImage(size.width(), picture.footer.bottom() + 1, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the text strips are painted on nothing but this fill.
  picture.image.fill(frame.margin);
  QPainter p(&picture.image);
  p.setFont(big);
  p.setPen(kStepScaleTextColour);
  const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter;
  p.drawText(picture.title.adjusted(pad, 0, -pad, 0), flags, title);
  p.drawImage(picture.plot.topLeft(), plot);
  p.drawText(picture.footer.adjusted(pad, 0, -pad, 0), flags, drawnFooter);
  return picture;
}

StepExporter::StepExporter(QWidget* window, Dialogs& dialogs, std::function<StepExportView()> view)
    : QObject(window), window_(window), files_(dialogs), view_(std::move(view)) {}

StepExporter::~StepExporter() = default;

void StepExporter::rememberFoldersIn(AppSettings& settings) {
  files_.rememberFoldersIn(settings);
}

void StepExporter::addCopyShortcut(QWidget* window) {
  auto* copy = new QShortcut(QKeySequence::Copy, window);
  copy->setObjectName("copyPlotShortcut");
  connect(copy, &QShortcut::activated, this, &StepExporter::copy);
}

StepPicture StepExporter::picture() const {
  const StepExportView v = view_();
  const QChar sep = v.frame.separator;
  return stepPicture(v.frame, v.plotSize,
                     stepExportTitle(now(), v.frame.view, v.zoomed, v.frame.samplePeriodMs, sep),
                     stepExportFooter(v.gains, v.figures, v.markers, sep), window_->font());
}

QString StepExporter::proposedName(const QString& suffix) const {
  const StepExportView v = view_();
  std::vector<NamedGain> gains;
  if (v.gains) gains = {{"Kp", v.gains->kp}, {"Ki", v.gains->ki}};
  return exportFileName(QStringLiteral("Current Loop"), now(), gains, suffix);
}

bool StepExporter::savePlotPng() {
  return files_.savePng(proposedName("png"), [this] { return picture().image; });
}

bool StepExporter::saveSamplesCsv() {
  const StepExportView v = view_();
  // Without a response there is nothing to save, and no dialog opens.
  if (v.columns.empty()) return false;
  return saveCsv(proposedName("csv"), samplesCsv(v.columns));
}

bool StepExporter::saveCsv(const QString& proposed, const QString& text) {
  return files_.saveCsv(proposed, text);
}

void StepExporter::copy() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  const StepExportView v = view_();
  auto* data = new QMimeData;
  data->setImageData(picture().image);
  if (!v.columns.empty()) data->setText(samplesTabText(v.columns));
  // The clipboard takes ownership of the data, so it is not deleted here. The receiving program
  // picks the picture or the text.
  clipboard->setMimeData(data);
}

}  // namespace kestrune
