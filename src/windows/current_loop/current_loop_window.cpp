#include "windows/current_loop/current_loop_window.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"
#include "link/drive_sequence.h"
#include "link/registers.h"
#include "plot/plot_painter.h"
#include "session/messages.h"
#include "settings/settings_image.h"
#include "ui/widgets.h"
#include "windows/current_loop/current_loop_figures.h"
#include "windows/current_loop/current_loop_painter.h"

namespace kestrune {

namespace {

// The waits of this window's exchanges, in the drive's terms (L × factor / B + constant).
constexpr Wait kOpeningRead{10, 30};
constexpr Wait kLongWrite = Wait::replyTime();
constexpr Wait kShortWrite = Wait::shortReplyTime();

Exchange openingRead(uint16_t reg) {
  Exchange e = Exchange::read(reg);
  e.beforeReceive = kOpeningRead;
  e.afterSuccess = kOpeningRead;
  return e;
}

Exchange gainWrite(uint16_t reg, float value) {
  Exchange e = Exchange::write(reg, value);
  e.beforeReceive = kLongWrite;
  e.afterSuccess = kLongWrite;
  return e;
}

// The test current is answered sooner, but the step write after it waits the long time.
Exchange testCurrentWrite(float word) {
  Exchange e = Exchange::write(reg::kTestCurrent, word);
  e.beforeReceive = kShortWrite;
  e.afterSuccess = kLongWrite;
  return e;
}

// The start of the step and the block reads follow each other directly.
Exchange unpaced(Exchange e, Wait before) {
  e.beforeReceive = before;
  e.afterSuccess = std::nullopt;
  return e;
}

// The hourglass while a Test runs, back to the normal pointer however the Test ends.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CurrentLoopWindow::CurrentLoopWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {kMarkCurrentLoop, 1000, false}, parent) {
  setObjectName("Form1");
  setWindowTitle("Current Loop");
  buildControls();
  // The size given in twips, grown only if the font needs more room, on the screen whatever
  // its scaling.
  placeOnScreen(this, twipsPoint(3000, 2000), twipsSize(12000, 6800));
}

void CurrentLoopWindow::buildControls() {
  auto* boxColumn = new QVBoxLayout;
  const char* captions[] = {"Kp", "Ki", "Test Current"};
  for (int i = 0; i < 3; ++i) {
    boxColumn->addWidget(new QLabel(captions[i], this));
    boxes_[i] = new QLineEdit(this);
    boxes_[i]->setObjectName(QString("Text1(%1)").arg(i));
    boxes_[i]->setFixedWidth(twips(1200));
    boxes_[i]->installEventFilter(this);
    boxColumn->addWidget(boxes_[i]);
    boxColumn->addSpacing(6);
  }
  boxes_[2]->setText("0.5");
  testButton_ = new QPushButton("Test", this);
  testButton_->setObjectName("cmdTest");
  testButton_->setDefault(true);
  connect(testButton_, &QPushButton::clicked, this, &CurrentLoopWindow::onTestClicked);
  boxColumn->addWidget(testButton_);
  boxColumn->addStretch();

  plot_ = new PlotSurface(twipsSize(8000, 5400), this);
  plot_->setObjectName("Picture1");
  plot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  plot_->setMinimumSize(240, 160);
  plot_->onResize = [this] { redraw(); };
  plot_->onPress = [this](const PlotSurface::Mouse& m) { mousePressed(m); };
  plot_->onMove = [this](const PlotSurface::Mouse& m) { mouseMoved(m); };
  plot_->onRelease = [this](const PlotSurface::Mouse& m) { mouseReleased(m); };
  plot_->overlay = [this](QPainter& p) { paintDrag(p); };

  auto* readoutRow = new QHBoxLayout;
  const char* readoutTexts[] = {"value(A):", "TimeValue(sample):", "", ""};
  for (int i = 0; i < 4; ++i) {
    readouts_[i] =
        namedLabel(this, QString("Label3(%1)").arg(i).toLatin1().constData(), readoutTexts[i]);
    readouts_[i]->hide();
    readoutRow->addWidget(readouts_[i]);
  }
  figuresLine_ = new QLabel(this);
  figuresLine_->setObjectName("stepFigures");
  figuresLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long line of figures must not widen the window, and so move the plot, after a Test.
  figuresLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  figuresLine_->setToolTip("Right-click to save the plot or its samples; Ctrl+C copies the plot");
  plotExport_ = new PlotExporter(
      plot_, dialogs_, [this] { return plotSnapshot(); }, figuresLine_);
  plotExport_->addCopyShortcut(this);
  readoutRow->addWidget(figuresLine_, 1);
  keepReferenceBox_ = new QCheckBox("Keep as reference", this);
  keepReferenceBox_->setObjectName("keepReference");
  keepReferenceBox_->setEnabled(false);
  connect(keepReferenceBox_, &QCheckBox::clicked, this, &CurrentLoopWindow::keepReferenceClicked);
  auto* referenceRow = new QHBoxLayout;
  referenceRow->addWidget(keepReferenceBox_);
  referenceRow->addStretch();

  auto* plotColumn = new QVBoxLayout;
  plotColumn->addWidget(plot_, 1);
  plotColumn->addLayout(readoutRow);
  plotColumn->addLayout(referenceRow);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(10);
  layout->addLayout(boxColumn);
  layout->addLayout(plotColumn, 1);

  redrawTimer_ = new QTimer(this);
  redrawTimer_->setObjectName("DataSource");
  redrawTimer_->setInterval(100);
  connect(redrawTimer_, &QTimer::timeout, this, &CurrentLoopWindow::onRedrawTick);
  redraw();
}

CurrentLoopTexts CurrentLoopWindow::texts() const {
  return {boxes_[0]->text(), boxes_[1]->text(), boxes_[2]->text()};
}

bool CurrentLoopWindow::eventFilter(QObject* watched, QEvent* event) {
  // A box that loses the focus to another control is checked at once. Focus that goes to
  // another window (the message box of a refusal among them) is not a change of box.
  if (event->type() == QEvent::FocusOut &&
      std::find(boxes_.begin(), boxes_.end(), watched) != boxes_.end() && !isClosed()) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) checkInputs();
  }
  return ToolDialog::eventFilter(watched, event);
}

bool CurrentLoopWindow::checkInputs() {
  // Handing the focus back to a refused box takes it from another box, whose own check must
  // not answer with a second message.
  if (checking_) return false;
  checking_ = true;
  const auto refusal = checkCurrentLoopInputs(texts(), systemDecimalSeparator());
  if (refusal) {
    QLineEdit* box = boxes_[int(refusal->box)];
    dialogs_.message(refusal->message);
    box->setText(refusal->replacement);
    box->setFocus(Qt::OtherFocusReason);
  }
  checking_ = false;
  return !refusal;
}

void CurrentLoopWindow::opening() {
  raiseMarks();
  DriveSequence sequence(app_.link);
  if (!readGain(reg::kCurrentKp, boxes_[0], lastKp_, kEntryCurrentKp)) return;
  readGain(reg::kCurrentKi, boxes_[1], lastKi_, kEntryCurrentKi);
}

bool CurrentLoopWindow::readGain(uint16_t reg, QLineEdit* box, float& last, int entry) {
  const Presence presence = this->presence();
  const bool ok = app_.link.exchange(openingRead(reg));
  if (presence.gone()) return false;
  if (!ok) {
    communicationFailure();
    return false;
  }
  last = static_cast<float>(app_.link.replyWord(0).value_or(0));
  box->setText(formatShortest(last, systemDecimalSeparator()));
  app_.image[entry] = last;
  return true;
}

bool CurrentLoopWindow::paced(const Exchange& exchange) {
  const bool ok = app_.link.exchange(exchange);
  if (!ok && !isClosed()) communicationFailure();
  return ok;
}

void CurrentLoopWindow::communicationFailure() {
  redrawTimer_->stop();
  showCommFailure(dialogs_, app_.link);
}

void CurrentLoopWindow::onTestClicked() {
  if (!testButton_->isEnabled()) return;
  const Presence presence = this->presence();
  testButton_->setEnabled(false);
  WaitCursor hourglass;
  if (checkInputs() && writeAndStart() && !presence.gone()) readResponse();
  if (presence.gone()) return;
  testButton_->setEnabled(true);
}

bool CurrentLoopWindow::writeAndStart() {
  DriveSequence sequence(app_.link);
  const Presence presence = this->presence();
  const CurrentLoopValues v = currentLoopValues(texts(), systemDecimalSeparator());
  lastKp_ = v.kp;
  app_.image[kEntryCurrentKp] = v.kp;
  if (!paced(gainWrite(reg::kCurrentKp, v.kp)) || presence.gone()) return false;
  lastKi_ = v.ki;
  app_.image[kEntryCurrentKi] = v.ki;
  if (!paced(gainWrite(reg::kCurrentKi, v.ki)) || presence.gone()) return false;
  lastTestCurrent_ = v.testCurrent;
  if (!paced(testCurrentWrite(testCurrentWord(v.testCurrent))) || presence.gone()) return false;
  return paced(unpaced(Exchange::write(reg::kCurrentStepTest, 1), kLongWrite)) && !presence.gone();
}

void CurrentLoopWindow::readResponse() {
  DriveSequence sequence(app_.link);
  const Presence presence = this->presence();
  StepRawBuffer raw{};
  bool reported = false;
  for (int b = 0; b < kStepBlocks; ++b) {
    const int start = stepBlockStart(b);
    const bool ok = app_.link.exchange(unpaced(Exchange::read(start, kStepBlockWords), kLongWrite));
    if (presence.gone()) return;
    if (!ok) {
      // A block that fails keeps its zeros and the blocks after it are still read; the engineer
      // is told once per Test. A drive that has gone altogether would only make every further
      // block wait out its attempts, so the reading stops there.
      redrawTimer_->stop();
      if (!reported) showCommFailure(dialogs_, app_.link);
      reported = true;
      if (app_.link.driveLost()) break;
      continue;
    }
    for (int j = 0; j < kStepBlockWords; ++j)
      raw[stepRawIndex(start, j)] = static_cast<int16_t>(app_.link.replyWord(j).value_or(0));
  }
  response_ = stepResponseFromRaw(raw);
  zoom_.reset(stepFullScale(lastTestCurrent_));
  responseShown_ = true;
  keepReferenceBox_->setEnabled(true);
  showFigures();
  redrawTimer_->start();
}

void CurrentLoopWindow::showFigures() {
  const QString line =
      stepFiguresLine(stepFigures(response_), samplePeriodMs_, systemDecimalSeparator());
  figuresLine_->setText(line);
  figuresLine_->setToolTip(line);
}

// Ticked, the response shown now stays as a faint curve under the responses of later Tests, so
// a gain change is judged before and after on one plot.
void CurrentLoopWindow::keepReferenceClicked(bool keep) {
  if (keep && responseShown_)
    reference_ = response_;
  else
    reference_.reset();
  redraw();
}

void CurrentLoopWindow::onRedrawTick() {
  if (isMinimized() || isClosed()) return;
  // The tick repaints only a frame that would look different: a window left open with its
  // response on screen then costs next to nothing.
  const DrawnFrame frame = currentFrame();
  if (!drawn_ || !(*drawn_ == frame)) redraw();
  const StepViewTexts t = stepViewTexts(zoom_.current(), systemDecimalSeparator());
  readouts_[2]->setText(t.height);
  readouts_[3]->setText(t.width);
  // The first frame after a Test is drawn one pixel wide, every later one two.
  lineWidth_ = 2;
}

CurrentLoopWindow::DrawnFrame CurrentLoopWindow::currentFrame() const {
  DrawnFrame f;
  f.responseShown = responseShown_;
  if (responseShown_) f.response = response_;
  f.reference = reference_;
  f.view = zoom_.current();
  f.testCurrent = lastTestCurrent_;
  f.lineWidth = lineWidth_;
  f.size = plot_->canvas().size();
  return f;
}

void CurrentLoopWindow::redraw() {
  drawn_ = currentFrame();
  StepPlot frame;
  if (responseShown_) frame.response = &response_;
  if (reference_) frame.reference = &*reference_;
  frame.view = zoom_.current();
  frame.testCurrent = lastTestCurrent_;
  frame.lineWidth = lineWidth_;
  paintStepResponse(plot_->canvas(), frame);
  plot_->update();
}

PlotPoint CurrentLoopWindow::plotPoint(QPointF px) const {
  return fromPixels(zoom_.window(), plot_->drawingSize(), px);
}

void CurrentLoopWindow::mousePressed(const PlotSurface::Mouse& m) {
  if (!app_.DriveIdle()) return;
  if (m.button == Qt::LeftButton) zoom_.leftDown(plotPoint(m.at));
  if (m.button == Qt::RightButton) zoom_.rightDown();
}

void CurrentLoopWindow::mouseMoved(const PlotSurface::Mouse& m) {
  if (!app_.DriveIdle()) return;
  const bool wasDragging = zoom_.dragging();
  zoom_.moved(plotPoint(m.at), m.buttons);
  if (zoom_.dragging() || wasDragging) plot_->update();
}

void CurrentLoopWindow::mouseReleased(const PlotSurface::Mouse& m) {
  if (!app_.DriveIdle() || m.button != Qt::LeftButton) return;
  zoom_.leftUp(plotPoint(m.at));
  plot_->update();
}

// The dragged rectangle, dotted in the frame's white: a dark colour would vanish on the dark plot.
void CurrentLoopWindow::paintDrag(QPainter& p) {
  if (zoom_.dragging())
    paintRubberBand(p, plot_->drawingSize(), zoom_.window(), zoom_.dragStart(), zoom_.dragEnd(),
                    Qt::DotLine);
}

bool CurrentLoopWindow::mayClose() {
  return app_.DriveIdle();
}

void CurrentLoopWindow::closing() {
  redrawTimer_->stop();
  DriveSequence sequence(app_.link);
  // The window closes whether or not the drive heard it.
  if (!app_.link.exchange(unpaced(Exchange::write(reg::kCurrentStepTest, 0), kShortWrite)))
    showCommFailure(dialogs_, app_.link);
}

PlotSnapshot CurrentLoopWindow::plotSnapshot() const {
  PlotSnapshot shot{windowTitle(), 0, {}};
  shot.traceTimeMs = static_cast<int>(std::lround(kStepSamples * samplePeriodMs_));
  if (!responseShown_) return shot;
  ExportColumn time{"Time", "ms", 3, {}};
  ExportColumn current{"Current", "A", 4, {}};
  for (int i = 0; i < kStepSamples; ++i) {
    time.values.push_back(i * samplePeriodMs_);
    current.values.push_back(response_[i]);
  }
  shot.columns = {time, current};
  if (reference_) {
    ExportColumn kept{"Reference current", "A", 4, {}};
    kept.values.assign(reference_->begin(), reference_->end());
    shot.columns.push_back(kept);
  }
  return shot;
}

}  // namespace kestrune
