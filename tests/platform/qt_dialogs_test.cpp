// The message box behind the Dialogs seam: a short detail under the text, a long one behind
// "Show Details..." so that the box still fits the screen, and the Yes/No question's buttons.
#include "platform/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace kestrune {
namespace {

struct Seen {
  QString informative, detailed;
  QMessageBox::StandardButtons buttons;
};

// Answers the box that `message` opens with No, noting what it showed.
Seen answerNo(const Message& m) {
  Seen seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {box->informativeText(), box->detailedText(), box->standardButtons()};
    box->button(QMessageBox::No)->click();
  });
  QtDialogs dialogs;
  EXPECT_EQ(dialogs.message(m), Answer::No);
  return seen;
}

TEST(QtDialogs, ALongDetailGoesBehindShowDetails) {
  Message question{"Go on?", MessageIcon::Warning, "T", MessageButtons::YesNo, Answer::No};
  question.detail = "2 settings differ:\nA: drive 1, new 2\nB: drive 3, new 4";
  Seen seen = answerNo(question);
  EXPECT_EQ(seen.informative, question.detail);
  EXPECT_EQ(seen.detailed, "");
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);

  QStringList lines{"20 settings differ:"};
  for (int i = 0; i < 20; ++i) lines << QString("Setting %1: drive 1, new 2").arg(i);
  question.detail = lines.join('\n');
  seen = answerNo(question);
  EXPECT_EQ(seen.informative, "20 settings differ:");
  EXPECT_EQ(seen.detailed, question.detail);
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
}

// A short text still gets a box wide enough for the program's title in a frame's bold font,
// with room for the frame's icon and buttons beside it.
TEST(QtDialogs, AShortMessageKeepsRoomForItsWholeTitle) {
  const Message exit{"Exit Kestrune for KD440?", MessageIcon::Information,
                     "Orvane Kestrune for KD440", MessageButtons::YesNo, Answer::No};
  int width = 0, needed = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    QFont bold = box->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    width = box->width();
    needed = fm.horizontalAdvance(exit.title) + 4 * fm.height();
    box->button(QMessageBox::No)->click();
  });
  QtDialogs dialogs;
  EXPECT_EQ(dialogs.message(exit), Answer::No);
  EXPECT_GT(needed, 0);
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace kestrune
